#pragma once
// Zigzag roughing of one pocket polygon: the tool-centre regions (optionally
// kept inside a caller's boundary) cleared with rows one after another, each
// followed by its roughing perimeter and finishing contour, then contour
// passes over what the rows missed.

#include <optional>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket::zigzag {

// The bulge limit of the boundary-chain links: the wall stock + 0.005 mm. With
// no stock there is nothing to spare, so a link cuts the wall by 0.005 mm at
// most, as stay-down links do, which leaves room for the few thousandths the
// walls' own contours may come closer.
double zigzag_driver_bulge_limit(double stock, float unit_scale);

std::string generate_pocket_gcode_zigzag_per_region_within(const PolygonF64& pocket,
                                                           const core::gcode::gcode::GCodeConfig& config,
                                                           const std::optional<PolygonF64>& limit);

}  // namespace core::gcode::pocket::zigzag
