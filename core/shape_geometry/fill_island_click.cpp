/*
 * Finds the island under a click and works out the new selection and switch list. For one shape
 * the fill polygons are searched first, and the shape's flattened closed rings serve as a
 * fallback; across shapes the selected ones are tried before the rest. The click handler then
 * decides whether the island itself or the fill polygon around it is meant, and records the
 * outcome by toggling entries in copies of the caller's lists. A switch stores only a deviation:
 * without a matching entry, an area is on exactly when the fill covers it.
 */
#include "core/shape_geometry/fill_island_click.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/shape_geometry/shape_fill.hpp"
#include "core/shape_geometry/trim/trim_path.hpp"
#include "core_types/units.hpp"

namespace core::geometry::fill_tune {

namespace {

using core_types::units::Unit;

// The even-odd crossing rule in 32-bit floats.
bool inside_ring(const IslandRing& ring, float x, float y) {
  bool inside = false;
  const std::size_t n = ring.size();
  // j trails i by one and starts at the last point, so the edge from last to first is tested
  // whether or not the ring repeats its first point. An empty ring never enters the loop.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = ring[i].first, yi = ring[i].second;
    const float xj = ring[j].first, yj = ring[j].second;
    // An edge counts only when its ends lie on different sides of the level y, which leaves out
    // horizontal edges and counts a vertex at that level once where the ring passes through it.
    // For a square from -5 to 5 and the point (0,0), the edge at x = 5 flips the flag and the one
    // at x = -5 does not, so the point is inside.
    if ((y < yj) != (y < yi) && x < xi + (y - yi) * (xj - xi) / (yj - yi + 1e-18f)) inside = !inside;
  }
  return inside;
}

IslandRing narrow(const RingF64& ring) {
  IslandRing out;
  out.reserve(ring.size());
  for (const PointF64& p : ring) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  return out;
}

// The add flag is left at its default; callers that record the island set it through
// toggle_fill_island.
FillManualIsland island_of(const PolygonF64& polygon) {
  FillManualIsland island;
  island.exterior = narrow(polygon.exterior);
  for (const RingF64& hole : polygon.holes) island.holes.push_back(narrow(hole));
  return island;
}

bool is_area_shape(const core::drawing::Shape& shape) {
  return std::holds_alternative<core::drawing::Text>(shape.geometry) ||
         std::holds_alternative<core::drawing::Region>(shape.geometry);
}

bool in_filled_area(const PolygonF64& polygon, double x, double y) {
  return point_in_filled_area(PointF64{x, y}, polygon);
}

// Compares in the same argument order as toggle_fill_island and also takes the first hit, so both
// settle on the same entry. The pointer goes into the list and must not be used after the list
// changes.
const FillManualIsland* first_match(std::span<const FillManualIsland> switches, const FillManualIsland& island,
                                    bool inch) {
  for (const FillManualIsland& s : switches) {
    if (islands_match(s, island, inch)) return &s;
  }
  return nullptr;
}

}  // namespace

std::optional<FillManualIsland> island_at_click(std::span<const IslandRing> rings, float x, float y) {
  const IslandRing* best = nullptr;
  float best_area = 0.0f;
  for (const IslandRing& ring : rings) {
    if (ring.size() < 3 || !inside_ring(ring, x, y)) continue;
    const float area = ring_area_f32(ring);
    // Slivers are passed over, otherwise a degenerate ring would win as the smallest. The negated
    // form also rejects a NaN area.
    if (!(area > kSmallestIslandArea)) continue;
    if (!best || area < best_area) {
      best = &ring;
      best_area = area;
    }
  }
  if (!best) return std::nullopt;
  return FillManualIsland{*best, {}, true};
}

void closed_rings_from_shape(std::span<const core::drawing::Shape> shapes, std::size_t index,
                             std::vector<IslandRing>& out) {
  if (index >= shapes.size()) return;
  for (const core::geometry::trim::TrimPath& path : core::geometry::trim::flatten_shape(shapes[index])) {
    // Open paths have no inside and cannot be islands.
    if (!path.closed || path.points.size() <= 2) continue;
    IslandRing ring;
    ring.reserve(path.points.size());
    for (PointF32 p : path.points) ring.push_back({p.x, p.y});
    out.push_back(std::move(ring));
  }
}

