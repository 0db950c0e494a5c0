/*
 * Decides whether a link between two cuts can be fed in the plane, and builds the waypoints for
 * one. A point test backs a sampled segment test, and the link builders put candidate legs to it.
 * With a non-empty union set the tests look at its polygons and ignore the pocket region. In-plane
 * links go from straight or slightly shifted lines to corners and three-leg bridges, stopping at
 * the first that passes, while the boundary chain follows a ring and is then simplified. Geometry
 * is computed in 64-bit and narrowed to 32-bit on output, so the tests tolerate rounding at the
 * walls. No state is kept between calls.
 */
#include "core/gcode/pocket/zigzag_linking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "core/gcode/pocket/region_ops.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket::zigzag {

using core::geometry::RingF64;
using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

namespace {

PointF32 narrow(const PointF64& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
PointF64 widen(const PointF32& p) { return {p.x, p.y}; }
double dist(const PointF64& a, const PointF64& b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool has_union(const UnionSet& union_set) { return union_set.has_value() && !union_set->empty(); }

}  // namespace

std::size_t zigzag_segment_sample_count(PointF64 a, PointF64 b, double step) {
  // The floor keeps coincident points from giving 0 / 0 when the step is zero too; the quotient is
  // then infinite and ends at the upper limit.
  const double len = std::max(dist(a, b), 1e-12);
  const bool axis_parallel = std::fabs(b.x - a.x) < 1e-12 || std::fabs(b.y - a.y) < 1e-12;
  double c = std::ceil(len / step);
  // A NaN has to go before the clamp, which would hand it on, and converting NaN to an integer is
  // undefined. A negative step also ends here and gets the lower limit.
  if (std::isnan(c) || c < 0.0) c = 0.0;
  // With u = 1 and step 0.5, a horizontal segment of length 10 gets 20 intervals. With step 5 it
  // would get 3 instead of 2, and a slanted one of the same length 8.
  const bool short_axis = axis_parallel && len <= 20.0 * mm_length();
  const double lo = short_axis ? 3.0 : 8.0;
  const double hi = short_axis ? 64.0 : 128.0;
  return static_cast<std::size_t>(std::clamp(c, lo, hi));
}

namespace {

// Where the segment a → b meets the edges of the ring, as fractions of its
// length strictly between 0 and 1; edges parallel to it add nothing.
void ring_crossings(const RingF64& ring, PointF64 a, PointF64 b, std::vector<double>& ts) {
  const std::size_t n = ring.size();
  const double rx = b.x - a.x;
  const double ry = b.y - a.y;
  for (std::size_t i = 0; i < n; ++i) {
    const PointF64& s = ring[i];
    const PointF64& e = ring[(i + 1) % n];
    const double ex = e.x - s.x;
    const double ey = e.y - s.y;
    // Solves a + t·r = s + u·e with cross products. For a = (0,0), b = (10,0) and the edge (4,-1)
    // → (4,1), den is 20, t is 8 / 20 = 0.4 and u is 10 / 20 = 0.5. A zero den means a parallel
    // edge or one without length, such as the closing edge of a ring that repeats its first point.
    const double den = rx * ey - ry * ex;
    if (den == 0.0) continue;
    const double t = ((s.x - a.x) * ey - (s.y - a.y) * ex) / den;
    const double u = ((s.x - a.x) * ry - (s.y - a.y) * rx) / den;
    // u includes both ends so that a crossing at a vertex is not lost between two edges. It may be
    // recorded twice, which all_samples tolerates. The ends of t stay out because all_samples adds
    // 0 and 1 itself.
    if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0) ts.push_back(t);
  }
}

void polygon_crossings(const PolygonF64& polygon, PointF64 a, PointF64 b, std::vector<double>& ts) {
  ring_crossings(polygon.exterior, a, b, ts);
  for (const RingF64& hole : polygon.holes) ring_crossings(hole, a, b, ts);
}

// The evenly spaced samples, then the middle of every piece between two
// places where the segment meets a ring, so that a corner cut off between
// two samples is still seen.
template <class Accept>
bool all_samples(PointF64 a, PointF64 b, double step, const std::vector<double>& crossings, const Accept& accept) {
  auto at = [&](double t) { return PointF64{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
  // n counts intervals, so n + 1 points are tested, both ends included. The lower limit of the
  // count keeps n above zero for the division below.
  const std::size_t n = zigzag_segment_sample_count(a, b, step);
  for (std::size_t i = 0; i <= n; ++i) {
    if (!accept(at(static_cast<double>(i) / static_cast<double>(n)))) return false;
  }
  // Acceptance can change only where a ring is met, so one point stands for a whole piece between
  // neighbouring crossings. Without crossings the even samples already settle it.
  if (crossings.empty()) return true;
  // 0 and 1 bracket the crossings so that the first and last pieces are tested as well. Crossings
  // at 0.4 and 0.45 give the middles 0.2, 0.425 and 0.725, and the second could fall between two
  // even samples.
  std::vector<double> ts{0.0};
  ts.insert(ts.end(), crossings.begin(), crossings.end());
  ts.push_back(1.0);
  std::sort(ts.begin(), ts.end());
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    // The same crossing found on two edges or two polygons leaves a piece of no length, which has
    // no middle of its own to test.
    if (ts[i + 1] - ts[i] <= 0.0) continue;
    if (!accept(at((ts[i] + ts[i + 1]) * 0.5))) return false;
  }
  return true;
}

bool union_accepts(const Polygons& polygons, const PointF64& p) {
  return std::any_of(polygons.begin(), polygons.end(),
                     [&](const PolygonF64& poly) { return zigzag_point_accepted(poly, p); });
}

// Shorthand through which the link builders test a leg, so the choice between union set and region
// is made in one place.
bool seg_ok(const PolygonF64& region, const UnionSet& union_set, PointF64 a, PointF64 b, double step) {
  return zigzag_segment_inside_link_discovery(region, union_set, a, b, step);
}

}  // namespace

// --- clearance tests -----------------------------------------------------------

namespace {

// Row ends and link points are 32-bit: a point meant to lie on a wall can
// land a rounding step beyond it. Within this distance of a ring a point
// counts as on it.
double boundary_slack(const PointF64& p) {
  // The relative term outgrows the rounding of a 32-bit float, and the fixed term covers points
  // near the origin. With u = 1 the two meet at a coordinate of 40; at 1000 the slack is 2.5e-4,
  // while neighbouring floats there lie about 6e-5 apart.
  return std::max(1e-5 * mm_length(), 2.5e-7 * std::max(std::fabs(p.x), std::fabs(p.y)));
}

bool near_ring(const PointF64& p, const RingF64& ring, double slack) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PointF64& s = ring[i];
    const PointF64& e = ring[(i + 1) % n];
    const double dx = e.x - s.x;
    const double dy = e.y - s.y;
    const double len2 = dx * dx + dy * dy;
    // Projects the point onto the edge. An edge without length has no direction, so t stays 0 and
    // the distance is taken to its start point.
    double t = len2 > 0.0 ? ((p.x - s.x) * dx + (p.y - s.y) * dy) / len2 : 0.0;
    // Without the clamp the distance would be to the endless line through the edge, and points far
    // beyond its ends would count as near.
    t = std::clamp(t, 0.0, 1.0);
    if (std::hypot(p.x - (s.x + t * dx), p.y - (s.y + t * dy)) <= slack) return true;
  }
  return false;
}

}  // namespace

