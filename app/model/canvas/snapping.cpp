/*
 * Finds the place near the pointer that a drawing action should snap to. Shapes are first turned
 * into candidate points in world coordinates, and into edges for the kinds that have straight
 * sides handled here. The search then keeps the nearest candidate within a radius that is fixed in
 * screen pixels, with points taking precedence over edges. When nothing is near enough, the
 * pointer position comes back unchanged and marked as not found.
 */
#include "app/model/canvas/snapping.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas {
namespace {

namespace drawing = core::drawing;

Point from(drawing::Point p) { return {p.x, p.y}; }
Point midpoint(Point a, Point b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// Treats the points as an open path: n points give n - 1 midpoints, with none between the last and
// the first. Comparing i + 1 with the size, rather than i with size - 1, keeps an empty span from
// wrapping the unsigned count.
void add_midpoints(std::vector<Point>& out, std::span<const Point> points) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) out.push_back(midpoint(points[i], points[i + 1]));
}

void add_points_with_midpoints(std::vector<Point>& out, std::span<const drawing::Point> ring) {
  const std::size_t first = out.size();
  for (const drawing::Point& p : ring) out.push_back(from(p));
  // Only the points just added are copied, not those of earlier shapes. The copy is needed because
  // add_midpoints pushes into `out`, which may reallocate and leave a span over its own storage
  // dangling.
  const std::vector<Point> copied(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  add_midpoints(out, copied);
}

Point on_circle(float cx, float cy, float r, float angle) { return {cx + r * std::cos(angle), cy + r * std::sin(angle)}; }

std::vector<Point> polygon_vertices(const drawing::Polygon& p) {
  std::vector<Point> out;
  for (const drawing::Point& v :
       core::geometry::outline::regular_polygon_world_vertices(p.sides, p.center_x, p.center_y, p.radius, p.rotation)) {
    out.push_back(from(v));
  }
  return out;
}

std::vector<Point> polyline_points(const drawing::Polyline& p) {
  std::vector<Point> out;
  for (const drawing::Point& v : drawing::polyline_world_points(p.points, p.rotation)) out.push_back(from(v));
  return out;
}

void add_shape_points(std::vector<Point>& out, const drawing::Shape& shape) {
  // The branch is picked at compile time for each geometry type, so it may use fields that other
  // types lack. A type without a branch adds no points.
  std::visit(
      [&out](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, drawing::Square>) {
          for (const Point p : collect_square_snap_points(g.center_x, g.center_y, g.width, g.height, g.rotation)) {
            out.push_back(p);
          }
        } else if constexpr (std::is_same_v<G, drawing::Circle>) {
          out.push_back({g.center_x, g.center_y});
          out.push_back({g.center_x + g.radius, g.center_y});
          out.push_back({g.center_x, g.center_y + g.radius});
          out.push_back({g.center_x - g.radius, g.center_y});
          out.push_back({g.center_x, g.center_y - g.radius});
        } else if constexpr (std::is_same_v<G, drawing::Ellipse>) {
          const float a = g.rotation * drawing::kDegreesToRadians;
          const float c = std::cos(a);
          const float s = std::sin(a);
          out.push_back({g.center_x, g.center_y});
          // The ends of both axes, turned with the shape. At 90 degrees c is 0 and s is 1, so the
          // radius_x end lies at (center_x, center_y + radius_x) and the radius_y end at (center_x
          // - radius_y, center_y).
          out.push_back({g.center_x + g.radius_x * c, g.center_y + g.radius_x * s});
          out.push_back({g.center_x - g.radius_x * c, g.center_y - g.radius_x * s});
          out.push_back({g.center_x - g.radius_y * s, g.center_y + g.radius_y * c});
          out.push_back({g.center_x + g.radius_y * s, g.center_y - g.radius_y * c});
        } else if constexpr (std::is_same_v<G, drawing::Polygon>) {
          out.push_back({g.center_x, g.center_y});
          const std::vector<Point> v = polygon_vertices(g);
          out.insert(out.end(), v.begin(), v.end());
          // The modulo closes the outline: with six vertices, the last one is paired with vertex
          // 0. Polylines below stay open instead.
          for (std::size_t i = 0; i < v.size(); ++i) out.push_back(midpoint(v[i], v[(i + 1) % v.size()]));
        } else if constexpr (std::is_same_v<G, drawing::Polyline>) {
          const std::vector<Point> v = polyline_points(g);
          out.insert(out.end(), v.begin(), v.end());
          add_midpoints(out, v);
        } else if constexpr (std::is_same_v<G, drawing::Arc>) {
          // Rotation is in degrees while the start and end angles are already in radians, so only
          // the rotation is converted before they are added.
          const float turn = g.rotation * drawing::kDegreesToRadians;
          out.push_back({g.center_x, g.center_y});
          out.push_back(on_circle(g.center_x, g.center_y, g.radius, g.start_angle + turn));
          out.push_back(on_circle(g.center_x, g.center_y, g.radius, g.end_angle + turn));
          // The middle of the sweep, found by averaging the angles: from 0 to pi it sits at pi /
          // 2, before the turn.
          out.push_back(on_circle(g.center_x, g.center_y, g.radius, (g.start_angle + g.end_angle) * 0.5f + turn));
        } else if constexpr (std::is_same_v<G, drawing::JoinedPath>) {
          // Each segment adds its own ends, so a joint shared by two neighbours is listed twice.
          // That does not change the search, which keeps the first of equal distances.
          for (const drawing::JoinedPathSegment& segment : g.segments) {
            if (const auto* line = std::get_if<drawing::LineSegment>(&segment)) {
              out.push_back(from(line->start));
              out.push_back(from(line->end));
            } else if (const auto* arc = std::get_if<drawing::ArcSegment>(&segment)) {
              const float turn = arc->rotation * drawing::kDegreesToRadians;
              out.push_back(on_circle(arc->center_x, arc->center_y, arc->radius, arc->start_angle + turn));
              out.push_back(on_circle(arc->center_x, arc->center_y, arc->radius, arc->end_angle + turn));
              out.push_back({arc->center_x, arc->center_y});
            }
          }
        } else if constexpr (std::is_same_v<G, drawing::Text>) {
          out.push_back({g.center_x, g.center_y});
        } else if constexpr (std::is_same_v<G, drawing::RasterImage>) {
          // The image is stored by its minimum corner, so half its size is added to get the
          // centre: min_x 10 with width 4 gives 12. The rotation is then applied about that
          // centre.
          for (const Point p : collect_square_snap_points(g.min_x + g.width * 0.5f, g.min_y + g.height * 0.5f, g.width,
                                                          g.height, g.rotation)) {
            out.push_back(p);
          }
        } else if constexpr (std::is_same_v<G, drawing::Model3d>) {
          // Only the first two components of centre and size are used, so a model snaps by its
          // flat, rotated footprint.
          const auto& m = *g.model;
          for (const Point p : collect_square_snap_points(m.center[0], m.center[1], m.size[0], m.size[1], m.rotation)) {
            out.push_back(p);
          }
        } else if constexpr (std::is_same_v<G, drawing::Region>) {
          for (const drawing::RegionComponent& component : g.components) {
            add_points_with_midpoints(out, component.exterior);
            for (const drawing::Ring& hole : component.holes) add_points_with_midpoints(out, hole);
          }
        }
      },
      shape.geometry);
}

