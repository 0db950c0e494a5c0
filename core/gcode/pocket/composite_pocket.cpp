/*
 * Works out which selected closed shapes lie inside others and builds one pocket region for each
 * outermost shape that contains some. Shapes are first turned into fill polygons; a probe point
 * inside each fill then finds its direct parent, the smallest larger fill that holds the point.
 * From these links each root gathers its descendants by depth, and the region is formed by
 * subtracting odd levels and adding even ones. The resulting plan maps a root's index to its
 * region and lists the descendants absorbed into it. The boolean steps depend on the precision in
 * force, which plan_composite_pockets sets from the unit before planning.
 */
#include "core/gcode/pocket/composite_pocket.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/geometry/boolean.hpp"
#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace core::gcode::composite_pocket {

namespace {

using core::geometry::PointF64;
using core::geometry::RingF64;
using core::geometry::RingPosition;

double entry_area(const std::vector<PolygonF64>& polygons) {
  double sum = 0.0;
  for (const PolygonF64& p : polygons) sum += core::geometry::polygon_area(p);
  return sum;
}

// Inside or on the exterior, and not strictly inside any hole.
bool polygon_holds(const PolygonF64& polygon, const PointF64& p) {
  if (core::geometry::point_position_in_ring(p, polygon.exterior) == RingPosition::Outside) return false;
  for (const RingF64& hole : polygon.holes) {
    if (core::geometry::point_position_in_ring(p, hole) == RingPosition::Inside) return false;
  }
  return true;
}

// One holding polygon is enough, and an empty list holds nothing.
bool fill_holds(const std::vector<PolygonF64>& polygons, const PointF64& p) {
  for (const PolygonF64& polygon : polygons) {
    if (polygon_holds(polygon, p)) return true;
  }
  return false;
}

// Looks for a point in the material itself, not merely within the outline. The centroid comes
// first; if it falls in a hole or a notch, a 6 by 6 grid over the bounding box is tried. For a 7
// by 7 square with a hole from 2 to 5, the centroid (3.5, 3.5) is rejected and the grid's first
// point, (1, 1), is taken.
std::optional<PointF64> probe_in_polygon(const PolygonF64& polygon) {
  // An area centroid is undefined for a ring of zero area, so such a ring goes straight to the box
  // test.
  if (core::geometry::ring_shoelace_signed_area(polygon.exterior) != 0.0) {
    if (auto c = core::geometry::polygon_centroid(polygon); c && polygon_holds(polygon, *c)) return c;
  }
  if (polygon.exterior.empty()) return std::nullopt;
  double min_x = polygon.exterior.front().x, max_x = min_x;
  double min_y = polygon.exterior.front().y, max_y = min_y;
  for (const PointF64& p : polygon.exterior) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const double width = max_x - min_x;
  const double height = max_y - min_y;
  // A box without width or height has no interior to sample.
  if (width < 1e-18 || height < 1e-18) return std::nullopt;
  for (int row = 1; row <= 6; ++row) {
    // Dividing by 7 while counting from 1 to 6 keeps the samples off the edges of the box.
    const double y = min_y + height * (static_cast<double>(row) / 7.0);
    for (int column = 1; column <= 6; ++column) {
      const PointF64 p{min_x + width * static_cast<double>(column) / 7.0, y};
      if (polygon_holds(polygon, p)) return p;
    }
  }
  // A thin or winding polygon can slip between all 36 samples, so callers must cope with no
  // result.
  return std::nullopt;
}

// The unsigned area of every piece above 1e-12, in order.
void append_pieces(std::vector<PolygonF64>& out, std::vector<PolygonF64> pieces) {
  // The threshold drops the slivers a boolean difference can leave along shared edges.
  for (PolygonF64& piece : pieces) {
    if (core::geometry::polygon_area(piece) > 1e-12) out.push_back(std::move(piece));
  }
}

// Returns a pointer into the group, so it is valid only while the group is unchanged. When an
// index was selected twice, the first entry answers for it.
const FillEntry* first_entry_of(const FillGroup& group, std::size_t index) {
  for (const FillEntry& e : group) {
    if (e.index == index) return &e;
  }
  return nullptr;
}

}  // namespace

// Uses the first polygon that yields a point. The shape's centre is the last resort and need not
// lie in the fill.
PointF64 probe_point(const core::drawing::Shape& shape, const std::vector<PolygonF64>& polygons) {
  for (const PolygonF64& polygon : polygons) {
    if (auto p = probe_in_polygon(polygon)) return *p;
  }
  const auto [cx, cy] = shape.center();
  return {static_cast<double>(cx), static_cast<double>(cy)};
}

