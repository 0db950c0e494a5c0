/*
 * Writes G-code for pockets in regular polygons and rectangles, by one of two routes. Sharp
 * polygons, and rectangles with at most ordinary rounding, are handed as wall outlines to the
 * general pocket generators. The other shapes first get a closed tool-centre profile as text; that
 * text is read back as a polygon, and both go to append_clipper_interior_clearing_and_finishing
 * together with the start point. The profile has to be closed before it is read back, and the same
 * start must accompany it throughout. Text gathers in one string from the header on, so a refusal
 * returns the comments written so far and no motion.
 */
#include "core/gcode/pocket/exact_wall_pockets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/mixed_rough.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/gcode/pocket/profile_pocket.hpp"
#include "core/gcode/profile/polygon_profile.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;
using core::gcode::tool_compensation::ProfileType;
using fillet::FilletType;

// One degree in radians, pi / 180.
constexpr double kDegree = 0.017453292519943295;


const char* strategy_name(const GCodeConfig& config) { return config.zigzag ? "Zigzag (Raster)" : "Offset (Spiral)"; }

// The polygon a closed tool-centre profile encloses, arcs in chords of 0.5 mm.
std::optional<PolygonF64> profile_polygon(std::string_view body, PointF32 start, const GCodeConfig& config) {
  return polygon_from_profile_gcode_with_arc_budget(body, config.unit_text(), 64, 4, start, 0.5,
                                                    0.01 * unit_scale_f64(config));
}

// The area of the regular polygon of the given circumradius.
double regular_polygon_area(std::uint64_t sides, double radius) {
  // The polygon is n triangles with apex angle 2 pi / n. Six sides at radius 20 give 0.5 * 6 * 400
  // * sin(60 degrees), about 1039.2, which is the most a tool-centre contour of that hexagon may
  // enclose.
  const double n = static_cast<double>(sides);
  return 0.5 * n * radius * radius * std::sin(2.0 * std::numbers::pi / n);
}

}  // namespace

// Builds the wall outline first, since its radii decide the route: sharp outlines are cut as
// polylines, filleted ones through a tool-centre profile. Fewer than three sides return the header
// alone, before any geometry is computed.
std::string generate_exact_wall_polygon_pocket_at_contact(
    std::uint64_t sides, const std::unordered_map<std::uint64_t, float>& corner_fillets,
    const std::unordered_map<std::uint64_t, FilletType>& fillet_type, const GCodeConfig& config, float center_x,
    float center_y, float radius, float rotation) {
  std::string body = "(Clipper2 regular polygon pocket \xE2\x80\x94 polyline pocket pipeline)\n";
  if (sides < 3) return body;
  const auto outline = profile::polygon_profile::regular_polygon_pocket_outline_closed(
      sides, config.start_point_index, config.climb, corner_fillets, fillet_type, center_x, center_y, radius,
      rotation);
  if (!outline) {
    body += "(Clipper2: invalid polygon parameters)\n";
    return body;
  }
  // A single corner radius above 1e-4 is enough for the profile route. Smaller radii count as
  // sharp: 0.00005 stays a polyline pocket, 0.0002 does not.
  const bool filleted =
      std::any_of(outline->radii.begin(), outline->radii.end(), [](const auto& entry) { return entry.second > 1e-4f; });
  if (!filleted) {
    body += std::string("(Clipper2: sharp outline \xE2\x80\x94 Strategy: ") + strategy_name(config) + ")\n";
    body += generate_polyline_pocket(outline->points, config);
    return body;
  }

  body += std::string("(Clipper2: filleted outline \xE2\x80\x94 Strategy: ") + strategy_name(config) + ")\n";
  body += std::string("(Pocket clearing \xE2\x80\x94 polygon inside profile + Clipper2, Strategy: ") +
          strategy_name(config) + ")\n";
  // The contour is written from a copy so that the caller's profile type cannot change which side
  // of the wall it runs on. Closing, read-back and clearing below still use the caller's
  // configuration.
  GCodeConfig pocket_side = config;
  pocket_side.profile_type = ProfileType::Pocket;
  const auto contour = profile::polygon_profile::generate_polygon_with_rounded_corners_and_start_position(
      center_x, center_y, sides, pocket_side, !config.climb, corner_fillets, fillet_type, radius, rotation);
  if (!extract_last_motion_xy(contour.body)) {
    // The profile writer refused: no tool-centre contour fits inside.
    body += kPocketToolTooWideComment;
    return body;
  }
  // The polygon is read from the closed text, so the area that gets cleared is bounded by the same
  // path that later cuts the wall.
  const std::string closed = ensure_profile_closes_to_start(contour.body, config, contour.start.x, contour.start.y);
  const auto polygon = profile_polygon(closed, contour.start, config);
  if (!polygon) {
    body += "(Clipper2: could not derive boundary from polygon profile)\n";
    return body;
  }
  // A contour that runs against the cutting direction, or encloses more than
  // the drawn polygon, has turned inside out: its inside is not the pocket.
  const double signed_area = core::geometry::polygon_signed_area(*polygon);
  // A positive signed area means counter-clockwise, the direction a climb cut takes around the
  // inside of a pocket.
  const bool expected_ccw = config.climb;
  if ((signed_area > 0.0) != expected_ccw ||
      std::fabs(signed_area) > regular_polygon_area(sides, std::fabs(static_cast<double>(radius)))) {
    body += kPocketToolTooWideComment;
    return body;
  }
  append_clipper_interior_clearing_and_finishing(body, closed, contour.start, *polygon, config);
  return body;
}

