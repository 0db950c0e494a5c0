#pragma once
// Keeping tool-centre regions inside a caller's boundary: the limit region
// itself (the boundary inset by the stock) and the clamp of centre regions
// to it with a tolerance of 0.01 mm.

#include <vector>

#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/rest_groups.hpp"

namespace core::gcode::pocket {

// The boundary inset by a (round joins) when a > 1e-9; else the boundary.
Polygons tool_centre_limit(const PolygonF64& limit, double a);

// Each centre region inside the limit grown by 0.01 u is kept (its vertices
// outside the grown limit moved onto the limit's rings); any other is
// replaced by its pieces inside the limit of at least 1e-4 u². An empty
// limit list returns the centres unchanged. u is one millimetre.
Polygons clamp_tool_centres_to(Polygons centres, const Polygons& limit, float u);

// The same per entry of each group; groups left empty are dropped.
std::vector<OffsetRingGroup> clamp_tool_centre_groups_to(std::vector<OffsetRingGroup> groups, const Polygons& limit,
                                                         float u);

}  // namespace core::gcode::pocket
