/*
 * Finds where circles meet circles and segments, tests points against arcs, and builds the tool
 * arc round a rounded inside corner from those results. The functions are stateless and report
 * geometry that does not meet as an empty result. calculate_inside_concave_fillet places its
 * circle from the contour's vertices, then calls circle_line_intersection_nearest once on each
 * offset path edge; point_on_short_arc relies on turn_angle for both its angles.
 */
#include "core/gcode/profile/shared/intersections.hpp"

#include <cmath>

#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::intersections {

using namespace core::geometry::vector_math;

std::vector<PointF32> circle_circle_intersections(PointF32 c1, float r1, PointF32 c2, float r2) {
  const PointF32 delta = sub(c2, c1);
  const float d2 = length_sq(delta);
  if (d2 < 1e-12f) return {};
  const float d = std::sqrt(d2);
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return {};
  // Signed distance from c1 to the common chord, negative when the chord lies behind c1: r1 = 1,
  // r2 = 3, d = 2.5 gives (1 − 9 + 6.25) / 5 = −0.35.
  const float a = (r1 * r1 - r2 * r2 + d2) / (2.0f * d);
  const float h2 = r1 * r1 - a * a;
  // Rounding can push this below zero close to tangency even after the distance test has passed.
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
  // A tiny negative angle plus 2π can round to 2π itself, so it is wrapped back to 0 to keep the
  // range half-open.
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
  // A point just before the start has a position near 2π and fails the upper test, as the short
  // sweep is about π at most.
  return pos > 1e-4f && pos < sweep - 1e-4f;
}

std::optional<PointF32> circle_line_intersection_nearest(PointF32 centre, float radius, PointF32 a, PointF32 b,
                                                         PointF32 reference) {
  const PointF32 d = sub(b, a);
  const float dd = length_sq(d);
  if (dd < 1e-12f) return std::nullopt;
  const PointF32 f = sub(a, centre);
  const float bq = 2.0f * dot(f, d);
  const float disc = bq * bq - 4.0f * dd * (length_sq(f) - radius * radius);
  if (disc < 0.0f) return std::nullopt;
  const float root = std::sqrt(disc);
  // Roots are fractions of the segment, 0 at `a` and 1 at `b`, because `d` is not normalised.
  const float ts[2] = {(-bq - root) / (2.0f * dd), (root - bq) / (2.0f * dd)};
  std::optional<PointF32> best;
  float best_d2 = 0.0f;
  for (const float t : ts) {
    if (!(t >= -0.01f && t <= 1.01f)) continue;
    const float tc = std::fmin(std::fmax(t, 0.0f), 1.0f);
    const PointF32 p = along(a, d, tc);
    const float d2 = length_sq(sub(p, reference));
    // Strict comparison keeps the smaller root, nearer `a`, on a tie.
    if (!best || d2 < best_d2) {
      best = p;
      best_d2 = d2;
    }
  }
  return best;
}

std::optional<ConcaveFillet> calculate_inside_concave_fillet(PointF32 prev_vertex, PointF32 corner_vertex,
                                                             PointF32 next_vertex, PointF32 prev_path,
                                                             PointF32 corner_path, PointF32 next_path,
                                                             float corner_radius, float tool_radius) {
  const PointF32 u = sub(prev_vertex, corner_vertex);
  const PointF32 w = sub(next_vertex, corner_vertex);
  const float lu = length(u);
  const float lw = length(w);
  if (lu < 1e-6f || lw < 1e-6f) return std::nullopt;
  const PointF32 bis = scale(add(divide(u, lu), divide(w, lw)), 0.5f);
  const float lb = length(bis);
  // Unit vectors of opposite edges cancel, leaving no bisector direction.
  if (lb < 1e-6f) return std::nullopt;
  ConcaveFillet f;
  f.centre = along(corner_vertex, bis, corner_radius / lb);
  f.radius = corner_radius + tool_radius;
  // An edge may cross the circle twice; measuring from its far end picks the crossing the tool
  // reaches first, and below the one it leaves by.
  const auto first = circle_line_intersection_nearest(f.centre, f.radius, prev_path, corner_path, prev_path);
  const auto second = circle_line_intersection_nearest(f.centre, f.radius, corner_path, next_path, next_path);
  if (!first || !second) return std::nullopt;
  f.first = *first;
  f.second = *second;
  f.turn = u.x * w.y > u.y * w.x;
  return f;
}

}  // namespace core::gcode::profile::shared::intersections