// The exact predicate decides first, and the distance to the ring is measured only for points it
// would reject, so the slack can only widen the accepted area.
bool zigzag_point_accepted(const PolygonF64& polygon, const PointF64& p) {
  if (polygon.exterior.empty()) return false;
  const RingPosition outer = robust::point_ring_position(p, polygon.exterior);
  if (outer == RingPosition::OnBoundary) return true;
  // A point just beyond the exterior is accepted or refused here without looking at the holes.
  if (outer == RingPosition::Outside) return near_ring(p, polygon.exterior, boundary_slack(p));
  for (const RingF64& hole : polygon.holes) {
    const RingPosition h = robust::point_ring_position(p, hole);
    // The first hole that contains the point settles the answer: it passes only within the slack
    // of that hole's edge.
    if (h == RingPosition::Inside) return near_ring(p, hole, boundary_slack(p));
    if (h == RingPosition::OnBoundary) return true;
  }
  return true;
}

bool zigzag_point_allowed(const PolygonF64& region, const UnionSet& union_set, const PointF64& p) {
  return has_union(union_set) ? union_accepts(*union_set, p) : zigzag_point_accepted(region, p);
}

bool zigzag_segment_fully_inside_pocket(const PolygonF64& region, PointF64 a, PointF64 b, double step) {
  if (region.exterior.empty()) return false;
  std::vector<double> crossings;
  polygon_crossings(region, a, b, crossings);
  return all_samples(a, b, step, crossings, [&](const PointF64& p) { return zigzag_point_accepted(region, p); });
}

