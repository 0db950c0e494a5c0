/*
 * Finds the arc lengths at which other geometry cuts a flattened path. Shapes are first flattened
 * into indexed paths that also carry the exact arcs of their shape. The search then looks for
 * segment crossings, for vertices resting on a segment, and for hits on exact arcs. These feed one
 * position list in which the first position found stands and later near-equal ones are dropped, so
 * the order of the search decides which value is kept.
 */
#include "core/shape_geometry/trim/trim_cuts.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/shape_geometry/fillet_outline.hpp"

namespace core::geometry::trim {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPiF = 3.14159274f;
constexpr float kDegreesToRadians = 0.017453292f;

PointF32 sub(PointF32 a, PointF32 b) { return {a.x - b.x, a.y - b.y}; }
float dot(PointF32 a, PointF32 b) { return a.x * b.x + a.y * b.y; }
float cross(PointF32 a, PointF32 b) { return a.x * b.y - a.y * b.x; }
float norm(PointF32 a) { return std::sqrt(dot(a, a)); }

// A closed path does not repeat its first point; its last segment runs back to the start. Four
// points make four segments when closed, three when open.
std::size_t segment_count(const TrimPath& path) {
  const std::size_t n = path.points.size();
  if (n < 2) return 0;
  return path.closed ? n : n - 1;
}

PointF32 seg_start(const TrimPath& path, std::size_t i) { return path.points[i]; }
PointF32 seg_end(const TrimPath& path, std::size_t i) { return path.points[(i + 1) % path.points.size()]; }

// The arc of an Arc shape or joined-path arc segment.
std::optional<TrimArc> arc_from_fields(float cx, float cy, float radius, float start_angle, float end_angle,
                                       bool clockwise, float rotation) {
  if (std::fabs(radius) <= 1e-9f) return std::nullopt;
  const float r = rotation * kDegreesToRadians;
  const float start = start_angle + r;
  // fmod keeps the sign of the difference, so one added or subtracted turn is enough to reach the
  // wanted direction. From 0 to π/2 the sweep is π/2 when clockwise is set and π/2 − 2π = −3π/2
  // otherwise. Equal angles become a full turn, not an empty arc.
  float sweep = std::fmod((end_angle + r) - start, kTwoPi);
  if (clockwise) {
    if (sweep <= 0.0f) sweep += kTwoPi;
  } else if (sweep >= 0.0f) {
    sweep -= kTwoPi;
  }
  return TrimArc{{cx, cy}, std::fabs(radius), start, sweep, false};
}

std::optional<TrimArc> arc_from_fillet(const core::geometry::fillet_outline::FilletArc& arc) {
  if (arc.radius <= 1e-9f) return std::nullopt;
  const float start = std::atan2(arc.start.y - arc.center_y, arc.start.x - arc.center_x);
  const float end = std::atan2(arc.end.y - arc.center_y, arc.end.x - arc.center_x);
  float sweep = end - start;
  // Both angles come from atan2, so the raw difference may run the wrong way round. Direction 2
  // takes the shorter way, 1 the decreasing one, anything else the increasing one. From 170° to
  // −170° the difference is −340°: direction 2 and the default turn it into 20°, direction 1 keeps
  // it.
  switch (arc.direction) {
    case 2:
      while (sweep <= -kPiF) sweep += kTwoPi;
      while (sweep > kPiF) sweep -= kTwoPi;
      break;
    case 1:
      if (sweep > 0.0f) sweep -= kTwoPi;
      while (sweep <= -kTwoPi) sweep += kTwoPi;
      break;
    default:
      if (sweep < 0.0f) sweep += kTwoPi;
      while (sweep >= kTwoPi) sweep -= kTwoPi;
      break;
  }
  // Coinciding ends give no arc here, whereas arc_from_fields reads equal angles as a full turn.
  if (std::fabs(sweep) < 1e-6f) return std::nullopt;
  return TrimArc{{arc.center_x, arc.center_y}, std::fabs(arc.radius), start, sweep, false};
}

// The positions found so far on one path, near-equal ones folded into the
// first.
class PositionList {
 public:
  PositionList(float length, float merge) : length_(length), merge_(merge) {}
  // Clamps first, so a hit slightly past an end counts as the end. Comparison is with kept values,
  // so folding does not chain: with a merge distance of 0.05, after 5.00 the value 5.04 is dropped
  // but 5.08 is kept. On a closed path 0 and the full length can stay as two entries, though they
  // are the same point.
  void record(float s) {
    s = std::clamp(s, 0.0f, length_);
    for (float v : values_) {
      if (std::fabs(v - s) <= merge_) return;
    }
    values_.push_back(s);
  }
  std::vector<float> sorted() && {
    std::sort(values_.begin(), values_.end());
    return std::move(values_);
  }

