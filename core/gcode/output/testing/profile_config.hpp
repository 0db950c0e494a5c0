#pragma once
// Test support: a millimetre profile of one depth pass, 2 mm deep, cut on
// the named side with a cutter of the given diameter.

#include "core/gcode/text/gcode.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output::testing {

inline gcode::GCodeConfig profile_config(tool_compensation::ProfileType side, float cutter) {
  gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 4;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = cutter;
  c.tool_diameter = cutter;
  c.finish_depth = 2;
  c.step_down = 2;
  c.profile_type = side;
  return c;
}

// The same as a pocket at a step-over of 0.4 cutter diameters that clears
// the area, inner regions included, and finishes along the walls.
inline gcode::GCodeConfig pocket_profile_config(float cutter) {
  gcode::GCodeConfig c = profile_config(tool_compensation::ProfileType::Pocket, cutter);
  c.step_over = 0.4f * cutter;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  c.pocket_finishing_pass = true;
  c.pocket_emit_finishing_contour = true;
  return c;
}

}  // namespace core::gcode::output::testing
