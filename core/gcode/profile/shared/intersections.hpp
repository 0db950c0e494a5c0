#pragma once
// Where two circles cross, and whether a point lies on the short arc
// between two points of a circle. 32-bit arithmetic.

#include <optional>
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

// The crossing of the circle (centre, radius) with the segment from `a` to
// `b` nearest to `reference`. Crossings up to 1% of the segment beyond an end
// are moved onto that end; farther ones do not count. None when the segment
// has no length or misses the circle.
std::optional<PointF32> circle_line_intersection_nearest(PointF32 centre, float radius, PointF32 a, PointF32 b,
                                                         PointF32 reference);

// The tool-centre arc round an inside corner rounded with `corner_radius`:
// the fillet circle's centre lies `corner_radius` along the corner's
// bisector and the tool runs at corner radius + tool radius about it, from
// where that circle meets the incoming path edge to where it meets the
// outgoing one. None for a zero-length edge, edges running straight on, or
// a circle that misses either path edge.
struct ConcaveFillet {
  PointF32 centre;
  PointF32 first;
  PointF32 second;
  float radius = 0.0f;
  bool turn = false;  // true when the edge to the previous vertex turns counter-clockwise into the next
};
std::optional<ConcaveFillet> calculate_inside_concave_fillet(PointF32 prev_vertex, PointF32 corner_vertex,
                                                             PointF32 next_vertex, PointF32 prev_path,
                                                             PointF32 corner_path, PointF32 next_path,
                                                             float corner_radius, float tool_radius);

}  // namespace core::gcode::profile::shared::intersections
