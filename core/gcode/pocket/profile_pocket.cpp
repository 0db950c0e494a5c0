/*
 * Writes the G-code that empties a pocket and then cuts its wall, choosing the clearing from a
 * plan made for the part shape. The tool-centre polygon is first grown back to that shape; the
 * plan then leads to a rest clearing, a full clearing by zigzag or rings, or the profile alone. A
 * larger tool that cannot enter restarts the job as a full pocket. Everything is appended to the
 * caller's body, and the order matters: the finishing entry reads the last motion in that body to
 * decide whether the tool may stay at depth.
 */
#include "core/gcode/pocket/profile_pocket.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/finishing.hpp"
#include "core/gcode/pocket/interior_clearing.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/pocket_stock.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;
namespace md = core::gcode::multi_depth_functions;
namespace pc = core::gcode::pocket::pair_clearing;

constexpr const char* kFinishingLine = "(Finishing pass - Inside profile with fillets)\n";

bool finishing_asked(const GCodeConfig& config) {
  return config.pocket_finishing_pass && config.pocket_emit_finishing_contour;
}

// The profile alone, level after level from its start.
void append_plain_finishing(std::string& body, std::string_view profile, PointF32 start, const GCodeConfig& config) {
  if (!finishing_asked(config)) return;
  body += kFinishingLine;
  const std::string closed = ensure_profile_closes_to_start(profile, config, start.x, start.y);
  body += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, closed, start.x, start.y);
}

// The shape the tool-centre polygon was made from: grown back by the tool
// radius, the largest piece (the later one on equal areas).
PolygonF64 shape_boundary(const PolygonF64& tool_centre, const GCodeConfig& config) {
  const double half = static_cast<double>(config.cutter_diameter) / 2.0;
  if (!(half > 1e-9)) return tool_centre;
  // Growing by the radius undoes the inward shift of the tool centre: for a 6 mm cutter a 34 × 14
  // loop becomes 40 × 20 again.
  const Polygons grown = core::geometry::boolean::clipper_offset_geo({tool_centre}, false, half);
  const PolygonF64* best = nullptr;
  double best_area = 0.0;
  for (const PolygonF64& p : grown) {
    const double a = core::geometry::polygon_area(p);
    if (best == nullptr || a >= best_area) {
      best = &p;
      best_area = a;
    }
  }
  return best != nullptr ? *best : tool_centre;
}

}  // namespace

void append_finishing_profile_after_clearing(std::string& body, bool clearing_cut, std::optional<PointF32> end,
                                             std::string_view profile, PointF32 start, const PolygonF64& limit,
                                             const GCodeConfig& config) {
  const bool inch = config.is_inch();
  body += kFinishingLine;
  // There is no cut to link from, so `end` and `limit` play no part and the profile runs from its
  // own start.
  if (!clearing_cut) {
    body += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, profile, start.x, start.y);
    return;
  }
  std::string entry_profile(profile);
  PointF32 entry = start;
  if (end) {
    // Turning the closed loop to begin near `end` shortens the link; the start point has to change
    // with the text, as the entry move goes there.
    auto [rotated, rotated_start] = rotate_closed_profile_gcode_scored_entry(profile, config, start, *end, *end, 0.0);
    entry = rotated_start;
    // The rotated text comes without its last line feed.
    if (!rotated.empty() && rotated.back() != '\n') rotated += '\n';
    entry_profile = ensure_profile_closes_to_start(rotated, config, entry.x, entry.y);
  }
  const std::optional<PointF32> last = extract_last_motion_xy(body);
  bool from_safe_z = false;
  if (last) {
    // A 6 mm cutter with 3 mm step-over gives max(9, 12, 0.5) = 12 mm. The inch constants here are
    // the millimetre ones divided by 25.4.
    const float far = std::max({1.5f * config.cutter_diameter, 4.0f * config.step_over,
                                inch ? 0.019685039296746254f : 0.5f});
    const float distance = std::hypot(last->x - entry.x, last->y - entry.y);
    // Distance is tested first, so only short links are checked against the region; a near point
    // across a notch still fails that check.
    from_safe_z = distance > far ||
                  !chain_stays_within(limit, last->x, last->y, entry.x, entry.y, inch ? 0.0003937007859349251 : 0.01);
  }
  if (from_safe_z) {
    body += md::generate_open_path_single_pass_lead_in_from_safe_z(config, entry_profile, entry.x, entry.y);
  } else {
    // This move names no Z, so the tool travels to the entry at the depth where the clearing left
    // it.
    config.write_g1_xy_f(body, entry.x, entry.y, config.feed_rate);
    body += entry_profile;
  }
}

