#pragma once
// One profile pass along a polyline, open or closed: the tool-centre path
// offset by half the cutter to the cut side, run in the direction the
// milling direction asks for, from the chosen start, every corner treated as
// set (rounding, dog-bone, T-bone or sharp).
//
// The body text holds plane moves only: no Z move, no move to the start point
// and no comment. Callers move the tool to the point that
// `calculate_polyline_start_position` gives for the same arguments, plunge or
// ramp there, and repeat the text at every depth.
//
// Points are 32-bit (x, y) in project units, y up. A closed polyline repeats
// its first point as its last; that repetition is no corner of its own.
// Corner i is point i. `clockwise` is the winding of the points (negative
// shoelace area).
//
// The configuration's cut side, cutter diameter, climb and sharp-corners
// flags, start point index and mid-edge flag, decimals, feed and units are
// read.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/profile/shared/direction.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::polyline_profile {

using core::geometry::PointF32;
using shared::direction::CornerRadii;
using shared::direction::CornerTypes;

// Every point moved `distance` to the right of the direction of travel (left
// for a negative distance): the end points along their edge's normal, inner
// points to the crossing of their two moved edges. One point is not moved.
std::vector<PointF32> calculate_parallel_offset(const std::vector<PointF32>& points, float distance);

// The corner `corner` (between `previous` and `next`) of the path moved
// `distance` to the right: the crossing of the two moved edge lines, with no
// miter limit. Where the edges are parallel (straight on, folded back, or of
// no length) the corner moves along the mean of the two edge normals, or the
// first edge's normal when they cancel.
PointF32 calculate_offset_point_middle(PointF32 previous, PointF32 corner, PointF32 next, float distance);

// The type map re-keyed for the path run backwards, T-bones through the
// entry edge and through the exit edge swapped. A closed list whose first
// and last points agree has one corner less than points; corner k goes to
// (count − k) mod count on a closed path, count − 1 − k on an open one.
// Entries past the corners are dropped.
CornerTypes map_fillet_types_for_reversal(const CornerTypes& types, std::uint64_t count, bool closed,
                                          const std::vector<PointF32>& points);

// The body text of one pass. No points: empty. One point: one rapid to the
// point moved by the offset along both axes.
std::string generate_polyline_with_fillets_map(const std::vector<PointF32>& points, const CornerRadii& radii,
                                               const CornerTypes& types, const gcode::GCodeConfig& config,
                                               bool clockwise, bool closed);

// Where the pass of `generate_polyline_with_fillets_map` for the same
// arguments begins (and, for a closed polyline, ends). No points: (0, 0).
PointF32 calculate_polyline_start_position(const std::vector<PointF32>& points, const CornerRadii& radii,
                                           const CornerTypes& types, const gcode::GCodeConfig& config,
                                           bool clockwise, bool closed);

// Both of the above: the body text and its start point.
std::pair<std::string, PointF32> generate_polyline_with_fillets_map_and_start_position(
    const std::vector<PointF32>& points, const CornerRadii& radii, const CornerTypes& types,
    const gcode::GCodeConfig& config, bool clockwise, bool closed);

// The start point of the closed outline `points` (closed here when its last
// point is not its first) cut with start corner `start_index`, at the corner
// or half-way along the edge after it (`mid_edge`): the candidate start
// points the interface offers. One point is taken as it is; none gives (0, 0).
PointF32 profile_loop_start_anchor_xy(const std::vector<PointF32>& points, const CornerRadii& radii,
                                      const CornerTypes& types, const gcode::GCodeConfig& config, bool clockwise,
                                      std::uint64_t start_index, bool mid_edge);

}  // namespace core::gcode::profile::polyline_profile
