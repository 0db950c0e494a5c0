#pragma once
// V-carve pockets run through the pocket generator: the clearance pocket an
// end mill cuts over the wide parts of a region before the V-bit carves
// (the region shrunk by the carve radius, so the mill stays out of the band
// the V-bit's walls cut), and the common way in for one V-carve polygon
// (orientation, unit precision, milling direction).
//
// Polygons are in project units; the pocket runs at the project unit's
// precision multiplier whatever the caller's.

#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"

namespace core::project_store {
struct ToolInfo;
}

namespace core::gcode::vcarve {

// Appends the clearance pocket of one region cut with `tool`: one pocket
// per piece of the region shrunk by the carve radius `d` (the region itself
// for d ≤ 1e-9; for the `outermost` region of a raised plan with holes, the
// area the tool's centre may reach at d from every wall), after the comment
// line "(V-carve clearance pocket — {tool name})". Raised regions are cleared
// in rows, others by offsets; `coarse` cuts the full depth in one pass.
// Nothing at all when no area is left.
void emit_clearance_pocket(std::string& out, const core::geometry::PolygonF64& region,
                           const core::project_store::ToolInfo& tool, bool raised,
                           const core::gcode::gcode::GCodeConfig& config, bool coarse, bool outermost, double d);

// The clearance tool's pocket settings: its feeds, diameter, step-over,
// step-down (the full depth at once when `coarse`) and whole spindle speed;
// rows for raised regions, offsets otherwise; a shaped cutter for a ball
// nose (by mark or name) and for a V-bit (by name, or by an included angle on
// a tool not named an end mill). Every other field stays the caller's.
core::gcode::gcode::GCodeConfig clearance_pocket_settings(const core::gcode::gcode::GCodeConfig& config,
                                                          const core::project_store::ToolInfo& tool, bool raised,
                                                          bool coarse);

// The pocket body of one polygon: exterior counter-clockwise, holes
// clockwise, the milling direction taken the other way round (the carve's
// rings run opposite to a pocket's), at 2539.9999618530273 per unit for inch
// projects and 100 otherwise.
std::string pocket_in_direction(const core::geometry::PolygonF64& region,
                                const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::vcarve
