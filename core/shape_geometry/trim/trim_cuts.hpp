#pragma once
// Where other geometry cuts a shape's path: every shape of a drawing as
// indexed paths carrying the exact circles and arcs of their shape, and the
// arc lengths at which other paths cross or touch one of them (or it crosses
// itself). The flattened polylines give most positions; the exact arcs add
// their own, which fold into near-equal positions already found.
//
// The search is exhaustive, without a spatial index: callers search only the
// paths they need (the picked one, and those a trim changes).

#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/shape_geometry/trim/trim_path.hpp"

namespace core::geometry::trim {

// An exact arc of a shape. `sweep` is signed (positive towards increasing
// angles); a full circle holds every point of the circle whatever the angles.
struct TrimArc {
  PointF32 center;
  float radius = 0.0f;       // never negative
  float start_angle = 0.0f;  // radians, as atan2
  float sweep = 0.0f;
  bool full_circle = false;
  bool operator==(const TrimArc&) const = default;
};

// A flattened path of a shape, the shape's exact arcs, and the shape's
// position in the drawing.
struct IndexedPath {
  TrimPath path;
  std::vector<TrimArc> arcs;
  std::size_t shape_index = 0;
};

inline constexpr std::size_t kNoPath = std::numeric_limits<std::size_t>::max();

// Every path of every shape, in shape order and then in the order
// `flatten_shape` gives them. Raster images give none; positions count
// every shape.
std::vector<IndexedPath> collect_paths(std::span<const core::drawing::Shape> shapes);

// The exact arcs of a shape (circles, arcs, arcs of joined paths, baked
// corners of rectangles, polygons and polylines).
std::vector<TrimArc> shape_trim_arcs(const core::drawing::Shape& shape);

// Whether the point lies on the arc: within max(0.05 × scale, 1e-4) of its
// circle and, unless it is a full circle, within 1e-4 radians of its sweep.
bool point_on_trim_arc(const TrimArc& arc, PointF32 p);

// The points where the segment a–b meets the arc; one for a tangent.
std::vector<PointF32> line_circle_segment_hits(const TrimArc& arc, PointF32 a, PointF32 b);

// The segments of the path that meet at vertex i.
std::vector<std::pair<PointF32, PointF32>> incident_segments(const TrimPath& path, std::size_t i);

// The ascending arc lengths on `path` at which any path of `all` crosses or
// touches it; `self_index` is its position in `all` (or kNoPath), so that
// it is searched for self-crossings instead. Positions closer than
// max(0.05 × scale, 1e-4, L × 1e-4) to one found earlier are left out.
std::vector<float> intersections_on_path(const IndexedPath& path, std::span<const IndexedPath> all,
                                         std::size_t self_index);

}  // namespace core::geometry::trim