bool zigzag_segment_fully_inside_union(const Polygons& polygons, PointF64 a, PointF64 b, double step) {
  std::vector<double> crossings;
  // Acceptance may change at a ring of any polygon, so the crossings of all of them are collected
  // before sampling.
  for (const PolygonF64& polygon : polygons) polygon_crossings(polygon, a, b, crossings);
  // Each sample may be accepted by a different polygon, which lets a segment run from one polygon
  // into an overlapping or touching neighbour. An empty list accepts nothing.
  return all_samples(a, b, step, crossings, [&](const PointF64& p) { return union_accepts(polygons, p); });
}

bool zigzag_segment_inside_link_discovery(const PolygonF64& region, const UnionSet& union_set, PointF64 a,
                                          PointF64 b, double step) {
  if (has_union(union_set)) return zigzag_segment_fully_inside_union(*union_set, a, b, step);
  return zigzag_segment_fully_inside_pocket(region, a, b, step);
}

bool zigzag_strict_validate_feed_link(const PolygonF64& region, const UnionSet& union_set,
                                      const std::vector<PointF32>& waypoints, PointF32 start, PointF32 end,
                                      float min_leg, double step) {
  auto leg = [](PointF32 a, PointF32 b) { return std::hypot(b.x - a.x, b.y - a.y); };
  PointF32 c = start;
  for (const PointF32& w : waypoints) {
    // c stays put when a leg is skipped, so short steps cannot add up to an untested stretch. With
    // min_leg 0.1, start (0,0) and waypoints (0.05,0) and (5,0), the leg tested is (0,0) → (5,0).
    if (leg(c, w) <= min_leg) continue;
    // The legs are tested from the 32-bit coordinates, rounding included, not from the 64-bit
    // points they were made from.
    if (!seg_ok(region, union_set, widen(c), widen(w), step)) return false;
    c = w;
  }
  if (leg(c, end) <= min_leg) return true;
  return seg_ok(region, union_set, widen(c), widen(end), step);
}

std::optional<std::vector<PointF64>> zigzag_chord_interior_waypoints(const PolygonF64& region,
                                                                     const UnionSet& union_set,
                                                                     std::uint8_t depth, PointF64 a, PointF64 b,
                                                                     double step) {
  // A piece this short counts as passed and adds no point, both for the whole chord and inside the
  // recursion.
  if (dist(a, b) < 1e-5) return std::vector<PointF64>{};
  if (seg_ok(region, union_set, a, b, step)) return std::vector<PointF64>{b};
  // Bounds the recursion. A call starting at depth 0 still tests pieces of 1/2^19 of the chord,
  // then gives up rather than halve again.
  if (depth > 18) return std::nullopt;
  const PointF64 m{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
  // The midpoint would be an end of both halves, and the segment test samples its ends, so a
  // forbidden midpoint rules both out without further recursion.
  if (!zigzag_point_allowed(region, union_set, m)) return std::nullopt;
  auto left = zigzag_chord_interior_waypoints(region, union_set, static_cast<std::uint8_t>(depth + 1), a, m, step);
  if (!left) return std::nullopt;
  auto right = zigzag_chord_interior_waypoints(region, union_set, static_cast<std::uint8_t>(depth + 1), m, b, step);
  if (!right) return std::nullopt;
  // The left list leaves out a and the right one leaves out m, so joining them repeats no point
  // and keeps the order from a to b.
  left->insert(left->end(), right->begin(), right->end());
  return left;
}

// --- in-plane links ----------------------------------------------------------------

namespace {

// Shared limit, in project units, for legs that count as absent. legs_ok skips legs below it and
// the waypoint builders drop corners within it, so changing it in one place only would make the
// tested path differ from the returned one.
constexpr double kLeg = 1e-5;

bool legs_ok(const PolygonF64& region, const UnionSet& union_set, const PointF64* pts, std::size_t count,
             double step) {
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (dist(pts[i], pts[i + 1]) < kLeg) continue;
    if (!seg_ok(region, union_set, pts[i], pts[i + 1], step)) return false;
  }
  return true;
}

}  // namespace

