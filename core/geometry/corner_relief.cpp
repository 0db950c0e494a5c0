/*
 * Computes the arcs that round or relieve a corner from its two neighbouring points, a radius and,
 * for the reliefs, the size of a millimetre. Each function first turns away edges without length
 * and unsuitable angles, which keeps the later divisions sound, then places the circle and finds
 * where it meets the edges. A result is given only when those points fit on the edges. The
 * functions hold no state and do not call one another.
 */
#include "core/geometry/corner_relief.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/vector_math.hpp"

namespace core::geometry::corner_relief {
using namespace vector_math;

std::optional<FilletArc> calculate_fillet_arc(PointF32 previous, PointF32 corner, PointF32 next, float radius) {
  const float ax = previous.x - corner.x, ay = previous.y - corner.y;
  const float bx = next.x - corner.x, by = next.y - corner.y;
  const float la = std::sqrt(ax * ax + ay * ay);
  const float lb = std::sqrt(bx * bx + by * by);
  if (la == 0.0f || lb == 0.0f) return std::nullopt;
  // Rounding can carry the quotient slightly past 1 or -1, where acos returns NaN.
  const float cos_theta = std::clamp((ax * bx + ay * by) / (la * lb), -1.0f, 1.0f);
  const float theta = std::acos(cos_theta);
  if (theta < 0.01f || theta > 3.1315928f) return std::nullopt;
  // Distance from the corner to both tangent points. At 90° and radius 2, tan 45° = 1 gives t = 2,
  // so an edge shorter than 2 has no room.
  const float t = radius / std::tan(theta / 2.0f);
  if (la < t || lb < t) return std::nullopt;
  const float ux = ax / la, uy = ay / la;
  const float wx = bx / lb, wy = by / lb;
  const float mx = (ux + wx) / 2.0f, my = (uy + wy) / 2.0f;
  const float lm = std::sqrt(mx * mx + my * my);
  if (lm == 0.0f) return std::nullopt;
  // The centre is farther out than the tangent points: 2 / sin 45° = 2.83 along the bisector.
  const float reach = radius / std::sin(theta / 2.0f);
  FilletArc arc;
  arc.center = {corner.x + mx / lm * reach, corner.y + my / lm * reach};
  arc.start = {corner.x + ux * t, corner.y + uy * t};
  arc.end = {corner.x + wx * t, corner.y + wy * t};
  arc.radius = radius;
  // Both vectors point away from the corner. For (0,0), (10,0), (10,10) they are (-10,0) and
  // (0,10), and -100 > 0 is false: a left turn, counter-clockwise.
  arc.clockwise = ax * by > ay * bx;
  return arc;
}

std::optional<TboneFillet> calculate_tbone_fillet(bool exit, bool clockwise, PointF32 prev, PointF32 corner,
                                                  PointF32 next, float radius, float unit_scale) {
  const Corner c = corner_edges(prev, corner, next);
  if (radius <= 0.0f || length_sq(c.d1) == 0.0f || length_sq(c.d2) == 0.0f) return std::nullopt;
  if (std::fabs(cross(c.u1, c.u2)) < 0.01f || dot(c.u1, c.u2) > 0.0f) return std::nullopt;
  const float min_chord = 0.1f * unit_scale;
  if (radius < min_chord) return std::nullopt;
  // The circle touches the line of the edge it continues at the corner; its
  // centre lies on one side or the other of that line, and only the side
  // toward which the crossed edge runs gives a chord along it.
  const PointF32 m = exit ? (clockwise ? ccw(c.u1) : cw(c.u1)) : (clockwise ? cw(c.u2) : ccw(c.u2));
  const PointF32 crossed = exit ? c.u2 : c.u1;
  const float crossed_len = exit ? c.len2 : c.len1;
  for (float s : {1.0f, -1.0f}) {
    const PointF32 o = along(corner, m, s * radius);
    // A circle through the corner meets the crossed edge's line again at twice its centre's
    // projection on that line. At 90° this is 2 × radius for one side and -2 × radius for the
    // other, which the minimum chord rejects.
    const float t = 2.0f * dot(sub(o, corner), crossed);
    if (t < min_chord || t > 0.8f * crossed_len) continue;
    TboneFillet f;
    f.centre = o;
    f.radius = radius;
    f.corner_at_start = exit;
    f.clockwise = (s > 0.0f) == clockwise;
    if (exit) {
      f.start = corner;
      f.end = along(corner, crossed, t);
    } else {
      f.start = along(corner, crossed, t);
      f.end = corner;
    }
    return f;
  }
  return std::nullopt;
}

std::optional<DogboneFillet> calculate_dogbone_fillet(PointF32 prev, PointF32 corner, PointF32 next, float radius,
                                                      float unit_scale) {
  const Corner c = corner_edges(prev, corner, next);
  if (radius <= 0.0f || length_sq(c.d1) == 0.0f || length_sq(c.d2) == 0.0f) return std::nullopt;
  const float theta = corner_angle(c);
  if (theta < kMinCornerAngle || theta > kMaxCornerAngle) return std::nullopt;
  const float k = std::cos(theta / 2.0f);
  if (k < 1e-6f) return std::nullopt;
  // A circle through the corner, centred on the bisector, cuts each edge at 2·r·cos(θ/2). At 90°
  // with a shorter edge of 3, the radius is capped at 3 / 1.414 = 2.12.
  const float r = std::min(radius, std::min(c.len1, c.len2) / (2.0f * k));
  if (r < 0.1f * radius || r < 0.1f * unit_scale) return std::nullopt;
  const PointF32 b = scale(add(c.u1, c.u2), 0.5f);
  const float b_len = length(b);
  if (b_len < 1e-6f) return std::nullopt;
  const float reach = 2.0f * r * k;
  if (reach > c.len1 || reach > c.len2) return std::nullopt;
  DogboneFillet f;
  f.start = along(corner, c.u1, reach);
  f.end = along(corner, c.u2, reach);
  const PointF32 centre = along(corner, divide(b, b_len), r);
  f.i = centre.x - f.start.x;
  f.j = centre.y - f.start.y;
  f.clockwise = cross(c.d1, c.d2) > 0.0f;
  return f;
}

}  // namespace core::geometry::corner_relief
