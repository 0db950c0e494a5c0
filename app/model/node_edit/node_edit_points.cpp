/*
 * Turns a shape into a list of editable knots and evaluates the spline that smooth lists describe.
 * build_node_edit_points picks a branch by geometry type: outlines with corners give sharp knots
 * in world coordinates, while circles, ellipses and arcs give eight spline control points. A
 * polyline can go either way, because one that was sampled from a spline is reduced to its control
 * knots again when its point count fits. The catmull_rom functions go the other way, from knots to
 * curve points, and share one segment formula. Closed lists do not repeat the first knot at the
 * end, and the wrap-around indexing depends on that.
 */
#include "app/model/node_edit/node_edit_points.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gcode/profile/start_anchor.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas::node_edit {

using namespace core::drawing;

namespace {

// Pi / 180. Shape rotations are in degrees, but an arc's start and end angles are added to the
// converted rotation as they are, so those are in radians.
constexpr float kDegToRad = 0.017453292f;

// One point of the segment from p1 to p2 with neighbours p0 and p3.
PointF32 catmull_rom(PointF32 p0, PointF32 p1, PointF32 p2, PointF32 p3, float t) {
  // At t = 0 the formula gives p1 and at t = 1 it gives p2, so the curve passes through its knots;
  // p0 and p3 only shape the slopes there. On one axis, the values 0, 0, 10, 10 give 5 at t = 0.5
  // and about 2.03 at t = 0.25.
  const float t2 = t * t;
  const float t3 = t2 * t;
  const auto axis = [&](float a0, float a1, float a2, float a3) {
    return 0.5f * (2.0f * a1 + (a2 - a0) * t + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * t2 +
                   (-a0 + 3.0f * a1 - 3.0f * a2 + a3) * t3);
  };
  return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

PointF32 lerp(PointF32 a, PointF32 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

NodeEditPoints closed_sharp(std::vector<PointF32> knots, NodeEditMeta meta) {
  // The fields are filled by position: meta, knots, closed, smooth. Reordering NodeEditPoints
  // would silently swap the last two.
  return {std::move(meta), std::move(knots), true, false};
}

NodeEditPoints from_polyline(const Shape& shape, const core::drawing::Polyline& line) {
  std::vector<PointF32> points = core::drawing::polyline_world_points(line.points, line.rotation);
  NodeEditPoints out;
  // The size is tested first, so front and back are not read on an empty list, and two coinciding
  // points stay an open line.
  out.closed = points.size() >= 3 && same_knot_point(points.front(), points.back());
  // Only the repeated end point is dropped, so the positions of the points before it, which the
  // corner data refers to, do not shift.
  if (out.closed) points.pop_back();
  const std::size_t n = points.size();
  // The stored value is the number of knots the polyline was sampled from. Values above 2 also
  // keep parts at 2 or more, so the remainder below never divides by zero.
  if (shape.node_edit_smooth && *shape.node_edit_smooth > 2) {
    const std::size_t k = *shape.node_edit_smooth;
    // A closed curve has as many segments as knots, an open one has one fewer. With 4 knots and 16
    // samples per segment, a closed list has 64 points (64 / 4 = 16) and an open one 49 points (48
    // / 3 = 16).
    const std::size_t span = out.closed ? n : (n == 0 ? 0 : n - 1);
    const std::size_t parts = out.closed ? k : k - 1;
    // If the points do not divide evenly, the stored count no longer fits them and the polyline is
    // treated as sharp. A quotient of 0 is refused because every knot would then be the first
    // point.
    if (span % parts == 0 && span / parts != 0) {
      const std::size_t step = span / parts;
      out.knots.reserve(k);
      // With a step of 16 and 4 knots this takes points 0, 16, 32 and 48; in the open case 48 is
      // the last point, so both ends are kept.
      for (std::size_t i = 0; i < k; ++i) out.knots.push_back(points[i * step]);
      out.smooth = true;
      // A smooth list gets default corner data: fillets and the start point refer to polyline
      // vertices, and those are not the knots here.
      out.meta = out.closed ? NodeEditMeta::default_closed_smooth() : NodeEditMeta::default_open();
      return out;
    }
  }
  out.knots = std::move(points);
  out.meta.start_point_index = line.start_point_index;
  out.meta.corner_fillets = line.corner_fillets;
  out.meta.fillet_type = line.fillet_type;
  out.meta.clockwise = line.clockwise;
  out.meta.start_point_mid_edge = line.start_point_mid_edge;
  return out;
}

NodeEditPoints from_arc(const core::drawing::Arc& arc) {
  const float r = arc.rotation * kDegToRad;
  const float a = arc.start_angle + r;
  const float b = arc.end_angle + r;
  float sweep = b - a;
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  // Brings the sweep to the sign the direction flag asks for by adding or taking off one turn.
  // With the flag set, 3 to -3 gives -6, which becomes about 0.28.
  if (arc.clockwise && sweep < 0.0f) sweep += kTurn;
  if (!arc.clockwise && sweep > 0.0f) sweep -= kTurn;
  NodeEditPoints out;
  out.knots.reserve(8);
  for (int k = 0; k < 8; ++k) {
    // Dividing by 7 puts the first and last of the eight knots exactly on the arc's ends. A sweep
    // of 3.5 gives steps of 0.5.
    const float phi = a + sweep * static_cast<float>(k) / 7.0f;
    out.knots.push_back({arc.center_x + arc.radius * std::cos(phi), arc.center_y + arc.radius * std::sin(phi)});
  }
  out.smooth = true;
  out.meta = NodeEditMeta::default_open();
  return out;
}

}  // namespace

std::vector<PointF32> round_control_knots(float center_x, float center_y, float radius_x, float radius_y,
                                          float rotation_degrees) {
  const float rot = rotation_degrees * kDegToRad;
  const float c = std::cos(rot);
  const float s = std::sin(rot);
  std::vector<PointF32> knots;
  knots.reserve(8);
  for (int k = 0; k < 8; ++k) {
    const float theta = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f;
    // The radii are applied along the ellipse's own axes first and the result is turned
    // afterwards. In the other order a rotated ellipse would keep its axes level.
    const float x = radius_x * std::cos(theta);
    const float y = radius_y * std::sin(theta);
    knots.push_back({center_x + x * c - y * s, center_y + x * s + y * c});
  }
  return knots;
}

std::optional<NodeEditPoints> build_node_edit_points(const Shape& shape) {
  return std::visit(
      [&](const auto& g) -> std::optional<NodeEditPoints> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          const auto corners =
              core::gcode::profile::start_anchor::square_world_corners(g.center_x, g.center_y, g.width, g.height,
                                                                       g.rotation);
          NodeEditMeta meta;
          meta.start_point_index = g.start_point_index;
          for (std::uint64_t k = 0; k < 4; ++k) {
            // Radii up to 0.001 count as a sharp corner and get no entry, so a missing key means
            // no fillet.
            if (g.corner_radius[k] > 0.001f) {
              meta.corner_fillets[k] = g.corner_radius[k];
              meta.fillet_type[k] = g.fillet_type[k];
            }
          }
          meta.clockwise = true;
          meta.start_point_mid_edge = g.start_point_mid_edge;
          return closed_sharp({corners.begin(), corners.end()}, std::move(meta));
        } else if constexpr (std::is_same_v<G, Circle>) {
          return NodeEditPoints{NodeEditMeta::default_closed_smooth(),
                                round_control_knots(g.center_x, g.center_y, g.radius, g.radius, 0.0f), true, true};
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          return NodeEditPoints{NodeEditMeta::default_closed_smooth(),
                                round_control_knots(g.center_x, g.center_y, g.radius_x, g.radius_y, g.rotation),
                                true, true};
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          NodeEditMeta meta;
          meta.start_point_index = g.start_point_index;
          meta.corner_fillets = g.corner_fillets;
          meta.fillet_type = g.fillet_type;
          meta.clockwise = true;
          meta.start_point_mid_edge = g.start_point_mid_edge;
          return closed_sharp(core::geometry::outline::regular_polygon_world_vertices(g.sides, g.center_x, g.center_y,
                                                                                     g.radius, g.rotation),
                              std::move(meta));
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          if (g.points.size() < 2) return std::nullopt;
          return from_polyline(shape, g);
        } else if constexpr (std::is_same_v<G, Arc>) {
          return from_arc(g);
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          std::vector<PointF32> points = core::shape_fill::sample_joined_path_points(g.segments);
          if (points.size() < 2) return std::nullopt;
          // With just two points the repeat is kept, so the list does not shrink to a single knot.
          // A path can also be marked closed without its ends meeting, and then no point is
          // removed.
          const bool ends_meet = points.size() > 2 && same_knot_point(points.front(), points.back());
          NodeEditPoints out;
          out.closed = g.closed || ends_meet;
          if (ends_meet) points.pop_back();
          out.knots = std::move(points);
          out.meta.clockwise = g.clockwise;
          return out;
        } else {
          // The remaining geometry types have no editable knots.
          return std::nullopt;
        }
      },
      shape.geometry);
}

