/*
 * Maps the tab style to text and back without an error path; "3D" and "Regular" each read back as
 * the style they came from.
 */
#include "core/shapes/kinds/cnc_tabs.hpp"

#include <string>

#include "core_types/ascii_case.hpp"

namespace core::gcode::cnc_tabs {

std::string_view stored_text(CncTabStyle style) { return style == CncTabStyle::ThreeD ? "3D" : "Regular"; }

CncTabStyle cnc_tab_style_from_str(std::string_view text) {
  const std::string lower = core_types::ascii_case::lowered(text);
  if (lower == "3d" || lower == "three_d" || lower == "three-d") return CncTabStyle::ThreeD;
  return CncTabStyle::Regular;
}

}  // namespace core::gcode::cnc_tabs
