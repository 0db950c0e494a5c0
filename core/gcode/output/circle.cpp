// Circle and ellipse writers.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/circle_profile.hpp"
#include "core/gcode/profile/ellipse_profile.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {

namespace {

using core::geometry::PointF32;
using tool_compensation::ProfileType;

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// Points of an ellipse outline that a profile offsets: an Outside cut runs
// along the chords, which come inside the curve by about a·h²/8 at the ends
// of the longer axis (h the parameter step). Enough points keep that within
// 0.002 mm; never fewer than 96.
std::uint64_t profile_outline_points(const core::drawing::Ellipse& e, bool inch) {
  // The tolerance is scaled into the project's unit, since the radii are in that unit too; 0.002
  // taken as inches would be 25.4 times too coarse.
  const double mm = inch ? core_types::units::kInchesPerMillimetre<double> : 1.0;
  const double a = std::max(std::fabs(static_cast<double>(e.radius_x)), std::fabs(static_cast<double>(e.radius_y)));
  // This solves a·h²/8 = 0.002 mm for h. With a longer half-axis of 50 mm, h = √(0.016 / 50) ≈
  // 0.0179, so a full turn needs 352 points; below a half-axis of about 3.7 mm the floor of 96
  // takes over.
  const double step = std::sqrt(8.0 * 0.002 * mm / a);
  const double n = std::ceil(2.0 * std::numbers::pi / step);
  // The negated comparison also sends a NaN to 96, and the cap is applied before the cast because
  // converting an infinite or oversized double to an integer is undefined.
  return !(n > 96.0) ? 96 : static_cast<std::uint64_t>(std::min(n, 100000.0));
}

}  // namespace

// Appends one circle's program text to ctx.output. A pocket is handed over whole; a profile is a
// rapid to the start point at safe height followed by the same revolution at the depth levels. A
// shape of another kind leaves the output untouched.
void write_circle(ShapeEmissionContext& ctx) {
  const auto* circle = std::get_if<core::drawing::Circle>(&ctx.shape.geometry);
  if (circle == nullptr) return;
  gcode::GCodeConfig& config = ctx.config;
  config.start_point_index = circle->start_point_index;
  config.start_point_mid_edge = false;
  const float cx = circle->center_x;
  const float cy = circle->center_y;

  if (config.profile_type == ProfileType::Pocket) {
    ctx.output += "(Circle pocket)\n";
    // A tapered or ball cutter widens with depth (a 90° V-bit is 2 mm wide at 1 mm deep, 4 mm at 2
    // mm), so it takes the shaped form of the circle instead of the single contact width of a flat
    // one.
    if (config.vbit_angle > 0.001f || config.ball_nose) {
      ctx.output += pocket_entry::pocket_body(config, pocket_entry::ShapedCircle{cx, cy, circle->radius});
    } else {
      ctx.output += pocket_entry::pocket_body(config, pocket_entry::CircleAtContact{cx, cy, circle->radius});
    }
    return;
  }

  // The offset is signed: a radius of 10 with a 6 mm cutter gives a centre path of radius 7
  // inside, 13 outside and 10 on the line.
  const float cut_radius = circle->radius + ctx.offset;
  if (config.profile_type == ProfileType::Inside && !(cut_radius > 1e-6f)) {
    // A cutter as wide as the hole fits it exactly and is cut by entries at
    // the centre; a wider one would cut past the circle on every side.
    const float fit_tolerance = 1e-6f * std::max({1.0f, std::fabs(circle->radius), ctx.tool_radius});
    // The tolerance grows with the sizes involved, as float rounding does. A 6 mm cutter in a
    // circle of radius 3 gives 0 and is plunged; in a radius of 2.9 it gives -0.1, far beyond the
    // tolerance of 0.000003, and is skipped.
    if (!(cut_radius >= -fit_tolerance)) {
      ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for this circle)\n";
      return;
    }
    common::write_g0_xyz(ctx.output, config, cx, cy, config.safe_z);
    // The empty path adds no sideways motion at any level, so the tool stays over the centre.
    ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, {cx, cy}, [] { return std::string(); });
    return;
  }

  // The index counts eighths of a turn from the top: 0 gives -90° and starts at (cx, cy + r), 2
  // gives 0° and starts at (cx + r, cy). The minus sign on the sine below makes rising indices run
  // clockwise with y up.
  const float theta = static_cast<float>(circle->start_point_index) * kTwoPi * 0.125f - kHalfPi;
  const PointF32 start{cx + cut_radius * std::cos(theta), cy - cut_radius * std::sin(theta)};
  common::write_g0_xyz(ctx.output, config, start.x, start.y, config.safe_z);

  // Conventional milling: outside counter-clockwise, inside and on the line
  // clockwise; climb milling: inside counter-clockwise, the others clockwise.
  const bool clockwise = ctx.climb ? config.profile_type != ProfileType::Inside
                                   : config.profile_type != ProfileType::Outside;
  // The generators take the drawn radius and the config, not cut_radius. Their path has to begin
  // at the start point computed above, because the rapid leaves the tool there; hence the same
  // start index goes to both.
  const std::string revolution =
      clockwise ? profile::circle_profile::generate_circle_clockwise(cx, cy, config, circle->start_point_index,
                                                                     circle->radius)
                : profile::circle_profile::generate_circle_counterclockwise(cx, cy, config,
                                                                            circle->start_point_index, circle->radius);
  // The revolution is built once and repeated, which works because its text does not depend on the
  // depth.
  ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, start, [&revolution] { return revolution; });
}