std::vector<PointF32> catmull_rom_open(const std::vector<PointF32>& knots, std::size_t samples_per_segment) {
  const std::size_t count = knots.size();
  if (count <= 2) return knots;
  // At least one sample per segment, which keeps the division for t away from zero.
  const std::size_t a = std::max<std::size_t>(samples_per_segment, 1);
  std::vector<PointF32> out;
  out.reserve(a * (count - 1) + 1);
  for (std::size_t j = 0; j + 1 < count; ++j) {
    // The end segments lack a neighbour on one side, so the end knot stands in for it. Testing j
    // before subtracting also keeps the unsigned index from wrapping.
    const PointF32 p0 = knots[j == 0 ? 0 : j - 1];
    const PointF32 p3 = knots[std::min(j + 2, count - 1)];
    const bool last = j + 2 == count;
    // Each segment leaves out its end, because the next one starts there. Only the last takes one
    // more sample, at t = 1, to reach the final knot: 4 knots at 16 samples give 16 + 16 + 17 = 49
    // points.
    for (std::size_t k = 0; k < a + (last ? 1 : 0); ++k) {
      out.push_back(catmull_rom(p0, knots[j], knots[j + 1], p3, static_cast<float>(k) / static_cast<float>(a)));
    }
  }
  return out;
}

