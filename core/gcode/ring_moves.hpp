#pragma once
// Closed rings written as cutting moves: the ring turned to the cutting
// direction, started at a chosen vertex, optionally thinned of points on a
// straight line. The caller makes the approach to the start point; only the
// cutting moves after it are written here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shapes/kinds/milling_direction.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"
#include "core/geometry/polygon.hpp"

namespace core::geometry {

// What the ring writer needs of a toolpath's G-code settings.
struct RingMoveSettings {
  std::string units = "mm";  // "in" for inch projects
  std::uint32_t decimals = 3;
  float feed_rate = 1000.0f;
  core::gcode::tool_compensation::ProfileType profile_type = core::gcode::tool_compensation::ProfileType::Outside;
  core::gcode::gcode::MillingDirection milling_direction = core::gcode::gcode::MillingDirection::Conventional;
  std::size_t start_point_index = 0;
};

struct RingMoves {
  std::string text;
  PointF32 start;  // (0, 0) when no text could be written
};

// The cutting moves of the ring from the vertex start_index of the oriented
// ring, the last move returning to the start.
RingMoves polygon_to_gcode_impl(const RingF64& ring, const RingMoveSettings& settings, std::size_t start_index,
                                bool simplify);

// The vertex of the oriented exterior at the settings' start index (the last
// one when the index is too large), or nothing for two points or fewer.
std::optional<PointF32> polygon_exterior_aligned_start_xy(const PolygonF64& polygon,
                                                          const RingMoveSettings& settings);

// Index into the oriented exterior of the vertex nearest to (x, y); the first
// of equally near ones. 0 for two points or fewer.
std::size_t polygon_start_index_nearest_to_point(const PolygonF64& polygon, const RingMoveSettings& settings,
                                                 float x, float y);

// Drops points that lie within the tolerance of the straight line between the
// points kept on either side of them. The first and last points always stay.
std::vector<PointF32> simplify_collinear_points_bounded(const std::vector<PointF32>& points, float tolerance);

// The same move line as the G-code writer's: "G1 X{x} Y{y} F{feed}\n" with X and
// Y at the given decimals and the feed in its shortest form.
void append_g1_xy_f(std::string& out, float x, float y, float feed, std::uint32_t decimals);

}  // namespace core::geometry
