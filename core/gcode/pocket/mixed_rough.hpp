#pragma once
// The outline of a rectangle with rounded (or coved) corners as a closed loop
// of straight and circular segments in the rectangle's own frame: centre at
// the origin, x along the width, y up. The loop is built once and then
// reversed, rotated to begin at a corner, written as feed moves with true arcs
// or linearised into a polygon for clearing.
//
// Corners are numbered 0 top left (-hw, hh), 1 top right (hw, hh), 2 bottom
// right (hw, -hh), 3 bottom left (-hw, -hh). A corner whose internal flag has
// its low bit set is a cove: a concave quarter circle centred on the corner
// point. Everything here is pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::pocket {

// One step of a closed loop. It starts where the segment before it ends (the
// first where the last ends); an arc turns about `centre`.
struct MixedRoughSegment {
  enum class Kind : std::uint8_t { Line = 0, Arc = 1 };
  Kind kind = Kind::Line;
  bool ccw = false;  // arcs only: counter-clockwise (G3), else clockwise (G2)
  core::geometry::PointF64 end;
  core::geometry::PointF64 centre;  // arcs only
  bool operator==(const MixedRoughSegment&) const = default;
};

using MixedRoughLoop = std::vector<MixedRoughSegment>;

// Where the local frame sits on the sheet: a local (x, y) goes to
// (cx + x·cos − y·sin, cy + x·sin + y·cos).
struct LoopPlacement {
  double cos = 1.0;
  double sin = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  core::geometry::PointF64 place(const core::geometry::PointF64& p) const {
    return {cx + p.x * cos - p.y * sin, cy + p.x * sin + p.y * cos};
  }
};

// The eight segments of the outline, counter-clockwise from the bottom edge:
// an edge and then its corner, for corners 2, 1, 0, 3. Radii are clamped to
// [0, min(hw, hh)] in place (NaN counts as 0); a corner with a radius at most
// 0.01 × u is sharp and its segment is a line to the corner point. Edges of
// zero length are kept. `u` is the length of one millimetre in project units.
MixedRoughLoop build_mixed_rounded_rect_segments_with_radii(std::array<double, 4>& radii,
                                                            const std::array<std::uint8_t, 4>& internal_corners,
                                                            double hw, double hh, double u);

// The same loop run the other way: lines stay lines, arcs keep their centres
// and turn the other way.
MixedRoughLoop reverse_mixed_rough_segments(MixedRoughLoop loop);

// The loop rotated so that it begins right after the given corner (index
// taken modulo 4): at the line whose start lies nearest the point where the
// corner ends in the direction of travel (the corner point itself when the
// corner is sharp). `reversed` tells which way the loop runs. Radii are
// multiplied by `radius_scale` and clamped as when building.
MixedRoughLoop rotate_mixed_rough_segments_to_corner(MixedRoughLoop loop, std::uint32_t corner,
                                                     const std::array<float, 4>& radii, bool reversed, double hw,
                                                     double hh, double radius_scale, double u);

// Feed moves along the placed loop, "G1" for lines and "G2"/"G3" with I and J
// for arcs, and the point where the loop starts (the end of its last
// segment). A segment ending within `skip_tolerance` of the last written point
// in x and in y is left out, but an arc's I and J are always taken from its
// true start.
std::pair<std::string, core::geometry::PointF64> emit_mixed_roughing_gcode_lines(
    const MixedRoughLoop& loop, const LoopPlacement& placement, const core::gcode::gcode::GCodeConfig& config,
    double skip_tolerance);

// The placed loop as a closed ring (arcs in chords of at most 0.5 mm), the
// exterior of a polygon without holes; nothing for an empty loop, fewer than
// four points or an area below 0.01 mm².
std::optional<core::geometry::PolygonF64> mixed_rough_segments_to_closed_polygon(
    const MixedRoughLoop& loop, const LoopPlacement& placement, const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
