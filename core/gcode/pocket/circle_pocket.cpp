/*
 * Writes the G-code that clears a circular pocket, building one string in cutting order. It first
 * decides whether the area needs clearing or only the wall, then roughs with a zigzag or with
 * concentric rings from near the centre outward, and last cuts the wall circle if roughing has not
 * already done so. Every circle shares one start angle and direction and is written as six arcs.
 * The text written so far also matters to control: the choice of entry for the finishing cut reads
 * it.
 */
#include "core/gcode/pocket/circle_pocket.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/finishing.hpp"
#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/pocket_stock.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/robust_offset.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/gcode/pocket/zigzag_generate.hpp"
#include "core/gcode/text/work_limits.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;
using core::gcode::tool_compensation::ProfileType;
namespace md = core::gcode::multi_depth_functions;
namespace pc = core::gcode::pocket::pair_clearing;

// Sides of the polygons used for planning and zigzag; the circles written out are true arcs and do
// not depend on it.
constexpr std::uint64_t kCircleSegments = 96;

// For a shaped cutter the step-over is the distance itself, at most d. Otherwise it is the
// overlap, taken off d and held between 0.1 d and 0.7071 d: with d = 6, an overlap of 2 gives 4,
// an overlap of 1 gives 4.243 instead of 5, and an overlap of 6 gives 0.6 instead of 0. The result
// is above zero, which the ring count needs as its divisor.
double step_distance(const GCodeConfig& config) {
  const double d = std::max(static_cast<double>(config.cutter_diameter), 1e-6);
  const double so = config.step_over;
  if (config.shaped_cutter) return so > 1e-9 ? std::min(so, d) : d;
  return std::clamp(d - so, 0.1 * d, 0.7071067811865476 * d);
}

// A climb-milled pocket runs counter-clockwise.
const char* arc_word(const GCodeConfig& config) {
  // Both true or both false gives G2, so an inside profile gets G3 when climb milling and G2
  // otherwise.
  const bool outward = config.profile_type == ProfileType::Outside || config.profile_type == ProfileType::OnLine;
  return config.climb == outward ? "G2" : "G3";
}

PointF32 circle_start(double cx, double cy, double radius, double angle) {
  return {static_cast<float>(cx + radius * std::cos(angle)), static_cast<float>(cy - radius * std::sin(angle))};
}

struct Circle {
  double cx = 0.0;
  double cy = 0.0;
  double start_angle = 0.0;
  const char* word = "G2";
};

// The finishing circle cut level after level from its start.
void append_finishing_only(std::string& out, const Circle& c, double rc, const GCodeConfig& config) {
  if (!(config.pocket_finishing_pass && config.pocket_emit_finishing_contour)) return;
  const PointF32 s = circle_start(c.cx, c.cy, rc, c.start_angle);
  out += md::generate_multi_depth_gcode_for_open_path_continuous_depth(
      config, generate_full_circle_arcs(c.cx, c.cy, rc, c.word, config, c.start_angle), s.x, s.y);
}

}  // namespace

// The tool must already be at the start point, and no Z is written. The second character of `word`
// sets the sweep: 60 degrees forward for '2', backward for anything else. For G2 with radius 10
// about (0,0) from -pi/2, the first arc goes from (0,10) to (8.66,5) with I 0 and J -10.
std::string generate_full_circle_arcs(double cx, double cy, double radius, const char* word,
                                      const GCodeConfig& config, double start_angle) {
  using core::gcode::gcode::append_feed;
  using core::gcode::gcode::append_length;
  const double sweep = (word[1] == '2' ? 1.0 : -1.0) * std::numbers::pi / 3.0;
  std::string out;
  double from_x = cx + radius * std::cos(start_angle);
  double from_y = cy - radius * std::sin(start_angle);
  for (int k = 1; k <= 6; ++k) {
    const double a = start_angle + k * sweep;
    const double x = cx + radius * std::cos(a);
    const double y = cy - radius * std::sin(a);
    out += word;
    out += " X";
    append_length(out, static_cast<float>(x), config.decimals);
    out += " Y";
    append_length(out, static_cast<float>(y), config.decimals);
    out += " I";
    append_length(out, static_cast<float>(cx - from_x), config.decimals);
    out += " J";
    append_length(out, static_cast<float>(cy - from_y), config.decimals);
    out += " F";
    append_feed(out, config.feed_rate);
    out += '\n';
    // The unrounded end point is carried on, so rounding in the written numbers does not build up
    // from arc to arc.
    from_x = x;
    from_y = y;
  }
  return out;
}

