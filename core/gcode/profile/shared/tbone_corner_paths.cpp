// Tool-centre paths through T-bone reliefs.

#include <algorithm>
#include <cmath>

#include "core/gcode/profile/shared/arc_lines.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::shared::fillet_math {

using namespace core::geometry::vector_math;

namespace {

// The outward edge normals m1, m2 of a corner of a contour with the given
// orientation.
struct Normals {
  PointF32 m1;
  PointF32 m2;
};

// c.u1 and c.u2 both point away from the corner, so one runs against the direction of travel and
// the two need opposite quarter turns. For a clockwise contour going right and then down, u1 =
// (−1, 0) gives m1 = (0, 1) and u2 = (0, −1) gives m2 = (1, 0).
Normals outward_normals(const Corner& c, bool clockwise) {
  return clockwise ? Normals{cw(c.u1), ccw(c.u2)} : Normals{ccw(c.u1), cw(c.u2)};
}

// A T-bone relief of radius R at the corner on side s: its centre O and the
// point Q where it crosses the other edge, t along it.
struct Relief {
  PointF32 o;
  PointF32 q;
  // Signed: negative when the circle meets the crossed edge's line behind the corner, off the edge
  // itself.
  float t = 0.0f;
};

// With `exit` the circle touches the first edge's line at the corner and crosses the second;
// otherwise the roles swap. The crossed edge also starts at the corner, so it cuts a chord whose
// length is twice the projection of the centre onto it.
Relief relief_on_side(bool exit, const Corner& c, const Normals& n, PointF32 corner, float radius, float s) {
  Relief r;
  r.o = along(corner, exit ? n.m1 : n.m2, s * radius);
  const PointF32 crossed = exit ? c.u2 : c.u1;
  r.t = 2.0f * dot(sub(r.o, corner), crossed);
  r.q = along(corner, crossed, r.t);
  return r;
}

// Builds a two-arc path: one of radius R − r about the relief's centre O, one of radius r about Q,
// meeting on the line O–Q. For the corner going right and then down at the origin, with `exit`,
// clockwise, R = 5 and r = 2, O is (0, −5) and Q is (0, −10). The path starts at (0, −2), changes
// arcs at (0, −8) and ends at (−2, −10).
std::optional<SmoothedInsideTbone> smoothed_tbone(bool exit, bool clockwise, PointF32 prev, PointF32 corner,
                                                  PointF32 next, float relief_radius, float tool_radius,
                                                  float unit_scale) {
  const float big_r = relief_radius, r = tool_radius;
  if (r <= 0.0f) return std::nullopt;
  // R − r becomes an arc radius, so it needs a minimum size: more than 15 % of the tool radius and
  // more than 0.1 mm. A tool of radius 2 mm needs a relief above 2.3 mm.
  if (big_r <= 0.0f || big_r - r <= std::max(0.15f * r, 0.1f * unit_scale)) return std::nullopt;
  const Corner c = corner_edges(prev, corner, next);
  if (c.len1 < 1e-6f || c.len2 < 1e-6f) return std::nullopt;
  const Normals n = outward_normals(c, clockwise);
  // Changing s flips the sign of t, so at most one side can pass the test. Nearly straight or
  // folded corners keep t near 0 on both sides and give no path.
  for (float s : {1.0f, -1.0f}) {
    const Relief rel = relief_on_side(exit, c, n, corner, big_r, s);
    if (rel.t < 0.01f) continue;
    SmoothedInsideTbone p;
    if (exit) {
      p.start = along(corner, n.m1, s * r);
      // Q is R from O, so this point is R − r from O and r from Q, which lets both arcs share it.
      p.mid = along(rel.o, sub(rel.q, rel.o), (big_r - r) / big_r);
      p.first_centre = rel.o;
      p.end = along(rel.q, n.m2, s * r);
      p.second_centre = rel.q;
      p.pivot_first = false;
    } else {
      // The mirrored order: first the turn about Q from the crossed edge's offset line, then the
      // arc within the relief up to the corner's touched edge.
      p.start = along(rel.q, n.m1, s * r);
      p.mid = along(rel.q, sub(rel.o, rel.q), r / big_r);
      p.first_centre = rel.q;
      p.end = along(corner, n.m2, s * r);
      p.second_centre = rel.o;
      p.pivot_first = true;
    }
    p.notch_clockwise = clockwise;
    return p;
  }
  return std::nullopt;
}

// The simple corner on side s: along the offset line of the touched edge
// (through corner + s·r·m) to the point r from the relief's far crossing Q,
// then about Q to the crossed edge's offset line.
std::optional<SimpleTboneCorner> simple_tbone_on_side(bool exit, const Corner& c, const Normals& n, PointF32 corner,
                                                      float relief_radius, float tool_radius, float s) {
  const Relief rel = relief_on_side(exit, c, n, corner, relief_radius, s);
  if (rel.t < 0.01f) return std::nullopt;
  const float r = tool_radius;
  const PointF32 base = along(corner, exit ? n.m1 : n.m2, s * r);
  const PointF32 dir = exit ? c.u1 : c.u2;
  // Looks for the distance λ along `dir` at which |w + λ·dir| = r, which gives λ = −p ± √(r² + p²
  // − |w|²). With R = 1.5 and r = 2 at the same right-then-down corner on side −1, Q is (0, −3), w
  // is (0, 1) and the radicand is 3.
  const PointF32 w = sub(base, rel.q);
  const float p = dot(dir, w);
  const float radicand = r * r + p * p - length_sq(w);
  // The offset line passes farther than r from Q. At a right angle that happens as soon as the
  // relief radius exceeds the tool radius.
  if (radicand < 0.0f) return std::nullopt;
  // The larger root is the crossing farther out along the touched edge, away from the corner; the
  // example gives (−1.73, −2).
  const PointF32 x = along(base, dir, std::sqrt(radicand) - p);
  SimpleTboneCorner corner_path;
  corner_path.pivot = rel.q;
  if (exit) {
    corner_path.first = x;
    corner_path.second = along(rel.q, n.m2, s * r);
  } else {
    corner_path.first = along(rel.q, n.m1, s * r);
    corner_path.second = x;
  }
  return corner_path;
}

}  // namespace

