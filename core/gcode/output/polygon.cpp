// Regular polygon writer.

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/polygon_profile.hpp"
#include "core/gcode/profile/start_anchor.hpp"
#include "core/gcode/motion/rotation_transform.hpp"
#include "core/gcode/text/work_limits.hpp"

namespace core::gcode::output {

namespace {
using tool_compensation::ProfileType;
constexpr float kPi = 3.1415927f;
}  // namespace

// Vertex 0 sits at the top of the circle, and higher indices go clockwise because the angle
// shrinks by 360°/sides per step. With 4 sides, index 1, centre (10, 20) and radius 30 the angle
// is 0 and the result (40, 20). The rotation is then applied about the centre. Fewer than 3 sides
// give the centre itself.
core::geometry::PointF32 calculate_polygon_start_position(std::uint64_t sides, std::uint64_t start_index,
                                                          float center_x, float center_y, float radius,
                                                          float rotation) {
  if (sides < 3) return {center_x, center_y};
  // An index past the last vertex is held at the last one: 9 on a hexagon becomes 5. The
  // subtraction cannot wrap, as sides is at least 3 here.
  const std::uint64_t i = std::min(start_index, sides - 1);
  const float angle = kPi / 2.0f - static_cast<float>(i) * 2.0f * kPi / static_cast<float>(sides);
  core::geometry::PointF32 p{center_x + radius * std::cos(angle), center_y + radius * std::sin(angle)};
  if (rotation != 0.0f) {
    const auto turned = rotation_transform::rotate_point({p.x, p.y, std::nullopt, std::nullopt}, center_x,
                                                         center_y, rotation);
    p = {*turned.x, *turned.y};
  }
  return p;
}

void write_polygon(ShapeEmissionContext& ctx) {
  const auto* polygon = std::get_if<core::drawing::Polygon>(&ctx.shape.geometry);
  if (polygon == nullptr) return;
  gcode::GCodeConfig& config = ctx.config;
  // Every corner is a line of each pass: count them before making any (the
  // dispatch has refused more sides than an outline may have).
  namespace limits = work_limits;
  const std::uint64_t levels = limits::depth_level_count(config.finish_depth, config.step_down);
  if (auto refusal = limits::polygon_lines_refusal(polygon->sides, levels)) {
    ctx.output += *refusal;
    return;
  }
  // The generators below get the start choice through the config, so it has to be stored before
  // either the pocket or the profile branch runs. ctx.config is a reference, so the values stay
  // set after this function returns.
  config.start_point_index = polygon->start_point_index;
  config.start_point_mid_edge = polygon->start_point_mid_edge;

  if (config.profile_type == ProfileType::Pocket) {
    ctx.output += "(Polygon pocket \xE2\x80\x94 Clipper2)\n";
    ctx.output += pocket_entry::pocket_body(
        config, pocket_entry::RegularPolygonSource{polygon->sides, polygon->center_x, polygon->center_y,
                                                   polygon->radius, polygon->rotation, polygon->corner_fillets,
                                                   polygon->fillet_type});
    return;
  }

  // A start half way along an edge is cut as a closed polyline. With 2 sides or fewer the shape
  // goes on to the polygon generator below, whose refusal comment is then written.
  if (polygon->start_point_mid_edge && polygon->sides > 2) {
    core::drawing::CornerMap<float> radii = polygon->corner_fillets;
    core::drawing::CornerMap<core::drawing::FilletType> types = polygon->fillet_type;
    // Corners get rounded just for an outside cut with a compensating tool, and not when sharp
    // corners are asked for. In other cases the drawn fillets alone shape the outline.
    const bool rounding = !config.sharp_corners && config.profile_type == ProfileType::Outside &&
                          ctx.compensation_radius != 0.0f;
    for (std::uint64_t k = 0; k < polygon->sides; ++k) {
      // try_emplace leaves an existing entry alone, so a fillet drawn on corner k keeps its own
      // radius and the tool radius fills in the rest.
      if (rounding) radii.try_emplace(k, ctx.tool_radius);
      types.try_emplace(k, core::drawing::FilletType::Regular);
    }
    common::write_closed_profile_as_polyline(
        ctx.output, config,
        profile::start_anchor::polygon_closed_polyline_points(polygon->sides, polygon->center_x, polygon->center_y,
                                                              polygon->radius, polygon->rotation),
        radii, types);
    return;
  }

  // Climb milling runs clockwise round the outside of a shape and counter-clockwise on its inside.
  // An on-line cut takes the same direction as an inside one.
  const bool clockwise = config.profile_type == ProfileType::Outside ? ctx.climb : !ctx.climb;
  const auto contour = profile::polygon_profile::generate_polygon_with_rounded_corners_and_start_position(
      polygon->center_x, polygon->center_y, polygon->sides, config, clockwise, polygon->corner_fillets,
      polygon->fillet_type, polygon->radius, polygon->rotation);
  if (!common::has_motion(contour.body)) {
    // A refusal (too few sides, a tool too large): its comment, no entry.
    ctx.output += contour.body;
    return;
  }
  common::write_g0_xyz(ctx.output, config, contour.start.x, contour.start.y, config.safe_z);
  const std::string& pass = contour.body;
  // The lambda takes no depth and returns the same contour text on every call, so the depth moves
  // have to come from the multi-depth generator. It holds a reference into contour, which lives
  // until this function ends.
  ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, contour.start, [&pass] { return pass; });
}

}  // namespace core::gcode::output