 private:
  float length_;
  float merge_;
  std::vector<float> values_;
};

// For vectors of ordinary length this holds when the sine of the angle is at most 0.001, about
// 0.06°, opposite directions included. A zero-length vector counts as parallel to anything.
bool parallel(PointF32 u, PointF32 w) {
  return std::fabs(cross(u, w)) <= 0.001f * std::max(norm(u) * norm(w), 1e-8f);
}

// Works on the full circles, so the caller must check the sweeps. `a` is the distance from the
// first centre to the common chord and `h` is half that chord: centres (0, 0) and (6, 0) with
// radii 5 give a = 3 and h = 4, so (3, 4) and (3, −4). Concentric circles give nothing, even when
// they coincide.
std::vector<PointF32> circle_circle_points(const TrimArc& a1, const TrimArc& a2) {
  const PointF32 delta = sub(a2.center, a1.center);
  const float d2 = dot(delta, delta);
  const float d = std::sqrt(d2);
  const float r1 = a1.radius;
  const float r2 = a2.radius;
  if (d2 < 1e-12f || d > r1 + r2 || d < std::fabs(r1 - r2)) return {};
  const float a = (d2 + r1 * r1 - r2 * r2) / (2.0f * d);
  const float h2 = r1 * r1 - a * a;
  if (h2 < -1e-8f) return {};
  const PointF32 m{a1.center.x + delta.x * a / d, a1.center.y + delta.y * a / d};
  if (h2 <= 1e-8f) return {m};
  const float h = std::sqrt(h2);
  const PointF32 w{-delta.y * h / d, delta.x * h / d};
  return {{m.x + w.x, m.y + w.y}, {m.x - w.x, m.y - w.y}};
}

}  // namespace

// ---- Arcs of shapes ----------------------------------------------------------------------

std::vector<TrimArc> shape_trim_arcs(const core::drawing::Shape& shape) {
  using namespace core::drawing;
  std::vector<TrimArc> arcs;
  if (const auto* circle = std::get_if<Circle>(&shape.geometry)) {
    arcs.push_back({{circle->center_x, circle->center_y}, std::fabs(circle->radius), 0.0f, kTwoPi, true});
  } else if (std::holds_alternative<Square>(shape.geometry) || std::holds_alternative<Polygon>(shape.geometry) ||
             std::holds_alternative<Polyline>(shape.geometry)) {
    if (auto outline = core::geometry::fillet_outline::filleted_shape_outline(shape)) {
      for (const auto& fillet : outline->arcs) {
        if (auto arc = arc_from_fillet(fillet)) arcs.push_back(*arc);
      }
    }
  } else if (const auto* arc = std::get_if<Arc>(&shape.geometry)) {
    if (auto a = arc_from_fields(arc->center_x, arc->center_y, arc->radius, arc->start_angle, arc->end_angle,
                                 arc->clockwise, arc->rotation)) {
      arcs.push_back(*a);
    }
  } else if (const auto* joined = std::get_if<JoinedPath>(&shape.geometry)) {
    for (const JoinedPathSegment& segment : joined->segments) {
      if (const auto* s = std::get_if<ArcSegment>(&segment)) {
        if (auto a = arc_from_fields(s->center_x, s->center_y, s->radius, s->start_angle, s->end_angle,
                                     s->clockwise, s->rotation)) {
          arcs.push_back(*a);
        }
      }
    }
  }
  return arcs;
}

std::vector<IndexedPath> collect_paths(std::span<const core::drawing::Shape> shapes) {
  std::vector<IndexedPath> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const core::drawing::Shape& shape = shapes[i];
    if (std::holds_alternative<core::drawing::RasterImage>(shape.geometry)) continue;
    // The arcs belong to the whole shape and are copied to each of its paths, so an arc may have
    // no part in the path that carries it; record_hit later sorts that out by distance.
    const std::vector<TrimArc> arcs = shape_trim_arcs(shape);
    for (TrimPath& path : flatten_shape(shape)) out.push_back({std::move(path), arcs, i});
  }
  return out;
}

// ---- Point and segment tests -------------------------------------------------------------