std::optional<SmoothedInsideTbone> calculate_smoothed_inside_tbone(bool exit, bool clockwise, PointF32 prev,
                                                                   PointF32 corner, PointF32 next,
                                                                   float relief_radius, float tool_radius,
                                                                   float unit_scale) {
  return smoothed_tbone(exit, clockwise, prev, corner, next, relief_radius, tool_radius, unit_scale);
}

std::optional<SmoothedInsideTbone> calculate_smoothed_outside_inward_tbone(bool exit, bool clockwise, PointF32 prev,
                                                                           PointF32 corner, PointF32 next,
                                                                           float relief_radius, float tool_radius,
                                                                           float unit_scale) {
  std::optional<SmoothedInsideTbone> p =
      smoothed_tbone(exit, clockwise, prev, corner, next, relief_radius, tool_radius, unit_scale);
  // The points stay the same. The writer derives both arc directions from this flag, so changing
  // it reverses both.
  if (p) p->notch_clockwise = !clockwise;
  return p;
}

// Joins the relief's arc to its contour edge through a second arc of radius rho that touches both.
// With `exit` the relief is cut first and the smoothing arc leads onto the outgoing edge;
// otherwise the smoothing arc leads from the incoming edge into the relief.
std::optional<SmoothedOutsideTbone> calculate_smoothed_outside_tbone(const TboneFillet& relief, PointF32 prev,
                                                                     PointF32 corner, PointF32 next,
                                                                     float smoothing_radius, float unit_scale) {
  const float rho = smoothing_radius;
  const PointF32 o = relief.centre;
  const float big_r = relief.radius;
  if (rho <= 0.0f || big_r <= 0.0f) return std::nullopt;
  const bool exit = relief.corner_at_start;
  const PointF32 a = exit ? corner : prev;
  const PointF32 b = exit ? next : corner;
  // The end of the relief's arc that is not at the corner.
  const PointF32 anchor = exit ? relief.end : relief.start;
  const float len = distance(b, a);
  if (len < 1e-6f) return std::nullopt;
  const PointF32 e = divide(sub(b, a), len);
  const PointF32 m = relief.clockwise ? ccw(e) : cw(e);
  // The smoothing circle's centre runs along the line rho from the edge; it
  // is taken where it lies rho + R from the relief's centre, on the far side
  // of the anchor from the corner.
  const PointF32 s = along(anchor, m, rho);
  const PointF32 w = sub(s, o);
  // Solves |w + λ·e| = rho + R, the condition for the circles to touch from outside. With O = (3,
  // 0), R = 3, anchor (6, 0), e = (1, 0), m = (0, 1) and rho = 2, w is (3, 2), disc is 21 and λ is
  // 1.58.
  const float p = dot(e, w);
  const float sum = rho + big_r;
  const float disc = p * p + sum * sum - length_sq(w);
  if (disc < 0.0f) return std::nullopt;
  // With the anchor on the relief's circle the roots lie on either side of 0. The larger moves
  // forward along the outgoing edge, the smaller back along the incoming one.
  const float lambda = exit ? -p + std::sqrt(disc) : -p - std::sqrt(disc);
  const PointF32 touch = along(anchor, e, lambda);
  // Position of the touching point as a fraction of the edge; 5 % beyond either end is still
  // accepted.
  const float param = dot(e, sub(touch, a)) / len;
  if (param < -0.05f || param > 1.05f) return std::nullopt;
  const PointF32 s2 = along(s, e, lambda);
  const PointF32 to_o = sub(o, s2);
  const float to_o_len = length(to_o);
  if (to_o_len < 0.1f * unit_scale) return std::nullopt;
  // The point rho from the smoothing centre towards O lies on both circles, so the arcs meet there
  // without a kink. The example gives (5.75, 1.2).
  const PointF32 k = along(s2, to_o, rho / to_o_len);
  SmoothedOutsideTbone path;
  path.mid = k;
  if (exit) {
    path.start = relief.start;
    path.first_centre = o;
    path.end = touch;
    path.second_centre = s2;
    path.first_clockwise = relief.clockwise;
    // Circles touching from outside must be followed in opposite directions to keep the heading.
    path.second_clockwise = !relief.clockwise;
  } else {
    path.start = touch;
    path.first_centre = s2;
    path.end = relief.end;
    path.second_centre = o;
    path.first_clockwise = !relief.clockwise;
    path.second_clockwise = relief.clockwise;
  }
  return path;
}

