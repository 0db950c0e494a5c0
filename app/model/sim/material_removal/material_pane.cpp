/*
 * Turns plain inputs into small decisions for the stock view, and gives bad numbers a definite
 * answer: NaN sizes count as a material change, and a distance or radius that is not finite
 * becomes 0. The functions keep no state; BallRadiusCache alone does, and it runs the scan over
 * the segments again when its key changes.
 */
#include "app/model/sim/material_removal/material_pane.hpp"

#include <algorithm>
#include <cmath>

namespace app::sim::material_removal {

bool material_differs(const MaterialKey& key, float width, float height, float thickness,
                      core_types::units::ReferencePoint reference) {
  constexpr float kEpsilon = 1.1920929e-7f;
  // The negated <= makes a NaN on either side count as a difference; a plain > would call the two
  // equal.
  const auto apart = [](float a, float b) { return !(std::fabs(a - b) <= kEpsilon); };
  return apart(key.width, width) || apart(key.height, height) || apart(key.thickness, thickness) ||
         key.reference != reference;
}

float playback_distance(double frame_interval, float total_length, float speed) {
  // std::clamp would pass a NaN through, so it is replaced first.
  double dt = std::isfinite(frame_interval) ? frame_interval : 0.1;
  dt = std::clamp(dt, 1.0 / 240.0, 0.1);
  const float distance = static_cast<float>(dt) * (total_length / 5.0f) * speed;
  return std::isfinite(distance) ? distance : 0.0f;
}

float common_ball_radius(const SegmentStore& segments) {
  std::optional<float> first;
  for (const ToolpathSegment& s : segments) {
    if (!s.ball_diameter) continue;
    const float d = *s.ball_diameter;
    if (!std::isfinite(d)) return 0.0f;
    if (!first) {
      // Compared with the first diameter rather than the previous one, so small steps cannot add
      // up.
      first = d;
    } else if (!(std::fabs(d - *first) <= 1e-4f)) {
      return 0.0f;
    }
  }
  return first ? *first * 0.5f : 0.0f;
}

float BallRadiusCache::update(const SegmentList& segments, std::uint64_t load_generation) {
  // Either key differing is enough to scan again; a null list is cached as radius 0.
  if (generation != load_generation || source != segments) {
    radius = segments ? common_ball_radius(*segments) : 0.0f;
    generation = load_generation;
    source = segments;
  }
  return radius;
}

std::array<std::uint8_t, 4> path_line_colour(const ToolpathSegment& segment) {
  switch (segment.kind) {
    case SimMoveKind::Rapid: return {255, 145, 145, 255};
    case SimMoveKind::LinearZ: return {255, 200, 0, 255};
    default: return {0, 127, 255, 255};
  }
}

}  // namespace app::sim::material_removal