// For a = (0,0) and b = (10,5), y = 2 gives (0,2), (10,2), (10,5). With y = 0 the first leg
// vanishes and the result is (10,0), (10,5).
std::vector<PointF32> zigzag_vhv_waypoints(PointF64 a, PointF64 b, double y) {
  std::vector<PointF32> w;
  if (std::fabs(a.y - y) > kLeg) w.push_back(narrow({a.x, y}));
  if (std::fabs(a.x - b.x) > kLeg) w.push_back(narrow({b.x, y}));
  w.push_back(narrow(b));
  return w;
}

namespace {

template <class Cost>
std::vector<double> pick_by_cost(const std::vector<double>& candidates, const Cost& cost) {
  // A short list comes back unsorted, so its order is the caller's. Only longer lists are ranked
  // by cost.
  if (candidates.size() <= 6) return candidates;
  std::vector<std::pair<double, double>> work;  // (cost, value)
  for (double v : candidates) {
    const double c = cost(v);
    if (work.size() < 6) {
      work.emplace_back(c, v);
      continue;
    }
    // Once six are held, a new value has to beat the most expensive of them. The strict comparison
    // lets values already held win ties.
    std::size_t worst = 0;
    for (std::size_t i = 1; i < work.size(); ++i) {
      if (work[i].first > work[worst].first) worst = i;
    }
    if (c < work[worst].first) work[worst] = {c, v};
  }
  std::stable_sort(work.begin(), work.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<double> out;
  out.reserve(work.size());
  for (const auto& w : work) out.push_back(w.second);
  return out;
}

}  // namespace

bool zigzag_vhv_bridge_ok(const PolygonF64& region, const UnionSet& union_set, PointF64 a, PointF64 b, double y,
                          double step) {
  const PointF64 pts[4] = {a, {a.x, y}, {b.x, y}, b};
  return legs_ok(region, union_set, pts, 4, step);
}

bool zigzag_hvh_bridge_ok(const PolygonF64& region, const UnionSet& union_set, PointF64 a, PointF64 b, double x,
                          double step) {
  const PointF64 pts[4] = {a, {x, a.y}, {x, b.y}, b};
  return legs_ok(region, union_set, pts, 4, step);
}

std::vector<PointF32> zigzag_hvh_waypoints(PointF64 a, PointF64 b, double x) {
  std::vector<PointF32> w;
  if (std::fabs(a.x - x) > kLeg) w.push_back(narrow({x, a.y}));
  if (std::fabs(a.y - b.y) > kLeg) w.push_back(narrow({x, b.y}));
  w.push_back(narrow(b));
  return w;
}

std::vector<PointF32> shifted_link(PointF64 a, PointF64 b, PointF64 p1, PointF64 p2, double threshold) {
  std::vector<PointF32> w;
  if (dist(p1, a) > threshold) w.push_back(narrow(p1));
  if (dist(p2, b) > threshold) w.push_back(narrow(p2));
  w.push_back(narrow(b));
  return w;
}

std::vector<double> zigzag_pick_best_candidates_by_cost(const std::vector<double>& candidates, PointF64 a,
                                                        PointF64 b) {
  // The cost is the length of the three legs. For a = (0,0) and b = (10,4), x = 3 costs 3 + 7 + 4
  // = 14 and x = 12 costs 12 + 2 + 4 = 18. Every x between the two ends costs the same, so only
  // values outside that span are penalised.
  return pick_by_cost(candidates,
                      [&](double x) { return std::fabs(a.x - x) + std::fabs(b.x - x) + std::fabs(b.y - a.y); });
}

std::vector<double> zigzag_pick_best_ordinates_by_cost(const std::vector<double>& candidates, PointF64 a,
                                                       PointF64 b) {
  return pick_by_cost(candidates,
                      [&](double y) { return std::fabs(b.x - a.x) + std::fabs(a.y - y) + std::fabs(b.y - y); });
}

std::vector<double> zigzag_subsample_sorted_f64(const std::vector<double>& sorted, std::size_t n) {
  const std::size_t count = sorted.size();
  if (count <= n) return sorted;
  if (n == 0) return {};
  // Keeps n = 1 from dividing by zero; the result is then just the first value.
  const std::size_t div = std::max<std::size_t>(n - 1, 1);
  std::vector<double> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Integer division spreads the indices from 0 to count - 1. Ten values with n = 4 give the
    // indices 0, 3, 6 and 9.
    const double v = sorted[i * (count - 1) / div];
    // Neighbours that are nearly equal collapse, so the result can hold fewer than n values. The
    // input has to be ascending for this to catch them.
    if (!out.empty() && std::fabs(v - out.back()) < 1e-6) continue;
    out.push_back(v);
  }
  return out;
}