std::optional<FillManualIsland> hit_shape_fill(std::span<const core::drawing::Shape> shapes, std::size_t index,
                                               Unit unit, float x, float y) {
  if (index >= shapes.size()) return std::nullopt;
  const core::drawing::Shape& shape = shapes[index];
  if (!is_area_shape(shape)) {
    const core_types::bounds::BoundingBox2D box = shape.bounding_box();
    // At least 1 mm in the project unit, or 2% of the larger side if that is more: a box 20 mm
    // wide gets 1 mm, one 100 mm wide gets 2 mm.
    const float margin = std::max({unit == Unit::Inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f,
                                   box.width() * 0.02f, box.height() * 0.02f});
    if (x < box.min_x - margin || x > box.max_x + margin || y < box.min_y - margin || y > box.max_y + margin) {
      return std::nullopt;
    }
  }
  // Used both when the shape has no fill and when the point misses every hole and filled area of
  // it.
  auto fallback = [&] {
    std::vector<IslandRing> rings;
    closed_rings_from_shape(shapes, index, rings);
    return island_at_click(rings, x, y);
  };
  const std::vector<PolygonF64> fills = core::shape_fill::shape_fill_polygons_for_boolean(shape, unit);
  if (fills.empty()) return fallback();

  std::optional<IslandRing> best_hole;
  float best_hole_area = 0.0f;
  const PolygonF64* best_polygon = nullptr;
  float best_polygon_area = 0.0f;
  for (const PolygonF64& polygon : fills) {
    // Holes are tested before the polygon's own filled area, because a point in a hole fails
    // in_filled_area and would be skipped below.
    for (const RingF64& hole : polygon.holes) {
      IslandRing ring = narrow(hole);
      if (ring.size() < 3 || !inside_ring(ring, x, y)) continue;
      const float area = ring_area_f32(ring);
      if (!(area > kSmallestIslandArea)) continue;
      if (!best_hole || area < best_hole_area) {
        best_hole = std::move(ring);
        best_hole_area = area;
      }
    }
    if (polygon.exterior.empty() || !in_filled_area(polygon, x, y)) continue;
    // The area is net of orientation, hence the absolute value; it ranks polygons only against
    // each other, never against holes.
    const float area = std::fabs(static_cast<float>(polygon_signed_area(polygon)));
    if (!(area > kSmallestIslandArea)) continue;
    if (!best_polygon || area < best_polygon_area) {
      best_polygon = &polygon;
      best_polygon_area = area;
    }
  }
  // A hole takes precedence over a filled polygon whatever their sizes.
  if (best_hole) return FillManualIsland{std::move(*best_hole), {}, true};
  if (best_polygon) return island_of(*best_polygon);
  return fallback();
}

std::optional<std::pair<std::size_t, FillManualIsland>> island_and_shape_at_click(
    std::span<const core::drawing::Shape> shapes, Unit unit, std::span<const std::uint64_t> selected, float x,
    float y) {
  // The first hit ends the search, so a selected shape wins even over a smaller unselected one on
  // top of it. Stale indices beyond the shapes are harmless, as hit_shape_fill returns nothing for
  // them.
  for (std::uint64_t i : selected) {
    if (auto island = hit_shape_fill(shapes, static_cast<std::size_t>(i), unit, x, y)) {
      return std::make_pair(static_cast<std::size_t>(i), std::move(*island));
    }
  }
  std::optional<std::pair<std::size_t, FillManualIsland>> best;
  float best_area = 0.0f;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // These were already tried above without a hit.
    if (std::find(selected.begin(), selected.end(), static_cast<std::uint64_t>(i)) != selected.end()) continue;
    std::optional<FillManualIsland> island = hit_shape_fill(shapes, i, unit, x, y);
    if (!island) continue;
    const float area = ring_area_f32(island->exterior);
    // The strict comparison keeps the earlier shape when areas are equal.
    if (!best || area < best_area) {
      best = std::make_pair(i, std::move(*island));
      best_area = area;
    }
  }
  return best;
}

void toggle_fill_island(std::vector<FillManualIsland>& switches, FillManualIsland island, bool add, Unit unit) {
  const bool inch = unit == Unit::Inch;
  for (auto it = switches.begin(); it != switches.end(); ++it) {
    if (islands_match(*it, island, inch)) {
      // Removal returns the island to its default state, whatever flag was passed. Returning at
      // once also matters because erase invalidates the iterator.
      switches.erase(it);
      return;
    }
  }
  island.add = add;
  switches.push_back(std::move(island));
}

