#pragma once
// Measuring and moving single shapes, and the point, arc, raster and ring
// helpers that the canvas, the transform tools, the geometry kernel, drilling
// and laser imaging share. `Shape::center`, `set_center`, `bounding_box`,
// `rotate` and `offset` are implemented beside these.
//
// Angles in degrees become radians through the 32-bit factor 0.017453292 and
// sine and cosine are taken in 32-bit precision. Boxes are (min x, min y,
// max x, max y) and pass over NaN coordinates.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/bounds.hpp"

namespace core::drawing {

inline constexpr float kDegreesToRadians = 0.017453292f;

// `p` turned by `degrees` (counter-clockwise) about `pivot`.
Point turn_point(Point p, float degrees, Point pivot);

// The vertex average: the points summed in order and divided by their count,
// leaving out a last point that lies within 0.001 of the first in x and y
// (for lists of two or more). None for an empty list.
std::optional<Point> vertex_average(std::span<const Point> points);

// The vertex average, (0, 0) for an empty list.
Point polyline_centroid(std::span<const Point> points);

// Where a Polyline's stored points lie on the sheet: turned by `rotation`
// about their vertex average.
std::vector<Point> polyline_world_points(std::span<const Point> points, float rotation);

// The points turned by `rotation` degrees about (pivot_x, pivot_y); a rotation
// below 0.000001 in magnitude returns them unchanged.
std::vector<Point> polyline_world_points_about(std::span<const Point> points, float rotation, float pivot_x,
                                               float pivot_y);

// The start and end point of an arc followed by the points where it crosses
// the axes (multiples of a quarter turn): 2 to 7 points, whose box is the
// arc's box. Equal angles sweep a full turn.
std::vector<Point> arc_extreme_points(float center_x, float center_y, float radius, float start_angle,
                                      float end_angle, bool clockwise);

// The corners of a placed raster image, its rectangle turned about its centre:
// lower left, lower right, upper right, upper left before the turn.
std::array<Point, 4> raster_image_corners(float min_x, float min_y, float width, float height, float rotation);

// The box of a placed raster image; exactly its rectangle when unturned.
core_types::bounds::BoundingBox2D raster_image_aabb(float min_x, float min_y, float width, float height,
                                                    float rotation);

// Folds a rotation that is within 0.01° of a whole number of quarter turns
// into `quarter_turns` (turning the rectangle about its centre), so that such
// turns are done on the pixels; any other rotation is only wrapped into
// (−180, 180].
void normalize_raster_rotation(float& min_x, float& min_y, float& width, float& height,
                               std::uint8_t& quarter_turns, float& rotation);
void normalize_raster_rotation(RasterImage& image);

struct OrientedLuma {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> luma;
  bool operator==(const OrientedLuma&) const = default;
};

// Reorders a row-major grey image so that it shows the image as placed:
// mirrored left-right first, then turned by `quarter_turns` quarter turns.
// An empty image, one with fewer bytes than width × height, or one that is
// neither mirrored nor turned comes back unchanged.
OrientedLuma orient_raster_luma(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma,
                                std::uint8_t quarter_turns, bool mirrored);

// The point a drill toolpath plunges at for the shape, or none for a polyline
// without points, a joined path without segments, and a region without a
// first exterior of at least 3 points.
std::optional<Point> shape_drill_xy(const Shape& shape);

// A closed 64-bit copy of a ring: the first point appended unless the last
// already equals it. None for fewer than 3 points, and for 3 points whose
// last repeats the first.
std::optional<core::geometry::RingF64> closed_ring_to_linestring(std::span<const Point> points);

// A closed 32-bit copy of a 64-bit ring: when the narrowed first and last
// points agree within 0.000001 the last is set exactly to the first,
// otherwise the first is appended. None for fewer than 3 points, and for
// 3 points whose ends agree.
std::optional<Ring> linestring_to_closed_ring(std::span<const core::geometry::PointF64> points);

}  // namespace core::drawing
