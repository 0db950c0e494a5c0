// Tool-centre paths through dog-bone reliefs, and the two-pivot rounded
// corner.

#include <cmath>

#include "core/gcode/profile/shared/arc_lines.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/gcode/profile/shared/intersections.hpp"
#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::fillet_math {

using namespace core::geometry::vector_math;

namespace {

// The corner's edges, angle and unit bisector when the corner can be
// treated: both edges with length, the angle within [0.01, π − 0.01] and a
// bisector of length at least 1e-6.
struct TreatableCorner {
  Corner edges;
  float theta = 0.0f;
  PointF32 bisector;  // unit
};

// The zero-length test comes first because the angle and unit directions need real edges. The
// averaged unit vectors have length cos(θ/2), which shrinks towards zero as the corner
// straightens, hence the check before dividing.
std::optional<TreatableCorner> treatable(PointF32 prev, PointF32 corner, PointF32 next) {
  TreatableCorner t;
  t.edges = corner_edges(prev, corner, next);
  if (length_sq(t.edges.d1) == 0.0f || length_sq(t.edges.d2) == 0.0f) return std::nullopt;
  t.theta = corner_angle(t.edges);
  if (t.theta < kMinCornerAngle || t.theta > kMaxCornerAngle) return std::nullopt;
  const PointF32 b = scale(add(t.edges.u1, t.edges.u2), 0.5f);
  const float b_len = length(b);
  if (b_len < 1e-6f) return std::nullopt;
  t.bisector = divide(b, b_len);
  return t;
}

// The turn of an arc from `from` to `to` about `centre` is more than half
// a circle in the given direction (beyond a small tolerance).
bool loops_past_half_turn(PointF32 centre, PointF32 from, PointF32 to, bool clockwise) {
  const PointF32 a = sub(from, centre);
  const PointF32 b = sub(to, centre);
  const float c = cross(a, b);
  const float tolerance = 1e-5f * length(a) * length(b);
  // A positive cross product means the short way round is counter-clockwise. From (1, 0) to (0, 1)
  // about the origin it is 1, so clockwise would sweep 270° and is flagged. The tolerance lets an
  // exact half turn pass despite rounding.
  return clockwise ? c > tolerance : c < -tolerance;
}

}  // namespace

// The relief circle passes through the corner with its centre on the bisector. The tool centre
// rolls about the first edge crossing, follows a circle of radius big_r − r about the relief
// centre, then rolls about the second crossing. For a right angle with big_r = 5 and r = 3, the
// crossings lie 7.07 from the corner and the middle circle has radius 2.
std::optional<SmoothedDogbone> calculate_smoothed_inside_dogbone(PointF32 prev, PointF32 corner, PointF32 next,
                                                                 float dogbone_radius, float tool_radius) {
  const float big_r = dogbone_radius, r = tool_radius;
  if (r <= 0.0f) return std::nullopt;
  if (big_r <= 0.0f || big_r - r < -1e-6f) return std::nullopt;
  const std::optional<TreatableCorner> t = treatable(prev, corner, next);
  if (!t) return std::nullopt;
  const Corner& c = t->edges;

  // The pivot points: where the relief circle crosses the edges.
  const float reach = 2.0f * big_r * std::cos(t->theta / 2.0f);
  const PointF32 e1 = along(corner, c.u1, reach);
  const PointF32 e2 = along(corner, c.u2, reach);
  const bool turn = cross(c.d1, c.d2) > 0.0f;
  // Both normals point into the opening between the edges, so start and end lie one tool radius
  // from their edges on the side being cut.
  const PointF32 k1 = turn ? ccw(c.u1) : cw(c.u1);
  const PointF32 k2 = turn ? cw(c.u2) : ccw(c.u2);
  SmoothedDogbone p;
  p.start = along(e1, k1, r);
  p.end = along(e2, k2, r);
  p.first_centre = e1;
  p.last_centre = e2;
  p.clockwise = turn;

  if (std::fabs(big_r - r) >= 0.01f) {
    const PointF32 o = along(corner, t->bisector, big_r);
    // The pivot is big_r from o, so this ratio puts the point r from the pivot and big_r − r from
    // o, where the two arcs touch.
    const PointF32 g1 = along(e1, sub(o, e1), r / big_r);
    const PointF32 g2 = along(e2, sub(o, e2), r / big_r);
    // The cutter's way in (F1 → G1) and out (G2 → F2) must not cross.
    const PointF32 in = sub(g1, p.start);
    const PointF32 out = sub(p.end, g2);
    if (cross(in, sub(g2, p.start)) * cross(in, sub(p.end, p.start)) < -1e-6f &&
        cross(out, sub(g1, g2)) * cross(out, sub(p.start, g2)) < -1e-6f)
      return std::nullopt;
    // Nor may the two pivot arcs meet.
    for (PointF32 x : intersections::circle_circle_intersections(e1, r, e2, r)) {
      // The full circles may cross as long as the crossing is not on both of the stretches
      // actually travelled.
      if (intersections::point_on_short_arc(p.start, g1, e1, x) && intersections::point_on_short_arc(g2, p.end, e2, x))
        return std::nullopt;
    }
    p.first_mid = g1;
    p.second_mid = g2;
    p.notch_centre = o;
    return p;
  }

  // The relief is the cutter itself: the cutter rolls about the first pivot
  // until it touches the second, then about that.
  if (t->theta / 2.0f < 0.5235988f) return std::nullopt;
  // The angle test above refuses corners under 60°. At 60° the pivots lie 2r·cos 30° = 1.732r
  // along the edges, exactly where the offset edges meet (r / tan 30°); in a sharper corner the
  // offset edges would cross before reaching the start points.
  const PointF32 e = sub(e2, e1);
  const float e_len = length(e);
  const float h2 = r * r - length_sq(e) / 4.0f;
  if (h2 < 0.0f || e_len < 1e-6f) return std::nullopt;
  const PointF32 mid = scale(add(e1, e2), 0.5f);
  const PointF32 side = scale(ccw(e), std::sqrt(h2) / e_len);
  const PointF32 plus = add(mid, side);
  const PointF32 minus = sub(mid, side);
  // Both candidates are r from each pivot; the one farther from the corner is kept. At 120° with r
  // = 2, the pivots are 3.464 apart, h2 is 1, and the candidates lie 0 and 2 from the corner, so
  // the second wins.
  const PointF32 x = length_sq(sub(plus, corner)) > length_sq(sub(minus, corner)) ? plus : minus;
  p.first_mid = x;
  p.second_mid = x;
  p.notch_centre = x;
  return p;
}