// Chooses among three ways to get a boundary: the wall outline for plain or rounded corners, a
// segment loop when there are coves but no reliefs, and the rectangle profile writer as soon as
// one corner has a relief. Rotation is in degrees.
std::string generate_exact_wall_rectangle_pocket_at_contact(const std::array<float, 4>& corner_radius,
                                                            const std::array<std::uint8_t, 4>& internal_corners,
                                                            const std::array<FilletType, 4>& fillet_type,
                                                            const GCodeConfig& config, float center_x, float center_y,
                                                            float width, float height, float rotation) {
  std::string body = "(Clipper2 rectangle pocket \xE2\x80\x94 compare with generate_rectangle_pocket*)\n";
  const double u = unit_scale_f64(config);
  const double angle = static_cast<double>(rotation) * kDegree;
  // Loops are built around the origin without rotation; the placement turns and moves them to the
  // final position when points or moves are produced.
  const LoopPlacement placement{std::cos(angle), std::sin(angle), center_x, center_y};
  const double hw = static_cast<double>(width) / 2.0;
  const double hh = static_cast<double>(height) / 2.0;

  const bool any_internal =
      std::any_of(internal_corners.begin(), internal_corners.end(), [](std::uint8_t f) { return f != 0; });
  const bool any_relief = std::any_of(fillet_type.begin(), fillet_type.end(),
                                      [](FilletType t) { return t != FilletType::Regular; });

  if (!any_internal && !any_relief) {
    // The leading zero makes negative radii count as no rounding.
    const float largest = std::max({0.0f, corner_radius[0], corner_radius[1], corner_radius[2], corner_radius[3]});
    const auto placed_rectangle = [&] {
      RingF64 ring;
      // Runs clockwise from the top left and repeats the first corner to close the ring, hence
      // five points.
      for (const PointF64& p : {PointF64{-hw, hh}, PointF64{hw, hh}, PointF64{hw, -hh}, PointF64{-hw, -hh},
                                PointF64{-hw, hh}}) {
        ring.push_back(placement.place(p));
      }
      return PolygonF64{std::move(ring), {}};
    };
    std::optional<PolygonF64> outline;
    if (largest >= 1e-6f) {
      std::array<double, 4> radii{corner_radius[0], corner_radius[1], corner_radius[2], corner_radius[3]};
      // Uses the full half sizes, because this loop is the wall itself and not the path of the
      // tool centre as in the routes below. The empty argument means no coves.
      const MixedRoughLoop loop = build_mixed_rounded_rect_segments_with_radii(radii, {}, hw, hh, u);
      outline = mixed_rough_segments_to_closed_polygon(loop, placement, config);
    }
    // Covers both radii below 1e-6 and a rounded loop that yielded no polygon; in the second case
    // the corners come out sharp.
    if (!outline) outline = placed_rectangle();
    body += std::string("(Clipper2: part-outline pocket \xE2\x80\x94 Strategy: ") + strategy_name(config) + ")\n";
    // The grid precision follows the configured unit, whatever multiplier the calling thread has
    // set.
    body += generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit(config.unit), config,
                                               *outline);
    return body;
  }

  const double t = static_cast<double>(config.cutter_diameter) / 2.0;
  // The tool-centre loop is built from the half sizes less the tool radius:
  // at or below zero the tool cannot stand anywhere inside the walls.
  if (!(hw - t > 0.0) || !(hh - t > 0.0)) {
    body += kPocketToolTooWideComment;
    return body;
  }
  body += std::string("(Clipper2: profile-boundary roughing \xE2\x80\x94 Strategy: ") + strategy_name(config) + ")\n";
  const float tf = config.cutter_diameter / 2.0f;
  // Corner radii along the tool-centre path, used by the relief route only. A 4 mm corner with a 6
  // mm cutter leaves 4 - 3 = 1. A radius of exactly zero becomes the tool radius unless sharp
  // corners are requested.
  std::array<float, 4> centre_radius{};
  for (std::size_t k = 0; k < 4; ++k) {
    centre_radius[k] = std::max(corner_radius[k] - tf, 0.0f);
    if (!config.sharp_corners && corner_radius[k] == 0.0f) centre_radius[k] = tf;
  }

  std::string profile;
  PointF32 start{center_x, center_y};
  std::optional<PolygonF64> polygon;
  if (!any_relief) {
    const double hw_c = hw - t;
    const double hh_c = hh - t;
    // A corner cannot reach past the middle of the shorter side. The size check above ensures the
    // cap is positive, which std::clamp needs for its bounds to be in order. A 16 x 10 opening
    // with a 6 mm cutter has half sizes 5 and 2, so the cap is 2.
    const double cap = std::min(hw_c, hh_c);
    std::array<double, 4> radii{};
    for (std::size_t k = 0; k < 4; ++k) radii[k] = std::clamp(static_cast<double>(corner_radius[k]), 0.0, cap);
    MixedRoughLoop loop = build_mixed_rounded_rect_segments_with_radii(radii, internal_corners, hw_c, hh_c, u);
    const bool outward = config.profile_type == ProfileType::Outside || config.profile_type == ProfileType::OnLine;
    // Outside and OnLine profiles are reversed for climb cutting, other types for conventional
    // cutting. Climb with Inside, for instance, keeps the loop as built.
    const bool reversed = config.climb ? outward : !outward;
    if (reversed) loop = reverse_mixed_rough_segments(std::move(loop));
    // Must follow the reversal, since the place of a corner in the loop depends on the direction.
    // The start index wraps around the four corners: 5 means corner 1.
    loop = rotate_mixed_rough_segments_to_corner(std::move(loop), static_cast<std::uint32_t>(config.start_point_index % 4),
                                                 corner_radius, reversed, hw_c, hh_c, 1.0, u);
    // 0.0001 mm, expressed in the unit of the program.
    const double skip = config.is_inch() ? 3.937007859349251e-06 : 0.0001;
    auto [text, loop_start] = emit_mixed_roughing_gcode_lines(loop, placement, config, skip);
    start = {static_cast<float>(loop_start.x), static_cast<float>(loop_start.y)};
    profile = ensure_profile_closes_to_start(text, config, start.x, start.y);
    polygon = profile_polygon(profile, start, config);
    // If the written text cannot be read back, the boundary is taken from the segments it was
    // written from.
    if (!polygon) polygon = mixed_rough_segments_to_closed_polygon(loop, placement, config);
  } else {
    GCodeConfig inside = config;
    inside.profile_type = ProfileType::Inside;
    profile::rectangle::RectCutParams params;
    params.centre_x = center_x;
    params.centre_y = center_y;
    params.corner_radius = corner_radius;
    params.tool_centre_radius = centre_radius;
    params.internal_corners = internal_corners;
    params.fillet_type = fillet_type;
    params.width = width;
    params.height = height;
    // The sides move inward by the tool radius: width 40 about centre 0 with a 6 mm cutter gives
    // -17 and 17. They are left unrotated, as the rotation travels separately in the parameters.
    params.left = center_x - width / 2.0f + tf;
    params.right = center_x + width / 2.0f - tf;
    params.bottom = center_y - height / 2.0f + tf;
    params.top = center_y + height / 2.0f - tf;
    params.rotation = rotation;
    params.tool_radius = tf;
    const std::string cut = config.climb ? profile::rectangle::anti_clockwise_inside_cut(params, inside)
                                         : profile::rectangle::clockwise_inside_cut(params, inside);
    // The cut is a loop, so the position where it ends serves as its start. Without any motion the
    // centre stands in, and the read-back below then decides whether a boundary exists.
    start = extract_last_motion_xy(cut).value_or(PointF32{center_x, center_y});
    profile = ensure_profile_closes_to_start(cut, config, start.x, start.y);
    polygon = profile_polygon(profile, start, config);
  }
  if (!polygon) {
    body += "(Clipper2: could not build boundary polygon \xE2\x80\x94 use production pocket)\n";
    return body;
  }
  append_clipper_interior_clearing_and_finishing(body, profile, start, *polygon, config);
  return body;
}

}  // namespace core::gcode::pocket
