#pragma once
// An ellipse cut with circular arcs: one full turn as 16 biarcs, each
// matching the ellipse's position and direction at both ends of its
// sixteenth, and the ellipse as a closed polygon.
//
// The ellipse: centre (cx, cy), semi-axes a and b along its own x and y,
// turned counter-clockwise by `rotation` degrees. Start anchor k begins the
// turn at the parameter π/2 − k·π/4 of its own frame: 0 the top, 2 the right
// end, 4 the bottom, 6 the left end. Forward runs counter-clockwise in the
// ellipse's frame, reversed clockwise.

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::ellipse_profile {

using core::geometry::PointF32;

// One half of a biarc: an arc about `centre` or a straight piece, to `end`.
struct BiarcPiece {
  bool is_arc = false;
  PointF32 centre;
  PointF32 end;
  bool clockwise = false;
  bool operator==(const BiarcPiece&) const = default;
};

// The body lines of one full turn, without a move to its start point. Arcs
// carry the feed word. Steps whose biarc degenerates (a flat ellipse, no
// turn) are cut as straight lines.
std::string generate_ellipse_biarc(float center_x, float center_y, bool reversed, const gcode::GCodeConfig& config,
                                   std::uint64_t start_anchor, float a, float b, float rotation);

// Appends the piece as cut from `from`: "G2/G3 X{} Y{} I{} J{} F{}" for an
// arc, "G1 X{} Y{} F{}" for a straight piece, nothing for a straight piece
// shorter than 1e-6.
void emit_arc(std::string& out, const BiarcPiece& piece, const gcode::GCodeConfig& config, PointF32 from);

// max(n, 8) points of the ellipse at equal parameter steps from the end of
// its a-axis, counter-clockwise, then the first again.
std::vector<PointF32> ellipse_to_world_polygon(std::uint64_t n, float cx, float cy, float a, float b,
                                               float rotation);

}  // namespace core::gcode::profile::ellipse_profile