// The squared snap radius in world units; none without a usable scale.
std::optional<float> snap_bound(float pixels_per_unit) {
  // Rejects NaN, infinity, zero and negative scales. Zero would make the radius infinite, and a
  // negative scale would pass unnoticed once squared.
  if (!std::isfinite(pixels_per_unit) || !(pixels_per_unit > 0.0f)) return std::nullopt;
  // The pixel distance stays constant on screen, so zooming in shrinks the world radius: at 2
  // pixels per unit it is half of kShapeSnapPixels.
  const float radius = kShapeSnapPixels / pixels_per_unit;
  return radius * radius;
}

float squared_distance(Point a, Point b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The nearest point of the segment to `p`: its start when it has no length.
Point nearest_on_segment(const SnapSegment& s, Point p) {
  const double dx = static_cast<double>(s.b.x) - s.a.x;
  const double dy = static_cast<double>(s.b.y) - s.a.y;
  const double length2 = dx * dx + dy * dy;
  // The limit applies to the squared length, so segments up to about 1e-6 units long count as a
  // point. This also keeps the division below away from zero.
  if (length2 <= 1e-12) return s.a;
  // Projects `p` onto the line as a fraction of the segment. From (0, 0) to (10, 0), the point (3,
  // 4) gives 30 / 100 = 0.3 and the foot (3, 0).
  double t = ((static_cast<double>(p.x) - s.a.x) * dx + (static_cast<double>(p.y) - s.a.y) * dy) / length2;
  // Keeps the foot between the ends: for the same segment, (15, 2) gives 1.5, which becomes 1 and
  // yields (10, 0).
  t = std::clamp(t, 0.0, 1.0);
  return {static_cast<float>(s.a.x + t * dx), static_cast<float>(s.a.y + t * dy)};
}

}  // namespace

