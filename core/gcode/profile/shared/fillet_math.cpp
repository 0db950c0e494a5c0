#include "core/gcode/profile/shared/fillet_math.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/profile/shared/arc_lines.hpp"
#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::fillet_math {

using namespace core::geometry::vector_math;

namespace {

// The larger crossing of the line through `q` along unit `u` with the circle
// (centre, radius), as a distance along u; none when the line misses the
// circle or the crossing lies less than 0.01 ahead of q.
std::optional<float> crossing_ahead(PointF32 q, PointF32 u, PointF32 centre, float radius) {
  const PointF32 w = sub(q, centre);
  const float p = dot(u, w);
  const float disc = radius * radius + p * p - length_sq(w);
  if (disc < 0.0f) return std::nullopt;
  const float lambda = std::sqrt(disc) - p;
  if (lambda < 0.01f) return std::nullopt;
  return lambda;
}

// The distance along unit `u` from `q` to the circle (centre, radius), the
// larger root of the quadratic; none when the line misses the circle or the
// root is negative.
std::optional<float> reach_along(PointF32 q, PointF32 u, PointF32 centre, float radius) {
  const PointF32 w = sub(q, centre);
  const float b = 2.0f * dot(u, w);
  const float radicand = b * b - 4.0f * (length_sq(w) - radius * radius);
  if (radicand < 0.0f) return std::nullopt;
  const float lambda = (std::sqrt(radicand) - b) / 2.0f;
  if (lambda < 0.0f) return std::nullopt;
  return lambda;
}

}  // namespace

// --- reliefs on offset paths ----------------------------------------------

std::optional<TboneFillet> calculate_tbone_fillet_with_offset(bool exit, bool clockwise, PointF32 prev,
                                                              PointF32 corner, PointF32 next, float radius,
                                                              float offset) {
  if (radius <= 0.0f) return std::nullopt;
  const Corner c = corner_edges(prev, corner, next);
  if (c.len1 < 1e-6f || c.len2 < 1e-6f || dot(c.u1, c.u2) > 0.0f) return std::nullopt;
  const PointF32 m1 = clockwise ? cw(c.u1) : ccw(c.u1);
  const PointF32 m2 = clockwise ? ccw(c.u2) : cw(c.u2);
  const PointF32 c1 = along(corner, m1, offset);  // L1 runs through c1 along u1
  const PointF32 c2 = along(corner, m2, offset);  // L2 runs through c2 along u2

  // The touched edge's normal and offset line, and the crossed edge's.
  const PointF32 m = exit ? m1 : m2;
  const PointF32 other_dir = exit ? c.u2 : c.u1;
  const PointF32 touched_base = exit ? c1 : c2;
  const PointF32 touched_dir = exit ? c.u1 : c.u2;
  const PointF32 crossed_base = exit ? c2 : c1;

  struct Pick {
    PointF32 centre;
    float rho;
    bool clockwise;
  };
  std::optional<Pick> pick;
  std::optional<float> crossed_at;
  // (a) the centre on the inner side of the touched edge: the path's circle
  // grows by the offset.
  if (radius + offset > 0.0f && dot(m, other_dir) < 0.0f) {
    const PointF32 o = along(corner, m, -radius);
    const float rho = radius + offset;
    crossed_at = crossing_ahead(crossed_base, other_dir, o, rho);
    if (crossed_at) pick = Pick{o, rho, clockwise};
  }
  // (b) the centre on the outer side: the path's circle shrinks.
  if (!pick) {
    if (radius - offset <= 0.0f) return std::nullopt;
    const PointF32 o = along(corner, m, radius);
    const float rho = radius - offset;
    crossed_at = crossing_ahead(crossed_base, other_dir, o, rho);
    if (!crossed_at) return std::nullopt;
    pick = Pick{o, rho, !clockwise};
  }
  const std::optional<float> touched_at = crossing_ahead(touched_base, touched_dir, pick->centre, pick->rho);
  const PointF32 on_touched = touched_at ? along(touched_base, touched_dir, *touched_at) : touched_base;
  const PointF32 on_crossed = along(crossed_base, other_dir, *crossed_at);
  TboneFillet f;
  f.start = exit ? on_touched : on_crossed;
  f.end = exit ? on_crossed : on_touched;
  f.centre = pick->centre;
  f.radius = pick->rho;
  f.corner_at_start = exit;
  f.clockwise = pick->clockwise;
  return f;
}

std::optional<DogboneFillet> calculate_dogbone_fillet_with_offset(PointF32 prev, PointF32 corner, PointF32 next,
                                                                  PointF32 offset_corner, float radius, float offset,
                                                                  float unit_scale) {
  if (radius <= 0.0f) return std::nullopt;
  const float rho = radius + offset;
  if (rho <= 0.1f * unit_scale) return std::nullopt;
  const Corner c = corner_edges(prev, corner, next);
  if (length_sq(c.d1) == 0.0f || length_sq(c.d2) == 0.0f) return std::nullopt;
  const float theta = corner_angle(c);
  if (theta < kMinCornerAngle || theta > kMaxCornerAngle) return std::nullopt;
  const PointF32 b = scale(add(c.u1, c.u2), 0.5f);
  const float b_len = length(b);
  if (b_len < 1e-6f) return std::nullopt;
  const PointF32 o = along(corner, divide(b, b_len), 2.0f * radius * std::cos(theta / 2.0f));
  const std::optional<float> l1 = reach_along(offset_corner, c.u1, o, rho);
  const std::optional<float> l2 = reach_along(offset_corner, c.u2, o, rho);
  if (!l1 || !l2) return std::nullopt;
  DogboneFillet f;
  f.start = along(offset_corner, c.u1, *l1);
  f.end = along(offset_corner, c.u2, *l2);
  f.i = o.x - f.start.x;
  f.j = o.y - f.start.y;
  f.clockwise = cross(c.d1, c.d2) > 0.0f;
  return f;
}

// --- writers --------------------------------------------------------------

void generate_tbone_fillet_gcode(std::string& out, const TboneFillet& fillet, const gcode::GCodeConfig& config) {
  arc_lines::append_cut(out, fillet.start, config);
  arc_lines::append_arc_about(out, fillet.clockwise, fillet.start, fillet.end, fillet.centre, config);
}

void generate_dogbone_fillet_gcode(std::string& out, const DogboneFillet& fillet, const gcode::GCodeConfig& config) {
  arc_lines::append_cut(out, fillet.start, config);
  arc_lines::append_arc(out, fillet.clockwise, fillet.end, fillet.i, fillet.j, config);
}

}  // namespace core::gcode::profile::shared::fillet_math
