/*
 * Closes a list of points into a ring and hands it, as a polygon without holes, to the pocket
 * generator at the precision of the job's unit. The fillet variant first bakes the corner radii
 * into the points, then takes the same path.
 */
#include "core/gcode/pocket/polyline_pocket.hpp"

#include <cmath>

#include "core/gcode/profile/common.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

using core::geometry::PointF32;

std::string generate_polyline_pocket(const std::vector<PointF32>& points,
                                     const core::gcode::gcode::GCodeConfig& config) {
  if (points.size() <= 2) return {};
  RingF64 ring;
  ring.reserve(points.size() + 1);
  for (const PointF32& p : points) ring.push_back({p.x, p.y});
  const PointF64 first = ring.front();
  const PointF64 last = ring.back();
  // The first point is appended at most once: a gap over 0.001 is closed here, a smaller mismatch
  // by the next line, so the ring ends exactly on its start.
  if (std::fabs(first.x - last.x) > 0.001 || std::fabs(first.y - last.y) > 0.001) ring.push_back(first);
  if (!(ring.back() == ring.front())) ring.push_back(ring.front());
  const PolygonF64 polygon{std::move(ring), {}};
  return generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit(config.unit), config,
                                            polygon);
}

std::string generate_polyline_pocket_with_fillets_at_contact(
    const std::vector<PointF32>& points, const core::drawing::CornerMap<float>& radii,
    const core::drawing::CornerMap<core::drawing::FilletType>& types, const core::gcode::gcode::GCodeConfig& config) {
  if (points.size() <= 2) return {};
  const PointF32 first = points.front();
  const PointF32 last = points.back();
  // Refuses an open polyline instead of closing it, and tests to 1e-6 rather than the 0.001 above.
  // The negated form also sends NaN end coordinates here.
  if (!(std::fabs(first.x - last.x) < 1e-6f && std::fabs(first.y - last.y) < 1e-6f)) {
    return std::string(kPolylineNotClosedLine);
  }
  const float unit = config.is_inch() ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  return generate_polyline_pocket(core::gcode::output::common::bake_fillets_to_contour(points, radii, types, unit),
                                  config);
}

}  // namespace core::gcode::pocket
