/*
 * Converts the milling direction to text and back; only "climb" selects Climb, so empty or unknown
 * text reads as Conventional.
 */
#include "core/shapes/kinds/milling_direction.hpp"

#include "core_types/ascii_case.hpp"

namespace core::gcode::gcode {

std::string_view to_str(MillingDirection direction) {
  return direction == MillingDirection::Climb ? "Climb" : "Conventional";
}

MillingDirection milling_direction_from_str(std::string_view text) {
  return core_types::ascii_case::equal(text, "climb") ? MillingDirection::Climb : MillingDirection::Conventional;
}

}  // namespace core::gcode::gcode
