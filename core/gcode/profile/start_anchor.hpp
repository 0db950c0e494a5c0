#pragma once
// The corner points of rectangles and regular polygons in one fixed order,
// shared by the start positions offered to the user, the node editor and
// the writers, and a closed loop of straight cuts from a chosen vertex.
//
// Rectangle corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
// in the rectangle's own frame, y up, before its rotation (clockwise order).
// Regular polygon vertex 0 is at the top, then clockwise. Rotations are
// degrees, counter-clockwise.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::start_anchor {

using core::geometry::PointF32;

std::array<PointF32, 4> square_world_corners(float center_x, float center_y, float width, float height,
                                             float rotation);

// The four corners and corner 0 again.
std::vector<PointF32> square_closed_polyline_points(float center_x, float center_y, float width, float height,
                                                    float rotation);

// The max(sides, 3) vertices at `radius` from the centre and vertex 0 again.
// Rotations within the 32-bit epsilon of 0 are not applied.
std::vector<PointF32> polygon_closed_polyline_points(std::uint64_t sides, float center_x, float center_y,
                                                     float radius, float rotation);

// Appends "G1 X{} Y{} F{}" cuts round the loop of the first `n` points from
// vertex `start` (taken modulo n): n cuts ending at the start vertex, forward
// (start + 1, …) or, with a start point, backward when not `forward`; then,
// with a start point (which lies on the edge from vertex start to start + 1),
// a cut back to it. Nothing for fewer than 3 vertices or when `points` holds
// fewer than `n`. No move to the beginning of the loop is written.
void emit_sharp_closed_loop(std::string& out, const std::vector<PointF32>& points, std::uint64_t n,
                            std::uint64_t start, bool has_start_point, bool forward,
                            const gcode::GCodeConfig& config, PointF32 start_point, float feed);

}  // namespace core::gcode::profile::start_anchor
