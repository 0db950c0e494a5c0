#pragma once
// Pulling a world point onto the shapes of a sheet: onto their
// characteristic points (centres, corners, ends, midpoints) and, failing
// that, onto the nearest point of a straight edge. The grid snap is in
// rulers.hpp. Callers decide which snaps are on and in which order.
//
// The snap radius is 10 screen pixels, turned into world units by the
// scale; a candidate counts only when strictly inside it, and of equally
// near candidates the first one found wins. Without a usable scale nothing
// snaps.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas {

inline constexpr float kShapeSnapPixels = 10.0f;

// A snapped point, or the input point with `found` false.
struct SnapResult {
  float x = 0.0f;
  float y = 0.0f;
  bool found = false;
  bool operator==(const SnapResult&) const = default;
};

// The centre, then the corners at local (−w/2, −h/2), (+, −), (+, +),
// (−, +), then the edge midpoints below, right, above and left, each turned
// by `rotation_degrees` (counter-clockwise, y up) about the centre.
std::array<Point, 9> collect_square_snap_points(float center_x, float center_y, float width, float height,
                                                float rotation_degrees);

// Every candidate point of the shapes, shape by shape in order, then the
// extra points and the midpoints between consecutive extra points.
std::vector<Point> shape_snap_points(std::span<const core::drawing::Shape> shapes,
                                     std::optional<std::span<const Point>> extra_points);

// The straight edges that points may slide along: rectangle sides, regular
// polygon sides and polyline segments (no closing segment).
struct SnapSegment {
  Point a;
  Point b;
};
std::vector<SnapSegment> shape_snap_segments(std::span<const core::drawing::Shape> shapes);

// The nearest candidate point within the snap radius.
SnapResult snap_to_shape_points(std::span<const core::drawing::Shape> shapes,
                                std::optional<std::span<const Point>> extra_points, Point world,
                                float pixels_per_unit);

// A candidate point when one is within the radius; otherwise the nearest
// point on a straight edge within it.
SnapResult snap_to_shape_points_and_lines(std::span<const core::drawing::Shape> shapes,
                                          std::optional<std::span<const Point>> extra_points, Point world,
                                          float pixels_per_unit);

}  // namespace app::canvas
