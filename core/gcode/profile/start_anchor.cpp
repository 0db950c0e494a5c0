/*
 * Produces the corner points of rectangles and regular polygons and writes straight cuts round a
 * closed loop. Points are laid out about the centre and turned by one shared helper, and the
 * closed lists repeat their first point. The loop writer takes the vertex count separately, so
 * that repeated point is not cut twice.
 */
#include "core/gcode/profile/start_anchor.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::profile::start_anchor {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kFloatEpsilon = 1.1920929e-7f;

// (x, y) turned by `rotation` degrees and moved to the centre.
PointF32 place(float x, float y, float center_x, float center_y, float rotation) {
  const float rho = rotation * kDegreesToRadians;
  const float c = std::cos(rho), s = std::sin(rho);
  return {center_x + x * c - y * s, center_y + x * s + y * c};
}

}  // namespace

std::array<PointF32, 4> square_world_corners(float center_x, float center_y, float width, float height,
                                             float rotation) {
  // Corners are set out about the origin and only then turned, so the rectangle rotates about its
  // own centre.
  const float hw = width / 2.0f, hh = height / 2.0f;
  return {place(-hw, hh, center_x, center_y, rotation), place(hw, hh, center_x, center_y, rotation),
          place(hw, -hh, center_x, center_y, rotation), place(-hw, -hh, center_x, center_y, rotation)};
}

std::vector<PointF32> square_closed_polyline_points(float center_x, float center_y, float width, float height,
                                                    float rotation) {
  const std::array<PointF32, 4> corners = square_world_corners(center_x, center_y, width, height, rotation);
  return {corners[0], corners[1], corners[2], corners[3], corners[0]};
}

std::vector<PointF32> polygon_closed_polyline_points(std::uint64_t sides, float center_x, float center_y,
                                                     float radius, float rotation) {
  const std::uint64_t count = std::max<std::uint64_t>(sides, 3);
  const bool turned = std::fabs(rotation) > kFloatEpsilon;
  std::vector<PointF32> points;
  // One place more than the vertices, for the closing point.
  points.reserve(count + 1);
  for (std::uint64_t k = 0; k < count; ++k) {
    // The negative step runs clockwise and the added quarter turn puts vertex 0 at the top. With
    // four sides, k = 1 gives angle 0, the right-hand vertex.
    const float a = static_cast<float>(k) * -kTwoPi / static_cast<float>(count) + kHalfPi;
    const PointF32 v{center_x + radius * std::cos(a), center_y + radius * std::sin(a)};
    // `place` adds the centre itself, so it has to be taken off first.
    points.push_back(turned ? place(v.x - center_x, v.y - center_y, center_x, center_y, rotation) : v);
  }
  points.push_back(points.front());
  return points;
}

void emit_sharp_closed_loop(std::string& out, const std::vector<PointF32>& points, std::uint64_t n,
                            std::uint64_t start, bool has_start_point, bool forward,
                            const gcode::GCodeConfig& config, PointF32 start_point, float feed) {
  // Also keeps the modulo below from dividing by zero.
  if (n < 3 || points.size() < n) return;
  const std::uint64_t first = start % n;
  // Without a start point, `forward` has no effect.
  const bool backward = has_start_point && !forward;
  for (std::uint64_t k = 0; k < n; ++k) {
    // Backward: start, start − 1, …, start + 1; otherwise start + 1, …, start.
    const std::uint64_t v = backward ? (first + n - k) % n : (first + 1 + k) % n;
    config.write_g1_xy_f(out, points[v].x, points[v].y, feed);
  }
  // The loop has ended at one end of the start point's edge, so this last cut completes that edge.
  if (has_start_point) config.write_g1_xy_f(out, start_point.x, start_point.y, feed);
}

}  // namespace core::gcode::profile::start_anchor
