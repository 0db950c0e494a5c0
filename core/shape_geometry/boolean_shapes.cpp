/*
 * Turns selected shapes into fill polygons, runs an offset or a boolean operation on them, and
 * packs the resulting polygons into Region geometries. The two public operations only set the
 * precision for the unit and then call their clipper-units variants, which do the work at whatever
 * precision is in force. Both paths end in the same conversion, which drops rings that cannot be
 * closed and reports an empty result as nothing. They differ on bad input: offsetting skips the
 * shape concerned, while a boolean gives up altogether.
 */
#include "core/shape_geometry/boolean_shapes.hpp"

#include "core/shapes/shape_queries.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace core::geometry::boolean {

using core::drawing::Shape;
using core::drawing::ShapeGeometry;

// Each polygon becomes one component, in input order.
std::optional<ShapeGeometry> shape_geometry_region_from_polygons(const std::vector<PolygonF64>& polygons) {
  core::drawing::Region region;
  for (const PolygonF64& p : polygons) {
    std::optional<core::drawing::Ring> exterior = core::drawing::linestring_to_closed_ring(p.exterior);
    // Without an outer ring the holes have nothing to cut, so the polygon is dropped together with
    // them.
    if (!exterior) continue;
    core::drawing::RegionComponent component;
    component.exterior = std::move(*exterior);
    for (const RingF64& h : p.holes) {
      // A hole that does not close is left out on its own; its component stays, with that area
      // filled.
      if (auto hole = core::drawing::linestring_to_closed_ring(h)) component.holes.push_back(std::move(*hole));
    }
    region.components.push_back(std::move(component));
  }
  if (region.components.empty()) return std::nullopt;
  region.rotation = 0.0f;
  return ShapeGeometry{std::move(region)};
}

std::vector<ShapeGeometry> offset_operation_on_drawing_shapes_in_clipper_units(std::span<const Shape> shapes,
                                                                               std::span<const std::size_t> selected,
                                                                               std::uint8_t direction, bool miter,
                                                                               core_types::units::Unit unit,
                                                                               double distance) {
  std::vector<ShapeGeometry> out;
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (selected.empty() || !(distance > 0)) return out;
  std::vector<double> distances;
  if (direction == kOffsetOutward) {
    distances = {distance};
  } else if (direction == kOffsetInward) {
    // The sign carries the direction: a negative distance shrinks the fill. The caller's distance
    // is therefore always positive.
    distances = {-distance};
  } else {
    distances = {distance, -distance};
  }
  for (std::size_t index : selected) {
    if (index >= shapes.size()) continue;
    std::vector<PolygonF64> fills = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    // Open shapes such as an arc have no fill and add no entry, so the position of a result does
    // not tell which selected shape it came from.
    if (fills.empty()) continue;
    for (double d : distances) {
      // Shrinking can consume a shape entirely. A square of side 2 offset inward by 3 leaves no
      // polygon, and nothing is appended for it.
      if (auto region = shape_geometry_region_from_polygons(clipper_offset_geo(fills, miter, d))) {
        out.push_back(std::move(*region));
      }
    }
  }
  return out;
}

std::vector<ShapeGeometry> offset_operation_on_drawing_shapes(std::span<const Shape> shapes,
                                                              std::span<const std::size_t> selected,
                                                              std::uint8_t direction, bool miter,
                                                              core_types::units::Unit unit, double distance) {
  // The whole operation runs inside the callback, so the fills are computed at the same precision
  // as the offset.
  return with_clipper_unit_precision(unit, [&] {
    return offset_operation_on_drawing_shapes_in_clipper_units(shapes, selected, direction, miter, unit, distance);
  });
}

std::optional<ShapeGeometry> boolean_operation_on_drawing_shapes_in_clipper_units(
    std::span<const Shape> shapes, std::span<const std::size_t> selected, std::uint8_t code,
    core_types::units::Unit unit) {
  if (selected.empty()) return std::nullopt;
  std::vector<PolygonSet> sets;
  sets.reserve(selected.size());
  for (std::size_t index : selected) {
    // One unusable operand cancels the operation, since leaving it out would silently give the
    // result of a different selection.
    if (index >= shapes.size()) return std::nullopt;
    PolygonSet fills = core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], unit);
    if (fills.empty()) return std::nullopt;
    sets.push_back(std::move(fills));
  }
  PolygonSet result;
  switch (code) {
    case kShapesUnion: result = boolean_union_shape_fills(sets); break;
    case kShapesFirstMinusRest:
      // Both differences need a second operand; a single shape is refused here, whereas union
      // accepts it.
      if (sets.size() < 2) return std::nullopt;
      result = boolean_difference_first_from_rest(sets.front(), std::vector<PolygonSet>(sets.begin() + 1, sets.end()));
      break;
    case kShapesRestMinusFirst:
      if (sets.size() < 2) return std::nullopt;
      // The others are merged first, so the first shape is subtracted once from their union. The
      // order of the selection decides which shape is the cutter.
      result = boolean_combine_geo(boolean_union_shape_fills(std::vector<PolygonSet>(sets.begin() + 1, sets.end())),
                                   sets.front(), kCombineDifference);
      break;
    case kShapesIntersection: result = boolean_intersect_many(sets); break;
    default: result = boolean_xor_many(sets); break;
  }
  return shape_geometry_region_from_polygons(result);
}

std::optional<ShapeGeometry> boolean_operation_on_drawing_shapes(std::span<const Shape> shapes,
                                                                 std::span<const std::size_t> selected,
                                                                 std::uint8_t code, core_types::units::Unit unit) {
  return with_clipper_unit_precision(
      unit, [&] { return boolean_operation_on_drawing_shapes_in_clipper_units(shapes, selected, code, unit); });
}

}  // namespace core::geometry::boolean