std::optional<std::vector<PointF32>> zigzag_in_plane_link_waypoints(const PolygonF64& region,
                                                                    const UnionSet& union_set,
                                                                    const std::vector<double>& ordinates,
                                                                    const std::vector<double>& abscissae,
                                                                    PointF64 a, PointF64 b, double step) {
  const double u = mm_length();
  const double tol = std::max(0.002 * u, 1e-4);
  // Sideways shifts in millimetres, smallest first, so the link leaves the direct line no further
  // than the first rung that passes.
  static constexpr double kLadder[7] = {0.0, 0.02, 0.05, 0.1, 0.18, 0.32, 0.55};
  const double dx = std::fabs(a.x - b.x);
  const double dy = std::fabs(a.y - b.y);
  const std::vector<PointF32> straight{narrow(b)};
  // The length condition keeps two nearly coincident points out of this branch, and
  // near_horizontal excludes near_vertical, so at most one of them holds.
  const bool near_vertical = dx < tol && dy > kLeg;
  const bool near_horizontal = !near_vertical && dx > kLeg && dy < tol;

  if (near_vertical || near_horizontal) {
    const std::optional<PointF64> centroid = core::geometry::polygon_centroid(region);
    if (near_vertical) {
      // The ends differ in x by less than tol, so exact verticals at either end and midway stand
      // for the link, and the waypoint list is just b.
      for (double x : {a.x, b.x, (a.x + b.x) / 2.0}) {
        if (seg_ok(region, union_set, {x, a.y}, {x, b.y}, step)) return straight;
      }
      if (centroid) {
        const double mid = (a.x + b.x) / 2.0;
        for (double o : kLadder) {
          // Shifts toward the centroid, which usually means away from the wall the link runs
          // along. With the middle at x = 3, the centroid at 10, u = 1 and the rung 0.05, s is
          // +0.05; with the centroid at 0 it is -0.05.
          const double s = mid < centroid->x ? o * u : -o * u;
          for (double x : {a.x + s, b.x + s, mid + s}) {
            // The shifted vertical no longer meets a and b, so the two short sidesteps that join
            // it to them must pass as well.
            if (seg_ok(region, union_set, {x, a.y}, {x, b.y}, step) && seg_ok(region, union_set, a, {x, a.y}, step) &&
                seg_ok(region, union_set, {x, b.y}, b, step)) {
              // A corner within tol of its end is left out, which avoids tiny jogs in the output.
              return shifted_link(a, b, {x, a.y}, {x, b.y}, tol);
            }
          }
        }
      }
    } else {
      // The same search with the axes exchanged: horizontals at the two ends and midway, then
      // shifts in y toward the centroid.
      for (double y : {a.y, b.y, (a.y + b.y) / 2.0}) {
        if (seg_ok(region, union_set, {a.x, y}, {b.x, y}, step)) return straight;
      }
      if (centroid) {
        const double mid = (a.y + b.y) / 2.0;
        for (double o : kLadder) {
          const double s = mid < centroid->y ? o * u : -o * u;
          for (double y : {a.y + s, b.y + s, mid + s}) {
            if (seg_ok(region, union_set, {a.x, y}, {b.x, y}, step) && seg_ok(region, union_set, a, {a.x, y}, step) &&
                seg_ok(region, union_set, {b.x, y}, b, step)) {
              return shifted_link(a, b, {a.x, y}, {b.x, y}, tol);
            }
          }
        }
      }
    }
    // Tried only for nearly axis-parallel links. If it fails too, control falls through to the
    // general shapes below.
    if (auto chord = zigzag_chord_interior_waypoints(region, union_set, 0, a, b, step)) {
      std::vector<PointF32> w;
      w.reserve(chord->size());
      for (const PointF64& p : *chord) w.push_back(narrow(p));
      return w;
    }
  }

  if (seg_ok(region, union_set, a, b, step)) return straight;
  // Corner with the vertical leg first; the next test takes the horizontal leg first.
  if (seg_ok(region, union_set, a, {a.x, b.y}, step) && seg_ok(region, union_set, {a.x, b.y}, b, step)) {
    return std::vector<PointF32>{narrow({a.x, b.y}), narrow(b)};
  }
  if (seg_ok(region, union_set, a, {b.x, a.y}, step) && seg_ok(region, union_set, {b.x, a.y}, b, step)) {
    return std::vector<PointF32>{narrow({b.x, a.y}), narrow(b)};
  }
  // The ordinates a.y and b.y give the same single corners as above, except that legs shorter than
  // kLeg are skipped here instead of tested.
  for (double y : {(a.y + b.y) / 2.0, a.y, b.y}) {
    if (zigzag_vhv_bridge_ok(region, union_set, a, b, y, step)) return zigzag_vhv_waypoints(a, b, y);
  }
  // Each bridge can cost three segment tests, so at most six of the caller's ordinates are tried.
  for (double y : zigzag_pick_best_ordinates_by_cost(ordinates, a, b)) {
    if (zigzag_vhv_bridge_ok(region, union_set, a, b, y, step)) return zigzag_vhv_waypoints(a, b, y);
  }
  for (double x : {(a.x + b.x) / 2.0, a.x, b.x}) {
    if (zigzag_hvh_bridge_ok(region, union_set, a, b, x, step)) return zigzag_hvh_waypoints(a, b, x);
  }
  for (double x : zigzag_pick_best_candidates_by_cost(abscissae, a, b)) {
    if (zigzag_hvh_bridge_ok(region, union_set, a, b, x, step)) return zigzag_hvh_waypoints(a, b, x);
  }
  return std::nullopt;
}

