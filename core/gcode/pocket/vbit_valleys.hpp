#pragma once
// The valley passes of a V-bit pocket. Between walls closer together than
// the cone is wide at the pocket's depth, the pocket passes cannot reach the
// floor; there the V-bit follows the pocket's centrelines at the depth where
// it touches both walls. Appended after the pocket body.

#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// Appends, after the comment line "(V-bit valleys — centreline where the cone
// cannot reach full depth)", the variable-depth runs along the polygon's
// centrelines wherever the walls stand closer than the cone's contact radius
// at the pocket's depth. Nothing for a flat tool (included angle at most
// 0.001°), a depth of 0.0001 or less, or no such stretch. A body that does
// not end in a line feed gets one first.
void append_vbit_pocket_valleys(std::string& body, const PolygonF64& polygon,
                                const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
