#pragma once
// Conversions between the float polygons and the integer clipping paths, and
// the regrouping of the library's flat ring output into polygons with holes.

#include <optional>
#include <vector>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/polygon.hpp"

namespace core::geometry {

// One ClipperPolygon (exterior, then holes; all closed) at the thread's
// multiplier. A ring whose first and last integer points coincide loses its
// last point: clipping paths are closed implicitly.
ClipperPolygons polygon_to_clipper_polygons(const PolygonF64& polygon);

// Every polygon winding-normalised and converted, one ClipperPolygon each, in
// input order.
ClipperPolygons geo_polygons_to_clipper(const std::vector<PolygonF64>& polygons);

}  // namespace core::geometry

namespace core::geometry::boolean {

// Exterior counter-clockwise, holes clockwise, every ring closed.
PolygonF64 normalize_polygon_winding(const PolygonF64& polygon);

// Clipping results back to polygons with regrouped holes.
std::vector<PolygonF64> clipper_boolean_result_to_geo(const ClipperPolygons& result);

// Rebuilds exteriors, holes and islands from single rings by containment.
// Rings of area 1e-12 or less are dropped; a ring nests only in a strictly
// larger one.
std::vector<PolygonF64> merge_nested_rings_by_containment(const std::vector<PolygonF64>& rings);

// One polygon from a clipping result: the largest counter-clockwise ring (or
// the largest of all when none is) with the other rings that are holes of it.
std::optional<PolygonF64> clipper_polygons_to_polygon(const ClipperPolygons& result);

}  // namespace core::geometry::boolean
