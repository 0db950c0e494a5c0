#pragma once
// Closed rings written as cutting moves: the ring turned to the cutting
// direction, started at a chosen vertex, optionally thinned of points on a
// straight line. The caller makes the approach to the start point; only the
// cutting moves after it are written here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"

namespace core::geometry {

struct RingMoves {
  std::string text;
  PointF32 start;  // (0, 0) when no text could be written
};

// The cutting moves of the ring from the vertex start_index of the oriented
// ring, one "G1 X{} Y{} F{feed_rate}" line a point, the last move returning to
// the start. The ring keeps its order when exactly one of "the cut is Outside
// or On-line" and "climb" holds and is reversed otherwise. With `simplify`,
// points within 0.003 mm of the straight line between their neighbours go.
RingMoves polygon_to_gcode_impl(const RingF64& ring, const core::gcode::gcode::GCodeConfig& config,
                                std::size_t start_index, bool simplify);

// The vertex of the oriented exterior at the configuration's start index (the last
// one when the index is too large), or nothing for two points or fewer.
std::optional<PointF32> polygon_exterior_aligned_start_xy(const PolygonF64& polygon,
                                                          const core::gcode::gcode::GCodeConfig& config);

// Index into the oriented exterior of the vertex nearest to (x, y); the first
// of equally near ones. 0 for two points or fewer.
std::size_t polygon_start_index_nearest_to_point(const PolygonF64& polygon,
                                                 const core::gcode::gcode::GCodeConfig& config, float x, float y);

// Drops points that lie within the tolerance of the straight line between the
// points kept on either side of them. The first and last points always stay.
std::vector<PointF32> simplify_collinear_points_bounded(const std::vector<PointF32>& points, float tolerance);

}  // namespace core::geometry
