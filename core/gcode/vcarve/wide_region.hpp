#pragma once
// Regions wider than the V-bit reaches from its centreline: the middle
// becomes a flat floor and the walls a bevel. `emit_wide_region` (declared
// with the region carving) writes first what clears the wide part, then the
// centreline carving of the narrow parts, limited to the stretches the first
// stage did not cover. Here are its stages that others test on their own.
//
// Lengths are in project units; U is one millimetre in project units. Z
// values are negative below the work surface and count down from the carve
// top −|start_depth|.

#include <string>
#include <vector>

#include "core/gcode/vcarve/bevel_rings.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

// What an end mill of diameter `rest_diameter` left inside the floor (the
// region shrunk by `reach`): the whole floor when the mill's centre fits
// nowhere in it, else the pieces of at least 0.08 U² it did not sweep.
std::vector<core::geometry::PolygonF64> floor_leftovers(const core::geometry::PolygonF64& region,
                                                        const VCarveEmitConfig& config, double reach);

// Towards a point of the floor sharper than a right angle the rings a step
// apart end further apart along its centre line (the step over the sine of
// half the point's angle), and the floor between their ends would stand.
// Those stretches of the region's medial axis, as open runs: on each
// straight piece of it, where it passes more than 0.6 of a step from every
// ring (a right-angled point leaves 0.59 at most) and 0.6 of a step more
// each side, within the part inside `leftovers` and at least `reach` from
// every wall. Pieces kept end to start form one run.
std::vector<RingPath> floor_axis_gaps(const core::geometry::PolygonF64& region, const RegionEdges& leftovers,
                                      const std::vector<RingPath>& rings, double reach, double step);

// The V-bit cuts those leftovers down to the floor depth: rings stepping
// inward from the floor's edge one step apart, as far as the mill's radius
// and one step beyond, kept where they cross the leftovers (grown by half a
// step), then the axis stretches above measured from those rings and the
// floor's edge, cut in step-down levels after a comment line. Nothing at
// all when the mill left nothing.
void emit_floor_corners(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config,
                        double reach);

}  // namespace core::gcode::vcarve
