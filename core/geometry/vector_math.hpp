#pragma once
// Small 32-bit vector arithmetic for the corner relief and the profile
// routines. Every operation is done in float, one rounding per step, so
// results match the single-precision values that the writers and their
// callers rely on.

#include <cmath>

#include "core/geometry/polygon.hpp"

namespace core::geometry::vector_math {

inline PointF32 add(PointF32 a, PointF32 b) { return {a.x + b.x, a.y + b.y}; }
inline PointF32 sub(PointF32 a, PointF32 b) { return {a.x - b.x, a.y - b.y}; }
inline PointF32 scale(PointF32 a, float s) { return {a.x * s, a.y * s}; }
// a + s·v
inline PointF32 along(PointF32 a, PointF32 v, float s) { return {a.x + v.x * s, a.y + v.y * s}; }
inline float dot(PointF32 a, PointF32 b) { return a.x * b.x + a.y * b.y; }
inline float cross(PointF32 a, PointF32 b) { return a.x * b.y - a.y * b.x; }
inline float length_sq(PointF32 a) { return a.x * a.x + a.y * a.y; }
inline float length(PointF32 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline float distance(PointF32 a, PointF32 b) { return length(sub(a, b)); }
// A quarter turn clockwise: (x, y) → (y, −x).
inline PointF32 cw(PointF32 v) { return {v.y, -v.x}; }
// A quarter turn counter-clockwise: (x, y) → (−y, x).
inline PointF32 ccw(PointF32 v) { return {-v.y, v.x}; }
// v / len, for a length the caller has checked.
inline PointF32 divide(PointF32 v, float len) { return {v.x / len, v.y / len}; }

// The edges of the corner prev → corner → next: d1 = prev − corner and
// d2 = next − corner, their lengths, and u1, u2 the unit vectors along them
// (left at zero when an edge has no length).
struct Corner {
  PointF32 d1;
  PointF32 d2;
  float len1 = 0.0f;
  float len2 = 0.0f;
  PointF32 u1;
  PointF32 u2;
};

inline Corner corner_edges(PointF32 prev, PointF32 corner, PointF32 next) {
  Corner c;
  c.d1 = sub(prev, corner);
  c.d2 = sub(next, corner);
  c.len1 = length(c.d1);
  c.len2 = length(c.d2);
  if (c.len1 > 0.0f) c.u1 = divide(c.d1, c.len1);
  if (c.len2 > 0.0f) c.u2 = divide(c.d2, c.len2);
  return c;
}

// The angle between the two edges in radians, acos of the clamped dot of the
// unit vectors.
inline float corner_angle(const Corner& c) {
  float d = dot(c.u1, c.u2);
  d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
  return std::acos(d);
}

// Corners nearer to straight or to folded back than this are not treated.
inline constexpr float kMinCornerAngle = 0.01f;
inline constexpr float kMaxCornerAngle = 3.1315927f;  // π − 0.01

}  // namespace core::geometry::vector_math
