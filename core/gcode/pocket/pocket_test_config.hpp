#pragma once
// Shared by the pocket tests: a closed rectangle and the plain millimetre
// pocket settings most of them start from.

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket::test_config {

inline core::geometry::RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A 3 mm flat end mill clearing 2 mm deep in 1 mm steps, 1 mm apart.
inline core::gcode::gcode::GCodeConfig pocket_mm_config(float diameter = 3.0f) {
  core::gcode::gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.finish_depth = 2;
  c.step_down = 1;
  c.cutter_diameter = diameter;
  c.tool_diameter = diameter;
  c.step_over = 1.0f;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  return c;
}

}  // namespace core::gcode::pocket::test_config
