/*
 * Finds the fill island that a stored manual switch refers to and applies such switches to a list
 * of fill polygons. Switches carry open or closed 32-bit rings, which are first closed and widened
 * to 64 bits; areas and centroids are then compared within tolerances, because a recalculated fill
 * seldom repeats its coordinates exactly. apply_fill_manual_toggles edits its own copy of the list
 * one switch at a time, so the order of the switches matters.
 */
#include "core/geometry/fill_tune.hpp"

#include <cmath>

#include "core/geometry/boolean.hpp"

namespace core::geometry::fill_tune {

float ring_area_f32(const IslandRing& ring) {
  if (ring.size() < 3) return 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const IslandPoint& a = ring[i];
    // The index wraps round to add the closing edge. If the ring already repeats its first point,
    // that edge has no length and adds 0, so both forms give the same area.
    const IslandPoint& b = ring[(i + 1) % ring.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return std::fabs(sum * 0.5f);
}

namespace {

std::optional<PointF32> narrow(std::optional<PointF64> p) {
  if (!p) return std::nullopt;
  return PointF32{static_cast<float>(p->x), static_cast<float>(p->y)};
}

float squared_distance(PointF32 a, PointF32 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// |exterior area − hole areas|, a ring counting only when closed exactly.
double net_area(const PolygonF64& p) {
  double a = std::fabs(ring_signed_area(p.exterior));
  for (const RingF64& h : p.holes) a -= std::fabs(ring_signed_area(h));
  return std::fabs(a);
}

bool inside_ring_f32(const RingF64& ring, float x, float y) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = static_cast<float>(ring[i].x), yi = static_cast<float>(ring[i].y);
    float xj = static_cast<float>(ring[j].x), yj = static_cast<float>(ring[j].y);
    // The first test passes only when the ends lie on different sides of y, which skips level
    // edges, including the zero-length one of a closed ring, before the division.
    if ((y < yj) != (y < yi) && x < xi + (y - yi) * (xj - xi) / (yj - yi + 1e-18f)) inside = !inside;
  }
  return inside;
}

}  // namespace

std::optional<RingF64> ring_to_linestring(const IslandRing& ring) {
  if (ring.size() < 3) return std::nullopt;
  RingF64 out;
  out.reserve(ring.size() + 1);
  for (const IslandPoint& p : ring) out.push_back({p.first, p.second});
  const PointF64 a = out.front(), b = out.back();
  if (std::fabs(a.x - b.x) > 0.00000001 || std::fabs(a.y - b.y) > 0.00000001) {
    out.push_back(a);
  } else if (ring.size() == 3) {
    // Three points with the last on the first leave two distinct ones, which enclose nothing.
    return std::nullopt;
  }
  return out;
}

std::optional<PolygonF64> island_to_polygon(const FillManualIsland& island) {
  std::optional<RingF64> ext = ring_to_linestring(island.exterior);
  if (!ext) return std::nullopt;
  PolygonF64 p;
  p.exterior = std::move(*ext);
  for (const IslandRing& h : island.holes) {
    if (auto r = ring_to_linestring(h)) p.holes.push_back(std::move(*r));
  }
  return p;
}

bool islands_match(const FillManualIsland& a, const FillManualIsland& b, bool inch) {
  const float area_a = ring_area_f32(a.exterior);
  const float area_b = ring_area_f32(b.exterior);
  if (b.exterior.size() < 3 || area_a <= kSmallestIslandArea || area_b <= kSmallestIslandArea) return false;
  // Relative to the larger area: 100 against 93 differs by 0.07 and passes, 100 against 91 by 0.09
  // and fails. The area check above keeps the divisor above zero.
  if (std::fabs(area_a - area_b) / std::max(area_a, area_b) > 0.08f) return false;
  std::optional<PolygonF64> pa = island_to_polygon(a);
  std::optional<PolygonF64> pb = island_to_polygon(b);
  if (!pa || !pb) return false;
  std::optional<PointF32> ca = narrow(polygon_centroid(*pa));
  std::optional<PointF32> cb = narrow(polygon_centroid(*pb));
  if (!ca || !cb) return false;
  // Limits on the squared distance: 1 mm², or the same in square inches, (1 / 25.4)² = 0.00155.
  const float limit = inch ? 0.0015500031f : 1.0f;
  return squared_distance(*ca, *cb) < limit;
}

std::optional<std::size_t> hole_index_containing(const std::vector<RingF64>& holes, double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (std::size_t i = 0; i < holes.size(); ++i) {
    if (holes[i].size() < 3) continue;
    if (inside_ring_f32(holes[i], fx, fy)) return i;
  }
  return std::nullopt;
}

std::optional<PointF32> exterior_centroid_xy(const RingF64& ring) { return narrow(ring_centroid(ring)); }

std::vector<PolygonF64> apply_fill_manual_toggles(std::vector<PolygonF64> polygons,
                                                  const std::vector<FillManualIsland>& switches,
                                                  core_types::units::Unit unit) {
  // Squared as well: 2 mm gives 4 mm², or 0.0062 square inches.
  const float whole_match = unit == core_types::units::Unit::Inch ? 0.0062000123f : 4.0f;
  for (const FillManualIsland& sw : switches) {
    std::optional<PolygonF64> t = island_to_polygon(sw);
    if (!t) continue;
    const std::optional<PointF64> c = polygon_centroid(*t);

    if (!sw.add) {
      const double net_t = net_area(*t);
      const std::optional<PointF32> ct = exterior_centroid_xy(t->exterior);
      bool removed = false;
      for (auto it = polygons.begin(); it != polygons.end(); ++it) {
        const double net_p = net_area(*it);
        if (!(net_p > 0.00000001 && net_t > 0.00000001)) continue;
        // Net areas count here, holes taken off, whereas the centroids below come from the
        // exteriors alone. 75 against 65 differs by 0.133 and still matches.
        if (std::fabs(net_t - net_p) / std::max(net_t, net_p) > 0.15) continue;
        std::optional<PointF32> cp = exterior_centroid_xy(it->exterior);
        if (!ct || !cp || !(squared_distance(*ct, *cp) < whole_match)) continue;
        polygons.erase(it);
        removed = true;
        // Erasing invalidates the iterator, so the search must end here; one switch removes one
        // polygon at most.
        break;
      }
      if (removed || !c) continue;
      for (std::size_t i = 0; i < polygons.size(); ++i) {
        const PolygonF64& p = polygons[i];
        // The hole test is needed for ring-shaped islands: a square with a hole in its middle has
        // its centroid in that hole, outside the filled area.
        if (!point_in_filled_area(*c, p) && !hole_index_containing(p.holes, c->x, c->y)) continue;
        // Cut before erasing, because p refers to the element about to go. The pieces take its
        // place in the list; there may be several, or none if the switch covers the whole polygon.
        std::vector<PolygonF64> pieces = boolean::boolean_combine_geo({p}, {*t}, boolean::kCombineDifference);
        polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(i));
        polygons.insert(polygons.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
        // Stops after the first polygon hit, so the new pieces are not cut again by the same
        // switch.
        break;
      }
      continue;
    }

    if (!c) {
      polygons.push_back(std::move(*t));
      continue;
    }
    bool filled_hole = false;
    for (PolygonF64& p : polygons) {
      if (std::optional<std::size_t> h = hole_index_containing(p.holes, c->x, c->y)) {
        // The whole hole is filled, whatever the outline of the switch; the polygon's other holes
        // stay.
        p.holes.erase(p.holes.begin() + static_cast<std::ptrdiff_t>(*h));
        filled_hole = true;
        break;
      }
    }
    if (!filled_hole) polygons.push_back(std::move(*t));
  }
  return polygons;
}

}  // namespace core::geometry::fill_tune
