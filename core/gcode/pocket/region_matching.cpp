/*
 * Pairs roughing regions with finishing components and recognises equal offset rings, using
 * centres, areas and sampled vertices instead of polygon booleans. The three functions are
 * independent of each other and keep no state. Results are indices into the caller's finishing
 * list, so they hold only while that list keeps its order.
 */
#include "core/gcode/pocket/region_matching.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket {

using core::geometry::polygon_area;
using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

FinishChoice pocket_finish_index_for_rough_region(const PolygonF64& rough, const Polygons& finishing) {
  if (finishing.empty()) return {0, false};
  // A region without any point has no centre; it is paired with nothing.
  auto centre = polygon_centre(rough);
  if (!centre) return {0, false};
  const PointF64 c = *centre;

  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < finishing.size(); ++i) {
    if (robust::point_polygon_position(c, finishing[i]) == RingPosition::Inside) candidates.push_back(i);
  }
  if (!candidates.empty()) {
    const std::size_t chosen = *std::min_element(
        candidates.begin(), candidates.end(),
        [&](std::size_t a, std::size_t b) { return polygon_area(finishing[a]) < polygon_area(finishing[b]); });
    // A region of area 100 allows up to 402: a component of 400 is plausible, one of 10000 is
    // still returned but marked implausible.
    const bool plausible = polygon_area(finishing[chosen]) <= 4.0 * std::max(polygon_area(rough), 1e-9) + 2.0;
    return {chosen, plausible};
  }

  std::size_t chosen = 0;
  // Infinity survives when no component has a centre, which leaves index 0 and fails the
  // plausibility test below.
  double best = INFINITY;
  if (finishing.size() > 1) {
    for (std::size_t i = 0; i < finishing.size(); ++i) {
      auto fc = polygon_centre(finishing[i]);
      if (!fc) continue;
      const double d = std::hypot(fc->x - c.x, fc->y - c.y);
      if (d < best) {
        best = d;
        chosen = i;
      }
    }
  } else if (auto fc = polygon_centre(finishing[0])) {
    best = std::hypot(fc->x - c.x, fc->y - c.y);
  }
  auto b = ring_box(rough.exterior);
  bool plausible = false;
  if (b) {
    const double side = std::max({b->max_x - b->min_x, b->max_y - b->min_y, 1e-6});
    plausible = best <= 0.75 * side;
  }
  return {chosen, plausible};
}

std::optional<std::size_t> finishing_component_holding(const PolygonF64& rough, const Polygons& finishing) {
  const RingF64& ring = rough.exterior;
  if (ring.empty() || finishing.empty()) return std::nullopt;
  constexpr std::size_t kSamples = 32;
  // The division rounds down: a ring of 20 vertices is read whole, one of 100 at every third
  // vertex.
  const std::size_t stride = std::max<std::size_t>(1, ring.size() / kSamples);
  std::vector<std::size_t> held(finishing.size(), 0);
  for (std::size_t v = 0; v < ring.size(); v += stride) {
    for (std::size_t k = 0; k < finishing.size(); ++k) {
      if (robust::point_polygon_position(ring[v], finishing[k]) != RingPosition::Outside) {
        ++held[k];
        break;  // the components do not overlap
      }
    }
  }
  const auto best = std::max_element(held.begin(), held.end());
  if (*best == 0) return std::nullopt;
  return static_cast<std::size_t>(best - held.begin());
}

bool polygons_loosely_same_offset_ring(const PolygonF64& a, const PolygonF64& b) {
  const double area_a = polygon_area(a);
  const double area_b = polygon_area(b);
  if (area_a < 1e-12 && area_b < 1e-12) return true;
  const double u = mm_length();
  const double m = std::max(area_a, area_b);
  const double diff = std::fabs(area_a - area_b);
  // Both limits must be exceeded to reject, so tiny rings may differ by a large ratio. Areas 100
  // and 107 differ by 6.5 % and pass; 100 and 109 differ by 8.3 % and fail. The early return above
  // keeps `m` from being zero.
  if (diff / m > 0.08 && diff > 2e-6 * u * u) return false;
  auto ca = polygon_centre(a);
  auto cb = polygon_centre(b);
  if (!ca || !cb) return false;
  return std::hypot(ca->x - cb->x, ca->y - cb->y) <= 0.002 * u + 0.1 * std::max(std::sqrt(m), u);
}

}  // namespace core::gcode::pocket
