#pragma once
// Points along a joined path of lines and arcs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/geometry/arc_sweep.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::shape_fill {

// The widest angle, in radians, between neighbouring points of an arc of
// the radius so that its chords stray no more than `tolerance` from it, and
// never wider than 7.5 degrees. No tolerance, or a radius that is not a
// positive finite number, gives 7.5 degrees; a tolerance of at least the
// diameter leaves 7.5 degrees too.
inline float joined_arc_step_angle(float radius, float tolerance) {
  constexpr float kWidest = 0.1308997f;  // 7.5 degrees
  const float r = std::fabs(radius);
  if (!(tolerance > 0.0f) || !(r > 0.0f) || !std::isfinite(r)) return kWidest;
  // A chord over the angle t strays r (1 - cos(t / 2)) = 2 r sin²(t / 4).
  const float share = std::min(tolerance / (2.0f * r), 1.0f);
  return std::min(kWidest, 4.0f * std::asin(std::sqrt(share)));
}

// How far, in millimetres, the chords that stand for an arc in a cut may
// stray from it.
inline constexpr float kJoinedArcToleranceMm = 0.005f;

// The most steps one arc is cut into: its chords stay within 0.005 mm of
// any arc the machine can reach (100 m).
inline constexpr std::uint32_t kMaxJoinedArcSteps = 16384;

// How many equal steps of at most `step` radians cover the sweep: at least
// `least`, at most kMaxJoinedArcSteps.
inline std::uint32_t joined_arc_step_count(float sweep, float step, std::uint32_t least) {
  const float n = std::ceil(std::fabs(sweep) / step);
  if (!(n < static_cast<float>(kMaxJoinedArcSteps))) return std::max(least, kMaxJoinedArcSteps);
  return std::max(least, static_cast<std::uint32_t>(n));
}

// A line gives its start (first segment only) and its end; an arc is cut into
// max(12, ⌈|sweep| / 7.5°⌉) equal steps and gives their ends, its start only
// on the first segment. A positive `tolerance` (in the path's unit) adds
// steps to an arc until its chords stray no more than that from it. A set
// `clockwise` flag makes the angles grow (a negative difference gains a
// turn), a clear one makes them fall; equal angles sweep nothing.
std::vector<core::geometry::PointF32> sample_joined_path_points(
    const std::vector<core::drawing::JoinedPathSegment>& segments, float tolerance = 0.0f);

// An arc segment's sweep and the number of equal steps it is cut into
// (at most kMaxJoinedArcSteps); no steps when the sweep is not finite.
struct JoinedArcSteps {
  float sweep = 0.0f;
  std::uint32_t count = 0;
};

inline JoinedArcSteps joined_arc_steps(const core::drawing::ArcSegment& arc, float tolerance = 0.0f) {
  const float sweep = core::geometry::arc_sweep(
      arc.end_angle - arc.start_angle,
      arc.clockwise ? core::geometry::ArcTravel::Increasing : core::geometry::ArcTravel::Decreasing,
      core::geometry::ZeroSweep::Point);
  if (!std::isfinite(sweep)) return {};
  return {sweep, joined_arc_step_count(sweep, joined_arc_step_angle(arc.radius, tolerance), 12)};
}

// The points sample_joined_path_points gives handed to `take` one by one,
// in order, for callers that need no list of them.
template <class Take>
void for_each_joined_path_point(const std::vector<core::drawing::JoinedPathSegment>& segments, Take&& take,
                                float tolerance = 0.0f) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segments[i])) {
      if (first) take(core::geometry::PointF32{line->start.x, line->start.y});
      take(core::geometry::PointF32{line->end.x, line->end.y});
      continue;
    }
    const auto& arc = std::get<core::drawing::ArcSegment>(segments[i]);
    const JoinedArcSteps steps = joined_arc_steps(arc, tolerance);
    if (steps.count == 0) continue;
    const float rot = arc.rotation * core::drawing::kDegreesToRadians;
    const std::uint32_t m = steps.count;
    const float sweep = steps.sweep;
    for (std::uint32_t k = first ? 0 : 1; k <= m; ++k) {
      const float a = arc.start_angle + rot + static_cast<float>(k) / static_cast<float>(m) * sweep;
      take(core::geometry::PointF32{arc.center_x + arc.radius * std::cos(a), arc.center_y + arc.radius * std::sin(a)});
    }
  }
}

}  // namespace core::shape_fill
