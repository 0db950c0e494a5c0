#pragma once
// Holding tabs of CNC toolpaths.

#include <cstdint>
#include <string_view>

namespace core::gcode::cnc_tabs {

enum class CncTabStyle : std::uint8_t {
  Regular,  // flat: the cutter crosses the tab at one raised height
  ThreeD,   // triangular: up to the tab top at its middle and down again
};

// "Regular", "3D": the texts the panel offers and stored toolpaths keep.
std::string_view stored_text(CncTabStyle style);

// ThreeD when the text lower-cased in its ASCII letters is exactly "3d",
// "three_d" or "three-d"; every other text (such as "Regular") Regular.
CncTabStyle cnc_tab_style_from_str(std::string_view text);

}  // namespace core::gcode::cnc_tabs