// The order is fixed: centre, four corners around the outline, then four edge midpoints.
// shape_snap_segments relies on indices 1 to 4 being the corners. Offsets are rotated before the
// centre is added; for width 4, height 2, centre (0, 0) and 90 degrees, the corner (-2, -1) lands
// at (1, -2).
std::array<Point, 9> collect_square_snap_points(float center_x, float center_y, float width, float height,
                                                float rotation_degrees) {
  const float hw = width * 0.5f;
  const float hh = height * 0.5f;
  const float a = rotation_degrees * drawing::kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const auto at = [&](float lx, float ly) { return Point{center_x + c * lx - s * ly, center_y + s * lx + c * ly}; };
  return {Point{center_x, center_y}, at(-hw, -hh), at(hw, -hh), at(hw, hh), at(-hw, hh),
          at(0.0f, -hh),             at(hw, 0.0f), at(0.0f, hh), at(-hw, 0.0f)};
}

std::vector<Point> shape_snap_points(std::span<const drawing::Shape> shapes,
                                     std::optional<std::span<const Point>> extra_points) {
  std::vector<Point> out;
  for (const drawing::Shape& shape : shapes) add_shape_points(out, shape);
  // The extra points are taken as one open path, with midpoints between neighbours. A missing span
  // and an empty one both add nothing.
  if (extra_points && !extra_points->empty()) {
    out.insert(out.end(), extra_points->begin(), extra_points->end());
    add_midpoints(out, *extra_points);
  }
  return out;
}

// Squares and polygons give closed rings and polylines open chains. Other kinds give no edges and
// can be snapped to only through their points.
std::vector<SnapSegment> shape_snap_segments(std::span<const drawing::Shape> shapes) {
  std::vector<SnapSegment> out;
  const auto ring = [&out](const std::vector<Point>& v, bool closed) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) out.push_back({v[i], v[i + 1]});
    if (closed && v.size() > 1) out.push_back({v.back(), v.front()});
  };
  for (const drawing::Shape& shape : shapes) {
    if (const auto* sq = std::get_if<drawing::Square>(&shape.geometry)) {
      const auto p = collect_square_snap_points(sq->center_x, sq->center_y, sq->width, sq->height, sq->rotation);
      // Skips the centre at index 0 and the edge midpoints from index 5 on, which would otherwise
      // be joined into false edges.
      ring({p[1], p[2], p[3], p[4]}, true);
    } else if (const auto* polygon = std::get_if<drawing::Polygon>(&shape.geometry)) {
      ring(polygon_vertices(*polygon), true);
    } else if (const auto* polyline = std::get_if<drawing::Polyline>(&shape.geometry)) {
      ring(polyline_points(*polyline), false);
    }
  }
  return out;
}

// Rebuilds the candidate list on each call and scans it in full. The starting bound is the squared
// radius, so distances are compared without square roots.
SnapResult snap_to_shape_points(std::span<const drawing::Shape> shapes,
                                std::optional<std::span<const Point>> extra_points, Point world,
                                float pixels_per_unit) {
  const std::optional<float> bound = snap_bound(pixels_per_unit);
  if (!bound) return {world.x, world.y, false};
  float best = *bound;
  std::optional<Point> kept;
  for (const Point candidate : shape_snap_points(shapes, extra_points)) {
    const float d = squared_distance(candidate, world);
    // The strict comparison means that a candidate exactly at the radius does not snap, and that
    // of two equally near candidates the earlier one in the list wins.
    if (d < best) {
      best = d;
      kept = candidate;
    }
  }
  if (!kept) return {world.x, world.y, false};
  return {kept->x, kept->y, true};
}

// Points are tried first, and edges only if no point is in range. An edge's nearest spot is never
// farther than its own corner, so a single search over both would let edges pull the pointer away
// from nearby corners.
SnapResult snap_to_shape_points_and_lines(std::span<const drawing::Shape> shapes,
                                          std::optional<std::span<const Point>> extra_points, Point world,
                                          float pixels_per_unit) {
  const SnapResult on_point = snap_to_shape_points(shapes, extra_points, world, pixels_per_unit);
  if (on_point.found) return on_point;
  const std::optional<float> bound = snap_bound(pixels_per_unit);
  // An unusable scale has already made the point search fail, so that result, holding the
  // unchanged pointer position, is returned again.
  if (!bound) return on_point;
  float best = *bound;
  std::optional<Point> kept;
  for (const SnapSegment& segment : shape_snap_segments(shapes)) {
    const Point foot = nearest_on_segment(segment, world);
    const float d = squared_distance(foot, world);
    if (d < best) {
      best = d;
      kept = foot;
    }
  }
  if (!kept) return on_point;
  return {kept->x, kept->y, true};
}

}  // namespace app::canvas
