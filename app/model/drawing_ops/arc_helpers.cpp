/*
 * Works out arc geometry from plain floats and keeps no state. An arc found from two ends and a
 * bulge carries the angles and direction flag that the sampler takes, so its fields can be passed
 * straight on. The sampler and the preview both get their signed sweep through travel_of, so the
 * same flag turns them the same way.
 */
#include "app/model/drawing_ops/arc_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/arc_sweep.hpp"

namespace app::drawing_ops {

namespace {

using core::geometry::ArcTravel;
using core::geometry::ZeroSweep;

ArcTravel travel_of(bool clockwise) { return clockwise ? ArcTravel::Increasing : ArcTravel::Decreasing; }

}  // namespace

std::vector<PointF32> generate_arc_points(bool clockwise, std::size_t segments, float center_x, float center_y,
                                          float radius, float start_angle, float end_angle) {
  const float sweep = core::geometry::arc_sweep(end_angle - start_angle, travel_of(clockwise), ZeroSweep::Point);
  std::vector<PointF32> points;
  // Without this exit the step would be infinite or NaN, and multiplying it by index 0 would give
  // a NaN point.
  if (segments == 0) {
    points.push_back({center_x + radius * std::cos(start_angle), center_y + radius * std::sin(start_angle)});
    return points;
  }
  const float step = sweep / static_cast<float>(segments);
  points.reserve(segments + 1);
  for (std::size_t i = 0; i <= segments; ++i) {
    const float angle = start_angle + step * static_cast<float>(i);
    points.push_back({center_x + radius * std::cos(angle), center_y + radius * std::sin(angle)});
  }
  return points;
}

std::optional<FixedEndpointArc> calculate_arc_from_fixed_endpoints(PointF32 start, PointF32 end, PointF32 bulge) {
  // A NaN bulge would otherwise get through, since the comparison with 0.1 below is false for NaN.
  for (const float v : {start.x, start.y, end.x, end.y, bulge.x, bulge.y}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  const float dx = end.x - start.x;
  const float dy = end.y - start.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (!(d >= 1e-6f)) return std::nullopt;
  const PointF32 mid{(start.x + end.x) / 2.0f, (start.y + end.y) / 2.0f};
  const PointF32 normal{-dy / d, dx / d};
  const float raw = (bulge.x - mid.x) * normal.x + (bulge.y - mid.y) * normal.y;
  const float half = d / 2.0f;
  const float sign = raw < 0.0f ? -1.0f : 1.0f;
  const float s = sign * std::min(std::fabs(raw), half);
  if (std::fabs(s) < 0.1f) return std::nullopt;
  // Solves radius² = half² + (radius - |s|)². A chord of 10 with s = 2 gives 29 / 4 = 7.25, which
  // puts the centre 5.25 from the chord, on the side away from the bulge.
  const float radius = (half * half + s * s) / (2.0f * std::fabs(s));
  const float back = sign * (radius - std::fabs(s));
  FixedEndpointArc arc;
  arc.center_x = mid.x - normal.x * back;
  arc.center_y = mid.y - normal.y * back;
  arc.radius = radius;
  arc.start_angle = std::atan2(start.y - arc.center_y, start.x - arc.center_x);
  arc.end_angle = std::atan2(end.y - arc.center_y, end.x - arc.center_x);
  arc.clockwise = s < 0.0f;
  return arc;
}

float arc_preview_sweep(bool clockwise, PointF32 start, PointF32 end, PointF32 center) {
  const float a0 = std::atan2(start.y - center.y, start.x - center.x);
  const float a1 = std::atan2(end.y - center.y, end.x - center.x);
  return core::geometry::arc_sweep(a1 - a0, travel_of(clockwise), ZeroSweep::Point);
}

}  // namespace app::drawing_ops