// --- boundary chains -----------------------------------------------------------------

std::pair<PointF64, std::size_t> zigzag_closest_point_on_ring(const std::vector<PointF64>& ring, std::size_t count,
                                                             PointF64 p) {
  // A count of 0 is treated as 1 and a count beyond the ring is cut to its size. An empty ring
  // yields a default point and edge 0, so callers check the size first.
  const std::size_t n = std::min(std::max<std::size_t>(count, 1), ring.size());
  PointF64 best = n > 0 ? ring[0] : PointF64{};
  std::size_t best_edge = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const PointF64& s = ring[i];
    const PointF64& e = ring[(i + 1) % n];
    const double dx = e.x - s.x;
    const double dy = e.y - s.y;
    const double len2 = dx * dx + dy * dy;
    PointF64 c = s;
    // An edge this short is represented by its start point, since dividing by its squared length
    // would be meaningless.
    if (!(len2 < 1e-18)) {
      const double t = std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / len2, 0.0, 1.0);
      c = {s.x + t * dx, s.y + t * dy};
    }
    const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
    // At a shared vertex two edges are equally near and the lower index is kept. walk_ring depends
    // on this edge number to know where to leave and enter the ring.
    if (d < best_d) {
      best_d = d;
      best = c;
      best_edge = i;
    }
  }
  return {best, best_edge};
}

std::optional<RingHit> zigzag_closest_on_all_rings(const std::vector<std::vector<PointF64>>& rings, PointF64 p) {
  std::optional<RingHit> best;
  double best_d = 0.0;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    // Skipped rings still count in the index, so RingHit::ring can be used directly on the list
    // passed in.
    if (rings[r].size() < 3) continue;
    const auto [c, edge] = zigzag_closest_point_on_ring(rings[r], rings[r].size(), p);
    const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
    if (!best || d < best_d) {
      best = RingHit{c, r, edge};
      best_d = d;
    }
  }
  return best;
}

double zigzag_polyline_len(const std::vector<PointF64>& points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) total += dist(points[i - 1], points[i]);
  return total;
}

