#pragma once
// Turning the target of a move about a centre, for writers that lay out an
// unturned shape and turn each move afterwards.

#include <optional>

namespace core::gcode::rotation_transform {

// The words of one move that a turn changes.
struct MoveTarget {
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> i;  // arc centre relative to the arc start
  std::optional<float> j;
  bool operator==(const MoveTarget&) const = default;
};

// The move turned counter-clockwise by `degrees` about (center_x, center_y),
// a missing centre coordinate counting as 0. X and Y turn about the centre;
// I and J turn as a vector, a missing one taken as 0, and both are present
// afterwards when either was. A move without both X and Y comes back as it
// was. 32-bit arithmetic throughout.
MoveTarget rotate_point(const MoveTarget& move, std::optional<float> center_x, std::optional<float> center_y,
                        float degrees);

}  // namespace core::gcode::rotation_transform
