#include "core/shapes/kinds/milling_direction.hpp"

#include <algorithm>

namespace core::gcode::gcode {

std::string_view to_str(MillingDirection direction) {
  return direction == MillingDirection::Climb ? "Climb" : "Conventional";
}

MillingDirection milling_direction_from_str(std::string_view text) {
  constexpr std::string_view climb = "climb";
  bool is_climb = std::equal(text.begin(), text.end(), climb.begin(), climb.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
  return is_climb ? MillingDirection::Climb : MillingDirection::Conventional;
}

}  // namespace core::gcode::gcode