std::optional<SimpleTboneCorner> calculate_simple_inside_tbone_corner(bool exit, bool clockwise, PointF32 prev,
                                                                      PointF32 corner, PointF32 next,
                                                                      float relief_radius, float tool_radius) {
  if (relief_radius <= 0.0f || tool_radius <= 0.0f) return std::nullopt;
  const Corner c = corner_edges(prev, corner, next);
  if (c.len1 < 1e-6f || c.len2 < 1e-6f) return std::nullopt;
  // Only the inner side is tried. There t is positive just where the other edge bends towards the
  // contour's inside, so a corner bending outwards gives none.
  std::optional<SimpleTboneCorner> path =
      simple_tbone_on_side(exit, c, outward_normals(c, clockwise), corner, relief_radius, tool_radius, -1.0f);
  // In the example of radii 1.5 and 2 on a clockwise contour, the path goes from 150° to 180°
  // about Q, which is counter-clockwise.
  if (path) path->pivot_ccw = clockwise;
  return path;
}

std::optional<SimpleTboneCorner> calculate_simple_outside_tbone_corner(bool exit, bool clockwise, PointF32 prev,
                                                                       PointF32 corner, PointF32 next,
                                                                       float relief_radius, float tool_radius) {
  if (relief_radius <= 0.0f || tool_radius <= 0.0f) return std::nullopt;
  const Corner c = corner_edges(prev, corner, next);
  if (c.len1 < 1e-6f || c.len2 < 1e-6f) return std::nullopt;
  const Normals n = outward_normals(c, clockwise);
  // Both sides are open here, so corners bending either way can give a path; the pivot then turns
  // opposite to the inside variant's.
  for (float s : {1.0f, -1.0f}) {
    std::optional<SimpleTboneCorner> path = simple_tbone_on_side(exit, c, n, corner, relief_radius, tool_radius, s);
    if (path) {
      path->pivot_ccw = !clockwise;
      return path;
    }
  }
  return std::nullopt;
}

// --- writers --------------------------------------------------------------

void generate_smoothed_inside_tbone_gcode(std::string& out, const SmoothedInsideTbone& path,
                                          const gcode::GCodeConfig& config) {
  const bool notch = path.notch_clockwise;
  // The arc about O follows the notch direction and the one about Q goes against it; `pivot_first`
  // says which comes first.
  const bool first_clockwise = path.pivot_first ? !notch : notch;
  arc_lines::append_cut(out, path.start, config);
  arc_lines::append_arc_about(out, first_clockwise, path.start, path.mid, path.first_centre, config);
  arc_lines::append_arc_about(out, !first_clockwise, path.mid, path.end, path.second_centre, config);
}

void generate_smoothed_outside_tbone_gcode(std::string& out, const SmoothedOutsideTbone& path,
                                           const gcode::GCodeConfig& config) {
  // The straight cut must come first, because the first arc is written as starting from this
  // point.
  arc_lines::append_cut(out, path.start, config);
  arc_lines::append_arc_about(out, path.first_clockwise, path.start, path.mid, path.first_centre, config);
  arc_lines::append_arc_about(out, path.second_clockwise, path.mid, path.end, path.second_centre, config);
}

void generate_simple_inside_tbone_corner_gcode(std::string& out, const SimpleTboneCorner& path,
                                               const gcode::GCodeConfig& config) {
  arc_lines::append_cut(out, path.first, config);
  // The writer takes a clockwise flag while the path stores the counter-clockwise one, hence the
  // negation.
  arc_lines::append_arc_about(out, !path.pivot_ccw, path.first, path.second, path.pivot, config);
}

}  // namespace core::gcode::profile::shared::fillet_math
