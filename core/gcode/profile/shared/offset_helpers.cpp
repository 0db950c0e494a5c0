/*
 * Builds rounding arcs for path corners and returns none where a corner cannot take one. The
 * adaptive arc shrinks its radius to the corner's limit and leaves the construction to the fillet
 * module. The offset arc keeps the contour radius, finds the centre from the contour corner and
 * drops perpendiculars from it onto the two offset segments.
 */
#include "core/gcode/profile/shared/offset_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::offset_helpers {

using namespace core::geometry::vector_math;

namespace {

// acos of dot(a, b)/(|a|·|b|) clamped to [−1, 1].
float angle_of(PointF32 a, float len_a, PointF32 b, float len_b) {
  // Rounding can push the quotient just past ±1, where acos gives NaN. Callers rule out tiny
  // lengths before dividing here.
  return std::acos(std::clamp(dot(a, b) / (len_a * len_b), -1.0f, 1.0f));
}

}  // namespace

float fillet_radius_limit(PointF32 prev, PointF32 corner, PointF32 next) {
  // Both vectors point away from the corner, so a straight run gives θ = π and a fold back gives
  // 0.
  const PointF32 d1 = sub(prev, corner), d2 = sub(next, corner);
  if (length_sq(d1) == 0.0f || length_sq(d2) == 0.0f) return 0.0f;
  const float l1 = length(d1), l2 = length(d2);
  if (l1 * l2 < 1e-6f) return 0.0f;
  const float theta = angle_of(d1, l1, d2, l2);
  if (theta < kMinCornerAngle || theta > kMaxCornerAngle) return 0.0f;
  const float s = std::sin(theta / 2.0f);
  // The circle's centre is r/s from the corner and its far side r/s + r; setting that equal to the
  // shorter edge gives this. Two edges of 10 at a right angle allow 4.14.
  return std::min(l1, l2) * s / (1.0f + s);
}

std::optional<FilletArc> calculate_adaptive_fillet_arc(PointF32 prev, PointF32 corner, PointF32 next, float radius,
                                                       float unit_scale) {
  const float r = std::min(radius, fillet_radius_limit(prev, corner, next));
  // A limit of 0 also ends here, so unusable corners need no test of their own.
  if (r < 0.1f * radius || r < 0.1f * unit_scale) return std::nullopt;
  return fillet::calculate_fillet_arc(prev, corner, next, r);
}

std::optional<FilletArc> calculate_offset_regular_fillet(PointF32 prev, PointF32 corner, PointF32 next,
                                                         PointF32 seg_start, PointF32 seg_corner, PointF32 seg_end,
                                                         float radius, float unit_scale) {
  const Corner c = corner_edges(prev, corner, next);
  if (length_sq(c.d1) == 0.0f || length_sq(c.d2) == 0.0f) return std::nullopt;
  const float theta = corner_angle(c);
  if (theta < kMinCornerAngle || theta > kMaxCornerAngle) return std::nullopt;
  // Distance from the corner to where the rounding touches each contour edge.
  const float tangent = radius / std::tan(theta / 2.0f);
  if (tangent > 0.95f * c.len1 || tangent > 0.95f * c.len2) return std::nullopt;
  const PointF32 b = scale(add(c.u1, c.u2), 0.5f);
  const float b_len = length(b);
  if (b_len < 1e-6f) return std::nullopt;
  const PointF32 o = along(corner, divide(b, b_len), radius / std::sin(theta / 2.0f));

  const PointF32 a = seg_start, bb = seg_corner, d = seg_end;
  const PointF32 ab = sub(bb, a), bd = sub(d, bb);
  // A negative product puts the centre and the path's other end on opposite sides of the segment;
  // a centre exactly on the line passes.
  if (cross(ab, sub(d, a)) * cross(ab, sub(o, a)) < 0.0f) return std::nullopt;
  if (cross(bd, sub(a, bb)) * cross(bd, sub(o, bb)) < 0.0f) return std::nullopt;
  // Segments without length give zero cross products and pass the side tests, so they must be
  // stopped before the divisions below.
  if (length_sq(ab) < 1e-12f || length_sq(bd) < 1e-12f) return std::nullopt;
  const PointF32 f1 = along(a, ab, dot(ab, sub(o, a)) / length_sq(ab));
  // Measured to the first foot; the second is equally far when both segments have the same offset
  // from their contour edges.
  const float rho = distance(o, f1);
  if (rho < 0.1f * unit_scale) return std::nullopt;
  const PointF32 f2 = along(bb, bd, dot(bd, sub(o, bb)) / length_sq(bd));
  FilletArc arc;
  arc.center = o;
  arc.start = f1;
  arc.end = f2;
  arc.radius = rho;
  arc.clockwise = cross(c.d1, c.d2) > 0.0f;
  return arc;
}

float calculate_angle_between_vectors(PointF32 a, PointF32 b) {
  const float la = length(a), lb = length(b);
  if (la * lb < 1e-6f) return 0.0f;
  return angle_of(a, la, b, lb);
}

}  // namespace core::gcode::profile::shared::offset_helpers
