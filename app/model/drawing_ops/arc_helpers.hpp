#pragma once
// Arcs drafted on the canvas, in world units with y up: sampling an arc and
// finding the arc through two fixed endpoints and a bulge point. Angles are
// radians from +x. `clockwise` has one meaning everywhere in the program
// (the stored arc, its bounds, these routines and the preview): the angle
// increases from the start to the end.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace app::drawing_ops {

using core::geometry::PointF32;

// The arc's points at `segments` equal steps from start to end (segments +
// 1 points): a clockwise arc sweeps towards increasing angles (a negative
// difference gains a turn), any other towards decreasing ones (a positive
// difference loses a turn). Equal angles give segments + 1 copies of the
// start point; no segments give the start point alone.
std::vector<PointF32> generate_arc_points(bool clockwise, std::size_t segments, float center_x, float center_y,
                                          float radius, float start_angle, float end_angle);

struct FixedEndpointArc {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  bool clockwise = false;
};

// The arc from `start` to `end` that bulges towards `bulge`: the bulge's
// distance from the chord is limited to half the chord, so the arc is at
// most a half circle. None when the ends are closer than 1e-6, when the
// bulge is within 0.1 of the chord, or when a point is not finite. The arc
// is clockwise (increasing angles) when the bulge lies to the right of the
// chord seen from start to end.
std::optional<FixedEndpointArc> calculate_arc_from_fixed_endpoints(PointF32 start, PointF32 end, PointF32 bulge);

// The sweep of the drafted arc's preview from the start's angle to the
// end's, both seen from `center`, with the clockwise rule above.
float arc_preview_sweep(bool clockwise, PointF32 start, PointF32 end, PointF32 center);

}  // namespace app::drawing_ops
