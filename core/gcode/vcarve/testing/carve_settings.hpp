#pragma once
// Test support: the carving settings most V-carve tests run with.

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/depth_model.hpp"

namespace core::gcode::vcarve::testing {

// Millimetres at 3 decimals, safe Z 5, feed 500, plunge 100.
inline VCarveEmitConfig carve_settings(const core::project_store::ToolInfo& tool, float finish, float step_down,
                                       float start = 0.0f) {
  VCarveEmitConfig c;
  c.units = "mm";
  c.decimals = 3;
  c.tool = &tool;
  c.start_depth = start;
  c.finish_depth = finish;
  c.safe_z = 5.0f;
  c.feed_rate = 500.0f;
  c.plunge_rate = 100.0f;
  c.step_down = step_down;
  return c;
}

}  // namespace core::gcode::vcarve::testing