bool point_on_trim_arc(const TrimArc& arc, PointF32 p) {
  const PointF32 v = sub(p, arc.center);
  if (std::fabs(norm(v) - arc.radius) > trim_join_tolerance()) return false;
  if (arc.full_circle) return true;
  // The angle is measured from the arc's start in its own direction and wrapped into one turn. The
  // slack therefore applies past the end: a point just before the start wraps to nearly a full
  // turn and falls outside, unless the sweep itself is that long.
  float theta = std::atan2(v.y, v.x) - arc.start_angle;
  if (arc.sweep >= 0.0f) {
    while (theta < 0.0f) theta += kTwoPi;
    while (theta >= kTwoPi) theta -= kTwoPi;
    return theta <= std::fabs(arc.sweep) + 1e-4f;
  }
  while (theta > 0.0f) theta -= kTwoPi;
  while (theta <= -kTwoPi) theta += kTwoPi;
  return theta >= arc.sweep - 1e-4f;
}

// Solves |a + t·d − centre|² = radius² for t, larger root first. For (−10, 0) to (10, 0) and
// radius 5 about the origin, disc is 40000, so t is 0.75 and 0.25 and the hits are (5, 0) and (−5,
// 0).
std::vector<PointF32> line_circle_segment_hits(const TrimArc& arc, PointF32 a, PointF32 b) {
  const PointF32 d = sub(b, a);
  const PointF32 f = sub(a, arc.center);
  const float qa = dot(d, d);
  if (qa < 1e-16f) return {};
  const float qb = 2.0f * dot(f, d);
  const float qc = dot(f, f) - arc.radius * arc.radius;
  const float disc = qb * qb - 4.0f * qa * qc;
  if (disc < -1e-8f) return {};
  std::vector<float> ts;
  if (disc <= 1e-8f) {
    ts.push_back(-qb / (2.0f * qa));
  } else {
    const float root = std::sqrt(disc);
    ts.push_back((root - qb) / (2.0f * qa));
    ts.push_back((-qb - root) / (2.0f * qa));
  }
  std::vector<PointF32> hits;
  for (float t : ts) {
    if (t < -1e-5f || t > 1.00001f) continue;
    t = std::clamp(t, 0.0f, 1.0f);
    const PointF32 p{a.x + t * d.x, a.y + t * d.y};
    if (point_on_trim_arc(arc, p)) hits.push_back(p);
  }
  return hits;
}

std::vector<std::pair<PointF32, PointF32>> incident_segments(const TrimPath& path, std::size_t i) {
  const std::size_t n = path.points.size();
  if (n < 2 || i >= n) return {};
  const auto& p = path.points;
  if (path.closed) return {{p[(i + n - 1) % n], p[i]}, {p[i], p[(i + 1) % n]}};
  std::vector<std::pair<PointF32, PointF32>> out;
  if (i > 0) out.push_back({p[i - 1], p[i]});
  if (i + 1 < n) out.push_back({p[i], p[i + 1]});
  return out;
}

// ---- Cut positions -------------------------------------------------------------------------

