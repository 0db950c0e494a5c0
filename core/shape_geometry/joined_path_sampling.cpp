#include "core/shape_geometry/joined_path_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include "core/geometry/arc_sweep.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::shape_fill {

using core::geometry::PointF32;

std::vector<PointF32> sample_joined_path_points(const std::vector<core::drawing::JoinedPathSegment>& segments) {
  std::vector<PointF32> out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segments[i])) {
      if (first) out.push_back({line->start.x, line->start.y});
      out.push_back({line->end.x, line->end.y});
      continue;
    }
    const auto& arc = std::get<core::drawing::ArcSegment>(segments[i]);
    const float sweep = core::geometry::arc_sweep(
        arc.end_angle - arc.start_angle,
        arc.clockwise ? core::geometry::ArcTravel::Increasing : core::geometry::ArcTravel::Decreasing,
        core::geometry::ZeroSweep::Point);
    if (!std::isfinite(sweep)) continue;
    const float rot = arc.rotation * core::drawing::kDegreesToRadians;
    const std::uint32_t m =
        std::max<std::uint32_t>(12, static_cast<std::uint32_t>(std::ceil(std::fabs(sweep) / 0.1308997f)));
    for (std::uint32_t k = first ? 0 : 1; k <= m; ++k) {
      const float a = arc.start_angle + rot + static_cast<float>(k) / static_cast<float>(m) * sweep;
      out.push_back({arc.center_x + arc.radius * std::cos(a), arc.center_y + arc.radius * std::sin(a)});
    }
  }
  return out;
}

}  // namespace core::shape_fill
