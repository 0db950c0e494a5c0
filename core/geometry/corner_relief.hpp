#pragma once
// The arcs that replace or relieve a sharp corner prev → corner → next, in
// 32-bit arithmetic: the round tangent to both edges, the dog-bone relief
// through the corner on its bisector, and the T-bone relief along one edge.
// They are plain point arithmetic, shared by the outlines of shapes with
// their corners baked in and by the profile cuts (core/gcode re-exports them
// under its own names). Each gives none when the treatment does not apply.

#include <optional>

#include "core/geometry/polygon.hpp"

namespace core::geometry::corner_relief {

// The round of a corner: tangent points on the incoming (start) and outgoing
// (end) edges.
struct FilletArc {
  PointF32 center;
  PointF32 start;
  PointF32 end;
  float radius = 0.0f;
  bool clockwise = false;
  bool operator==(const FilletArc&) const = default;
};

// A T-bone relief: a circle touching one edge's line at the corner and
// crossing the other edge.
struct TboneFillet {
  PointF32 start;
  PointF32 centre;
  PointF32 end;
  float radius = 0.0f;
  bool corner_at_start = false;  // exit side: from the corner out along the outgoing edge
  bool clockwise = false;
  bool operator==(const TboneFillet&) const = default;
};

// A dog-bone relief: a circle through the corner with its centre on the
// bisector, from the incoming edge to the outgoing one.
struct DogboneFillet {
  PointF32 start;
  PointF32 end;
  float i = 0.0f;  // centre − start
  float j = 0.0f;
  bool clockwise = false;
  bool operator==(const DogboneFillet&) const = default;
};

// None when an edge has no length, when the corner is nearly straight or
// folded back (its angle outside [0.01, π − 0.01] radians), or when a tangent
// point would lie beyond the end of its edge.
std::optional<FilletArc> calculate_fillet_arc(PointF32 previous, PointF32 corner, PointF32 next, float radius);

// The T-bone relief of radius `radius` on the outgoing edge (`exit`) or the
// incoming one. None at corners sharper than 90° or within 0.01 of straight,
// for radii below 0.1 mm (`unit_scale` is one millimetre in project units),
// and when the relief's chord on the crossed edge is below 0.1 mm or above
// 80 % of that edge. `clockwise` is the contour's orientation.
std::optional<TboneFillet> calculate_tbone_fillet(bool exit, bool clockwise, PointF32 prev, PointF32 corner,
                                                  PointF32 next, float radius, float unit_scale);

// The dog-bone relief, its radius reduced so that both crossings stay on
// their edges; none when that leaves less than 10 % of `radius` or 0.1 mm.
std::optional<DogboneFillet> calculate_dogbone_fillet(PointF32 prev, PointF32 corner, PointF32 next, float radius,
                                                      float unit_scale);

}  // namespace core::geometry::corner_relief