FillGroup fill_group_for_selection(std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::size_t> selected, Unit unit) {
  FillGroup group;
  for (std::size_t index : selected) {
    // Indices beyond the shapes, and shapes that give no fill, are passed over, so the group may
    // be shorter than the selection. The order of selection is kept.
    if (index >= shapes.size()) continue;
    std::vector<PolygonF64> polygons = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    if (!polygons.empty()) group.push_back({index, std::move(polygons)});
  }
  return group;
}

// For nested squares with sides 100, 60 and 20, the innermost probe lies in both others; the
// smaller area, 3600 against 10000, wins, so the 60 square is its direct parent.
ParentMap parent_map_for_fill_group(std::span<const core::drawing::Shape> shapes, const FillGroup& group) {
  std::vector<double> areas;
  areas.reserve(group.size());
  // Areas are computed once here because the loop below compares every pair.
  for (const FillEntry& e : group) areas.push_back(entry_area(e.polygons));
  // A probe outside the box of every exterior cannot lie in the fill: most
  // pairs of a large selection are told apart without a ring walk.
  struct Box {
    // The starting box is inverted, from plus to minus infinity, so it holds no point until an
    // exterior widens it.
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    bool holds(const PointF64& p) const { return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y; }
  };
  std::vector<Box> boxes(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) {
    for (const PolygonF64& polygon : group[i].polygons) {
      for (const PointF64& p : polygon.exterior) {
        boxes[i].min_x = std::min(boxes[i].min_x, p.x), boxes[i].max_x = std::max(boxes[i].max_x, p.x);
        boxes[i].min_y = std::min(boxes[i].min_y, p.y), boxes[i].max_y = std::max(boxes[i].max_y, p.y);
      }
    }
  }

  ParentMap parents;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const FillEntry& entry = group[i];
    // Such an entry gets no key at all, since its probe may need the shape itself.
    if (entry.index >= shapes.size()) continue;
    const double own = areas[i];
    const PointF64 probe = probe_point(shapes[entry.index], entry.polygons);
    // The margin has a relative and a fixed part: an area of 400 gives 4e-7 + 1e-9. Two coincident
    // copies of a shape thus count as equal and neither becomes the other's parent.
    const double tolerance = std::fabs(own) * 1e-9 + 1e-9;
    std::optional<std::size_t> best;
    for (std::size_t j = 0; j < group.size(); ++j) {
      const FillEntry& other = group[j];
      if (other.index == entry.index || other.polygons.empty()) continue;
      // A parent must be clearly larger, so following parents climbs through growing areas. The
      // negated comparison also rejects a NaN area.
      if (!(areas[j] > own + tolerance)) continue;
      if (!boxes[j].holds(probe) || !fill_holds(other.polygons, probe)) continue;
      // On equal areas the earlier entry stays.
      if (!best || areas[j] < areas[*best]) best = j;
    }
    // A key with an empty value marks an outermost shape.
    parents[entry.index] = best ? std::optional<std::size_t>(group[*best].index) : std::nullopt;
  }
  return parents;
}

