/*
 * Supplies the polygon set operations, measures and representative points that pocket code builds
 * on. Differences, intersections and unions run inside the fine clipper grid, while the measures
 * work directly on the coordinates. Functions that may find no answer, such as bounds or points of
 * empty input, return an empty optional that callers must test.
 */
#include "core/gcode/pocket/region_ops.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket {

namespace boolean = core::geometry::boolean;

// A multiplier of 100 gives 1 and one of 2540 gives 0.03937, a millimetre in inches. It is read at
// each call, so the result follows the multiplier in force.
double mm_length() { return 100.0 / core::geometry::clipper_unit_multiplier(); }

Polygons offset_round(const Polygons& polygons, double d) { return boolean::clipper_offset_geo(polygons, false, d); }

Polygons region_difference(const Polygons& a, const Polygons& b) {
  if (a.empty()) return {};
  // With nothing to subtract, `a` comes back as it is, without passing through the clipper.
  if (b.empty()) return a;
  return core::geometry::with_fine_clipper_grid(
      [&] { return boolean::boolean_combine_geo(a, b, boolean::kCombineDifference); });
}

Polygons region_intersection(const Polygons& a, const Polygons& b) {
  if (a.empty() || b.empty()) return {};
  return core::geometry::with_fine_clipper_grid(
      [&] { return boolean::boolean_combine_geo(a, b, boolean::kCombineIntersection); });
}

Polygons region_union(const Polygons& polygons) {
  return core::geometry::with_fine_clipper_grid([&] { return boolean::boolean_union_geo(polygons); });
}

double total_area(const Polygons& polygons) {
  double sum = 0.0;
  for (const PolygonF64& p : polygons) sum += core::geometry::polygon_area(p);
  return sum;
}

std::size_t point_count(const Polygons& polygons) {
  std::size_t n = 0;
  for (const PolygonF64& p : polygons) {
    n += p.exterior.size();
    for (const RingF64& h : p.holes) n += h.size();
  }
  return n;
}

RingF64 closed_ring(RingF64 ring) {
  // The comparison is exact: a last point that is merely close to the first still gets a closing
  // point.
  if (!ring.empty() && !(ring.back() == ring.front())) ring.push_back(ring.front());
  return ring;
}

std::optional<Bounds> polygons_bounds(const Polygons& polygons) {
  std::optional<Bounds> out;
  for (const PolygonF64& p : polygons) {
    // Holes are left out because they lie within the outer ring and cannot widen the box.
    auto b = ring_box(p.exterior);
    if (!b) continue;
    if (!out) {
      out = b;
      continue;
    }
    out->min_x = std::min(out->min_x, b->min_x);
    out->min_y = std::min(out->min_y, b->min_y);
    out->max_x = std::max(out->max_x, b->max_x);
    out->max_y = std::max(out->max_y, b->max_y);
  }
  return out;
}

bool bounds_overlap(const Bounds& a, const Bounds& b) {
  // Boxes that only touch count as overlapping, such as x ranges 0 to 10 and 10 to 20.
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

std::optional<PointF64> polygon_centre(const PolygonF64& polygon) {
  // A ring with zero signed area has no usable centroid, so the centre of its box is taken
  // instead.
  if (core::geometry::ring_shoelace_signed_area(polygon.exterior) != 0.0) {
    if (auto c = core::geometry::polygon_centroid(polygon)) return c;
  }
  auto b = ring_box(polygon.exterior);
  if (!b) return std::nullopt;
  return PointF64{(b->min_x + b->max_x) * 0.5, (b->min_y + b->max_y) * 0.5};
}

// Cuts the polygon with one horizontal line and takes the middle of the widest solid span. A 20 ×
// 20 C with vertex heights 0, 4, 16 and 20 is cut at y = 10, between x = 0 and 4, giving (2, 10),
// although its centroid lies in the notch.
std::optional<PointF64> interior_point(const PolygonF64& polygon) {
  auto b = ring_box(polygon.exterior);
  if (!b) return std::nullopt;
  const double mid = (b->min_y + b->max_y) * 0.5;
  // The line runs halfway between the two vertex heights nearest the middle.
  double below = b->min_y, above = b->max_y;
  auto consider = [&](const RingF64& ring) {
    for (const PointF64& p : ring) {
      if (p.y <= mid && p.y > below) below = p.y;
      if (p.y > mid && p.y < above) above = p.y;
    }
  };
  consider(polygon.exterior);
  for (const RingF64& h : polygon.holes) consider(h);
  // A flat ring has no height between its vertices to run a line through.
  if (!(above > below)) return std::nullopt;
  const double y = (below + above) * 0.5;

  std::vector<double> xs;
  auto crossings = [&](const RingF64& ring) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const PointF64& a = ring[i];
      const PointF64& c = ring[(i + 1) % n];
      // Edges with both ends on one side are skipped, including the zero-length one of a repeated
      // closing point, so the division below never has a zero divisor.
      if ((a.y > y) == (c.y > y)) continue;
      xs.push_back(a.x + (y - a.y) * (c.x - a.x) / (c.y - a.y));
    }
  };
  crossings(polygon.exterior);
  for (const RingF64& h : polygon.holes) crossings(h);
  std::sort(xs.begin(), xs.end());
  double best_width = 0.0;
  std::optional<PointF64> best;
  // Sorted crossings alternate between entering and leaving material, holes included, so each pair
  // bounds a solid span.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    const double w = xs[i + 1] - xs[i];
    if (w > best_width) {
      best_width = w;
      best = PointF64{(xs[i] + xs[i + 1]) * 0.5, y};
    }
  }
  if (!best) return std::nullopt;
  // Rounding or self-crossing rings can upset the pairing, so the point is returned only if the
  // robust test places it strictly inside.
  if (core::geometry::robust::point_polygon_position(*best, polygon) != core::geometry::RingPosition::Inside) {
    return std::nullopt;
  }
  return best;
}

}  // namespace core::gcode::pocket
