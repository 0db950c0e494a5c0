#pragma once
// The outline of a rectangle, regular polygon or polyline with its corner
// treatments baked in: rounds, internal arcs, dog-bones and T-bones become
// sampled arcs in the point list and are also reported as true arcs. Acute
// T-bones are baked as dog-bones, as the profile cut makes them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/shapes/shape.hpp"

namespace core::geometry::fillet_outline {

using core::drawing::Point;

struct FilletArc {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  Point start;  // first and last samples
  Point end;
  std::uint8_t direction = 0;  // 0 counter-clockwise, 1 clockwise, 2 the shorter way
  bool operator==(const FilletArc&) const = default;
};

struct FilletedOutline {
  std::vector<Point> points;  // a closed outline does not repeat its first point
  bool closed = false;
  std::vector<FilletArc> arcs;  // one per baked corner, in vertex order
  bool operator==(const FilletedOutline&) const = default;
};

// None for other kinds and for shapes without any corner radius (rectangles:
// none above 0.0001; polygons and polylines: an empty radius map).
std::optional<FilletedOutline> filleted_shape_outline(const core::drawing::Shape& shape);

// Bakes the corners of a vertex list. Corners whose radius is at most 0.0001,
// the ends of an open list, and corners the chosen treatment refuses stay
// sharp. `internal_corners` (rectangles only) makes a Regular corner of
// vertices 0 to 3 a concave arc centred on the vertex.
FilletedOutline bake_vertices(std::span<const Point> vertices, bool closed,
                              const core::drawing::CornerMap<float>& radii,
                              const core::drawing::CornerMap<core::drawing::FilletType>& types,
                              const std::array<bool, 4>* internal_corners);

}  // namespace core::geometry::fillet_outline
