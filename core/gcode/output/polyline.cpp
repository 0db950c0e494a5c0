// Polyline writer and the polyline passes that the joined path writer
// shares.

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/geometry/polygon.hpp"
#include "core/gcode/profile/polyline_profile.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::output {

using core::geometry::PointF32;
using tool_compensation::ProfileType;

void write_polyline_passes(ShapeEmissionContext& ctx, const std::vector<PointF32>& points,
                           const core::drawing::CornerMap<float>& radii,
                           const core::drawing::CornerMap<core::drawing::FilletType>& types, bool clockwise,
                           bool closed) {
  const gcode::GCodeConfig& config = ctx.config;
  const auto cut_pass = profile::polyline_profile::generate_polyline_with_fillets_map_and_start_position(
      points, radii, types, config, clockwise, closed);
  const std::string& pass = cut_pass.first;
  const PointF32 start = cut_pass.second;
  if (closed) {
    common::write_g0_xyz(ctx.output, config, start.x, start.y, config.safe_z);
    ctx.output += multi_depth_functions::generate_multi_depth_gcode(config, start, [&pass] { return pass; });
  } else {
    ctx.output += multi_depth_functions::generate_multi_depth_gcode_for_open_path(config, pass, start.x, start.y);
  }
}

namespace {

// An outline closed a hair away from its first point (an imported path whose
// last point misses the first by a rounding error before the "Z") keeps that
// point, then the first again. The edge between them has no direction but
// rounding, and the offset of the corner there would follow it, up to the
// drawn corner itself: the point before the closing one goes when it lies
// within 0.0001 of the first on both axes. Corners before it keep their
// numbers.
void drop_hairline_closing_point(std::vector<PointF32>& ring) {
  constexpr float kHairline = 0.0001f;
  if (ring.size() < 5) return;
  const PointF32 first = ring.front(), last_own = ring[ring.size() - 2];
  if (std::fabs(first.x - last_own.x) <= kHairline && std::fabs(first.y - last_own.y) <= kHairline) {
    ring.erase(ring.end() - 2);
  }
}

// A closed outline can hold a corner twice, its copies a rounding error
// apart, as drawings imported in other units leave them. The edge between
// the copies has no direction but rounding, and the offsets of the profile
// and of the pocket's clearing follow it back to the drawn corner, where
// the cutter then cuts the wall by its radius. A point goes when it lies
// within 0.001 mm of the last point kept on both axes; the corners after it
// move down one number, with their treatments and the start corner, and a
// treatment of the dropped copy goes to the copy kept.
void drop_repeated_corners(std::vector<PointF32>& ring, core::drawing::CornerMap<float>& radii,
                           core::drawing::CornerMap<core::drawing::FilletType>& types,
                           std::optional<std::uint64_t>& start, bool inch) {
  const auto hair = static_cast<float>(
      geometry::rounding_copy_reach(inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter));
  if (ring.size() < 5) return;
  const std::size_t corners = ring.size() - 1;  // the last point repeats the first
  std::vector<PointF32> kept;
  std::vector<std::uint64_t> number(corners);  // each corner's number among those kept
  for (std::size_t i = 0; i < corners; ++i) {
    const bool repeated = !kept.empty() && std::fabs(ring[i].x - kept.back().x) <= hair &&
                          std::fabs(ring[i].y - kept.back().y) <= hair;
    if (!repeated) kept.push_back(ring[i]);
    number[i] = kept.size() - 1;
  }
  if (kept.size() == corners || kept.size() < 3) return;
  core::drawing::CornerMap<float> kept_radii;
  core::drawing::CornerMap<core::drawing::FilletType> kept_types;
  // In corner order, so that the first copy's treatment wins.
  for (std::size_t i = 0; i < corners; ++i) {
    if (const auto r = radii.find(i); r != radii.end()) kept_radii.try_emplace(number[i], r->second);
    if (const auto t = types.find(i); t != types.end()) kept_types.try_emplace(number[i], t->second);
  }
  if (start) {
    start = *start < corners ? number[*start] : *start - (corners - kept.size());
  }
  kept.push_back(ring.back());
  ring = std::move(kept);
  radii = std::move(kept_radii);
  types = std::move(kept_types);
}

}  // namespace

void write_polyline(ShapeEmissionContext& ctx) {
  const auto* polyline = std::get_if<core::drawing::Polyline>(&ctx.shape.geometry);
  if (polyline == nullptr) return;
  gcode::GCodeConfig& config = ctx.config;

  // The pivot of the rotation: the mean of the distinct points.
  const auto& pts = polyline->points;
  std::size_t count = pts.size();
  if (count >= 2 && std::fabs(pts.front().x - pts.back().x) <= 0.001f &&
      std::fabs(pts.front().y - pts.back().y) <= 0.001f) {
    --count;
  }
  float px = 0.0f;
  float py = 0.0f;
  if (count > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      px += pts[i].x;
      py += pts[i].y;
    }
    px /= static_cast<float>(count);
    py /= static_cast<float>(count);
  }
  std::vector<PointF32> world = core::drawing::polyline_world_points_about(pts, polyline->rotation, px, py);
  const bool closed = world.size() >= 3 && std::fabs(world.front().x - world.back().x) < 1e-6f &&
                      std::fabs(world.front().y - world.back().y) < 1e-6f;
  auto corner_fillets = polyline->corner_fillets;
  auto fillet_type = polyline->fillet_type;
  std::optional<std::uint64_t> start_corner = polyline->start_point_index;
  if (closed) {
    drop_hairline_closing_point(world);
    drop_repeated_corners(world, corner_fillets, fillet_type, start_corner, config.is_inch());
  }
  if (!closed) {
    // An open line has no inside: a pocket of it is left out, and said so.
    if (config.profile_type == ProfileType::Pocket) {
      ctx.output += core::gcode::pocket::kPolylineNotClosedLine;
      return;
    }
    write_polyline_passes(ctx, world, polyline->corner_fillets, polyline->fillet_type, polyline->clockwise, false);
    return;
  }
  // A closed outline's side comes from its points: a stored flag that a
  // reflection left behind must not put the cut on the other side.
  const bool clockwise = common::ring_is_clockwise(world);
  // One whose lobes cross has no one side to offset to: its area is cut,
  // from the start the user set as an offset outline would be.
  std::optional<OutlineStart> start;
  if (start_corner) {
    start = OutlineStart{common::outline_start_anchor(world, *start_corner, polyline->start_point_mid_edge),
                         polyline->start_point_mid_edge};
  }
  if (write_crossing_outline(ctx,
                             common::bake_fillets_to_contour(world, corner_fillets, fillet_type,
                                                             config.is_inch()
                                                                 ? core_types::units::kInchesPerMillimetre<float>
                                                                 : 1.0f),
                             start)) {
    return;
  }
  if (start_corner) {
    config.start_point_index = *start_corner;
    config.start_point_mid_edge = polyline->start_point_mid_edge;
  }
  if (config.profile_type == ProfileType::Pocket) {
    ctx.output += "(Polyline pocket)\n";
    ctx.output += pocket_entry::pocket_body(
        config, pocket_entry::PolylineSource{world, corner_fillets, fillet_type});
    return;
  }
  if ((config.profile_type == ProfileType::Inside || config.profile_type == ProfileType::Outside) &&
      common::write_closed_polyline_clipper_compensated_profile(ctx.output, config, world, corner_fillets,
                                                                fillet_type, clockwise)) {
    return;
  }
  write_polyline_passes(ctx, world, corner_fillets, fillet_type, clockwise, true);
}

}  // namespace core::gcode::output
