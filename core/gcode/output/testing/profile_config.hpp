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

}  // namespace core::gcode::output::testing
