// Regular polygon writer.

#include <algorithm>
#include <cmath>

#include "core/gcode/output/writers.hpp"
#include "core/gcode/rotation_transform.hpp"

namespace core::gcode::output {

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

core::geometry::PointF32 calculate_polygon_start_position(std::uint64_t sides, std::uint64_t start_index,
                                                          float center_x, float center_y, float radius,
                                                          float rotation) {
  if (sides < 3) return {center_x, center_y};
  const std::uint64_t i = std::min(start_index, sides - 1);
  const float angle = kPi / 2.0f - static_cast<float>(i) * 2.0f * kPi / static_cast<float>(sides);
  core::geometry::PointF32 p{center_x + radius * std::cos(angle), center_y + radius * std::sin(angle)};
  if (rotation != 0.0f) {
    const auto turned = rotation_transform::rotate_point({p.x, p.y, std::nullopt, std::nullopt}, center_x,
                                                         center_y, rotation);
    p = {*turned.x, *turned.y};
  }
  return p;
}

}  // namespace core::gcode::output
