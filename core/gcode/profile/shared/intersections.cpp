#include "core/gcode/profile/shared/intersections.hpp"

#include <cmath>

#include "core/gcode/profile/shared/vector_math.hpp"

namespace core::gcode::profile::shared::intersections {

using namespace vector_math;

std::vector<PointF32> circle_circle_intersections(PointF32 c1, float r1, PointF32 c2, float r2) {
  const PointF32 delta = sub(c2, c1);
  const float d2 = length_sq(delta);
  if (d2 < 1e-12f) return {};
  const float d = std::sqrt(d2);
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return {};
  const float a = (r1 * r1 - r2 * r2 + d2) / (2.0f * d);
  const float h2 = r1 * r1 - a * a;
  if (h2 < 0.0f) return {};
  const PointF32 base = along(c1, delta, a / d);
  const float h = std::sqrt(h2);
  if (h < 1e-6f) return {base};
  const PointF32 side = scale(ccw(delta), h / d);
  return {add(base, side), sub(base, side)};
}

namespace {

constexpr float kTwoPi = 6.2831855f;

// The angle in [0, 2π) from direction `from` to direction `to`, turning
// counter-clockwise (or clockwise when `clockwise`).
float turn_angle(PointF32 from, PointF32 to, bool clockwise) {
  float a = std::atan2(cross(from, to), dot(from, to));
  if (clockwise) a = -a;
  if (a < 0.0f) a += kTwoPi;
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

}  // namespace

bool point_on_short_arc(PointF32 start, PointF32 end, PointF32 centre, PointF32 point) {
  const PointF32 a = sub(start, centre);
  const PointF32 b = sub(end, centre);
  const PointF32 p = sub(point, centre);
  const bool clockwise = cross(a, b) < 0.0f;
  const float sweep = turn_angle(a, b, clockwise);
  const float pos = turn_angle(a, p, clockwise);
  return pos > 1e-4f && pos < sweep - 1e-4f;
}

}  // namespace core::gcode::profile::shared::intersections
