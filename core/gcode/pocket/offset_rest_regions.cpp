/*
 * Adds to a pocket's chained rings the groups that finish what the chain left. Control enters at
 * append_rest_and_missed_groups, which first runs the supplied rest function and appends its
 * groups, then searches the tool-centre components for ones that the rings do not come near. The
 * search uses the list as it stands after the rest step, so a region that a rest ring already
 * serves is not added again. Each missed component becomes a series of inward rings.
 */
#include "core/gcode/pocket/offset_rest_regions.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {

namespace {

// The limit is tested before a step's rings are added, so the last step can pass it: 199 rings and
// a step of 3 give 202.
constexpr std::size_t kMaxMissedRings = 200;

struct Box {
  double w = 0.0;
  double h = 0.0;
};

Box box_of(const RingF64& ring) {
  // A ring without a box counts as 0 × 0. Such a gap matches no component, because the size test
  // below uses strict bounds.
  const std::optional<Bounds> b = ring_box(ring);
  if (!b) return {};
  return {b->max_x - b->min_x, b->max_y - b->min_y};
}

// The pieces of the exterior's convex hull outside the boundary.
Polygons hull_gaps(const PolygonF64& boundary, double min_area) {
  // Holes are dropped first, so islands do not turn up as gaps. A closed hull needs at least four
  // points, three corners and the repeated first one.
  const PolygonF64 outline = ensure_ccw_outer(PolygonF64{closed_ring(boundary.exterior), {}});
  const RingF64 hull = convex_hull_ring(outline.exterior);
  if (hull.size() < 4) return {};
  Polygons gaps;
  for (PolygonF64& piece : core::geometry::boolean::boolean_combine_geo(
           {PolygonF64{hull, {}}}, {outline}, core::geometry::boolean::kCombineDifference)) {
    if (std::fabs(core::geometry::polygon_signed_area(piece)) >= min_area) gaps.push_back(std::move(piece));
  }
  return gaps;
}

}  // namespace

core_types::Result<std::vector<OffsetRingGroup>> offset_pocket_rest_groups(const PolygonF64& region,
                                                                           const Polygons& prior,
                                                                           const OffsetPocketSettings& s,
                                                                           const NestedInsets* nested) {
  return pocket_rest_machining_groups_impl(region, prior, false, s.radius, s.allowance, s.ring_step, s.unit_scale,
                                           kernel_swept_band, nested);
}

NestedInsets nested_insets_of(const std::vector<OffsetLevel>& levels) {
  NestedInsets n;
  if (levels.empty()) return n;
  n.outermost = levels.front().rings;
  n.innermost = levels.back().rings;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    // Offsets are negative and the levels run outermost first, so the difference is positive: -3 −
    // (-6.6) = 3.6.
    n.widest_step = std::max(n.widest_step, levels[i].offset - levels[i + 1].offset);
  }
  return n;
}

Polygons offset_group_rings(const std::vector<OffsetRingGroup>& groups) {
  Polygons rings;
  for (const OffsetRingGroup& g : groups) {
    for (const OffsetRing& pair : g) rings.push_back(pair.ring);
  }
  return rings;
}

Polygons missed_component_rings(const PolygonF64& component, const OffsetPocketSettings& s) {
  // The lower bound keeps the step above zero, since an inset of nothing would never shrink the
  // component and the loop would run to the ring limit.
  const double step = std::max(std::min(s.radius, s.ring_step), 1e-4);
  Polygons rings;
  Polygons cur{component};
  while (!cur.empty()) {
    if (rings.size() >= kMaxMissedRings) break;
    // The component is already a path for the tool centre, so it is itself the outermost ring and
    // is stored before the first inset.
    rings.insert(rings.end(), cur.begin(), cur.end());
    cur = core::geometry::boolean::clipper_offset_geo(cur, false, -step);
  }
  std::reverse(rings.begin(), rings.end());
  return rings;
}