// Yields a single arc where the corner bends with the contour's winding, or three joined arcs
// where it bends against it. The offset edges are taken to run from offset_corner parallel to the
// original ones.
std::optional<OutsidePolylineDogbone> calculate_smoothed_outside_polyline_dogbone(
    bool clockwise, PointF32 prev, PointF32 corner, PointF32 next, PointF32 offset_corner, float dogbone_radius,
    float offset, float unit_scale) {
  const float big_r = dogbone_radius;
  if (big_r <= 0.0f) return std::nullopt;
  const Corner c0 = corner_edges(prev, corner, next);
  if (length_sq(c0.d1) == 0.0f || length_sq(c0.d2) == 0.0f) return std::nullopt;
  const float theta = corner_angle(c0);
  if (theta < kMinCornerAngle || theta > kMaxCornerAngle) return std::nullopt;
  const bool turn = cross(c0.d1, c0.d2) > 0.0f;
  const bool inward = turn != clockwise;
  const float lim = 0.1f * unit_scale;
  float rho = 0.0f;
  if (inward) {
    rho = big_r - offset;
    if (rho < -lim) return std::nullopt;
    // A radius near zero, of either sign, is raised just above the limit so that it passes the
    // check below. With unit scale 1, big_r = 3 and offset = 2.95, 0.05 becomes 0.1001; an offset
    // of 3.2 has already been refused.
    if (std::fabs(rho) <= lim) rho = 1.001f * lim;
  } else {
    rho = big_r + offset;
  }
  if (rho <= lim) return std::nullopt;
  const std::optional<TreatableCorner> t = treatable(prev, corner, next);
  if (!t) return std::nullopt;
  const Corner& c = t->edges;
  const PointF32 o = along(corner, t->bisector, big_r);
  const PointF32 q = offset_corner;

  if (!inward) {
    const PointF32 w = sub(q, o);
    float lambda[2];
    const PointF32 dirs[2] = {c.u1, c.u2};
    for (int k = 0; k < 2; ++k) {
      const float b = 2.0f * dot(dirs[k], w);
      const float radicand = b * b - 4.0f * (length_sq(w) - rho * rho);
      if (radicand < 0.0f) return std::nullopt;
      // Takes the larger root, the crossing farther from q, since both can be positive. For a
      // right angle with big_r = 1 and offset = 1 the roots are about 0.67 and 2.75, and 2.75 is
      // used. A negative result would lie behind q.
      lambda[k] = (std::sqrt(radicand) - b) / 2.0f;
      if (lambda[k] < 0.0f) return std::nullopt;
    }
    DogboneFillet f;
    f.start = along(q, c.u1, lambda[0]);
    f.end = along(q, c.u2, lambda[1]);
    f.i = o.x - f.start.x;
    f.j = o.y - f.start.y;
    f.clockwise = turn;
    return OutsidePolylineDogbone{f};
  }

  // Circles of radius `offset` join the offset edges to the path circle.
  const PointF32 k1 = clockwise ? ccw(c.u1) : cw(c.u1);
  const PointF32 k2 = clockwise ? cw(c.u2) : ccw(c.u2);
  const PointF32 dirs[2] = {c.u1, c.u2};
  const PointF32 normals[2] = {k1, k2};
  PointF32 touch[2], centre[2];
  for (int k = 0; k < 2; ++k) {
    const PointF32 l = along(q, normals[k], offset);
    const PointF32 w = sub(l, o);
    const float p = dot(dirs[k], w);
    const float sum = offset + rho;
    // Solves for the joining circle's centre, which slides along the original edge until it is
    // offset + rho from o, so that the circles touch from outside. For a right angle with big_r =
    // 5 and offset = 3, lambda is 4.07 and the centre lies 7.07 from the corner.
    const float disc = sum * sum + p * p - length_sq(w);
    if (disc < 0.0f) return std::nullopt;
    const float lambda = std::sqrt(disc) - p;
    if (lambda < 0.0f) return std::nullopt;
    touch[k] = along(q, dirs[k], lambda);
    centre[k] = along(touch[k], normals[k], offset);
    if (distance(o, centre[k]) < 1e-6f) return std::nullopt;
  }
  SmoothedDogbone p;
  p.start = touch[0];
  const PointF32 to_o = sub(o, centre[0]);
  // The centres are offset + rho apart, so going offset from the joining centre, or rho from o as
  // for second_mid, reaches the touching point.
  p.first_mid = along(centre[0], to_o, offset / length(to_o));
  p.first_centre = centre[0];
  const PointF32 from_o = sub(centre[1], o);
  p.second_mid = along(o, from_o, rho / length(from_o));
  p.notch_centre = o;
  p.end = touch[1];
  p.last_centre = centre[1];
  p.clockwise = turn;
  return OutsidePolylineDogbone{p};
}

