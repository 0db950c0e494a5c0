#pragma once
// Pockets of closed polylines and joined paths: the point list becomes one
// polygon without holes and goes through the per-thread pocket entry under
// the precision of the project's unit. Corner treatments (rounds, dog-bones,
// T-bones) are baked into the points first.

#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::pocket {

// The whole body of a pocket asked of a polyline that is not closed: it
// has no inside to clear.
inline constexpr std::string_view kPolylineNotClosedLine = "(Polyline not closed, cannot generate pocket)\n";

// The pocket of the points as one polygon; a first point differing from the
// last by more than 0.001 in x or y is repeated at the end. Two points or
// fewer give an empty body.
std::string generate_polyline_pocket(const std::vector<core::geometry::PointF32>& points,
                                     const core::gcode::gcode::GCodeConfig& config);

// The pocket of a closed polyline (first and last points within 1e-6) with
// its corner treatments; an open one gives the single comment line
// kPolylineNotClosedLine. The configuration may be
// a level copy of the shaped-cutter passes.
std::string generate_polyline_pocket_with_fillets_at_contact(
    const std::vector<core::geometry::PointF32>& points, const core::drawing::CornerMap<float>& radii,
    const core::drawing::CornerMap<core::drawing::FilletType>& types, const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
