#pragma once
// One profile pass around a regular polygon: its corners built from centre,
// circumradius, side count and rotation, offset by half the cutter to the
// cut side, started at the chosen corner, run in the asked direction, each
// corner sharp, rounded, or relieved by a dog-bone or T-bone. Also the
// closed, numbered outline that polygon pockets clear inside.
//
// Shape corner 0 lies straight above the centre before the rotation; the
// numbers run clockwise. Rotations are degrees, counter-clockwise about the
// centre. Points are 32-bit (x, y) in project units, y up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/profile/shared/direction.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::polygon_profile {

using core::geometry::PointF32;
using shared::direction::CornerRadii;
using shared::direction::CornerTypes;

// The whole body of a polygon with fewer than three sides.
inline constexpr std::string_view kTooFewSidesComment = "(Error: Polygon must have at least 3 sides)\n";

// The whole body of an inside (or pocket) pass whose tool is too large for
// the polygon: its inset ring would turn through the centre.
inline constexpr std::string_view kToolTooLargeComment = "(Profile skipped — tool too large for this polygon)\n";

struct PolygonPass {
  std::string body;  // plane moves only, no move to the start
  PointF32 start;    // where the pass begins and ends
};

// One pass. `clockwise` is the direction of the cut ring (ignored for
// pockets, which run clockwise, or counter-clockwise under climb milling).
// Reads the configuration's cut side, cutter diameter, climb and
// sharp-corners flags, start point index, decimals, feed and units. Corners
// without a radius are sharp, except that outside cuts without sharp corners
// roll round them at the cutter radius. Fewer than three sides, or a tool
// too large for an inside or pocket pass: one comment line and the centre as
// the start.
PolygonPass generate_polygon_with_rounded_corners_and_start_position(
    float center_x, float center_y, std::uint64_t sides, const gcode::GCodeConfig& config, bool clockwise,
    const CornerRadii& corner_fillets, const CornerTypes& fillet_type, float radius, float rotation);

// Ring points with their corner maps keyed by ring position.
struct Ring {
  std::vector<PointF32> points;
  CornerRadii radii;
  CornerTypes types;
};

// The drawn outline of a polygon pocket: the ring from corner `start_index`
// (modulo the sides), clockwise, or counter-clockwise under `climb`, its
// first point repeated at the end. None for fewer than three sides.
std::optional<Ring> regular_polygon_pocket_outline_closed(std::uint64_t sides, std::uint64_t start_index,
                                                                   bool climb, const CornerRadii& corner_fillets,
                                                                   const CornerTypes& fillet_type, float center_x,
                                                                   float center_y, float radius, float rotation);

// Every corner of the closed ring (first point not repeated) moved `offset`
// to the right of the direction of travel, neighbours taken cyclically.
// Two points or fewer are returned as they are.
std::vector<PointF32> calculate_parallel_offset_for_closed_polygon(const std::vector<PointF32>& points,
                                                                   float offset);

// The ring rotated to begin at corner min(start, count − 1) and the radius
// map re-keyed with it.
std::pair<std::vector<PointF32>, CornerRadii> reorder_polygon_points_by_index(const std::vector<PointF32>& points,
                                                                             const CornerRadii& corner_fillets,
                                                                             std::uint64_t start);
CornerTypes reorder_fillet_types_by_index(const CornerTypes& fillet_type, std::uint64_t start, std::uint64_t count);

// The ring run the other way from the same first corner, both maps re-keyed.
Ring pocket_cw_ring_to_ccw_entry_order(const std::vector<PointF32>& points, const CornerRadii& corner_fillets,
                                       const CornerTypes& fillet_type);

}  // namespace core::gcode::profile::polygon_profile
