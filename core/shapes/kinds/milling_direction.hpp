#pragma once
// Settings shared by the G-code writers.

#include <cstdint>
#include <string_view>

namespace core::gcode::gcode {

enum class MillingDirection : std::uint8_t { Conventional, Climb };

// "Conventional", "Climb"; also the stored texts.
std::string_view to_str(MillingDirection direction);

// Climb when the text is "climb" in any ASCII letter case, else Conventional.
MillingDirection milling_direction_from_str(std::string_view text);

}  // namespace core::gcode::gcode
