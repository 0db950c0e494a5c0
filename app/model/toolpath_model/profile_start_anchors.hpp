#pragma once
// The candidate points where a profile cut around a closed shape can begin:
// the corners and edge midpoints of rectangles, regular polygons and closed
// polylines, and eight compass points of circles and ellipses. Each lies
// where the profile generator's cut really starts for that choice, so on
// the tool-offset path (corner rounds included), not on the drawn outline.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gcode/profile/shared/direction.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {

// One candidate start. Identified by (toolpath_name, shape_index,
// anchor_index, mid_edge); the position follows from them.
struct ProfileStartAnchor {
  std::string toolpath_name;  // empty until a caller names the toolpath
  std::uint64_t shape_index = 0;
  // A closed outline's vertex, or compass point 0 to 7 (top, then
  // clockwise) of a circle or ellipse.
  std::uint64_t anchor_index = 0;
  core::geometry::PointF32 position;  // world coordinates, y up
  // The edge-midpoint anchor that belongs to the vertex instead of the vertex.
  bool mid_edge = false;
  bool operator==(const ProfileStartAnchor&) const = default;
};

// The anchors of one shape for a profile cut with `config`: for each vertex
// the corner anchor then its edge-midpoint anchor, or eight compass points.
// Open outlines and other kinds give none.
std::vector<ProfileStartAnchor> enumerate_profile_start_anchors(std::uint64_t shape_index,
                                                                const core::drawing::Shape& shape,
                                                                const core::gcode::gcode::GCodeConfig& config);

// Appends the anchors of one closed outline (closed by its last point or
// not); fewer than three distinct vertices give none.
void push_closed_loop_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index,
                              const std::vector<core::geometry::PointF32>& outline,
                              const core::gcode::profile::shared::direction::CornerRadii& radii,
                              const core::gcode::profile::shared::direction::CornerTypes& types,
                              const core::gcode::gcode::GCodeConfig& config, bool clockwise);

// The outline's points without a closing point that repeats the first.
std::vector<core::geometry::PointF32> winding_pts(const std::vector<core::geometry::PointF32>& points);

// Where the cut starts for the stored choice, or none when the shape has no
// such anchor (past the last vertex, a mid-edge on a circle, an open shape).
std::optional<core::geometry::PointF32> profile_start_world_xy(const core::drawing::Shape& shape,
                                                               const core::gcode::gcode::GCodeConfig& config,
                                                               std::uint64_t anchor_index, bool mid_edge);

}  // namespace app::toolpath_model