std::optional<ManualPocketClick> apply_manual_pocket_click(std::span<const core::drawing::Shape> shapes,
                                                           std::span<const std::uint64_t> selected,
                                                           std::span<const FillManualIsland> switches, Unit unit,
                                                           float x, float y) {
  std::optional<std::pair<std::size_t, FillManualIsland>> hit = island_and_shape_at_click(shapes, unit, selected, x, y);
  if (!hit) return std::nullopt;
  const bool inch = unit == Unit::Inch;
  // These are references into hit, so assigning to island below replaces the clicked island for
  // all later steps.
  auto& [index, island] = *hit;
  ManualPocketClick out{{selected.begin(), selected.end()}, {switches.begin(), switches.end()}, index};
  const bool is_selected =
      std::find(selected.begin(), selected.end(), static_cast<std::uint64_t>(index)) != selected.end();

  std::vector<PolygonF64> fills;
  if (index < shapes.size()) fills = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
  // Tells whether the clicked spot is on by default, before any switch is applied.
  bool filled = std::any_of(fills.begin(), fills.end(), [&](const PolygonF64& p) { return in_filled_area(p, x, y); });

  // The fill polygon around the clicked island, if any.
  const PolygonF64* host = nullptr;
  // A click in a hole takes the first polygon that owns such a hole as its host.
  for (const PolygonF64& polygon : fills) {
    if (hole_index_containing(polygon.holes, x, y)) {
      host = &polygon;
      break;
    }
  }
  // No hole holds the click, so look for a larger fill polygon around the island, as can happen
  // when the island came from the flattened rings. The island needs a usable area and centroid for
  // this.
  if (!host && !fills.empty()) {
    const std::optional<RingF64> exterior = ring_to_linestring(island.exterior);
    const double a0 = exterior ? std::fabs(ring_signed_area(*exterior)) : 0.0;
    const std::optional<PointF32> centroid =
        exterior && a0 > 1e-12 ? exterior_centroid_xy(*exterior) : std::optional<PointF32>();
    if (centroid) {
      double best_area = 0.0;
      for (const PolygonF64& polygon : fills) {
        if (polygon.exterior.empty()) continue;
        const double ap = std::fabs(ring_signed_area(polygon.exterior));
        // The host must be strictly larger than the island; otherwise a filled polygon that was
        // clicked directly would become its own host.
        if (!(ap > a0 + 1e-12)) continue;
        const bool around = in_filled_area(polygon, centroid->x, centroid->y) || in_filled_area(polygon, x, y);
        if (!around) continue;
        // The smallest polygon that qualifies is the nearest one around the island.
        if (!host || ap < best_area) {
          host = &polygon;
          best_area = ap;
        }
      }
    }
  }
  if (host) {
    const FillManualIsland host_island = island_of(*host);
    const FillManualIsland* host_switch = first_match(out.switches, host_island, inch);
    const bool host_on = host_switch ? host_switch->add : true;
    // The inner island is switched separately only when its shape is selected and the host is on.
    // Otherwise the click means the host. For a frame whose band is switched off, a click in its
    // hole therefore matches the band's switch and removes it, turning the band back on.
    if (!(is_selected && host_on)) {
      island = host_island;
      filled = true;
    }
  }

  // Joining the selection would turn on the whole fill, so the other polygons get off switches.
  // With polygons A and B and no earlier switches, a click in A adds one entry, for B.
  if (!is_selected) {
    out.selected.push_back(index);
    for (const PolygonF64& polygon : fills) {
      FillManualIsland other = island_of(polygon);
      if (filled && islands_match(other, island, inch)) continue;
      toggle_fill_island(out.switches, std::move(other), false, unit);
    }
    // An area outside the fill is off by default and needs an explicit on switch; a filled one
    // needs none.
    if (!filled) toggle_fill_island(out.switches, island, true, unit);
  } else {
    const FillManualIsland* existing = first_match(out.switches, island, inch);
    // Read before the toggle, which may erase or reallocate and leave existing dangling. The flag
    // passed on matters only when no entry matches: a filled island is then appended as off, a
    // hole as on. With a match, the entry is simply removed.
    const bool current = existing ? existing->add : filled;
    toggle_fill_island(out.switches, island, !current, unit);
  }
  return out;
}

}  // namespace core::geometry::fill_tune
