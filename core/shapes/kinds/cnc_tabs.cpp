#include "core/shapes/kinds/cnc_tabs.hpp"

#include <string>

namespace core::gcode::cnc_tabs {

std::string_view stored_text(CncTabStyle style) { return style == CncTabStyle::ThreeD ? "3D" : "Regular"; }

CncTabStyle cnc_tab_style_from_str(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "3d" || lower == "three_d" || lower == "three-d") return CncTabStyle::ThreeD;
  return CncTabStyle::Regular;
}

}  // namespace core::gcode::cnc_tabs
