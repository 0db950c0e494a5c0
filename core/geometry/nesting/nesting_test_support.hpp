#pragma once
// Part builders and placement checks shared by the nesting tests.

#include <cmath>
#include <numbers>
#include <vector>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/nesting/nesting.hpp"

namespace core::nesting::testing {

inline RingF64 rect_ring(double x0, double y0, double x1, double y1) {
  return RingF64{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

inline NestPart rect_part(double w, double h, std::uint32_t copies, double x0 = 0.0, double y0 = 0.0) {
  return NestPart{{PolygonF64{rect_ring(x0, y0, x0 + w, y0 + h), {}}}, copies};
}

// A square frame with a square window.
inline NestPart frame_part(double outer, double inner, std::uint32_t copies) {
  const double m = (outer - inner) / 2.0;
  RingF64 hole = rect_ring(m, m, m + inner, m + inner);
  std::reverse(hole.begin(), hole.end());
  return NestPart{{PolygonF64{rect_ring(0, 0, outer, outer), {hole}}}, copies};
}

inline PointF64 place_point(const Placement& p, const PointF64& q) {
  const double a = p.angle_deg * std::numbers::pi / 180.0;
  const double x = q.x - p.pivot_x;
  const double y = q.y - p.pivot_y;
  return PointF64{p.pivot_x + std::cos(a) * x - std::sin(a) * y + p.dx,
                  p.pivot_y + std::sin(a) * x + std::cos(a) * y + p.dy};
}

inline std::vector<PolygonF64> placed_polygons(const NestPart& part, const Placement& p) {
  std::vector<PolygonF64> out;
  for (const PolygonF64& polygon : part.polygons) {
    PolygonF64 moved;
    for (const PointF64& q : polygon.exterior) moved.exterior.push_back(place_point(p, q));
    for (const RingF64& hole : polygon.holes) {
      RingF64 ring;
      for (const PointF64& q : hole) ring.push_back(place_point(p, q));
      moved.holes.push_back(ring);
    }
    out.push_back(moved);
  }
  return out;
}

// Area shared by two sets of polygons (holes count as outside).
inline double shared_area(const std::vector<PolygonF64>& a, const std::vector<PolygonF64>& b) {
  namespace geo = core::geometry;
  const geo::ClipperPolygons result =
      geo::clipper_intersect(geo::geo_polygons_to_clipper(a), geo::geo_polygons_to_clipper(b));
  double area = 0.0;
  for (const geo::ClipperPolygon& polygon : result) {
    for (const geo::ClipperPath& path : polygon) area += geo::clipper::path_area(path.points);
  }
  const double m = geo::clipper_multiplier();
  return std::fabs(area) / (m * m);
}

}  // namespace core::nesting::testing
