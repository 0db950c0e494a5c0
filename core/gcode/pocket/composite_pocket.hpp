#pragma once
// Which selected shapes lie inside which, and the composite regions of a
// pocket whose selection nests: every outermost shape of a nest becomes one
// region in which the shapes one level down stand as islands, the shapes two
// levels down are cleared again, and so on alternating with the depth.
//
// A shape lies inside another when a point inside its fill lies in the
// other's fill and the other is strictly larger; its parent is the smallest
// such shape (the earliest of equal ones). Two equal shapes never nest.

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/gcode/pocket/composite_pocket_plan.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::gcode::composite_pocket {

using core::geometry::PolygonF64;
using core_types::units::Unit;

// One selected shape with its fill polygons.
struct FillEntry {
  std::size_t index = 0;
  std::vector<PolygonF64> polygons;
};

// The selection's shapes with fill polygons, in selection order.
using FillGroup = std::vector<FillEntry>;

// Shape index → the index of the shape it lies in (none for an outermost one).
using ParentMap = std::unordered_map<std::size_t, std::optional<std::size_t>>;

// The plan of a pocket toolpath under the unit's precision multiplier (the
// caller's is restored afterwards, also when planning throws). Empty unless
// the selection holds more than one index and the profile is a pocket.
// Open polylines take no part in it.
CompositePocketPlan plan_composite_pockets(std::span<const core::drawing::Shape> shapes,
                                           std::span<const std::size_t> selected, Unit unit,
                                           tool_compensation::ProfileType profile);
// The same at the calling thread's multiplier.
CompositePocketPlan plan_composite_pockets_in_clipper_units(std::span<const core::drawing::Shape> shapes,
                                                            std::span<const std::size_t> selected, Unit unit,
                                                            tool_compensation::ProfileType profile);

// Indices past the shape list and shapes that enclose nothing are left out.
FillGroup fill_group_for_selection(std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::size_t> selected, Unit unit);

ParentMap parent_map_for_fill_group(std::span<const core::drawing::Shape> shapes, const FillGroup& group);

// The composite regions of a fill group, at the calling thread's multiplier.
CompositePocketPlan plan_composite_from_fills(std::span<const core::drawing::Shape> shapes, const FillGroup& group);

// Every selected shape that lies inside another selected shape, at any depth.
std::set<std::size_t> nested_shape_indices_in_selection(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::size_t> selected, Unit unit);

// Whether the selection, pocketed, is cut as at least one composite region.
bool selection_emits_composite_inverted_pocket(std::span<const core::drawing::Shape> shapes,
                                               std::span<const std::size_t> selected, Unit unit);

// The point of the entry's fill that the parent search tests: the first
// polygon's area centroid when it lies in that polygon, else the first point
// of a 6 × 6 grid over its box that does (row by row, upwards), trying the
// polygons in order; the shape's centre when none gives one.
core::geometry::PointF64 probe_point(const core::drawing::Shape& shape, const std::vector<PolygonF64>& polygons);

}  // namespace core::gcode::composite_pocket
