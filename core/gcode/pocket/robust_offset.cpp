/*
 * Offsets integer polygons through a replaceable inflate function and turns the results back into
 * float polygons, filtered by area. One offset request is tried at up to six arc tolerances, and
 * the largest-step search runs that whole retry for each distance it probes. The search reads an
 * empty result as "too far", so its bisection relies on larger distances staying empty once one
 * is. Results are converted path by path, so a hole comes out as a filled polygon of its own, and
 * the area filter judges it like any other piece.
 */
#include "core/gcode/pocket/robust_offset.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gcode/pocket/offset_components.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {

using core::geometry::ClipperPath;
using core::geometry::EndType;
using core::geometry::JoinType;

ClipperPolygons round_inflate(const ClipperPolygons& paths, double delta, double miter_limit, double arc_tolerance) {
  return core::geometry::clipper_inflate(paths, JoinType::Round, EndType::Polygon, delta, miter_limit, arc_tolerance);
}

ClipperPolygons try_clipper_inflate(const ClipperPolygons& paths, double delta, double miter_limit,
                                    double arc_tolerance, const Inflater& inflate) {
  // NaN needs its own test, because std::max(NaN, 1e-6) returns the NaN.
  const double e = std::isnan(arc_tolerance) ? 1e-6 : std::max(arc_tolerance, 1e-6);
  for (double factor : {1.0, 2.0, 4.0, 8.0, 0.5, 0.25}) {
    ClipperPolygons out = inflate(paths, delta, miter_limit, std::max(factor * e, 1e-6));
    if (!out.empty()) return out;
  }
  return {};
}

std::optional<OffsetResult> try_clipper_inflate_largest_step(const ClipperPolygons& paths, double delta,
                                                             double miter_limit, double arc_tolerance,
                                                             double minimum_step, const Inflater& inflate) {
  // Negated so that a NaN delta is turned away together with a zero one.
  if (!(std::fabs(delta) >= 1e-12)) return std::nullopt;
  const double s = delta < 0 ? -1.0 : 1.0;
  const double d = std::fabs(delta);
  auto attempt = [&](double distance) {
    return try_clipper_inflate(paths, distance, miter_limit, arc_tolerance, inflate);
  };

  if (ClipperPolygons out = attempt(delta); !out.empty()) return OffsetResult{std::move(out), delta};
  for (double factor : {0.99999999, 0.999999, 0.9999}) {
    // A step within 0.01 % of the minimum, or below it, is left to the probe of the minimum
    // itself.
    if (!(minimum_step * 1.0001 < d * factor)) continue;
    if (ClipperPolygons out = attempt(s * d * factor); !out.empty())
      return OffsetResult{std::move(out), s * d * factor};
  }
  // Capped at d: with a minimum step above the delta, lo equals hi and the bisection does not run.
  double lo = std::min(std::max(minimum_step, 1e-9), d);
  if (attempt(s * lo).empty()) return std::nullopt;
  double hi = d;
  const double tolerance = d * 1e-4 + 1e-6;
  // lo has given a result and hi has come back empty, and each halving keeps it so. For d = 4 and
  // a minimum of 0.1 the gap of 3.9 falls below 0.000401 after 14 halvings.
  for (int i = 0; i < 22 && hi - lo > tolerance; ++i) {
    const double mid = (hi + lo) * 0.5;
    if (!attempt(s * mid).empty()) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // The probes keep no polygons, so the offset is run once more at the distance found.
  if (ClipperPolygons out = attempt(s * lo); !out.empty()) return OffsetResult{std::move(out), s * lo};
  return std::nullopt;
}

Polygons clipper_polygon_to_geo_rings(const ClipperPolygon& polygon) {
  const double m = core::geometry::clipper_multiplier();
  const double u = mm_length();
  Polygons out;
  for (const ClipperPath& path : polygon) {
    if (path.points.size() <= 2) continue;
    RingF64 ring;
    ring.reserve(path.points.size() + 1);
    for (const auto& p : path.points) ring.push_back(core::geometry::from_clipper_point(p, m));
    PolygonF64 piece{closed_ring(std::move(ring)), {}};
    if (core::geometry::polygon_area(piece) > u * u * 1e-9) out.push_back(std::move(piece));
  }
  return out;
}

Polygons collect_offset_polygons_from_inflate_result(const ClipperPolygons& result, const Bounds& bounds,
                                                     bool roughing_filter, double reference_area, float unit_scale) {
  const double u = mm_length();
  const double a_min = std::max(std::max(reference_area, u * u) * 1e-8, 1e-12);
  // Allows 0.1 % of growth, so 100.1 for a reference of 100. A reference of 0 leaves the window
  // empty, as a_min is at least 1e-12.
  const double a_max = 1.001 * reference_area;
  Polygons out;
  for (const ClipperPolygon& polygon : result) {
    for (PolygonF64& piece : clipper_polygon_to_geo_rings(polygon)) {
      const bool keep =
          roughing_filter ? pocket_component_passes_roughing_filter(piece, bounds, reference_area, unit_scale)
                          : [&] {
                              const double a = core::geometry::polygon_area(piece);
                              return a >= a_min && a <= a_max;
                            }();
      if (keep) out.push_back(std::move(piece));
    }
  }
  return out;
}

double polygon_outer_filled_disk_area(const PolygonF64& polygon) {
  return std::fabs(core::geometry::ring_signed_area(closed_ring(polygon.exterior)));
}

PolygonF64 circle_tool_center_polygon(std::uint64_t segments, double cx, double cy, double radius) {
  const std::uint64_t m = std::max<std::uint64_t>(segments, 12);
  RingF64 ring;
  ring.reserve(m + 2);
  // k = m repeats the first angle only up to rounding, so closing the ring may add one more point;
  // hence room for m + 2.
  for (std::uint64_t k = 0; k <= m; ++k) {
    const double theta = static_cast<double>(k) * 2.0 * std::numbers::pi / static_cast<double>(m);
    ring.push_back({cx + radius * std::cos(theta), cy + radius * std::sin(theta)});
  }
  return PolygonF64{closed_ring(std::move(ring)), {}};
}

}  // namespace core::gcode::pocket
