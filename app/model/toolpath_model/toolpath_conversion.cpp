/*
 * Turns the interface's flat toolpath into the project's record per kind and back. Going out, the
 * kind picks the parameters, the settings tables fill in their rows, and the common fields and the
 * body follow. Coming back, a laser takes a path of its own; a router toolpath starts from load
 * defaults, takes the stored parameters over them and then gets its tool, depths and fixed values
 * by kind. The settings stored beside the parameters are read last, because the record's kind
 * decides which of them apply.
 */
#include "app/model/toolpath_model/toolpath_conversion.hpp"

#include <algorithm>
#include <variant>

#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "core/gcode/laser/operation_ui.hpp"

namespace app::toolpath_model {

namespace {

namespace ps = core::project_store;
using core_types::machine::RasterEngrave;
using core_types::units::Unit;

// ---------------------------------------------------------------------------
// Fields the record and the stored toolpath (or its parameters) share under
// the same names, copied either way.

template <class To, class From>
void copy_laser_image(To& to, const From& from) {
  to.laser_raster_world_bounds = from.laser_raster_world_bounds;
  to.laser_raster_preview = from.laser_raster_preview;
  to.laser_raster_image = from.laser_raster_image;
}

// ---------------------------------------------------------------------------
// Fields every kind stores outside its params.

void write_common(const Toolpath& t, ps::Toolpath& s) {
  s.name = t.name;
  s.shape_indices = t.shape_indices;
  s.creation_order = t.creation_order;

  copy_laser_image(s, t);
  write_stored_settings(t, s);
  s.laser_tabs_manual = t.laser_tabs_manual;

  s.inlay = t.inlay;
  s.pocket_manual_toggles = t.pocket_manual_toggles;

  s.cnc_tabs_manual = t.cnc_tabs_manual;

  s.vector_selection_mode = t.vector_selection_mode;
  s.vector_selected_layers = t.vector_selected_layers;
}

// A router kind's parameters with its tool and depths.
template <class Params>
Params router_params(const Toolpath& t) {
  Params p;
  p.tool = core_tool_from_sidebar(t.tool);
  p.start_depth = t.start_depth;
  p.finish_depth = t.finish_depth;
  return p;
}

// The kind's parameters that are no rows of the settings table (those
// `write_params_settings` writes): the tools in their stored form, the
// depths, the V-carve's clearance, and the laser's operation, which holds a
// fill's row spacing and angle.
ps::ToolpathParams params_of(const Toolpath& t) {
  if (t.is_laser()) {
    ps::LaserParams p;
    // The operation made for a line cut has no place for spacing and angle, so for it both values
    // are dropped here.
    p.operation = core::laser::operation_ui::laser_operation_from_ui(t.laser_ui_operation,
                                                                     t.laser_raster_line_spacing, t.laser_raster_angle);
    return p;
  }
  if (t.is_fluting()) return router_params<ps::FlutingParams>(t);
  if (t.is_drill()) return router_params<ps::DrillParams>(t);
  if (t.is_vcarve()) {
    auto p = router_params<ps::VCarveParams>(t);
    // The prior tools are stored whether clearance is on or off; only the clearance tool itself
    // depends on the switch.
    p.clearance_prior_tools.reserve(t.clearance_prior_tools.size());
    for (const ToolInfo& tool : t.clearance_prior_tools) p.clearance_prior_tools.push_back(core_tool_from_sidebar(tool));
    if (t.clearance_enabled) p.clearance_tool = core_tool_from_sidebar(t.clearance_tool);
    // A V-carve always carves nested shapes as islands of their own.
    p.pocket_subtract_nested_shapes = false;
    return p;
  }
  // Whatever no branch above has claimed is stored as CNC.
  return router_params<ps::CncParams>(t);
}

// ---------------------------------------------------------------------------
// Back from the project.

// What every milling kind starts from before its stored fields are taken.
Toolpath load_defaults(Unit unit) {
  const bool inch = unit == Unit::Inch;
  Toolpath t;
  t.clearance_tool = ToolInfo::new_for_unit(unit);
  // 0.019685039 is 0.5 mm in inches (0.5 / 25.4). The laser tab values below are round numbers in
  // each unit instead: 2 inches are 50.8 mm, not 50.
  t.pocket_finishing_allowance = inch ? 0.019685039f : 0.5f;
  t.ramp_distance = 0.0f;
  t.lead_length = 0.0f;
  t.laser_raster_overscan_percent = 2.5f;
  t.laser_tab_size = inch ? 0.02f : 0.5f;
  t.laser_tab_spacing = inch ? 2.0f : 50.0f;
  t.laser_raster_overscan_enabled = false;
  t.laser_image_fast_travel = false;
  // Off at the start; the CNC branch of the load turns it on.
  t.peck_enabled = false;
  return t;
}

// The settings the file keeps for the record's kind, read back once the
// record says which kind it is; `left_out` are kept as the record has them.
void read_kept_settings(const ps::Toolpath& s, Toolpath& t, SettingKinds left_out = 0) {
  // The complement clears the bits of the kinds left out; with 0 the kind's set stays whole.
  read_stored_settings(s, t, traits(kind_of(t)).stored_settings & ~left_out);
}

// The laser record built from the stored name and operation, with the
// laser parameters, image and bridge fields, the fill's nested shapes and
// picked regions, selection and body taken over.
Toolpath laser_from_core(const ps::Toolpath& s, const ps::LaserParams& p, SettingKinds left_out) {
  const std::string label = core::laser::operation_ui::laser_operation_to_ui_label(p.operation);
  Toolpath t = Toolpath::new_laser(s.name, label);
  t.creation_order = s.creation_order;
  read_params_settings(s.params, t);
  if (const auto* raster = std::get_if<RasterEngrave>(&p.operation)) {
    t.laser_raster_line_spacing = raster->line_spacing;
    t.laser_raster_angle = raster->angle;
  } else {
    // What a line cut reads back whatever the record held before: a spacing of 0.3 and an angle of
    // 30 return as 0.1 and 0.
    t.laser_raster_line_spacing = 0.1f;
    t.laser_raster_angle = 0.0f;
  }
  t.shape_indices = s.shape_indices;
  t.gcode = s.gcode;
  copy_laser_image(t, s);
  t.pocket_manual_toggles = s.pocket_manual_toggles;
  t.laser_tabs_manual = s.laser_tabs_manual;
  // "Image" is stored beside the operation, which only says "Fill";
  // without it, the operation's label stays.
  read_kept_settings(s, t, left_out);
  return t;
}

// An end mill's name rules a V-bit out even when the V-bit words stand in it too.
bool vbit_named(const ps::ToolInfo& tool) {
  return !ps::ToolInfo::name_looks_like_end_mill(tool.name) && ps::ToolInfo::name_looks_like_vbit(tool.name);
}

// Works the kind out from what the stored tool keeps: its name, its angle and the ball flag. With
// the flag set, "Taper" at 15 degrees is a tapered ball nose, "V-bit" without an angle a V-bit,
// and "Round" a ball nose if the hint is an end mill or ball nose. Under a drill hint "Round"
// stays a drill, since the hint wins where name and angle say nothing.
ToolType stored_tool_type(const ps::ToolInfo& tool, ToolType hint) {
  const bool end_mill_named = ps::ToolInfo::name_looks_like_end_mill(tool.name);
  const bool angled = tool.included_angle_deg > 0.001f;
  if (!tool.ball_nose) {
    if (end_mill_named) return hint;
    if (ps::ToolInfo::name_looks_like_vbit(tool.name) || angled) return ToolType::v_bit;
    return hint;
  }
  if (angled && !end_mill_named) return ToolType::tapered_ball_nose;
  if (vbit_named(tool)) return ToolType::v_bit;
  if (hint == ToolType::end_mill || hint == ToolType::ball_nose) return ToolType::ball_nose;
  return hint;
}

}  // namespace

ps::ToolInfo core_tool_from_sidebar(const ToolInfo& tool) {
  ps::ToolInfo out;
  // The table's rows go first; the rules below then overwrite the values that depend on the
  // cutter. A 6 mm V-bit without a clearance step-over is stored with 0.2 * 6 = 1.2.
  write_tool_settings(tool, out);
  const bool end_mill_named = ToolInfo::name_looks_like_end_mill(tool.name);
  if (tool.is_vbit_like()) {
    out.clearance_step_over =
        tool.clearance_step_over > 0.0001f ? tool.clearance_step_over : std::max(0.2f * tool.diameter, 0.0f);
    out.included_angle_deg = tool.vbit_included_angle_deg();
    out.tip_diameter = tool.tip_diameter;
    out.ball_nose = tool.tool_type == ToolType::tapered_ball_nose;
  } else {
    // Kind or name is enough: an end mill named "Ballnose 6" is stored with the flag too.
    out.ball_nose = tool.tool_type == ToolType::ball_nose ||
                    (tool.tool_type == ToolType::tapered_ball_nose && !end_mill_named) ||
                    ToolInfo::name_looks_like_ball_nose(tool.name);
  }
  // Has to follow the rows, which have written the tool's feed and step-over by now.
  if (tool.tool_type == ToolType::drill) {
    out.feed_rate = 0.0f;
    out.step_over = 0.0f;
  }
  return out;
}

ToolInfo sidebar_tool_from_core(const ps::ToolInfo& tool, bool is_imperial, bool display_is_imperial, ToolType hint,
                                float factor) {
  ToolInfo out;
  read_tool_settings(tool, out);
  out.included_angle_deg = tool.included_angle_deg;
  out.tip_diameter = tool.tip_diameter;
  out.is_imperial = is_imperial;
  out.display_is_imperial = display_is_imperial;
  if (tool.is_vbit()) {
    const float set = tool.clearance_step_over > 0.0001f ? tool.clearance_step_over
                                                          : std::max(0.2f * tool.diameter, 0.0f);
    // The floor keeps a V-bit's value above zero even when its diameter is zero. A 10 mm V-bit
    // with nothing stored gets 2.
    out.clearance_step_over = std::max(set, 0.0001f);
  } else {
    out.clearance_step_over = 0.0f;
  }
  out.tool_type = stored_tool_type(tool, hint);
  // Comes last because the shown copies are made from the values set above.
  set_tool_display(out, factor);
  return out;
}

ps::Toolpath project_toolpath_from_ui(const Toolpath& toolpath) {
  return core_toolpath_from_sidebar_with_gcode(toolpath, toolpath.gcode);
}

// `body` is taken by value and moved in, so the stored toolpath shares the caller's text buffer.
ps::Toolpath core_toolpath_from_sidebar_with_gcode(const Toolpath& toolpath, core_types::SharedText body) {
  ps::Toolpath s;
  s.params = params_of(toolpath);
  // Needs the kind's parameters in place already: `params_of` chooses which ones the rows are
  // written into.
  write_params_settings(toolpath, s.params);
  write_common(toolpath, s);
  s.gcode = std::move(body);
  return s;
}

// `store_name` serves only to look up the tool-unit flag; the record's name comes from the stored
// toolpath.
Toolpath sidebar_toolpath_from_project(const std::string& store_name, const ps::Toolpath& s,
                                       const ps::Project& project) {
  if (const auto* laser = std::get_if<ps::LaserParams>(&s.params)) {
    Toolpath t = laser_from_core(s, *laser, 0);
    // Added here and not in `laser_from_core`, which also builds an image's companion: that one
    // keeps the tab points and selection of a new laser.
    t.cnc_tabs_manual = s.cnc_tabs_manual;
    t.vector_selection_mode = s.vector_selection_mode;
    t.vector_selected_layers = s.vector_selected_layers;
    return t;
  }

  const bool project_inch = project.unit == Unit::Inch;
  const ps::ToolInfo& stored_tool = *ps::tool_of(s.params);
  // A first answer from the project's unit or an inch mark in the name, which the project's entry
  // then overrides either way. In a millimetre project a tool named 1/4" end mill counts as
  // inches, with a factor of 1 / 25.4, unless its entry says false.
  bool tool_inch = project_inch || stored_tool.name.find('"') != std::string::npos;
  const auto& flags = project.toolpath_tool_is_imperial();
  if (const auto entry = flags.find(store_name); entry != flags.end()) tool_inch = entry->second;
  const float factor = unit_factor(project_inch, tool_inch);
  // A V-carve's clearance tools take the unit found for the main tool, not one told from their own
  // names.
  const auto tool_from = [&](const ps::ToolInfo& tool, ToolType hint) {
    return sidebar_tool_from_core(tool, project_inch, tool_inch, hint, factor);
  };

  // Each later step wins over the earlier ones: defaults, then the stored parameters, then the
  // values set by kind.
  Toolpath t = load_defaults(project.unit);
  t.name = s.name;
  t.shape_indices = s.shape_indices;
  t.gcode = s.gcode;
  t.creation_order = s.creation_order;
  t.vector_selection_mode = s.vector_selection_mode;
  t.vector_selected_layers = s.vector_selected_layers;
  read_params_settings(s.params, t);

  if (const auto* p = std::get_if<ps::CncParams>(&s.params)) {
    t.tool = tool_from(p->tool, ToolType::end_mill);
    t.start_depth = p->start_depth;
    t.finish_depth = p->finish_depth;
    // Follows the reading of the side's text, so an inlay is a pocket whatever that text says.
    if (s.inlay) t.profile_type = ProfileType::Pocket;
    t.inlay = s.inlay;
    t.pocket_manual_toggles = s.pocket_manual_toggles;
    t.cnc_tabs_manual = s.cnc_tabs_manual;
    t.peck_enabled = true;
    t.emit_clearance = false;
  } else if (const auto* p = std::get_if<ps::VCarveParams>(&s.params)) {
    t.machining = toolpath_model::Machining::vcarve;
    t.tool = tool_from(p->tool, ToolType::v_bit);
    // With no stored clearance tool, the unit's default from `load_defaults` stays.
    if (p->clearance_tool) t.clearance_tool = tool_from(*p->clearance_tool, ToolType::end_mill);
    for (const ps::ToolInfo& tool : p->clearance_prior_tools) {
      t.clearance_prior_tools.push_back(tool_from(tool, ToolType::end_mill));
    }
    t.start_depth = p->start_depth;
    t.finish_depth = p->finish_depth;
    t.inlay = s.inlay;
    t.profile_type = ProfileType::Outside;
    t.pocket_subtract_nested_shapes = false;
    t.peck_enabled = false;
  } else if (const auto* p = std::get_if<ps::DrillParams>(&s.params)) {
    t.machining = toolpath_model::Machining::drill;
    t.tool = tool_from(p->tool, ToolType::drill);
    t.start_depth = p->start_depth;
    t.finish_depth = p->finish_depth;
    t.profile_type = ProfileType::Outside;
    t.emit_clearance = true;
  } else if (const auto* p = std::get_if<ps::FlutingParams>(&s.params)) {
    t.machining = toolpath_model::Machining::fluting;
    t.tool = tool_from(p->tool, ToolType::end_mill);
    t.start_depth = p->start_depth;
    t.finish_depth = p->finish_depth;
    t.profile_type = ProfileType::OnLine;
    t.peck_enabled = false;
    t.emit_clearance = true;
  }
  read_kept_settings(s, t);
  return t;
}

std::optional<Toolpath> sidebar_laser_toolpath_from_core(const ps::Toolpath& s) {
  const auto* laser = std::get_if<ps::LaserParams>(&s.params);
  if (!laser) return std::nullopt;
  // A companion keeps the holding tabs a new laser has.
  return laser_from_core(s, *laser, kProfileKind);
}

}  // namespace app::toolpath_model
