/*
 * Works out where a profile cut around a shape may start, choosing the method by the kind of
 * geometry. Squares, polygons and closed polylines become an outline with corner radii and types,
 * and the profile generator is asked for the start at each vertex and its mid-edge. Circles and
 * ellipses are sampled at eight fixed angles instead. Looking up a stored choice enumerates the
 * anchors again and searches them, so the order of vertices and compass points is part of what a
 * stored index means.
 */
#include "app/model/toolpath_model/profile_start_anchors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <type_traits>
#include <variant>

#include "core/gcode/profile/polyline_profile.hpp"
#include "core/gcode/profile/start_anchor.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::toolpath_model {

namespace d = core::drawing;
using core::gcode::fillet::FilletType;
using core::gcode::gcode::GCodeConfig;
using core::gcode::profile::shared::direction::CornerRadii;
using core::gcode::profile::shared::direction::CornerTypes;
using core::gcode::tool_compensation::ProfileType;
using core::geometry::PointF32;

namespace {

constexpr float kSamePoint = 1e-6f;

// The compass points, clockwise from the top.
constexpr std::array<double, 8> kCompassDegrees{90.0, 45.0, 0.0, -45.0, -90.0, -135.0, 180.0, 135.0};

// Each axis is compared on its own with an absolute tolerance, so a closing point that is off by a
// tiny rounding error still counts as the first point.
bool same_point(PointF32 a, PointF32 b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Clockwise with y up: a negative signed area.
bool is_clockwise(const std::vector<PointF32>& outline) {
  const std::vector<PointF32> ring = winding_pts(outline);
  double twice_area = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF32 a = ring[i];
    const PointF32 b = ring[(i + 1) % ring.size()];
    // Shoelace sum, taken in double to limit cancellation. For (0,0), (0,1), (1,1) the terms are
    // 0, -1 and 0, so the ring is clockwise; a zero sum counts as not clockwise.
    twice_area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice_area < 0.0;
}

template <class Map, class Value>
Map as_corner_map(const core::drawing::CornerMap<Value>& values) {
  return Map(values.begin(), values.end());
}

void push_compass(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, auto&& point_at) {
  // The table position doubles as the anchor index, so reordering the angles would change which
  // point a stored index selects.
  for (std::size_t k = 0; k < kCompassDegrees.size(); ++k) {
    out.push_back(ProfileStartAnchor{{}, shape_index, k, point_at(radians(kCompassDegrees[k])), false});
  }
}

void square_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, const d::Square& square,
                    const GCodeConfig& config) {
  const std::vector<PointF32> outline = core::gcode::profile::start_anchor::square_closed_polyline_points(
      square.center_x, square.center_y, square.width, square.height, square.rotation);
  CornerRadii radii;
  CornerTypes types;
  // An outside cut with a real cutter diameter rounds all four corners unless sharp ones are asked
  // for. In other cases only corners with a radius of their own get an entry in the maps.
  const bool round_every_corner =
      !config.sharp_corners && config.profile_type == ProfileType::Outside && config.cutter_diameter > 1e-6f;
  for (std::uint64_t k = 0; k < 4; ++k) {
    const float own = square.corner_radius[k];
    if (round_every_corner) {
      // A corner without its own radius takes the cutter's radius: a 6 mm cutter gives 3 mm.
      radii[k] = own > 0.0f ? own : config.cutter_diameter / 2.0f;
      types[k] = own != 0.0f ? square.fillet_type[k] : FilletType::Regular;
    } else if (own > 0.0f) {
      radii[k] = own;
      types[k] = square.fillet_type[k];
    }
  }
  push_closed_loop_anchors(out, shape_index, outline, radii, types, config, is_clockwise(outline));
}

void circle_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, const d::Circle& circle,
                    const GCodeConfig& config) {
  double radius = circle.radius;
  if (config.profile_type == ProfileType::Outside) radius += config.cutter_diameter / 2.0;
  else if (config.profile_type == ProfileType::Inside) radius -= config.cutter_diameter / 2.0;
  // An inside cut can use up the whole radius: 2 with a 6 mm cutter gives -1. Without the clamp
  // the points would flip to the opposite side; with it all eight fall on the centre.
  radius = std::max(radius, 0.0);
  push_compass(out, shape_index, [&](double angle) {
    return PointF32{static_cast<float>(circle.center_x + radius * std::cos(angle)),
                    static_cast<float>(circle.center_y + radius * std::sin(angle))};
  });
}

