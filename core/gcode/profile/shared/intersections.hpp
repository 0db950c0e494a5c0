#pragma once
// Where two circles cross, and whether a point lies on the short arc
// between two points of a circle. 32-bit arithmetic.

#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::profile::shared::intersections {

using core::geometry::PointF32;

// The crossings of the circle (c1, r1) with the circle (c2, r2): none when
// the centres coincide (distance² below 1e-12), when the circles lie apart
// or one inside the other; one point when they touch (half chord below
// 1e-6); otherwise two, the one to the left of the line c1 → c2 first.
std::vector<PointF32> circle_circle_intersections(PointF32 c1, float r1, PointF32 c2, float r2);

// True when `point` lies strictly inside the arc about `centre` from `start`
// to `end` that turns the short way (clockwise when the cross product of the
// radii to start and end is negative), with 1e-4 radians to spare at both
// ends. Angles are measured about the centre, so the point need not lie on
// the circle.
bool point_on_short_arc(PointF32 start, PointF32 end, PointF32 centre, PointF32 point);

}  // namespace core::gcode::profile::shared::intersections
