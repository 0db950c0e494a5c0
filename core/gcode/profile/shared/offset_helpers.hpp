#pragma once
// Rounded corners of tool-centre paths: a rounding reduced to what the
// corner's edges allow, the rounding of a contour corner carried onto the
// offset path, and the angle between two vectors. 32-bit arithmetic.

#include <optional>

#include "core/gcode/motion/fillet_arc.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::profile::shared::offset_helpers {

using core::gcode::fillet::FilletArc;
using core::geometry::PointF32;

// The largest rounding radius at the corner prev → corner → next whose
// circle reaches no farther from the corner than the shorter edge:
// min(|d1|, |d2|)·s/(1 + s) with s = sin(θ/2); 0 for corners without both
// edges, nearly straight or folded back.
float fillet_radius_limit(PointF32 prev, PointF32 corner, PointF32 next);

// The rounding of radius `radius`, reduced to `fillet_radius_limit`; none
// when that leaves less than 10 % of `radius` or 0.1 mm (`unit_scale` is one
// millimetre in project units).
std::optional<FilletArc> calculate_adaptive_fillet_arc(PointF32 prev, PointF32 corner, PointF32 next, float radius,
                                                       float unit_scale);

// The rounding of radius `radius` at the contour corner prev → corner → next
// carried onto the offset path seg_start → seg_corner → seg_end: the arc
// about the same centre between its feet on the two offset segments. None
// when the rounding would take more than 95 % of a contour edge, when the
// centre lies outside either offset segment's inner side, or when the arc's
// radius is below 0.1 mm.
std::optional<FilletArc> calculate_offset_regular_fillet(PointF32 prev, PointF32 corner, PointF32 next,
                                                         PointF32 seg_start, PointF32 seg_corner, PointF32 seg_end,
                                                         float radius, float unit_scale);

// The angle between a and b in radians, in [0, π]; 0 when |a|·|b| < 1e-6.
float calculate_angle_between_vectors(PointF32 a, PointF32 b);

}  // namespace core::gcode::profile::shared::offset_helpers