std::vector<float> intersections_on_path(const IndexedPath& indexed, std::span<const IndexedPath> all,
                                         std::size_t self_index) {
  const TrimPath& path = indexed.path;
  const PrefixLengths c = prefix_lengths(path);
  const float length = c.total;
  if (length <= 1e-9f) return {};
  const float scale = trim_tolerance_scale();
  const float cross_tol = std::max(0.05f * scale, 0.001f);
  const float hit_tol = std::max(0.05f * scale, 1e-4f);
  const float vertex_tol = std::max(0.0015f * scale, 1e-4f);
  // The merge distance grows with the path: at scale 1 it is 0.05 up to a length of 500, and 0.1
  // at 1000.
  PositionList found(length, std::max(hit_tol, length * 1e-4f));
  const std::size_t nseg = segment_count(path);

  // The position of p along segment i, when p lies within `tol` of it.
  auto along_segment = [&](std::size_t i, PointF32 p, float tol) -> std::optional<float> {
    const PointF32 a = seg_start(path, i);
    const PointF32 d = sub(seg_end(path, i), a);
    const float len2 = dot(d, d);
    float tau = 0.0f;
    if (len2 >= 1e-16f) {
      tau = dot(sub(p, a), d) / len2;
      if (tau < -1e-4f || tau > 1.0001f) return std::nullopt;
      tau = std::clamp(tau, 0.0f, 1.0f);
    }
    const PointF32 foot{a.x + tau * d.x, a.y + tau * d.y};
    if (norm(sub(p, foot)) > tol) return std::nullopt;
    return c.at_point[i] + tau * std::sqrt(len2);
  };

  auto neighbours_of = [&](std::size_t i) {
    std::vector<std::size_t> out;
    if (path.closed) {
      out.push_back((i + nseg - 1) % nseg);
      out.push_back((i + 1) % nseg);
    } else {
      if (i > 0) out.push_back(i - 1);
      if (i + 1 < nseg) out.push_back(i + 1);
    }
    return out;
  };

  // An exact hit lies on the true circle, slightly off the chords of the flattened path, so it is
  // moved to the nearest point of the path, and dropped when that is too far away.
  auto record_hit = [&](PointF32 h) {
    const ClosestPoint nearest = closest_on_path(path, h);
    if (nearest.distance <= hit_tol) found.record(nearest.s);
  };

  for (std::size_t j = 0; j < all.size(); ++j) {
    const bool self = j == self_index;
    const TrimPath& other = self ? path : all[j].path;
    const std::size_t other_nseg = segment_count(other);
    for (std::size_t i = 0; i < nseg; ++i) {
      const PointF32 a = seg_start(path, i);
      const PointF32 d = sub(seg_end(path, i), a);
      // Crossings.
      for (std::size_t k = 0; k < other_nseg; ++k) {
        if (self) {
          // Neighbouring segments share a point and are no cut of each
          // other; the first and last segments of an open path are no
          // neighbours.
          if (path.closed && (k == i || k == (i + 1) % nseg || i == (k + 1) % nseg)) continue;
          if (!path.closed && (i > k ? i - k : k - i) < 2) continue;
        }
        const PointF32 q0 = seg_start(other, k);
        const PointF32 q1 = seg_end(other, k);
        const double dx = static_cast<double>(d.x), dy = static_cast<double>(d.y);
        const double ex = static_cast<double>(q1.x) - q0.x, ey = static_cast<double>(q1.y) - q0.y;
        // Solves a + t·d = q0 + u·e by cross products. Parallel and collinear segments have den
        // near 0 and are skipped, so an overlap is no crossing. With a = (0, 0), d = (10, 0) and a
        // segment from (5, −5) to (5, 5), den is 100 and t and u are both 0.5.
        const double den = dx * ey - dy * ex;
        if (std::fabs(den) < 1e-14) continue;
        const double wx = static_cast<double>(q0.x) - a.x, wy = static_cast<double>(q0.y) - a.y;
        const double t = (wx * ey - wy * ex) / den;
        const double u = (wx * dy - wy * dx) / den;
        if (t < -1e-7 || t > 1.0000001 || u < -1e-7 || u > 1.0000001) continue;
        const PointF32 p{static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy)};
        // Records the crossing on segment i alone. In a self-search the pair comes up again with i
        // and k swapped, so one crossing yields two positions, one for each passage through the
        // point.
        if (auto s = along_segment(i, p, cross_tol)) found.record(*s);
      }
      if (self) continue;
      // Touches: a vertex of the other path on this segment.
      for (std::size_t m = 0; m < other.points.size(); ++m) {
        const std::optional<float> s = along_segment(i, other.points[m], vertex_tol);
        if (!s) continue;
        const auto incident = incident_segments(other, m);
        const std::vector<std::size_t> neighbours = neighbours_of(i);
        bool cut = false;
        for (const auto& [p0, p1] : incident) {
          const PointF32 w = sub(p1, p0);
          if (parallel(w, d)) continue;
          bool along_neighbour = false;
          // A segment parallel to a neighbour may just follow the path round a corner, so it does
          // not count as a cut either.
          for (std::size_t n : neighbours) {
            if (parallel(w, sub(seg_end(path, n), seg_start(path, n)))) along_neighbour = true;
          }
          if (!along_neighbour) cut = true;
        }
        // At a free end the neighbour rule is waived. A line ending at right angles on a
        // rectangle's side is parallel to the adjacent sides and would otherwise not count in this
        // pass.
        if (!cut && !other.closed && (m == 0 || m + 1 == other.points.size())) {
          for (const auto& [p0, p1] : incident) {
            if (!parallel(sub(p1, p0), d)) cut = true;
          }
        }
        if (cut) found.record(*s);
      }
    }
    if (self) continue;
    // Exact arcs.
    for (const TrimArc& arc : all[j].arcs) {
      for (std::size_t i = 0; i < nseg; ++i) {
        for (PointF32 h : line_circle_segment_hits(arc, seg_start(path, i), seg_end(path, i))) record_hit(h);
      }
    }
    for (const TrimArc& a1 : indexed.arcs) {
      for (std::size_t k = 0; k < other_nseg; ++k) {
        for (PointF32 h : line_circle_segment_hits(a1, seg_start(other, k), seg_end(other, k))) record_hit(h);
      }
      for (const TrimArc& a2 : all[j].arcs) {
        for (PointF32 h : circle_circle_points(a1, a2)) {
          // circle_circle_points ignores the sweeps, so both are checked here;
          // line_circle_segment_hits has already done so for its arc.
          if (point_on_trim_arc(a1, h) && point_on_trim_arc(a2, h)) record_hit(h);
        }
      }
    }
  }
  return std::move(found).sorted();
}

}  // namespace core::geometry::trim
