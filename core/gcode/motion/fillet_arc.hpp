#pragma once
// The round that replaces a sharp corner by an arc of a given radius tangent
// to both edges, and the arc line that cuts it.

#include <optional>
#include <string>

#include "core/geometry/corner_relief.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::fillet {

using core::geometry::PointF32;

using FilletArc = core::geometry::corner_relief::FilletArc;

// The round of a corner (core/geometry/corner_relief.hpp).
using core::geometry::corner_relief::calculate_fillet_arc;

// Appends "G2 X{} Y{} I{} J{} F{}" (clockwise) or the same with G3: the end
// point, the centre relative to the start, and the configuration's feed.
void generate_fillet_arc_gcode(std::string& out, const FilletArc& arc, const gcode::GCodeConfig& config);

}  // namespace core::gcode::fillet