namespace {

std::vector<PointF64> distinct_points(const RingF64& ring) {
  std::vector<PointF64> out(ring.begin(), ring.end());
  // Some rings repeat their first point at the end. Dropping it makes the wrap from the last index
  // to 0 a real edge, which the index arithmetic in walk_ring relies on.
  if (out.size() > 1 && std::fabs(out.back().x - out.front().x) <= 1e-9 &&
      std::fabs(out.back().y - out.front().y) <= 1e-9) {
    out.pop_back();
  }
  return out;
}

// The ring walked from pA to pB, forward (rising indices) or backward; empty
// when the walk does not arrive within n + 3 points.
std::vector<PointF64> walk_ring(const std::vector<PointF64>& ring, PointF64 pa, std::size_t ea, PointF64 pb,
                                std::size_t eb, bool forward) {
  const std::size_t n = ring.size();
  std::vector<PointF64> chain{pa};
  // Edge i runs from ring[i] to the next point. When both points lie on one edge no vertex is
  // passed, and both directions give the direct piece.
  if (ea != eb) {
    // Forward, the walk leaves edge ea by its end and enters eb by its start; backward it is the
    // reverse. On a square with ea = 0 and eb = 2, forward takes the vertices 1, 2 and backward 0,
    // 3.
    std::size_t i = forward ? (ea + 1) % n : ea;
    const std::size_t last = forward ? eb : (eb + 1) % n;
    std::size_t taken = 0;
    for (;;) {
      chain.push_back(ring[i]);
      if (i == last) break;
      if (++taken > n + 3) return {};
      // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero.
      i = forward ? (i + 1) % n : (i + n - 1) % n;
    }
  }
  if (dist(pb, chain.back()) > 1e-5) chain.push_back(pb);
  return chain;
}

// Chord simplification keeping the ends; with a bulge limit a chord may
// only replace a side deeper than the limit when that side's deepest foot
// point is allowed.
std::vector<bool> simplify_chain(const std::vector<PointF64>& path, double t, std::optional<double> bulge,
                                 const PolygonF64& region, const UnionSet& union_set) {
  // The path must not be empty, or this subtraction wraps around. The caller passes at least three
  // points.
  const std::size_t m = path.size() - 1;
  std::vector<bool> keep(path.size(), false);
  keep[0] = keep[m] = true;
  // Douglas-Peucker with an explicit stack: each entry is a span whose ends are kept, and it is
  // split at its farthest point until the chord fits. A split index lies strictly inside its span,
  // so the spans shrink and the loop ends.
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, m}};
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    const PointF64& pi = path[i];
    const PointF64& pj = path[j];
    const double cx = pj.x - pi.x;
    const double cy = pj.y - pi.y;
    const double len2 = cx * cx + cy * cy;
    double worst = 0.0;
    std::size_t worst_k = i + 1;
    double side_dev[2] = {0.0, 0.0};
    PointF64 side_foot[2] = {pi, pi};
    for (std::size_t k = i + 1; k < j; ++k) {
      const PointF64& pk = path[k];
      PointF64 foot = pi;
      if (!(len2 < 1e-18)) {
        const double s = std::clamp(((pk.x - pi.x) * cx + (pk.y - pi.y) * cy) / len2, 0.0, 1.0);
        foot = {pi.x + s * cx, pi.y + s * cy};
      }
      const double dev = dist(pk, foot);
      if (dev > worst) {
        worst = dev;
        worst_k = k;
      }
      // The sign tells on which side of the chord the point lies. The sides are tracked apart
      // because a chord can cut into material on one and be harmless on the other.
      const double cross = cx * (pk.y - pi.y) - cy * (pk.x - pi.x);
      const int side = cross >= 0.0 ? 0 : 1;
      if (dev > side_dev[side]) {
        side_dev[side] = dev;
        side_foot[side] = foot;
      }
    }
    bool split = worst > t;
    // With t = 0.1 and a limit of 0.02, a side 0.05 deep passes the tolerance, but the chord point
    // opposite its deepest vertex must still be allowed. The split then happens at the farthest
    // vertex of the whole span, whichever side failed.
    if (!split && bulge) {
      for (int side = 0; side < 2 && !split; ++side) {
        if (side_dev[side] > *bulge && !zigzag_point_allowed(region, union_set, side_foot[side])) split = true;
      }
    }
    if (split) {
      keep[worst_k] = true;
      stack.emplace_back(i, worst_k);
      stack.emplace_back(worst_k, j);
    }
  }
  return keep;
}

}  // namespace

