/*
 * Gathers what the G-code generator needs for one toolpath into a GCodeConfig, from the toolpath's
 * own fields, its tool and the project. A pocket may be one half of a roughing and finishing pair,
 * and the halves are tied only by name: the role suffix is stripped, both names are rebuilt and
 * the other half is looked up in the project. Values taken from that partner feed the config, and
 * the bevel ones can also be hashed. Toolpath and project are only read, so every result reflects
 * the project at the moment of the call.
 */
#include "app/model/generation_service/generation_settings.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core/gcode/motion/vbit.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core_types/units.hpp"

namespace app::generation_settings {

namespace {

namespace ps = core::project_store;
using core::gcode::gcode::GCodeConfig;
using core::gcode::gcode::RestBevel;
using toolpath_model::ProfileType;
using toolpath_model::ToolInfo;
using toolpath_model::ToolType;

constexpr float kDegreesToRadians = 0.017453292f;

bool inch(const ps::Project& project) { return project.unit == core_types::units::Unit::Inch; }

bool pocket(const Toolpath& t) { return t.profile_type == ProfileType::Pocket; }

// Cut by an end mill as a profile or pocket.
bool milled(const Toolpath& t) { return t.machining == toolpath_model::Machining::mill; }

// Returns a pointer into the project's own map, or null when the name is absent; it must not
// outlive that entry.
const ps::Toolpath* stored(const ps::Project& project, const std::string& name) {
  const auto it = project.toolpaths().find(name);
  return it == project.toolpaths().end() ? nullptr : &it->second;
}

// The partner of the other role in the toolpath's pair, when it is a CNC
// toolpath.
const ps::CncParams* cnc_partner(const ps::Project& project, const std::string& name) {
  const ps::Toolpath* partner = stored(project, name);
  // get_if yields null for another kind of toolpath, so one null check in the callers covers both
  // a missing partner and a non-CNC one.
  return partner ? std::get_if<ps::CncParams>(&partner->params) : nullptr;
}

// A length that 0 leaves to the generator, with the inch rule for a
// millimetre default left in an inch project: the V-carve ramp's rule.
float length_with_default(float value, bool in_inches) {
  return core::gcode::vcarve::ramp_distance_or_default(value, in_inches);
}

float full_depth_overcut(const Toolpath& t, bool plain_pocket, bool in_inches) {
  return core::gcode::format_toolpaths_for_saving::pocket_full_depth_overcut(
      toolpath_model::core_tool_from_sidebar(t.tool), pocket(t) && plain_pocket, t.pocket_keep_full_depth,
      t.pocket_full_depth_overcut, in_inches);
}

// For a tapered ball nose the name decides: it must look like both an end mill and a ball nose.
// Without the end mill part, rounded_tip takes the tool instead, so the two are never true
// together.
bool ball_nose(const ToolInfo& tool) {
  switch (tool.tool_type) {
    case ToolType::ball_nose: return true;
    case ToolType::tapered_ball_nose:
      return ToolInfo::name_looks_like_end_mill(tool.name) && ToolInfo::name_looks_like_ball_nose(tool.name);
    default: return ToolInfo::name_looks_like_ball_nose(tool.name);
  }
}

bool rounded_tip(const ToolInfo& tool) {
  return tool.tool_type == ToolType::tapered_ball_nose && !ToolInfo::name_looks_like_end_mill(tool.name);
}

// A straight cutter keeps its nominal diameter. A V-carve toolpath or a V-bit-like tool is treated
// as a cone, whose cutting width depends on the start and finish depths.
float cutter_diameter(const Toolpath& t) {
  const ToolInfo& tool = t.tool;
  if (!t.is_vcarve() && !tool.is_vbit_like()) return tool.diameter;
  const core::gcode::vbit::Cone cone{tool.tip_diameter / 2.0f, tool.vbit_included_angle_deg(), rounded_tip(tool)};
  return cone.profile_cutter_diameter(tool.diameter, t.start_depth, t.finish_depth);
}

// Sideways run of a cone's flank per unit of depth, from the full included angle: 90 degrees gives
// tan 45 = 1, 60 degrees gives about 0.577.
float tan_half(float degrees) { return std::tan(0.5f * degrees * kDegreesToRadians); }

// Hashes the exact bit pattern, lowest byte first whatever the host's byte order, so 1.0f goes in
// as 00 00 80 3F. Note that 0.0f and -0.0f hash differently.
void write_float(core::geometry::StableHasher64& hasher, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  hasher.write(bytes, sizeof bytes);
}

}  // namespace

// True for every pocket, even one without a partner. The lookups below return early for anything
// else.
bool reads_pocket_partner(const Toolpath& t) { return pocket(t); }

// The toolpath's own value wins when it exceeds the tool. Otherwise a pocket that doesn't clear
// its area takes the roughing partner's diameter, if larger: with a 3 tool and own value 0, a 6
// partner gives 6, while a 3 partner leaves 0.
float finishing_rest_from_tool_diameter(const Toolpath& t, const ps::Project& project) {
  const float own = t.pocket_rest_from_tool_diameter;
  // The small margin keeps rounding noise between equal diameters from counting as a larger tool.
  const float tool = t.tool.diameter + 0.0001f;
  if (own > tool || !pocket(t) || t.pocket_area_clear) return own;
  const auto [roughing, finishing] = toolpath_model::pocket_pair_names(toolpath_model::strip_pocket_role_suffix(t.name));
  const ps::Toolpath* partner = stored(project, roughing);
  if (!partner) return own;
  const ps::ToolInfo* partner_tool = ps::tool_of(partner->params);
  return partner_tool && partner_tool->diameter > tool ? partner_tool->diameter : own;
}

// Slope for the roughing half, taken from the finishing partner's angle; 0 means no bevel.
float pocket_rough_bevel_tan(const Toolpath& t, const ps::Project& project) {
  if (!pocket(t) || !t.pocket_area_clear || t.pocket_emit_finishing_contour) return 0.0f;
  const auto [roughing, finishing] = toolpath_model::pocket_pair_names(toolpath_model::strip_pocket_role_suffix(t.name));
  // The exact name is required, since stripping the suffix gives both halves the same base.
  if (t.name != roughing) return 0.0f;
  const ps::CncParams* partner = cnc_partner(project, finishing);
  if (!partner || ps::ToolInfo::name_looks_like_end_mill(partner->tool.name)) return 0.0f;
  // Written as a negated comparison so that a NaN angle is rejected too.
  if (!(partner->tool.included_angle_deg > 0.001f)) return 0.0f;
  return tan_half(partner->tool.included_angle_deg);
}

// Counterpart for the finishing half: the flank comes from this V-bit, the levels, offset and
// depth from the roughing partner. It needs area clearing off and pocket_rough_bevel_tan needs it
// on, so a toolpath never gets both.
std::optional<RestBevel> pocket_rest_bevel(const Toolpath& t, const ps::Project& project) {
  if (!pocket(t) || t.pocket_area_clear || !t.tool.is_vbit_like()) return std::nullopt;
  const auto [roughing, finishing] = toolpath_model::pocket_pair_names(toolpath_model::strip_pocket_role_suffix(t.name));
  if (t.name != finishing) return std::nullopt;
  const ps::CncParams* partner = cnc_partner(project, roughing);
  if (!partner) return std::nullopt;
  RestBevel bevel;
  bevel.flank_tan = tan_half(t.tool.vbit_included_angle_deg());
  bevel.level_step = partner->tool.step_down;
  // Clamps the allowance between 0 and the roughing step-over: 0.5 with a step-over of 0.4 gives
  // 0.4, and -0.2 gives 0. Without a finishing pass nothing is offset.
  bevel.base_offset = partner->pocket_finishing_pass ? std::min(std::max(partner->pocket_finishing_allowance, 0.0f),
                                                                std::max(partner->tool.step_over, 0.0f))
                                                     : 0.0f;
  // Depths of -5 and 5 both give a limit of 5.
  bevel.depth_limit = std::fabs(partner->finish_depth);
  return bevel;
}

// Goes by the kind of both tools, whereas pocket_rough_bevel_tan checks the partner's name and
// angle and ignores this toolpath's tool. One can hold without the other, so they aren't
// interchangeable.
bool is_vbit_pair_roughing(const Toolpath& t, const ps::Project& project) {
  if (!milled(t) || !pocket(t) || t.tool.is_vbit_like()) return false;
  if (!t.pocket_area_clear || t.pocket_emit_finishing_contour) return false;
  const auto [roughing, finishing] = toolpath_model::pocket_pair_names(toolpath_model::strip_pocket_role_suffix(t.name));
  if (t.name != roughing) return false;
  const ps::CncParams* partner = cnc_partner(project, finishing);
  return partner && partner->tool.is_vbit();
}

// These values depend on the partner, so editing it can change this hash while the toolpath itself
// stays the same. The order of writes is part of the result.
void hash_pocket_pair_bevel(const Toolpath& t, const ps::Project& project, core::geometry::StableHasher64& hasher) {
  write_float(hasher, pocket_rough_bevel_tan(t, project));
  if (const auto bevel = pocket_rest_bevel(t, project)) {
    write_float(hasher, bevel->flank_tan);
    write_float(hasher, bevel->level_step);
    write_float(hasher, bevel->base_offset);
    write_float(hasher, bevel->depth_limit);
  }
}

GCodeConfig gcode_config_for_toolpath(const Toolpath& t, const ps::Project& project) {
  const bool in_inches = inch(project);
  const ToolInfo& tool = t.tool;
  const bool vbit_like = tool.is_vbit_like();
  const bool plain_pocket = pocket(t) && milled(t);

  GCodeConfig c;
  c.pocket_manual_toggles = t.pocket_manual_toggles;
  c.unit = in_inches ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  c.start_point_index = t.start_point_index;
  // Inches need the extra digit: 0.0001 inch is about 0.0025 mm, while three decimals would step
  // by 0.025 mm.
  c.decimals = in_inches ? 4 : 3;
  c.rest_bevel = pocket_rest_bevel(t, project);
  c.feed_rate = tool.feed_rate;
  c.feed_rate_x2 = tool.feed_rate * 2.0f;
  c.finish_depth = t.finish_depth;
  c.safe_z = project.safe_z;
  c.spindle_speed = core::gcode::format_toolpaths_for_saving::whole_spindle_speed(tool.spindle_speed);
  c.cutter_diameter = cutter_diameter(t);
  c.tool_diameter = tool.diameter;
  // Zeroed for other tools, so a leftover angle or tip size in the tool data doesn't reach the
  // config.
  c.vbit_angle = vbit_like ? tool.vbit_included_angle_deg() : 0.0f;
  c.tip_diameter = vbit_like ? tool.tip_diameter : 0.0f;
  c.plunge_rate = tool.plunge_rate;
  c.step_over = tool.step_over;
  c.finish_step_over = 0.0f;
  c.step_down = tool.step_down;
  c.home_x = project.home_x;
  c.home_y = project.home_y;
  c.home_z = project.home_z;
  c.pocket_finishing_allowance = t.pocket_finishing_allowance;
  c.pocket_rest_from_tool_diameter = finishing_rest_from_tool_diameter(t, project);
  c.rough_bevel_tan = pocket_rough_bevel_tan(t, project);
  c.pocket_zigzag_angle = t.pocket_zigzag_angle;
  c.pocket_full_depth_overcut = full_depth_overcut(t, plain_pocket, in_inches);
  c.ramp_distance = length_with_default(t.ramp_distance, in_inches);
  c.lead_angle_deg = t.lead_angle_deg;
  c.lead_out_angle_deg = t.lead_out_angle_deg;
  c.lead_length = length_with_default(t.lead_length, in_inches);
  c.tapered_ball_nose = vbit_like && rounded_tip(tool);
  c.is_pocket = plain_pocket;
  c.ball_nose = ball_nose(tool);
  c.sharp_corners = t.sharp_corners;
  c.climb = t.milling_climb == toolpath_model::MillingDirection::Climb;
  c.shaped_cutter = vbit_like || c.ball_nose;
  c.vbit_pocket_valleys = false;
  c.start_point_mid_edge = t.start_point_mid_edge;
  c.zigzag = t.pocket_strategy_zigzag == toolpath_model::PocketStrategy::Zigzag;
  c.pocket_subtract_nested_shapes = t.pocket_subtract_nested_shapes;
  c.pocket_finishing_pass = t.pocket_finishing_pass;
  c.pocket_area_clear = t.pocket_area_clear;
  c.pocket_emit_finishing_contour = t.pocket_emit_finishing_contour;
  c.pocket_emit_roughing_perimeter = t.pocket_emit_roughing_perimeter;
  c.pocket_zigzag_vertical = t.pocket_zigzag_vertical;
  c.lead_in_enabled = t.lead_in_enabled;
  c.lead_out_enabled = t.lead_out_enabled;
  c.profile_type = t.profile_type;
  c.ramp_mode = t.ramp_mode;
  // As every build of the export sets it: text pockets clear their inside.
  c.pocket_inner_clearing = true;
  // Kept after the plain step-over assignments, which would otherwise overwrite what it sets.
  if (pocket(t) && vbit_like) c.apply_vbit_pocket_step_overs_from_tool(toolpath_model::core_tool_from_sidebar(tool));
  return c;
}

}  // namespace app::generation_settings