// The corner, both pivots and mid form a rhombus of side r, so mid is r from each pivot and one
// point can end the first arc and begin the second. The dog-bone radius only has to be positive;
// it does not affect the size.
std::optional<SimpleRoundedCorner> calculate_simple_rounded_corner(bool clockwise, PointF32 prev, PointF32 corner,
                                                                   PointF32 next, float dogbone_radius,
                                                                   float tool_radius) {
  const float r = tool_radius;
  if (dogbone_radius <= 0.0f || r <= 0.0f) return std::nullopt;
  const std::optional<TreatableCorner> t = treatable(prev, corner, next);
  if (!t) return std::nullopt;
  const Corner& c = t->edges;
  SimpleRoundedCorner p;
  p.first_centre = along(corner, c.u1, r);
  p.second_centre = along(corner, c.u2, r);
  p.mid = along(corner, t->bisector, 2.0f * r * std::cos(t->theta / 2.0f));
  p.start = along(p.first_centre, clockwise ? ccw(c.u1) : cw(c.u1), r);
  p.end = along(p.second_centre, clockwise ? cw(c.u2) : ccw(c.u2), r);
  p.clockwise = clockwise;
  // Both arcs are written with one direction (G3 for a clockwise contour).
  // Where that direction would take either arc more than half way round its
  // pivot, the corner gets no rounded path.
  const bool arc_clockwise = !clockwise;
  // At a right angle, start and mid are either the same point or opposite each other across the
  // pivot; both give a zero cross product and are accepted.
  if (loops_past_half_turn(p.first_centre, p.start, p.mid, arc_clockwise) ||
      loops_past_half_turn(p.second_centre, p.mid, p.end, arc_clockwise))
    return std::nullopt;
  return p;
}

// --- writers --------------------------------------------------------------

void generate_smoothed_dogbone_fillet_gcode(std::string& out, const SmoothedDogbone& path,
                                            const gcode::GCodeConfig& config) {
  arc_lines::append_cut(out, path.start, config);
  const bool first_cw = cross(sub(path.start, path.first_centre), sub(path.first_mid, path.first_centre)) < 0.0f;
  arc_lines::append_arc_about(out, first_cw, path.start, path.first_mid, path.first_centre, config);
  // The middle arc uses the stored direction because it can sweep half a circle or more: 180° in a
  // right-angled inside corner, 240° at 60°, where a shorter-way test would fail. When the
  // midpoints coincide it is skipped; the threshold is a squared distance.
  if (length_sq(sub(path.first_mid, path.second_mid)) > 0.001f)
    arc_lines::append_arc_about(out, path.clockwise, path.first_mid, path.second_mid, path.notch_centre, config);
  const bool last_cw = cross(sub(path.second_mid, path.last_centre), sub(path.end, path.last_centre)) < 0.0f;
  arc_lines::append_arc_about(out, last_cw, path.second_mid, path.end, path.last_centre, config);
}

void generate_simple_rounded_corner_gcode(std::string& out, const SimpleRoundedCorner& path,
                                          const gcode::GCodeConfig& config) {
  const bool arc_clockwise = !path.clockwise;
  arc_lines::append_cut(out, path.start, config);
  PointF32 at = path.start;
  // A G2/G3 arc whose end equals its start can be read as a full circle, so such an arc is left
  // out. The position then stays at the last point written, and the second arc starts from there.
  if (!arc_lines::written_alike(at, path.mid, config)) {
    arc_lines::append_arc_about(out, arc_clockwise, at, path.mid, path.first_centre, config);
    at = path.mid;
  }
  if (!arc_lines::written_alike(at, path.end, config))
    arc_lines::append_arc_about(out, arc_clockwise, at, path.end, path.second_centre, config);
}

}  // namespace core::gcode::profile::shared::fillet_math