std::string generate_circle_pocket_at_contact(const GCodeConfig& config, float cx32, float cy32, float r32) {
  const double cx = cx32;
  const double cy = cy32;
  const double r = r32;
  const double d = config.cutter_diameter;
  const double step = step_distance(config);

  std::string out = "(Pocket clearing - Strategy: ";
  out += config.zigzag ? "Zigzag (Raster)" : "Offset (Spiral)";
  out += " - Center-Outward)\n";
  out += "(Tool diameter: " + config.fmt(config.cutter_diameter) + ", Step over: " + config.fmt(config.step_over) +
         ", Step distance: " + config.fmt(static_cast<float>(step)) + ")\n";

  // From here on radii are those of the tool centre, half a diameter inside the wall. The negated
  // test also stops on NaN.
  const double rc = r - d / 2.0;
  if (!(rc > 0.0)) {
    out += "(Circle too small for pocket with current tool)\n";
    return out;
  }

  // Index 0 starts at the top and each step moves 45 degrees clockwise, so index 2 starts at the
  // right.
  const Circle circle{cx, cy, static_cast<double>(config.start_point_index) * std::numbers::pi / 4.0 -
                                  std::numbers::pi / 2.0,
                      arc_word(config)};

  const pc::PairClearingPlan plan =
      pc::pair_clearing_plan(circle_tool_center_polygon(kCircleSegments, cx, cy, r), config);
  if (std::holds_alternative<pc::LargeToolCannotEnter>(plan)) {
    // Starts over as a full clearing on a copy of the settings. The header already in `out` is
    // dropped, since the inner call writes its own.
    GCodeConfig full = config;
    full.pocket_rest_from_tool_diameter = 0.0f;
    full.pocket_area_clear = true;
    full.pocket_full_clear = true;
    return generate_circle_pocket_at_contact(full, cx32, cy32, r32);
  }
  const bool clear_area = std::holds_alternative<pc::NotRest>(plan) && config.pocket_area_clear;
  if (!clear_area) {
    // Nothing left by the larger tool, or only rest that a circle does not
    // clear separately: the wall alone.
    out += "(Pocket finishing contour)\n";
    append_finishing_only(out, circle, rc, config);
    return out;
  }

  const double s = pocket_wall_stock(config);
  const double u = mm_length();
  // The innermost ring lies a little inside the cutter radius so that the cut overlaps the centre.
  // With u = 1 and d = 6 the inset is 0.24 and the floor 2.76; with d = 10 the inset is held at
  // 0.35.
  const double inset = std::clamp(0.04 * d, 0.1 * u, 0.35 * u);
  const double floor = std::max(d / 2.0 - inset, 0.0001 * u);
  const double ro = rc - s;
  if (s > 0.0) {
    out += "(Stock allowance: " + config.fmt(static_cast<float>(s)) + std::string(config.unit_text()) +
           " for finishing pass)\n";
  }
  out += "(Inner roughing floor radius: " + config.fmt(static_cast<float>(floor)) +
         " — center clearance inset ~" + config.fmt(static_cast<float>(inset)) + ")\n";

  bool zigzag_roughed = false;
  if (config.zigzag && ro > floor + 1e-9) {
    out += "(Zigzag clearing - circular roughing region)\n";
    const PolygonF64 region = circle_tool_center_polygon(kCircleSegments, cx, cy, ro);
    const double bulge = zigzag::zigzag_driver_bulge_limit(0.0, unit_scale_of(config));
    const zigzag::ZigzagPocketOutput z = zigzag::generate_zigzag_pocket_walled(region, config, {}, bulge);
    // A zigzag without any feed move counts as not roughed, so the rings below take over.
    if (z.body.find("G1 ") != std::string::npos) {
      out += z.body;
      out += emit_roughing_perimeter_from_tool_center(region, config);
      zigzag_roughed = true;
    }
  }

  std::size_t rings = 0;
  if (!zigzag_roughed) {
    std::vector<double> radii;
    if (ro > floor + 1e-9) {
      // Rounding up and spreading evenly keeps the spacing within the step. From 2.76 to 17 with a
      // step of 4, n is 4 and the five rings are 3.56 apart: 2.76, 6.32, 9.88, 13.44 and 17.
      const double n = std::max(std::ceil((ro - floor) / step), 1.0);
      // Rings are counted before any is made: a step lost against a huge
      // radius would ask for more than memory holds.
      namespace limits = work_limits;
      // Checked while n is still a double, because converting a value too large for size_t is
      // undefined; the negated form also refuses NaN.
      if (!(n < static_cast<double>(limits::kMaxPocketRings))) {
        out += limits::skipped_line(
            limits::too_much_work("pocket", limits::kMaxPocketRings, "rings", "the step-over"));
        return out;
      }
      // Each ring is its comment and six arcs at every level.
      const double levels = static_cast<double>(limits::depth_level_count(config.finish_depth, config.step_down));
      // Five rings at three levels count as 5 * 7 * 3 = 105 lines.
      if (!((n + 1.0) * 7.0 * levels <= static_cast<double>(limits::kMaxBodyLines))) {
        out += limits::skipped_line(limits::too_much_work("pocket", limits::kMaxBodyLines, "lines",
                                                          "the step-over and the step-down"));
        return out;
      }
      const auto count = static_cast<std::size_t>(n);
      for (std::size_t k = 0; k <= count; ++k) radii.push_back(floor + (ro - floor) * static_cast<double>(k) / n);
    } else if (ro > 1e-9) {
      // The wall ring alone: it lies inside the floor radius, so the cutter
      // covers the centre from it.
      radii.push_back(ro);
    }
    md::OpenPathGroup group;
    for (const double rho : radii) {
      ++rings;
      out += "(Pass " + std::to_string(rings) + " - radius: " + config.fmt(static_cast<float>(rho)) + ")\n";
      const PointF32 start = circle_start(cx, cy, rho, circle.start_angle);
      group.push_back({start.x, start.y, generate_full_circle_arcs(cx, cy, rho, circle.word, config, circle.start_angle)});
    }
    if (!group.empty()) out += md::generate_multi_depth_gcode_for_open_path_groups_in(config, {group}, false, nullptr, 0.0f);
  }
  if (zigzag_roughed) {
    out += "(Zigzag roughing complete)\n";
  } else {
    out += "(Offset clearing complete - " + std::to_string(rings) + " passes)\n";
  }
  const bool roughed = zigzag_roughed || rings > 0;

  if (!config.pocket_emit_finishing_contour) return out;
  const double tiny_stock = config.is_inch() ? 3.937007859349251e-8 : 1e-6;
  // With the finishing pass on, the wall is left out only after rings without stock, whose last
  // ring already ran at the wall radius. With it off, only a zigzag is followed by the wall
  // circle.
  const bool finish = config.pocket_finishing_pass ? (zigzag_roughed || !roughed || s > tiny_stock) : zigzag_roughed;
  if (!finish) return out;

  out += "(Finishing pass - final boundary cut)\n";
  const std::string wall = generate_full_circle_arcs(cx, cy, rc, circle.word, config, circle.start_angle);
  const PointF32 start = circle_start(cx, cy, rc, circle.start_angle);
  // Without roughing the wall has to be cut down through the levels. After roughing one loop is
  // enough, entered from the safe height or by a feed move straight to its start; that choice
  // reads `out`, so all the roughing must be in it by now.
  if (!roughed) {
    out += md::generate_multi_depth_gcode_for_open_path_continuous_depth(config, wall, start.x, start.y);
  } else if (pocket_finishing_entry_needs_safe_z(out, config, start.x, start.y)) {
    out += md::generate_open_path_single_pass_lead_in_from_safe_z(config, wall, start.x, start.y);
  } else {
    config.write_g1_xy_f(out, start.x, start.y, config.feed_rate);
    out += wall;
  }
  return out;
}

}  // namespace core::gcode::pocket
