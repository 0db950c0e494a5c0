/*
 * Answers geometry questions by copying polygons and rings into Boost.Geometry types, running one
 * algorithm and copying any resulting ring back. Nothing is cached, so each call pays for its own
 * conversion. Empty input is handled before the library is asked: distances become infinite and
 * meeting tests false.
 */
#include "core/gcode/pocket/offset_geometry.hpp"

#include <limits>

// The relate test's robustness policy trips a false uninitialised-use
// warning in g++ 12 when instantiated here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "core/geometry/boost_registration.hpp"

namespace core::gcode::pocket {

namespace {

namespace bg = boost::geometry;

using BgPolygon = bg::model::polygon<PointF64, true, true>;  // clockwise exterior, closed rings
using BgLine = bg::model::linestring<PointF64>;

// The correction step closes open rings and fixes their winding, so callers may pass either form.
BgPolygon to_bg(const PolygonF64& polygon) {
  BgPolygon out;
  for (const PointF64& p : polygon.exterior) out.outer().push_back(p);
  for (const RingF64& h : polygon.holes) {
    auto& ring = out.inners().emplace_back();
    for (const PointF64& p : h) ring.push_back(p);
  }
  bg::correct(out);
  return out;
}

// Adds the closing edge when the ring is open, so that edge counts in distances and intersections.
BgLine closed_line(const RingF64& ring) {
  BgLine line(ring.begin(), ring.end());
  if (!line.empty() && !(line.back() == line.front())) line.push_back(line.front());
  return line;
}

}  // namespace

RingF64 convex_hull_ring(const RingF64& ring) {
  if (ring.empty()) return {};
  bg::model::multi_point<PointF64> points(ring.begin(), ring.end());
  bg::model::ring<PointF64, false, true> hull;  // counter-clockwise, closed
  bg::convex_hull(points, hull);
  return RingF64(hull.begin(), hull.end());
}

double distance_to_region(const PointF64& p, const PolygonF64& polygon) {
  // Infinity lets a search for the nearest region pass over an empty one.
  if (polygon.exterior.empty()) return std::numeric_limits<double>::infinity();
  return bg::distance(p, to_bg(polygon));
}

double distance_to_ring_edges(const PointF64& p, const RingF64& ring) {
  if (ring.empty()) return std::numeric_limits<double>::infinity();
  if (ring.size() == 1) return bg::distance(p, ring.front());
  return bg::distance(p, closed_line(ring));
}

// The first point survives as the end of the line. A ring that is small against the tolerance can
// collapse to fewer than 4 points, which callers must check.
RingF64 simplify_ring(const RingF64& ring, double tolerance) {
  BgLine line = closed_line(ring);
  BgLine out;
  bg::simplify(line, out, tolerance);
  RingF64 result(out.begin(), out.end());
  return closed_ring(std::move(result));
}

PolygonF64 thin_dense_rings(const PolygonF64& polygon, double tolerance) {
  auto thinned = [&](const RingF64& ring) {
    if (ring.size() < kDenseRingPoints) return ring;
    RingF64 simple = simplify_ring(ring, tolerance);
    // A ring of 2000 points is replaced only if 500 or fewer remain.
    return simple.size() >= 4 && 4 * simple.size() <= ring.size() ? simple : ring;
  };
  PolygonF64 out{thinned(polygon.exterior), {}};
  out.holes.reserve(polygon.holes.size());
  for (const RingF64& hole : polygon.holes) out.holes.push_back(thinned(hole));
  return out;
}

bool ring_line_meets_region(const RingF64& ring, const PolygonF64& polygon) {
  if (ring.empty() || polygon.exterior.size() < 3) return false;
  const BgLine line = closed_line(ring);
  // A ring of a single point has no edges, so it is tested as a point, with the boundary counting
  // as a hit.
  if (line.size() < 2) return bg::covered_by(line.front(), to_bg(polygon));
  return bg::intersects(line, to_bg(polygon));
}

bool region_lies_within(const PolygonF64& inner, const PolygonF64& outer) {
  if (inner.exterior.size() < 3 || outer.exterior.size() < 3) return false;
  // The mask is read with outer first; swapping the arguments would ask the opposite question.
  // Shared boundary is allowed.
  return bg::relate(to_bg(outer), to_bg(inner), bg::de9im::mask("T*****FF*"));
}

}  // namespace core::gcode::pocket
