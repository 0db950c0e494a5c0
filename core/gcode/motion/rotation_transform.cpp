#include "core/gcode/motion/rotation_transform.hpp"

#include <cmath>

namespace core::gcode::rotation_transform {

MoveTarget rotate_point(const MoveTarget& move, std::optional<float> center_x, std::optional<float> center_y,
                        float degrees) {
  // Each turned coordinate depends on both inputs, so a lone axis word cannot be turned.
  if (!move.x || !move.y) return move;
  const float a = degrees * 3.1415927f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const float cx = center_x.value_or(0.0f), cy = center_y.value_or(0.0f);
  const float dx = *move.x - cx, dy = *move.y - cy;
  MoveTarget turned;
  turned.x = cx + c * dx - s * dy;
  turned.y = cy + s * dx + c * dy;
  if (move.i || move.j) {
    const float i = move.i.value_or(0.0f), j = move.j.value_or(0.0f);
    turned.i = c * i - s * j;
    turned.j = s * i + c * j;
  }
  return turned;
}

}  // namespace core::gcode::rotation_transform
