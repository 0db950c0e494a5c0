#pragma once
// Any drawn shape as one outline: world points (project units) and whether
// the outline is closed. Curves are sampled into chords whose sagitta is at
// most 0.02 mm; corner treatments are not part of the outline (see
// fillet_outline.hpp for outlines with their corners baked in).

#include <cstdint>
#include <optional>
#include <vector>

#include "core/shapes/shape.hpp"

namespace core::geometry::outline {

using core::drawing::Point;

struct ShapeOutline {
  std::vector<Point> points;  // a closed outline does not repeat its first point
  bool closed = false;
  bool operator==(const ShapeOutline&) const = default;
};

// Which way a sampled arc turns from its start to its end.
enum class ArcDirection : std::uint8_t { CounterClockwise = 0, Clockwise = 1, Shorter = 2 };

// The number of chords for an arc of the radius and sweep (radians): chords
// whose sagitta is 0.02 mm (at the calling thread's precision multiplier),
// at least 8 and at most 2048.
std::uint32_t arc_segment_count(float radius, float sweep);

// The outline of the shape; none for text, raster images, 3D models and
// degenerate shapes (a polyline of fewer than 2 points, a closed outline of
// fewer than 3 distinct points).
std::optional<ShapeOutline> shape_outline(const core::drawing::Shape& shape);

// The corners of a regular polygon: max(sides, 3) of them, corner i at
// `radius` from the centre in the direction 90° − i·360°/n (corner 0
// straight above the centre, the others following clockwise), then turned
// counter-clockwise by `rotation` degrees about the centre when its size
// exceeds 2^−23. The one rule for polygon corners: outlines, corner
// treatments keyed by corner number, the canvas and the cut all use it.
std::vector<Point> regular_polygon_world_vertices(std::uint64_t sides, float center_x, float center_y, float radius,
                                                  float rotation);

// `regular_polygon_world_vertices` of the polygon's fields.
std::vector<Point> regular_polygon_vertices(const core::drawing::Polygon& polygon);

// The arc about the centre from the angle of `start` to the angle of `end`,
// both samples included. Equal angles give copies of the start point.
std::vector<Point> sample_directed_arc(ArcDirection direction, float center_x, float center_y, float radius,
                                       Point start, Point end);

}  // namespace core::geometry::outline
