/*
 * Replaces the corners of a vertex list by sampled arcs and returns the exact arcs beside the
 * points. filleted_shape_outline brings each supported shape kind to one form, a vertex list with
 * radii and treatments keyed by vertex index, and hands it to bake_vertices. That works out the
 * winding, then walks the vertices in order and appends either a vertex itself or the samples of
 * the arc that treat gives for it. The keys must match the vertex order, since nothing else ties a
 * radius to its corner.
 */
#include "core/shape_geometry/fillet_outline.hpp"

#include <cmath>
#include <variant>

#include "core/geometry/corner_relief.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/acute_tbone.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::geometry::fillet_outline {
namespace {

using namespace core::drawing;
namespace relief = core::geometry::corner_relief;

// Both radius tests below use this limit, so a rectangle corner kept by the filter in
// filleted_shape_outline is not dropped again in bake_vertices.
constexpr float kMinRadius = 0.0001f;

// The common form of the different relief results, so that bake_vertices samples them in one way.
// The direction is later cast to ArcDirection, so its numbers must agree with that enum.
struct Corner {
  Point start;
  Point end;
  Point centre;
  float radius = 0.0f;
  std::uint8_t direction = 0;
};

std::optional<Corner> treat(FilletType type, bool clockwise, Point prev, Point v, Point next, float r,
                            bool internal) {
  const float unit_scale = static_cast<float>(100.0 / clipper_multiplier());
  switch (type) {
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit: {
      auto f = relief::calculate_tbone_fillet(type == FilletType::TBoneExit, clockwise, prev, v, next, r, unit_scale);
      if (!f) return std::nullopt;
      return Corner{f->start, f->end, f->centre, f->radius, static_cast<std::uint8_t>(f->clockwise ? 1 : 0)};
    }
    case FilletType::DogBone: {
      auto f = relief::calculate_dogbone_fillet(prev, v, next, r, unit_scale);
      if (!f) return std::nullopt;
      // The relief gives its centre as an offset (i, j) from the start point; the length of that
      // offset is the radius, held above zero in the next statement.
      const Point centre{f->start.x + f->i, f->start.y + f->j};
      return Corner{f->start, f->end, centre, std::max(std::hypot(f->i, f->j), 0.000001f),
                    static_cast<std::uint8_t>(f->clockwise ? 1 : 0)};
    }
    case FilletType::Regular:
      break;
  }
  // Reached by Regular corners only, as the other types have returned by now. The arc ends lie r
  // along each edge from the vertex: at (-10, 5) between (-10, -5) and (10, 5), r = 2 gives (-10,
  // 3) and (-8, 5).
  if (internal) {
    const float ax = prev.x - v.x, ay = prev.y - v.y, bx = next.x - v.x, by = next.y - v.y;
    const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // An edge of no length has no direction and would divide by zero below.
    if (la < 0.000001f || lb < 0.000001f) return std::nullopt;
    return Corner{{v.x + r * ax / la, v.y + r * ay / la}, {v.x + r * bx / lb, v.y + r * by / lb}, v, r, 2};
  }
  auto f = relief::calculate_fillet_arc(prev, v, next, r);
  if (!f) return std::nullopt;
  return Corner{f->start, f->end, f->center, f->radius, static_cast<std::uint8_t>(f->clockwise ? 1 : 0)};
}

template <class V>
V value_or(const CornerMap<V>& map, std::size_t i, V fallback) {
  auto it = map.find(i);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

FilletedOutline bake_vertices(std::span<const Point> vertices, bool closed, const CornerMap<float>& radii,
                              const CornerMap<FilletType>& types, const std::array<bool, 4>* internal_corners) {
  FilletedOutline out;
  out.closed = closed;
  const std::size_t n = vertices.size();
  bool clockwise = false;
  if (n > 2) {
    // Twice the signed area; with y upwards a negative sum means clockwise. The corners (-10, 5),
    // (10, 5), (10, -5), (-10, -5) add -100 each, so -400.
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const Point a = vertices[i], b = vertices[(i + 1) % n];
      sum += a.x * b.y - b.x * a.y;
    }
    clockwise = sum < 0.0f;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Point v = vertices[i];
    const float r = value_or(radii, i, 0.0f);
    // This must come before the neighbours are looked up: at the first vertex of an open list i -
    // 1 would wrap round, and at the last i + 1 would pass the end.
    const bool sharp = n < 3 || r <= kMinRadius || (!closed && (i == 0 || i + 1 == n));
    if (sharp) {
      out.points.push_back(v);
      continue;
    }
    const Point prev = vertices[closed ? (i + n - 1) % n : i - 1];
    const Point next = vertices[closed ? (i + 1) % n : i + 1];
    const bool internal = internal_corners && i < 4 && (*internal_corners)[i];
    auto corner = treat(value_or(types, i, FilletType::Regular), clockwise, prev, v, next, r, internal);
    if (!corner) {
      out.points.push_back(v);
      continue;
    }
    auto samples = core::geometry::outline::sample_directed_arc(
        static_cast<core::geometry::outline::ArcDirection>(corner->direction), corner->centre.x, corner->centre.y,
        corner->radius, corner->start, corner->end);
    // Two arcs that use up a whole side meet in one point, which would otherwise be listed twice.
    // With radius 5 at both ends of a side of length 10, the second arc starts where the first
    // ended.
    std::size_t first = 0;
    if (!out.points.empty() && !samples.empty() && std::fabs(out.points.back().x - samples[0].x) < 0.00001f &&
        std::fabs(out.points.back().y - samples[0].y) < 0.00001f) {
      first = 1;
    }
    out.points.insert(out.points.end(), samples.begin() + static_cast<std::ptrdiff_t>(first), samples.end());
    out.arcs.push_back(
        {corner->centre.x, corner->centre.y, corner->radius, corner->start, corner->end, corner->direction});
  }
  return out;
}

std::optional<FilletedOutline> filleted_shape_outline(const Shape& shape) {
  // The converted geometry has to live until the return, because the reference and the pointers
  // taken below may point into it.
  auto changed = core::geometry::acute_tbone::geometry_with_acute_tbones_as_dogbones(shape.geometry);
  const ShapeGeometry& geometry = changed ? *changed : shape.geometry;
  if (const auto* sq = std::get_if<Square>(&geometry)) {
    CornerMap<float> radii;
    CornerMap<FilletType> types;
    for (std::size_t k = 0; k < 4; ++k) {
      if (sq->corner_radius[k] > kMinRadius) {
        radii[k] = sq->corner_radius[k];
        types[k] = sq->fillet_type[k];
      }
    }
    if (radii.empty()) return std::nullopt;
    const float hw = sq->width / 2.0f, hh = sq->height / 2.0f;
    const float theta = sq->rotation * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    std::vector<Point> corners;
    // The order, top left and then clockwise, fixes which entry of the radius, type and internal
    // arrays belongs to which corner. Each point is turned about the centre: at 90 degrees the
    // offset (-10, 5) becomes (-5, -10).
    for (Point p : {Point{-hw, hh}, Point{hw, hh}, Point{hw, -hh}, Point{-hw, -hh}}) {
      corners.push_back({sq->center_x + c * p.x - s * p.y, sq->center_y + s * p.x + c * p.y});
    }
    return bake_vertices(corners, true, radii, types, &sq->internal_corners);
  }
  if (const auto* pg = std::get_if<core::drawing::Polygon>(&geometry)) {
    // The map's emptiness decides, not its values: a map holding only zero radii still yields an
    // outline, with sharp corners.
    if (pg->corner_fillets.empty()) return std::nullopt;
    const auto vertices = core::geometry::outline::regular_polygon_vertices(*pg);
    return bake_vertices(vertices, true, pg->corner_fillets, pg->fillet_type, nullptr);
  }
  if (const auto* pl = std::get_if<Polyline>(&geometry)) {
    if (pl->corner_fillets.empty()) return std::nullopt;
    std::vector<Point> world = polyline_world_points(pl->points, pl->rotation);
    bool closed = false;
    // Without its repeated last point the list wraps cleanly, and vertex 0 gets a real neighbour
    // on both sides. A radius keyed to the dropped point is then never looked up.
    if (world.size() > 2 && std::fabs(world.back().x - world.front().x) < 0.00001f &&
        std::fabs(world.back().y - world.front().y) < 0.00001f) {
      closed = true;
      world.pop_back();
    }
    return bake_vertices(world, closed, pl->corner_fillets, pl->fillet_type, nullptr);
  }
  return std::nullopt;
}

}  // namespace core::geometry::fillet_outline
