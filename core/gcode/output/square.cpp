// Rectangle writer: corner preparation, cut engine and direction, start
// point of every pass, and the passes at every level.

#include <array>
#include <cmath>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"
#include "core/gcode/profile/start_anchor.hpp"
#include "core/gcode/motion/rotation_transform.hpp"

namespace core::gcode::output {

namespace {

using core::drawing::FilletType;
using core::geometry::PointF32;
using tool_compensation::ProfileType;

constexpr float kSqrt2 = 1.4142135f;
constexpr float kSqrtHalf = 0.70710677f;

// Unit direction by which a pass leaves corner k (0 top-left, clockwise).
PointF32 leave_direction(std::uint64_t k, bool clockwise) {
  // Y points up. From the top-left corner a clockwise pass runs right along the top edge, {1, 0},
  // and an anticlockwise one runs down the left edge, {0, -1}.
  static constexpr std::array<PointF32, 4> kClockwise{{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}};
  static constexpr std::array<PointF32, 4> kAnticlockwise{{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};
  return clockwise ? kClockwise[k % 4] : kAnticlockwise[k % 4];
}

struct Corner {
  float radius;    // R after the preparation
  float radius_c;  // R′: the context's tool-centre radius
  FilletType type;
  bool internal;
};

// Signed distance of the start point from the corner along the leaving edge.
float outside_start_distance(const Corner& c, float rc, bool clockwise) {
  const float R = c.radius;
  const float Rc = c.radius_c;
  const FilletType entering = clockwise ? FilletType::TBoneEntry : FilletType::TBoneExit;
  switch (c.type) {
    case FilletType::Regular:
      return Rc;
    case FilletType::DogBone: {
      if (R <= 0.0f) return 0.0f;
      // k is the distance of the bone's centre from both offset edges, and the root is half the
      // chord that a circle of radius Rc cuts from the edge. With rc = 3, R = 4 and Rc = 7, k is
      // 5.83 and the start lies 5.83 + 3.88 = 9.71 from the corner. When the circle does not reach
      // the edge there is no chord, and k itself is used.
      const float k = rc + R * kSqrtHalf;
      return k * k <= Rc * Rc ? k + std::sqrt(Rc * Rc - k * k) : k;
    }
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit: {
      if (c.type == entering) return R > 0.0f ? rc : 0.0f;
      if (R <= 0.0f) return 0.0f;
      // With rc = 3 and R = 4, q is 49 - 9 = 40 and the start lies 7 + 6.32 = 13.32 along the
      // edge. The test on the next line keeps a negative q out of the square root.
      const float q = (rc + R) * (rc + R) - rc * rc;
      return q < 0.0f ? rc : rc + R + std::sqrt(q);
    }
  }
  return 0.0f;
}

float inside_start_distance(const Corner& c, float rc, float t, bool clockwise) {
  const float R = c.radius;
  const float Rc = c.radius_c;
  const bool compensated = rc != 0.0f;
  FilletType type = c.type;
  // A cutter that cannot enter the bone treats the corner as a regular one: with t = 3 and R = 2 a
  // dog bone that is not internal then starts at distance 0.
  if (compensated && t > R) type = FilletType::Regular;
  const FilletType entering = clockwise ? FilletType::TBoneEntry : FilletType::TBoneExit;
  switch (type) {
    case FilletType::Regular:
      if (c.internal) return R;
      if (compensated) return R > 0.0f && t <= R ? Rc : 0.0f;
      return R > 0.0f ? R : 0.0f;
    case FilletType::DogBone:
      return compensated ? R * kSqrt2 - t : R * kSqrt2;
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit:
      // A negative distance puts the start behind the corner point, against the leaving direction.
      if (type == entering) return compensated ? -t : 0.0f;
      return compensated ? t + 2.0f * Rc : 2.0f * R;
  }
  return 0.0f;
}

// Mid-edge start: the outline as a closed polyline profile, every corner of
// an outside cut with rounding entered in the maps.
void write_square_mid_edge(ShapeEmissionContext& ctx, const core::drawing::Square& sq) {
  const gcode::GCodeConfig& config = ctx.config;
  core::drawing::CornerMap<float> radii;
  core::drawing::CornerMap<FilletType> types;
  // Only here do corners without a radius get an entry, with the tool radius as their rounding. In
  // the other cases the maps hold just the corners that were drawn with a radius.
  const bool every_corner = !config.sharp_corners && config.profile_type == ProfileType::Outside &&
                            ctx.compensation_radius != 0.0f;
  for (std::uint64_t k = 0; k < 4; ++k) {
    const float r = sq.corner_radius[k];
    if (every_corner) {
      radii[k] = r > 0.0f ? r : ctx.tool_radius;
      types[k] = r == 0.0f ? FilletType::Regular : sq.fillet_type[k];
    } else if (r > 0.0f) {
      radii[k] = r;
      types[k] = sq.fillet_type[k];
    }
  }
  // The points are those of the drawn rectangle, not the tool-centre bounds in ctx, so no cutter
  // offset has been applied at this stage.
  common::write_closed_profile_as_polyline(
      ctx.output, config,
      profile::start_anchor::square_closed_polyline_points(sq.center_x, sq.center_y, sq.width, sq.height,
                                                           sq.rotation),
      radii, types);
}

}  // namespace

void write_square(ShapeEmissionContext& ctx) {
  const auto* sq = std::get_if<core::drawing::Square>(&ctx.shape.geometry);
  if (sq == nullptr) return;
  // This is a reference into the context, so the start point and fillet types stored below are
  // seen by every later step that reads the config.
  gcode::GCodeConfig& config = ctx.config;
  config.start_point_index = sq->start_point_index;
  config.start_point_mid_edge = sq->start_point_mid_edge;
  config.corner_fillet_types = sq->fillet_type;
  const bool pocket = config.profile_type == ProfileType::Pocket;
  const float rc = ctx.compensation_radius;
  const float t = ctx.tool_radius;

  if (sq->start_point_mid_edge && !pocket) {
    write_square_mid_edge(ctx, *sq);
    return;
  }

  std::array<float, 4> radius = sq->corner_radius;
  std::array<FilletType, 4> type = sq->fillet_type;
  std::array<bool, 4> internal = sq->internal_corners;
  for (std::size_t k = 0; k < 4; ++k) {
    // A drawn radius is kept as it is. A corner without one loses its fillet type and, when the
    // cut is compensated and sharp corners are off, takes the tool radius: 3 for a 6 mm cutter.
    // This has to run before the pocket branch, which receives the prepared arrays.
    if (radius[k] > 0.0f) continue;
    type[k] = FilletType::Regular;
    if (rc != 0.0f && !config.sharp_corners) {
      radius[k] = t;
      internal[k] = false;
    }
  }

  if (pocket) {
    ctx.output += "(Rectangle pocket \xE2\x80\x94 Clipper2)\n";
    ctx.output += pocket_entry::pocket_body(
        config, pocket_entry::RectangleSource{sq->center_x, sq->center_y, sq->width, sq->height, sq->rotation,
                                              radius, type, internal});
    return;
  }

  const std::uint64_t k = sq->start_point_index;
  // k indexes arrays of four below, so a larger start index ends the call with no output. A pocket
  // has already returned and does not depend on it.
  if (k > 3) return;
  const bool outside = config.profile_type == ProfileType::Outside;
  // Conventional milling cuts inside and on the line clockwise, outside
  // anticlockwise; climb milling the opposite.
  const bool clockwise = ctx.climb == outside;
  // Equal bounds pass this test: the tool centre still has a line or a point to run along.
  if (!outside && (ctx.left > ctx.right || ctx.bottom > ctx.top)) {
    // The tool does not fit between the edges: no entry, no motion.
    ctx.output += profile::rectangle::kToolTooLargeComment;
    return;
  }

  const Corner corner{radius[k], ctx.corner_radii[k], type[k], internal[k]};
  const std::array<PointF32, 4> corner_points{
      {{ctx.left, ctx.top}, {ctx.right, ctx.top}, {ctx.right, ctx.bottom}, {ctx.left, ctx.bottom}}};
  const PointF32 p = corner_points[k];
  PointF32 start;
  // The entering edge of corner k is the leaving edge of the corner before it. For k = 0 clockwise
  // that is corner 3 with direction {0, 1}, so the start lies radius_c below the top-left corner.
  if (outside && type[k] == FilletType::Regular && radius[k] <= 0.0f && config.sharp_corners) {
    // Sharp outside corner: the pass ends on the edge that enters the corner.
    const PointF32 entering = leave_direction(clockwise ? (k + 3) % 4 : (k + 1) % 4, clockwise);
    start = {p.x - corner.radius_c * entering.x, p.y - corner.radius_c * entering.y};
  } else {
    const float s = outside ? outside_start_distance(corner, rc, clockwise)
                            : inside_start_distance(corner, rc, t, clockwise);
    const PointF32 d = leave_direction(k, clockwise);
    start = {p.x + s * d.x, p.y + s * d.y};
  }
  const auto turned = rotation_transform::rotate_point({start.x, start.y, std::nullopt, std::nullopt},
                                                       sq->center_x, sq->center_y, sq->rotation);
  // The start was worked out in the unrotated frame and is turned once, here. The pass functions
  // instead get unrotated bounds together with the rotation.
  start = {*turned.x, *turned.y};
  common::write_g0_xyz(ctx.output, config, start.x, start.y, config.safe_z);

  profile::rectangle::RectCutParams params;
  params.centre_x = sq->center_x;
  params.centre_y = sq->center_y;
  // These are the radii as drawn, while the fillet types and internal flags passed below are the
  // prepared ones.
  params.corner_radius = sq->corner_radius;
  params.tool_centre_radius = ctx.corner_radii;
  for (std::size_t i = 0; i < 4; ++i) params.internal_corners[i] = internal[i] ? 1 : 0;
  params.fillet_type = type;
  params.width = sq->width;
  params.height = sq->height;
  params.left = ctx.left;
  params.right = ctx.right;
  params.bottom = ctx.bottom;
  params.top = ctx.top;
  params.rotation = sq->rotation;
  // The compensation radius goes in, not the cutter's own radius, so an uncompensated cut passes
  // zero.
  params.tool_radius = rc;

  const gcode::GCodeConfig& c = config;
  multi_depth_functions::PassWriter pass;
  if (outside) {
    // The parameters are copied into the closure but the config is held by reference, so the pass
    // must not outlive ctx. It is used up within this call.
    pass = [params, &c, clockwise] {
      return clockwise ? profile::rectangle::outside_cut_clockwise(params, c)
                       : profile::rectangle::outside_cut_anticlockwise(params, c);
    };
  } else {
    pass = [params, &c, clockwise] {
      return clockwise ? profile::rectangle::clockwise_inside_cut(params, c)
                       : profile::rectangle::anti_clockwise_inside_cut(params, c);
    };
  }
  ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, start, pass);
}

}  // namespace core::gcode::output
