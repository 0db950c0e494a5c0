#pragma once
// Drilling bodies: one hole at the drill point of each shape of a drilling
// toolpath, either plunged to the finish depth in one feed or pecked with a
// retract between pecks to clear the chips.
//
// Every number of a drilling body, the F word included, carries 3 decimals
// in millimetre projects and 4 in inch projects; a value that rounds to zero
// is written without a sign ("Z0.000").

#include <span>
#include <string>

#include "core/document/toolpath/toolpath.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::drill_output {

// The body of a drilling toolpath over the sheet's shapes: "G0 X Y Z" to each
// hole at `safe_z`, the feeds down at the tool's plunge rate ("G1 Z F"), and
// "G0 Z" retracts between holes, between pecks and at the end. Shape indices
// out of range and shapes without a drill point are passed over. Any other
// kind of toolpath, and a toolpath that drills nothing, gives "".
//
// Depths are taken by magnitude below the surface. The tool's step-down is
// the peck depth; pecking runs when it exceeds 0.0001 and the toolpath has
// pecking on. Between pecks the tool goes back to where the peck began, or
// with the retract mode "AboveStart" (any letter case) to the clearance
// height, but never lower than the depth just reached. A hole of more pecks
// than kMaxDepthLevels, or a body of more lines than kMaxBodyLines, gives
// the refusal line alone (core/gcode/text/work_limits.hpp).
std::string generate_drill_gcode(const core::project_store::Toolpath& toolpath,
                                 std::span<const core::drawing::Shape> shapes, bool inch, float safe_z);

}  // namespace core::gcode::drill_output
