/*
 * Builds simple parts, applies a placement to them and measures what the placed shapes share or
 * how far apart they are. A test takes a NestPart and its Placement, gets the moved polygons, and
 * passes them either to the clipper for the shared area or, as plain rings, to the distance code.
 * The distance code uses only its own floating-point geometry, which makes it an independent check
 * of the gap.
 */
#pragma once
// Part builders and placement checks shared by the nesting tests.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/nesting/nesting.hpp"

namespace core::nesting::testing {

// Closed and counter-clockwise as long as x0 < x1 and y0 < y1.
inline RingF64 rect_ring(double x0, double y0, double x1, double y1) {
  return RingF64{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

inline NestPart rect_part(double w, double h, std::uint32_t copies, double x0 = 0.0, double y0 = 0.0) {
  return NestPart{{PolygonF64{rect_ring(x0, y0, x0 + w, y0 + h), {}}}, copies};
}

// A square frame with a square window.
inline NestPart frame_part(double outer, double inner, std::uint32_t copies) {
  // The thickness of the frame on each side: an outer 40 with an inner 30 gives 5.
  const double m = (outer - inner) / 2.0;
  RingF64 hole = rect_ring(m, m, m + inner, m + inner);
  // Reversed so that the hole winds against the exterior.
  std::reverse(hole.begin(), hole.end());
  return NestPart{{PolygonF64{rect_ring(0, 0, outer, outer), {hole}}}, copies};
}

// Turns about the pivot first and shifts afterwards. For a pivot of (20, 12) and 90 degrees, the
// point (5, 7) is offset by (-15, -5), turns to (5, -15) and lands on (25, -3) before dx and dy
// are added.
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
  // Clipper coordinates are scaled by the multiplier on both axes, so an area has to be divided by
  // its square: a multiplier of 100 would mean 10,000.
  const double m = geo::clipper_multiplier();
  return std::fabs(area) / (m * m);
}

// Distances are measured edge to edge on the placed outlines, so that nothing
// of the nesting code's growth or fit test takes part in the measurement.
inline double point_segment(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double ux = b.x - a.x;
  const double uy = b.y - a.y;
  const double len2 = ux * ux + uy * uy;
  // The zero-length case does occur: a ring that repeats its first point yields an edge from that
  // point to itself. Then t is 0 and the distance to the point is used, without a division by
  // zero.
  const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * ux + (p.y - a.y) * uy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * ux), p.y - (a.y + t * uy));
}

// Positive when b lies to the left of the line from o to a, negative to the right, 0 when the
// three are in line.
inline double cross(const PointF64& o, const PointF64& a, const PointF64& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline double segment_segment(const PointF64& a, const PointF64& b, const PointF64& c, const PointF64& d) {
  const double d1 = cross(a, b, c);
  const double d2 = cross(a, b, d);
  const double d3 = cross(c, d, a);
  const double d4 = cross(c, d, b);
  // Only a true crossing is caught here. Segments that touch or overlap in line have an end point
  // on the other segment, so the minimum below gives 0 for them, apart from rounding.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0;
  return std::min({point_segment(a, c, d), point_segment(b, c, d), point_segment(c, a, b), point_segment(d, a, b)});
}

inline std::vector<RingF64> rings_of(const std::vector<PolygonF64>& polygons) {
  std::vector<RingF64> out;
  for (const PolygonF64& polygon : polygons) {
    out.push_back(polygon.exterior);
    for (const RingF64& hole : polygon.holes) out.push_back(hole);
  }
  return out;
}

// Even-odd over all rings.
inline bool inside(const PointF64& p, const std::vector<RingF64>& rings) {
  bool in = false;
  for (const RingF64& ring : rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      // One end must be above p.y and the other not, so a corner at the height of p is not counted
      // twice, and a horizontal edge is skipped before the division by its zero height.
      if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
          p.x < ring[j].x + (p.y - ring[j].y) * (ring[i].x - ring[j].x) / (ring[i].y - ring[j].y)) {
        in = !in;
      }
    }
  }
  return in;
}

// 0 when the parts cross or one lies inside the other's material.
inline double part_distance(const std::vector<RingF64>& a, const std::vector<RingF64>& b) {
  // For parts made of one polygon a single point is enough: if the outlines cross, the edge loop
  // finds 0 anyway, and if not, one part lies wholly inside or outside the other. A part in a
  // window counts as outside the material, so its distance to the window edge is measured. Both
  // lists need a first ring with at least one point.
  if (inside(a.front().front(), b) || inside(b.front().front(), a)) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (const RingF64& ra : a) {
    for (const RingF64& rb : b) {
      for (std::size_t i = 0, j = ra.size() - 1; i < ra.size(); j = i++) {
        for (std::size_t k = 0, l = rb.size() - 1; k < rb.size(); l = k++) {
          best = std::min(best, segment_segment(ra[j], ra[i], rb[l], rb[k]));
        }
      }
    }
  }
  return best;
}

}  // namespace core::nesting::testing