// Each profile type takes its own route: arcs fitted to the curve on the line, a polygon for a
// pocket, and an offset polyline for the two sides, because the offset of an ellipse is not itself
// an ellipse.
void write_ellipse(ShapeEmissionContext& ctx) {
  const auto* e = std::get_if<core::drawing::Ellipse>(&ctx.shape.geometry);
  if (e == nullptr) return;
  gcode::GCodeConfig& config = ctx.config;
  config.start_point_index = e->start_point_index;
  config.start_point_mid_edge = false;

  // Zero and negative radii both stop here, so the code below can rely on two positive half-axes,
  // including the division by the longer one in profile_outline_points.
  if (e->radius_x <= 1e-6f || e->radius_y <= 1e-6f) {
    ctx.output += "(Ellipse degenerate \xE2\x80\x94 skipped: " + gcode::clean_comment_text(ctx.shape.name) + ")\n";
    return;
  }

  switch (config.profile_type) {
    case ProfileType::OnLine: {
      ctx.output += "(Ellipse profile \xE2\x80\x94 biarc G2/G3)\n";
      const PointF32 start = common::ellipse_start_anchor(e->start_point_index, e->center_x, e->center_y,
                                                          e->radius_x, e->radius_y, e->rotation);
      // The rapid goes to the anchor for the same start index the biarc path receives, so the
      // first cut joins on without a sideways jump.
      common::write_g0_xyz(ctx.output, config, start.x, start.y, config.safe_z);
      const gcode::GCodeConfig& c = config;
      ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, start, [&c, e] {
        return profile::ellipse_profile::generate_ellipse_biarc(e->center_x, e->center_y, c.climb, c,
                                                                e->start_point_index, e->radius_x, e->radius_y,
                                                                e->rotation);
      });
      return;
    }
    case ProfileType::Pocket: {
      ctx.output += "(Ellipse pocket)\n";
      // The count is fixed at 96 whatever the size. The chords lie inside the curve, by about
      // 0.027 at the ends of a half-axis of 50.
      std::vector<PointF32> points = profile::ellipse_profile::ellipse_to_world_polygon(
          96, e->center_x, e->center_y, e->radius_x, e->radius_y, e->rotation);
      if (!points.empty()) {
        const PointF32 first = points.front();
        const PointF32 last = points.back();
        if (std::fabs(first.x - last.x) > 1e-9f || std::fabs(first.y - last.y) > 1e-9f) points.push_back(first);
      }
      // The ring repeats its first point, so even a triangle holds four entries; three or fewer
      // enclose no area, and then only the heading is written.
      if (points.size() > 3) {
        ctx.output +=
            pocket_entry::pocket_body(config, pocket_entry::PolygonPocket{core::geometry::points_to_polygon(points)});
      }
      return;
    }
    case ProfileType::Inside:
    case ProfileType::Outside: {
      ctx.output += "(Ellipse profile \xE2\x80\x94 Clipper-offset polyline)\n";
      const std::vector<PointF32> points = profile::ellipse_profile::ellipse_to_world_polygon(
          profile_outline_points(*e, config.is_inch()), e->center_x, e->center_y, e->radius_x, e->radius_y,
          e->rotation);
      // The body is kept apart from the output until it is known to contain motion. No rapid is
      // written here, unlike the on-line case, so the approach has to come with the body.
      const std::string body = common::ellipse_offset_profile_gcode(points, config, e->center_x, e->center_y,
                                                                    e->radius_x, e->radius_y, e->rotation);
      // An inside offset that vanishes leaves nothing the tool fits in.
      if (!common::has_motion(body)) {
        ctx.output += "(Profile skipped \xE2\x80\x94 tool too large for this ellipse)\n";
        return;
      }
      ctx.output += body;
      return;
    }
  }
}

}  // namespace core::gcode::output