CompositePocketPlan plan_composite_from_fills(std::span<const core::drawing::Shape> shapes, const FillGroup& group) {
  CompositePocketPlan plan;
  if (group.size() < 2) return plan;
  const ParentMap parents = parent_map_for_fill_group(shapes, group);
  // An index missing from the map is treated like one without a parent.
  auto parent_of = [&](std::size_t index) -> std::optional<std::size_t> {
    auto it = parents.find(index);
    return it == parents.end() ? std::nullopt : it->second;
  };

  std::vector<std::size_t> roots;
  for (const FillEntry& e : group) {
    if (!parent_of(e.index)) roots.push_back(e.index);
  }

  for (std::size_t root : roots) {
    // Descendants with their depth below the root; a chain is at most as
    // long as the group, which also stops a cycle should one ever appear.
    std::map<std::size_t, std::vector<std::size_t>> levels;
    std::vector<std::size_t> descendants;
    for (const FillEntry& e : group) {
      if (e.index == root) continue;
      std::size_t depth = 0;
      std::optional<std::size_t> at = e.index;
      bool reached = false;
      while (depth <= group.size()) {
        // Reading through the optional is sound here, because the loop leaves as soon as a parent
        // is absent.
        at = parent_of(*at);
        if (!at) break;
        ++depth;
        if (*at == root) {
          reached = true;
          break;
        }
      }
      // Entries that climb to another root are left to that root's turn.
      if (!reached) continue;
      descendants.push_back(e.index);
      // The map keeps depths in ascending order, which the subtracting and adding below relies on.
      levels[depth].push_back(e.index);
    }
    // A root with nothing inside gets no entry in the plan.
    if (descendants.empty()) continue;

    const FillEntry* root_entry = first_entry_of(group, root);
    // The union merges the root's own polygons, so the region starts without overlaps between
    // them.
    std::vector<PolygonF64> region = core::geometry::boolean::boolean_union_geo(root_entry->polygons);
    if (region.empty()) continue;

    for (const auto& [depth, members] : levels) {
      std::vector<PolygonF64> level;
      for (std::size_t index : members) {
        const FillEntry* e = first_entry_of(group, index);
        level.insert(level.end(), e->polygons.begin(), e->polygons.end());
      }
      if (level.empty()) continue;
      const std::vector<PolygonF64> level_union = core::geometry::boolean::boolean_union_geo(level);
      if (level_union.empty()) continue;
      // Depth 1 is an island and is cut out; depth 2 is a pocket within that island and is put
      // back. With squares of sides 100, 60 and 20, the area goes from 10000 to 6400 and then to
      // 6800. Swapping the order would erase the inner pocket.
      if (depth % 2 == 1) {
        const core::geometry::ClipperPolygons clip = core::geometry::geo_polygons_to_clipper(level_union);
        std::vector<PolygonF64> next;
        for (const PolygonF64& polygon : region) {
          // Each polygon is clipped by itself, and one polygon may come back as several pieces or
          // none.
          const core::geometry::ClipperPolygons subject = core::geometry::geo_polygons_to_clipper({polygon});
          append_pieces(next, core::geometry::boolean::clipper_boolean_result_to_geo(
                                  core::geometry::clipper_difference(subject, clip)));
        }
        region = std::move(next);
        // Once the region is used up, deeper levels are not added back.
        if (region.empty()) break;
      } else {
        region.insert(region.end(), level_union.begin(), level_union.end());
      }
    }
    if (region.empty()) continue;
    // The region and its absorbed indices are recorded together, so descendants are marked only
    // when their root really has a region.
    plan.fills[root] = std::move(region);
    plan.absorbed.insert(descendants.begin(), descendants.end());
  }
  return plan;
}

CompositePocketPlan plan_composite_pockets_in_clipper_units(std::span<const core::drawing::Shape> shapes,
                                                            std::span<const std::size_t> selected, Unit unit,
                                                            tool_compensation::ProfileType profile) {
  // Nesting needs at least two shapes, and only the pocket profile combines them; otherwise the
  // plan is empty.
  if (selected.size() <= 1 || profile != tool_compensation::ProfileType::Pocket) return {};
  // An open line has no inside: it neither holds an island nor is one,
  // and its writer reports it as left out.
  std::vector<std::size_t> closed;
  closed.reserve(selected.size());
  for (std::size_t index : selected) {
    // An index out of range passes this filter and is dropped when the fills are built.
    if (index < shapes.size() && core::geometry::line_outline::is_open_line(shapes[index])) continue;
    closed.push_back(index);
  }
  return plan_composite_from_fills(shapes, fill_group_for_selection(shapes, closed, unit));
}

CompositePocketPlan plan_composite_pockets(std::span<const core::drawing::Shape> shapes,
                                           std::span<const std::size_t> selected, Unit unit,
                                           tool_compensation::ProfileType profile) {
  // The whole plan, fills and booleans alike, runs inside the callback, so one precision applies
  // throughout.
  return core::geometry::with_clipper_unit_precision(
      unit, [&] { return plan_composite_pockets_in_clipper_units(shapes, selected, unit, profile); });
}

// Reports every entry that has a parent, at whatever depth. Unlike the plan's absorbed set, it
// depends on the links alone and not on whether a region remains.
std::set<std::size_t> nested_shape_indices_in_selection(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::size_t> selected, Unit unit) {
  std::set<std::size_t> nested;
  if (selected.size() <= 1) return nested;
  const FillGroup group = fill_group_for_selection(shapes, selected, unit);
  if (group.size() <= 1) return nested;
  const ParentMap parents = parent_map_for_fill_group(shapes, group);
  for (const FillEntry& e : group) {
    auto it = parents.find(e.index);
    if (it != parents.end() && it->second) nested.insert(e.index);
  }
  return nested;
}

// Builds the full plan to answer, so it costs as much as planning. It is false when nothing is
// nested, and also when the islands leave no region.
bool selection_emits_composite_inverted_pocket(std::span<const core::drawing::Shape> shapes,
                                               std::span<const std::size_t> selected, Unit unit) {
  return !plan_composite_pockets(shapes, selected, unit, tool_compensation::ProfileType::Pocket).fills.empty();
}

}  // namespace core::gcode::composite_pocket
