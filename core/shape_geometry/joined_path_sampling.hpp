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

// A line gives its start (first segment only) and its end; an arc is cut into
// max(12, ⌈|sweep| / 7.5°⌉) equal steps and gives their ends, its start only
// on the first segment. A set `clockwise` flag makes the angles grow (a
// negative difference gains a turn), a clear one makes them fall; equal
// angles sweep nothing.
std::vector<core::geometry::PointF32> sample_joined_path_points(
    const std::vector<core::drawing::JoinedPathSegment>& segments);

// An arc segment's sweep and the number of equal steps it is cut into; no
// steps when the sweep is not finite.
struct JoinedArcSteps {
  float sweep = 0.0f;
  std::uint32_t count = 0;
};

inline JoinedArcSteps joined_arc_steps(const core::drawing::ArcSegment& arc) {
  const float sweep = core::geometry::arc_sweep(
      arc.end_angle - arc.start_angle,
      arc.clockwise ? core::geometry::ArcTravel::Increasing : core::geometry::ArcTravel::Decreasing,
      core::geometry::ZeroSweep::Point);
  if (!std::isfinite(sweep)) return {};
  return {sweep, std::max<std::uint32_t>(12, static_cast<std::uint32_t>(std::ceil(std::fabs(sweep) / 0.1308997f)))};
}

// The points sample_joined_path_points gives handed to `take` one by one,
// in order, for callers that need no list of them.
template <class Take>
void for_each_joined_path_point(const std::vector<core::drawing::JoinedPathSegment>& segments, Take&& take) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segments[i])) {
      if (first) take(core::geometry::PointF32{line->start.x, line->start.y});
      take(core::geometry::PointF32{line->end.x, line->end.y});
      continue;
    }
    const auto& arc = std::get<core::drawing::ArcSegment>(segments[i]);
    const JoinedArcSteps steps = joined_arc_steps(arc);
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