std::vector<PointF32> catmull_rom_closed(const std::vector<PointF32>& knots, std::size_t samples_per_segment) {
  const std::size_t count = knots.size();
  if (count <= 2) return knots;
  const std::size_t n = std::max<std::size_t>(samples_per_segment, 1);
  std::vector<PointF32> out;
  out.reserve(count * n);
  for (std::size_t j = 0; j < count; ++j) {
    // Adding count before subtracting 1 keeps the unsigned index from going below zero; for j = 0
    // it gives the last knot.
    const PointF32 p0 = knots[(j + count - 1) % count];
    const PointF32 p1 = knots[j];
    const PointF32 p2 = knots[(j + 1) % count];
    const PointF32 p3 = knots[(j + 2) % count];
    for (std::size_t k = 0; k < n; ++k) {
      out.push_back(catmull_rom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(n)));
    }
  }
  return out;
}

PointF32 catmull_rom_segment_point(const std::vector<PointF32>& knots, bool closed, std::size_t segment, float t) {
  const std::size_t count = knots.size();
  if (count == 0) return {0.0f, 0.0f};
  if (count <= 2) {
    return lerp(knots[std::min(segment, count - 1)], knots[std::min(segment + 1, count - 1)], t);
  }
  if (closed) {
    // Segments wrap around on a closed list: with 4 knots, segment 5 is segment 1, and segment 3
    // runs from the last knot back to the first.
    const std::size_t s = segment % count;
    return catmull_rom(knots[(s + count - 1) % count], knots[s], knots[(s + 1) % count], knots[(s + 2) % count], t);
  }
  // A segment past the end is read as the last one rather than off the list.
  const std::size_t s = std::min(segment, count - 1);
  return catmull_rom(knots[s == 0 ? 0 : s - 1], knots[s], knots[std::min(s + 1, count - 1)],
                     knots[std::min(s + 2, count - 1)], t);
}

// Both axes must be strictly within the limit, and NaN never matches. From 16 upwards neighbouring
// floats lie more than 1e-6 apart, so there only equal coordinates match.
bool same_knot_point(PointF32 a, PointF32 b) { return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f; }

}  // namespace app::canvas::node_edit