// Takes no cut settings: the points lie on the drawn ellipse whatever the cut side or cutter.
void ellipse_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, const d::Ellipse& ellipse) {
  const double turn = radians(ellipse.rotation);
  push_compass(out, shape_index, [&](double angle) {
    const double x = ellipse.radius_x * std::cos(angle);
    const double y = ellipse.radius_y * std::sin(angle);
    // The point is found along the ellipse's own axes and then turned about the centre, so the
    // compass points turn with the shape. With radii 4 and 2 and a quarter turn, the top (0, 2)
    // ends up at (-2, 0).
    return PointF32{static_cast<float>(ellipse.center_x + x * std::cos(turn) - y * std::sin(turn)),
                    static_cast<float>(ellipse.center_y + x * std::sin(turn) + y * std::cos(turn))};
  });
}

void polygon_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, const d::Polygon& polygon,
                     const GCodeConfig& config) {
  const std::vector<PointF32> outline = core::gcode::profile::start_anchor::polygon_closed_polyline_points(
      polygon.sides, polygon.center_x, polygon.center_y, polygon.radius, polygon.rotation);
  // The winding is measured from the generated outline, so it stays right whichever way the points
  // run.
  push_closed_loop_anchors(out, shape_index, outline, as_corner_map<CornerRadii>(polygon.corner_fillets),
                           as_corner_map<CornerTypes>(polygon.fillet_type), config, is_clockwise(outline));
}

void polyline_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index, const d::Polyline& polyline,
                      const GCodeConfig& config) {
  const std::vector<PointF32> world = d::polyline_world_points(polyline.points, polyline.rotation);
  // Closure is tested on the points after rotation. A path such as A, B, A passes here but has
  // only two distinct vertices, so push_closed_loop_anchors drops it.
  if (world.size() <= 2 || !same_point(world.front(), world.back())) return;
  // Unlike the other outlines, the direction comes from the polyline's stored flag and is not
  // measured.
  push_closed_loop_anchors(out, shape_index, world, as_corner_map<CornerRadii>(polyline.corner_fillets),
                           as_corner_map<CornerTypes>(polyline.fillet_type), config, polyline.clockwise);
}

}  // namespace

// Removes at most one closing point; a single point is kept, since it has no partner to repeat.
std::vector<PointF32> winding_pts(const std::vector<PointF32>& points) {
  std::vector<PointF32> out = points;
  if (out.size() >= 2 && same_point(out.front(), out.back())) out.pop_back();
  return out;
}

void push_closed_loop_anchors(std::vector<ProfileStartAnchor>& out, std::uint64_t shape_index,
                              const std::vector<PointF32>& outline, const CornerRadii& radii,
                              const CornerTypes& types, const GCodeConfig& config, bool clockwise) {
  // Two vertices enclose nothing: a closed outline needs three.
  const std::size_t vertices = winding_pts(outline).size();
  if (vertices < 3) return;
  // The count leaves out the closing point, so the first vertex is not listed twice, while the
  // generator still receives the outline as it was given.
  for (std::uint64_t i = 0; i < vertices; ++i) {
    // Corner before mid-edge puts vertex i at places 2i and 2i + 1 of this outline's anchors.
    for (const bool mid_edge : {false, true}) {
      const PointF32 at = core::gcode::profile::polyline_profile::profile_loop_start_anchor_xy(
          outline, radii, types, config, clockwise, i, mid_edge);
      out.push_back(ProfileStartAnchor{{}, shape_index, i, at, mid_edge});
    }
  }
}

std::vector<ProfileStartAnchor> enumerate_profile_start_anchors(std::uint64_t shape_index, const d::Shape& shape,
                                                                const GCodeConfig& config) {
  std::vector<ProfileStartAnchor> out;
  // Geometry kinds without a branch fall through and leave the list empty. The branches must be
  // constexpr because each helper accepts just one geometry type.
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) square_anchors(out, shape_index, g, config);
        else if constexpr (std::is_same_v<G, d::Circle>) circle_anchors(out, shape_index, g, config);
        else if constexpr (std::is_same_v<G, d::Ellipse>) ellipse_anchors(out, shape_index, g);
        else if constexpr (std::is_same_v<G, d::Polygon>) polygon_anchors(out, shape_index, g, config);
        else if constexpr (std::is_same_v<G, d::Polyline>) polyline_anchors(out, shape_index, g, config);
      },
      shape.geometry);
  return out;
}

std::optional<PointF32> profile_start_world_xy(const d::Shape& shape, const GCodeConfig& config,
                                               std::uint64_t anchor_index, bool mid_edge) {
  // The shape index 0 is a filler: it affects neither the positions nor the match.
  for (const ProfileStartAnchor& anchor : enumerate_profile_start_anchors(0, shape, config)) {
    if (anchor.anchor_index == anchor_index && anchor.mid_edge == mid_edge) return anchor.position;
  }
  return std::nullopt;
}

}  // namespace app::toolpath_model