void append_clipper_interior_clearing_and_finishing(std::string& body, std::string_view profile, PointF32 start,
                                                    const PolygonF64& tool_centre, const GCodeConfig& config) {
  const pc::PairClearingPlan plan = pc::pair_clearing_plan(shape_boundary(tool_centre, config), config);
  if (std::holds_alternative<pc::LargeToolCannotEnter>(plan)) {
    // Area clearing is forced on even if the caller had it off. The recursion ends because a zero
    // rest diameter no longer yields this alternative.
    GCodeConfig full = config;
    full.pocket_rest_from_tool_diameter = 0.0f;
    full.pocket_area_clear = true;
    full.pocket_full_clear = true;
    append_clipper_interior_clearing_and_finishing(body, profile, start, tool_centre, full);
    return;
  }
  if (const auto* rest = std::get_if<pc::Rest>(&plan)) {
    body += pc::emit_rest_tool_center_clearing(rest->regions, config);
    append_plain_finishing(body, profile, start, config);
    return;
  }
  if (!(std::holds_alternative<pc::NotRest>(plan) && config.pocket_area_clear)) {
    append_plain_finishing(body, profile, start, config);
    return;
  }

  const bool inch = config.is_inch();
  const double stock = pocket_wall_stock(config);
  // With no stock left for a finishing pass the clearing cuts the wall.
  std::optional<ProfilePath> hand_over;
  if (stock <= 0.0 || !config.pocket_finishing_pass) hand_over = ProfilePath{start, std::string(profile)};

  // The limit is taken from the profile text itself, arcs flattened, so clearing and link test
  // follow the wall really cut; the tool-centre polygon stands in when the text gives no polygon.
  const PolygonF64 limit =
      polygon_from_profile_gcode_with_arc_budget(profile, config.unit_text(), 400, 3, start, 0.12,
                                                 inch ? 3.937007859349251e-11 : 1e-9)
          .value_or(tool_centre);

  std::string clearing;
  std::optional<PointF32> end;
  bool cleared = false;
  if (config.zigzag) {
    if (const std::optional<PolygonF64> part = pocket_part_boundary_from_tool_center_loop(tool_centre, config)) {
      std::string zigzag = zigzag::generate_pocket_gcode_zigzag_per_region_within(*part, config, limit);
      // A zigzag without a feed move counts as no clearing, and the rings below take over. The end
      // is read before the text is moved away.
      if (zigzag.find("G1 ") != std::string::npos) {
        end = extract_last_motion_xy(zigzag);
        clearing = std::move(zigzag);
        cleared = true;
      }
    }
  }
  if (!cleared) {
    InteriorClearing rings = generate_interior_clearing_from_boundary(tool_centre, limit, config, hand_over);
    clearing = std::move(rings.body);
    end = rings.end;
  }
  body += clearing;
  if (!finishing_asked(config)) return;

  // The search looks at the clearing alone, since `body` may already hold cuts written by the
  // caller.
  append_finishing_profile_after_clearing(body, clearing.find("G1 ") != std::string::npos, end, profile, start, limit,
                                          config);
}

}  // namespace core::gcode::pocket
