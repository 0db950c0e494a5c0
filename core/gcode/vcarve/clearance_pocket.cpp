/*
 * Turns a region into the pocket G-code of the tool that clears it before carving. The region is
 * first shrunk by the carve radius, then the tool's values are laid over a copy of the caller's
 * settings, and each resulting piece goes through the pocket generator in turn. Text is appended
 * to the caller's string, and an empty area appends nothing. The caller's region and config stay
 * untouched, since changes are made on copies.
 */
#include "core/gcode/vcarve/clearance_pocket.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/vcarve/mill_rest.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve {

using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::gcode::gcode::GCodeConfig;
using core::project_store::ToolInfo;

namespace {

void orient(RingF64& ring, bool counter_clockwise) {
  const double a = core::geometry::ring_shoelace_signed_area(ring);
  // A ring of zero area has no direction to correct and keeps its order; a positive area means
  // counter-clockwise.
  if (a != 0.0 && (a > 0.0) != counter_clockwise) std::reverse(ring.begin(), ring.end());
}

// The spindle speed as a whole number of revolutions: fraction dropped,
// nothing below 0, a NaN as 0.
std::uint32_t whole_speed(float speed) {
  if (!(speed > 0.0f)) return 0;
  // As a float the largest 32-bit value rounds up to 4294967296, so this catches the speeds whose
  // cast would be undefined.
  if (speed >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(speed);
}

bool cuts_like_shaped_cutter(const ToolInfo& tool) {
  if (tool.ball_nose || ToolInfo::name_looks_like_ball_nose(tool.name)) return true;
  // The name outranks the angle: "end-mill tapered" at 90 degrees counts as flat.
  if (ToolInfo::name_looks_like_end_mill(tool.name)) return false;
  return ToolInfo::name_looks_like_vbit(tool.name) || tool.included_angle_deg > 0.001f;
}

}  // namespace

void emit_clearance_pocket(std::string& out, const PolygonF64& region, const ToolInfo& tool, bool raised,
                           const GCodeConfig& config, bool coarse, bool outermost, double d) {
  std::vector<PolygonF64> area;
  if (d <= 1e-9) {
    area = {region};
  } else if (outermost && !region.holes.empty()) {
    area = field_mill_region(region, d);
  } else {
    area = core::geometry::boolean::clipper_inset_exact_geo({region}, false, d);
  }
  // Leaves before the comment line is written, so no heading stands without a pocket.
  if (area.empty()) return;

  // The tool's name is the user's text: cleaned so it cannot end the comment.
  out += "(V-carve clearance pocket \xe2\x80\x94 ";
  out += core::gcode::gcode::clean_comment_text(tool.name);
  out += ")\n";

  const GCodeConfig pocket = clearance_pocket_settings(config, tool, raised, coarse);
  for (const PolygonF64& piece : area) out += pocket_in_direction(piece, pocket);
}

GCodeConfig clearance_pocket_settings(const GCodeConfig& config, const ToolInfo& tool, bool raised, bool coarse) {
  GCodeConfig pocket = config;
  pocket.feed_rate = tool.feed_rate;
  pocket.cutter_diameter = tool.diameter;
  pocket.plunge_rate = tool.plunge_rate;
  pocket.step_over = tool.step_over;
  pocket.spindle_speed = whole_speed(tool.spindle_speed);
  // With finish_depth -3 and step_down 0.5, coarse gives 3: one level reaches the floor whatever
  // the sign.
  pocket.step_down = coarse ? std::max(std::fabs(config.finish_depth), tool.step_down) : tool.step_down;
  pocket.zigzag = raised;
  pocket.shaped_cutter = cuts_like_shaped_cutter(tool);
  return pocket;
}

std::string pocket_in_direction(const PolygonF64& region, const GCodeConfig& config) {
  GCodeConfig copy = config;
  copy.climb = !config.climb;
  PolygonF64 oriented = region;
  orient(oriented.exterior, true);
  for (RingF64& hole : oriented.holes) orient(hole, false);
  return core::gcode::pocket::generate_pocket_gcode_at_precision(
      core::geometry::clipper_multiplier_for_unit(config.unit), copy, oriented);
}

}  // namespace core::gcode::vcarve
