#pragma once
// The editable points of one shape for node editing, and the uniform
// Catmull-Rom spline that smooth knot lists stand for.
//
// A knot list is sharp (the vertices of a polygonal outline) or smooth (the
// control points of a spline through every knot). The corner data travels
// with the knots so that an edit can write it back. Everything here is a
// pure function of its inputs.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::canvas::node_edit {

using core::drawing::CornerMap;
using core::drawing::FilletType;
using core::geometry::PointF32;

// The corner data of a knot list. Every key and the start index refer to
// positions in the knot list it travels with.
struct NodeEditMeta {
  std::optional<std::uint64_t> start_point_index;
  CornerMap<float> corner_fillets;
  CornerMap<FilletType> fillet_type;
  bool clockwise = false;  // taken over unchanged only by open outlines
  bool start_point_mid_edge = false;

  static NodeEditMeta default_open() { return {}; }
  static NodeEditMeta default_closed_smooth() {
    NodeEditMeta meta;
    meta.clockwise = true;
    return meta;
  }
  bool operator==(const NodeEditMeta&) const = default;
};

struct NodeEditPoints {
  NodeEditMeta meta;
  std::vector<PointF32> knots;  // world, y up
  bool closed = false;
  bool smooth = false;  // the knots are spline control points
};

// Samples per spline segment when a smooth knot list is written back.
inline constexpr std::size_t kSplineSamplesPerSegment = 16;

// Eight points at 45° steps on the ellipse, counter-clockwise from the end
// of the first axis, turned by `rotation_degrees` about the centre.
std::vector<PointF32> round_control_knots(float center_x, float center_y, float radius_x, float radius_y,
                                          float rotation_degrees);

// None for text, raster images, 3D models, regions, and polylines or joined
// paths of fewer than 2 points.
std::optional<NodeEditPoints> build_node_edit_points(const core::drawing::Shape& shape);

// The open curve through the knots: samples·(count − 1) + 1 points, ending
// on the last knot. Two knots or fewer come back as they are.
std::vector<PointF32> catmull_rom_open(const std::vector<PointF32>& knots, std::size_t samples_per_segment);

// The closed curve through the knots: count·samples points, starting on the
// first knot, which is not repeated at the end.
std::vector<PointF32> catmull_rom_closed(const std::vector<PointF32>& knots, std::size_t samples_per_segment);

// The point at `t` in [0, 1] on segment `segment` (from knot i to knot
// i + 1). An open list takes a segment past its end as its last segment.
PointF32 catmull_rom_segment_point(const std::vector<PointF32>& knots, bool closed, std::size_t segment, float t);

// Whether two knots lie on one another (within 1e-6 on each axis): a
// polyline whose last point repeats its first is closed.
bool same_knot_point(PointF32 a, PointF32 b);

}  // namespace app::canvas::node_edit
