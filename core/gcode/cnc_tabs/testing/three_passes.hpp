#pragma once
// Test support: a body of three passes (-2, -4, -6) around a 20 x 20 square
// that starts at (10, 0), and millimetre settings of two tabs, 4 long and
// 2 high, on it.

#include "core/gcode/cnc_tabs/tab_layout.hpp"

namespace core::gcode::cnc_tabs::testing {

inline constexpr const char* kThreePasses =
    "G0 X10.000 Y0.000 Z5.000\n"
    "G1 Z-2.000 F300\nG1 X20.000 Y0.000 F1000\nG1 X20.000 Y20.000\nG1 X0.000 Y20.000\nG1 X0.000 Y0.000\n"
    "G1 X10.000 Y0.000\n"
    "G1 Z-4.000 F300\nG1 X20.000 Y0.000 F1000\nG1 X20.000 Y20.000\nG1 X0.000 Y20.000\nG1 X0.000 Y0.000\n"
    "G1 X10.000 Y0.000\n"
    "G1 Z-6.000 F300\nG1 X20.000 Y0.000 F1000\nG1 X20.000 Y20.000\nG1 X0.000 Y20.000\nG1 X0.000 Y0.000\n"
    "G1 X10.000 Y0.000\n";

// Two tabs for a cut 6 deep at three decimals; a tab spans its length and
// the tool's diameter.
inline CncTabSpec two_tabs_mm(float tool_diameter) {
  CncTabSpec s;
  s.units = "mm";
  s.decimals = 3;
  s.enabled = true;
  s.length = 4.0f;
  s.thickness = 2.0f;
  s.tool_diameter = tool_diameter;
  s.count = 2;
  s.finish_depth = -6.0f;
  s.plunge_rate = 300.0f;
  return s;
}

}  // namespace core::gcode::cnc_tabs::testing