std::optional<std::vector<PointF32>> zigzag_boundary_chain_waypoints(const PolygonF64& region,
                                                                     const UnionSet& union_set, PointF64 a,
                                                                     PointF64 b, double step, double tolerance,
                                                                     double bulge_limit) {
  const double s = std::max(step, 1e-4);
  if (seg_ok(region, union_set, a, b, s)) return std::vector<PointF32>{narrow(b)};

  std::vector<std::vector<PointF64>> rings;
  // The exterior goes in unfiltered, even with fewer than three points, so that rings[0] is the
  // exterior further down. Only the holes are filtered by size.
  rings.push_back(distinct_points(region.exterior));
  for (const RingF64& hole : region.holes) {
    std::vector<PointF64> d = distinct_points(hole);
    if (d.size() >= 3) rings.push_back(std::move(d));
  }
  const std::optional<RingHit> ha = zigzag_closest_on_all_rings(rings, a);
  const std::optional<RingHit> hb = zigzag_closest_on_all_rings(rings, b);
  if (!ha || !hb) return std::nullopt;

  const std::vector<PointF64>* ring = nullptr;
  PointF64 pa = ha->point;
  PointF64 pb = hb->point;
  std::size_t ea = ha->edge;
  std::size_t eb = hb->edge;
  if (ha->ring == hb->ring) {
    ring = &rings[ha->ring];
  } else {
    // No single ring joins the two hits, so both ends are projected again onto the exterior, and
    // the legs that reach it have to pass the segment test.
    ring = &rings[0];
    if (ring->size() < 3) return std::nullopt;
    std::tie(pa, ea) = zigzag_closest_point_on_ring(*ring, ring->size(), a);
    std::tie(pb, eb) = zigzag_closest_point_on_ring(*ring, ring->size(), b);
    if (!seg_ok(region, union_set, a, pa, s) || !seg_ok(region, union_set, b, pb, s)) return std::nullopt;
  }

  const std::vector<PointF64> fwd = walk_ring(*ring, pa, ea, pb, eb, true);
  const std::vector<PointF64> bwd = walk_ring(*ring, pa, ea, pb, eb, false);
  if (fwd.empty() && bwd.empty()) return std::nullopt;
  // The shorter way round wins, the forward one on equal length. An empty walk counts as failed,
  // not as the shortest.
  const std::vector<PointF64>& chain =
      fwd.empty() ? bwd : (bwd.empty() ? fwd : (zigzag_polyline_len(bwd) < zigzag_polyline_len(fwd) ? bwd : fwd));

  std::vector<PointF64> path{a};
  std::vector<PointF64> cleaned;
  for (const PointF64& p : chain) {
    if (!cleaned.empty() && dist(p, cleaned.back()) <= 1e-5) continue;
    cleaned.push_back(p);
  }
  // The chain ends on the ring, which need not be b itself, so b is added unless it is already
  // there.
  if (cleaned.empty() || dist(cleaned.back(), b) > 1e-5) cleaned.push_back(b);
  path.insert(path.end(), cleaned.begin(), cleaned.end());

  std::vector<bool> keep(path.size(), true);
  if (path.size() >= 3) {
    // A tolerance of zero keeps every vertex that leaves its chord at all.
    const double t = std::isnan(tolerance) || tolerance < 0.0 ? 0.0 : tolerance;
    std::optional<double> bulge;
    // NaN and negative limits become 0, the strictest setting, where any deviation triggers the
    // foot check. Positive infinity leaves bulge unset and turns the check off.
    if (std::isnan(bulge_limit) || bulge_limit < 0.0) {
      bulge = 0.0;
    } else if (!std::isinf(bulge_limit)) {
      bulge = bulge_limit;
    }
    keep = simplify_chain(path, t, bulge, region, union_set);
  }

  std::vector<PointF32> out;
  PointF32 last = narrow(a);
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (!keep[i]) continue;
    const PointF32 q = narrow(path[i]);
    // Points that differ in 64-bit may coincide once narrowed. Comparing with the last point
    // written, not the last one visited, keeps a run of tiny steps from vanishing altogether.
    if (std::hypot(static_cast<double>(q.x) - last.x, static_cast<double>(q.y) - last.y) <= 1e-5) continue;
    out.push_back(q);
    last = q;
  }
  // Happens when every kept point lies within 1e-5 of a, which leaves no move to make.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace core::gcode::pocket::zigzag
