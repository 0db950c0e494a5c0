#pragma once
// Outlines (glyphs, imported curves) flattened into polygons.

#include <vector>

#include "core/geometry/polygon.hpp"
#include "core_types/path.hpp"

namespace core::geometry {

// Every closed subpath becomes a ring: the first is the exterior, the later
// ones holes, in path order; no orientation is imposed. Curves are flattened
// to the tolerance (project units, must be positive). No ring gives the empty
// polygon.
PolygonF64 path_to_polygon(const core_types::path::Path2D& path, float tolerance);

// Append the points of a flattened Bezier curve: p0 excluded, p1 last.
void flatten_quad(std::vector<PointF64>& points, PointF64 p0, PointF64 c, PointF64 p1, double tolerance);
void flatten_cubic(std::vector<PointF64>& points, PointF64 p0, PointF64 c1, PointF64 c2, PointF64 p1,
                   double tolerance);

}  // namespace core::geometry