Polygons missed_tool_centre_components(const PolygonF64& boundary, const Polygons& rings,
                                       const OffsetPocketSettings& s) {
  const Polygons centres = inset_tool_centres({boundary}, s.radius);
  if (centres.empty()) return {};
  const double u = s.mm;
  const double min_area = std::max(0.05 * u * u, 1e-12);
  const Polygons gaps = hull_gaps(boundary, min_area);
  std::vector<Box> gap_boxes;
  for (const PolygonF64& g : gaps) gap_boxes.push_back(box_of(g.exterior));
  std::vector<double> ring_areas;
  for (const PolygonF64& p : rings) ring_areas.push_back(ring_region_area(p));
  const double boundary_area = ring_region_area(boundary);
  const double r = s.radius;

  Polygons missed;
  for (const PolygonF64& c : centres) {
    const Box cb = box_of(c.exterior);
    const double ac = ring_region_area(c);
    // Both sides must fit: a gap of 10 × 8 rules out components between 6.5 and 14.5 wide and
    // between 5.2 and 11.6 high.
    const bool gap_sized = std::any_of(gap_boxes.begin(), gap_boxes.end(), [&](const Box& g) {
      return 0.65 * g.w < cb.w && cb.w < 1.45 * g.w && 0.65 * g.h < cb.h && cb.h < 1.45 * g.h;
    });
    if (gap_sized) continue;
    const std::optional<PointF64> centroid = core::geometry::polygon_centroid(c);
    if (!centroid) continue;
    // With r = 3 this passes over components under 36 in area whose centroid lies within 7.5 of a
    // gap.
    if (ac < 4 * r * r && std::any_of(gaps.begin(), gaps.end(), [&](const PolygonF64& g) {
          return distance_to_region(*centroid, g) <= 2.5 * r;
        })) {
      continue;
    }
    if (ac > 0.35 * boundary_area) continue;
    bool near_ring = false;
    for (std::size_t i = 0; i < rings.size() && !near_ring; ++i) {
      // A large ring may pass near the centroid without clearing the component, so it does not
      // count. For a component of area 100 the limit is 850.
      if (!(ring_areas[i] <= 8 * ac + 50)) continue;
      // The distance is taken to the ring's edges, so a ring that merely surrounds the centroid
      // from afar does not count as near.
      double d = distance_to_ring_edges(*centroid, rings[i].exterior);
      for (const RingF64& h : rings[i].holes) d = std::min(d, distance_to_ring_edges(*centroid, h));
      near_ring = d <= 0.55 * r;
    }
    if (!near_ring) missed.push_back(c);
  }
  return missed;
}

void append_rest_and_missed_groups(OffsetGroups& groups, const PolygonF64& boundary,
                                   const core::gcode::gcode::GCodeConfig& config, const OffsetPocketSettings& s,
                                   std::string& body, const RestGroupsFn& rest, const NestedInsets* nested) {
  if (!config.pocket_skip_rest_machining) {
    auto found = rest(boundary, offset_group_rings(groups.groups), s, nested);
    // A failed rest step costs only the rest rings: a warning goes into the body and the search
    // for missed regions still runs.
    if (!found.ok()) body += body_warnings::rest_machining_left_out_line(ramp::lead_shape_name(), found.message());
    if (found.ok() && !found->empty()) {
      body += "(Rest machining \xe2\x80\x94 " + std::to_string(found->size()) + " region(s) the offset chain left)\n";
      for (OffsetRingGroup& g : *found) groups.groups.push_back(std::move(g));
      groups.several = true;
    }
  }

  std::vector<OffsetRingGroup> missed;
  for (const PolygonF64& c : missed_tool_centre_components(boundary, offset_group_rings(groups.groups), s)) {
    // Each ring forms a group of its own, so the number in the comment line below counts rings and
    // not components.
    for (PolygonF64& ring : missed_component_rings(c, s)) missed.push_back({OffsetRing{0.0, std::move(ring)}});
  }
  if (!missed.empty()) {
    body += "(Inner island clearing \xe2\x80\x94 " + std::to_string(missed.size()) +
            " region(s) the offset chain missed)\n";
    for (OffsetRingGroup& g : missed) groups.groups.push_back(std::move(g));
    groups.several = true;
  }
}

}  // namespace core::gcode::pocket
