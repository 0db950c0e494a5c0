/*
 * Regroups raw offset output into outlines with holes and keeps the usable ones in a fixed order.
 * Data runs one way: rings are converted and stripped of zero-area pieces, nested by containment,
 * tested against a reference polygon, then sorted by centroid. The finishing path first insets the
 * tool centre directly and sends a clipping-library offset through that same chain only when
 * nothing survives. Lengths and areas in the filter scale with the project unit, so inch and
 * millimetre jobs keep the same pieces.
 */
#include "core/gcode/pocket/offset_components.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/gcode/pocket/robust_offset.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

namespace {

// A point exactly on the ring's edge does not count as inside.
bool strictly_inside(const PointF64& p, const RingF64& ring) {
  return robust::point_ring_position(p, ring) == RingPosition::Inside;
}

// Whether ring j contains ring c.
bool ring_contains(const RingF64& j, const RingF64& c) {
  // The centroid of a concave ring can lie outside the ring itself, so a miss here proves nothing
  // and the vertices are tried next.
  if (auto centroid = core::geometry::ring_centroid(c); centroid && strictly_inside(*centroid, j)) return true;
  const std::size_t probes = std::min<std::size_t>(c.size(), 6);
  for (std::size_t k = 0; k < probes; ++k) {
    if (strictly_inside(c[k], j)) return true;
  }
  return false;
}

// Compares every pair of rings by absolute area, so the winding of the input does not matter.
Polygons nest_rings(Polygons rings) {
  const std::size_t n = rings.size();
  std::vector<double> area(n);
  for (std::size_t i = 0; i < n; ++i) area[i] = std::fabs(core::geometry::ring_signed_area(rings[i].exterior));
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> parent(n, kNone);
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t j = 0; j < n; ++j) {
      // The strict margin means a parent is larger than its child, so parent links cannot form a
      // cycle and two rings of equal area cannot claim each other.
      if (j == c || !(area[j] > area[c] + 1e-9)) continue;
      // Keeps the smallest container found so far, and skips the costlier containment test for a
      // ring that could not improve on it.
      if (parent[c] != kNone && !(area[j] < area[parent[c]])) continue;
      if (ring_contains(rings[j].exterior, rings[c].exterior)) parent[c] = j;
    }
  }
  Polygons out;
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] != kNone) continue;
    PolygonF64 component{closed_ring(rings[i].exterior), {}};
    for (std::size_t k = 0; k < n; ++k) {
      // Only direct children of an outline become holes. With nested squares of side 100, 60 and
      // 20, the smallest has the middle one as parent, which is no outline, so it is dropped.
      if (parent[k] == i) component.holes.push_back(closed_ring(rings[k].exterior));
    }
    out.push_back(std::move(component));
  }
  return out;
}

Polygons filtered_and_sorted(Polygons components, const PolygonF64& reference, float unit_scale) {
  auto bounds = ring_box(reference.exterior);
  // Without bounds there is nothing to measure against, and the components go back unfiltered and
  // in their incoming order.
  if (!bounds) return components;
  const double area_ref = polygon_outer_filled_disk_area(reference);
  Polygons kept;
  for (PolygonF64& c : components) {
    if (pocket_component_passes_roughing_filter(c, *bounds, area_ref, unit_scale)) kept.push_back(std::move(c));
  }
  sort_components_by_centroid(kept);
  return kept;
}

}  // namespace

float unit_scale_of(const core::gcode::gcode::GCodeConfig& config) {
  return config.is_inch() ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
}

Polygons pocket_clipper_polys_to_geo_components(const core::geometry::ClipperPolygons& result) {
  if (result.empty()) return {};
  if (result.size() == 1) {
    auto polygon = core::geometry::boolean::clipper_polygons_to_polygon(result);
    // The negated comparison also rejects an area that is not a number.
    if (!polygon || !(core::geometry::polygon_area(*polygon) > 1e-12)) return {};
    return {std::move(*polygon)};
  }
  Polygons rings;
  for (const core::geometry::ClipperPolygon& p : result) {
    for (PolygonF64& ring : clipper_polygon_to_geo_rings(p)) {
      // The absolute value keeps rings of either winding; only degenerate ones are dropped.
      if (std::fabs(core::geometry::polygon_signed_area(ring)) > 1e-12) rings.push_back(std::move(ring));
    }
  }
  if (rings.size() <= 1) return rings;
  return nest_rings(std::move(rings));
}

bool pocket_component_passes_roughing_filter(const PolygonF64& component, const Bounds& bounds, double reference_area,
                                             float unit_scale) {
  const double e = unit_scale;
  const double a = core::geometry::polygon_area(component);
  // The area limit scales with the square of the unit: 0.05 in millimetres, about 0.0000775 in
  // inches.
  if (a < 0.05 * e * e || a > 1.001 * reference_area) return false;
  const double margin = std::max(0.5 * e, 0.02 * e);
  return std::all_of(component.exterior.begin(), component.exterior.end(), [&](const PointF64& p) {
    return p.x >= bounds.min_x - margin && p.x <= bounds.max_x + margin && p.y >= bounds.min_y - margin &&
           p.y <= bounds.max_y + margin;
  });
}

void sort_components_by_centroid(Polygons& components) {
  // Centroids are computed once up front, paired with the index of their component. A component
  // without a centre sorts by a default point.
  std::vector<std::pair<PointF64, std::size_t>> keys;
  keys.reserve(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) {
    keys.emplace_back(polygon_centre(components[i]).value_or(PointF64{}), i);
  }
  // Coordinates are compared exactly, with no tolerance, which keeps the ordering consistent for
  // the sort.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    if (a.first.x != b.first.x) return a.first.x < b.first.x;
    return a.first.y < b.first.y;
  });
  Polygons sorted;
  sorted.reserve(components.size());
  // Each index appears once in the keys, so no component is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(components[k.second]));
  components = std::move(sorted);
}

Polygons pocket_filtered_offset_components(const core::geometry::ClipperPolygons& result,
                                           const PolygonF64& reference,
                                           const core::gcode::gcode::GCodeConfig& config) {
  if (reference.exterior.empty()) return {};
  return filtered_and_sorted(pocket_clipper_polys_to_geo_components(result), reference, unit_scale_of(config));
}

Polygons pocket_finish_tool_center_components(const PolygonF64& polygon,
                                              const core::gcode::gcode::GCodeConfig& config) {
  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  Polygons comps = inset_tool_centres({polygon}, r);
  if (!polygon.exterior.empty()) comps = filtered_and_sorted(std::move(comps), polygon, unit_scale_of(config));
  // The fallback also runs when the inset gave components but the filter rejected all of them.
  if (!comps.empty()) return comps;
  const double wall = core::geometry::boolean::wall_arc_tolerance();
  // Conversion to clipping paths, the offset and the conversion back all happen inside this
  // callback, so they share one grid setting. The negative distance moves the boundary inward.
  return core::geometry::with_fine_clipper_grid([&] {
    const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(polygon);
    return pocket_filtered_offset_components(try_clipper_inflate(paths, -r, 3.0, wall), polygon, config);
  });
}

}  // namespace core::gcode::pocket
