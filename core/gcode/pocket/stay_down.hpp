#pragma once
// Staying down between pocket pieces. A pocket body ends each ring or row
// with a retract, a rapid to the next piece and a plunge back to depth;
// where the straight way across stays inside the pocket with room for the
// tool, and feeding across is quicker than the retract, the three become one
// feed move at depth.

#include <optional>
#include <string>
#include <string_view>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The body with its retract-rapid-plunge runs replaced by feed moves where
// the tool can stay down: the link lies in the region where the tool centre
// keeps the contact radius (plus the finishing allowance) from the pocket's
// rings, every sample along it keeps that distance, and the estimated time
// at depth is shorter. A plunge deeper than the depth left stays after the
// feed move. Lines come back ended by line feeds only; a body without a
// final line feed comes back without one. Bodies of non-pocket toolpaths
// come back unchanged.
std::string stay_down_between_pieces(std::string_view body, const PolygonF64& polygon,
                                     const core::gcode::gcode::GCodeConfig& config);

// The height of a "G0 … Z…" line without X or Y words; nothing for any
// other line.
std::optional<float> rapid_z(std::string_view line);

}  // namespace core::gcode::pocket
