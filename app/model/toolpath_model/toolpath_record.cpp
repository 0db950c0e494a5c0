/*
 * Builds toolpath records with the defaults of each kind and rescales them when the project
 * changes unit. Every constructor starts from cnc_defaults, which draws the creation number and
 * picks the unit's values, and then overwrites what its kind needs. The later assignments must
 * therefore stay after that call. The creation counter is the only state shared between records.
 */
#include "app/model/toolpath_model/toolpath_record.hpp"

#include <atomic>

#include "app/model/toolpath_model/toolpath_settings.hpp"

namespace app::toolpath_model {

namespace {

using core_types::units::Unit;

// Holds the last number given out; 0 is left to records that were made without a constructor.
std::atomic<std::uint64_t> creation_counter{0};

bool inch(Unit unit) { return unit == Unit::Inch; }

void scale_points(std::vector<TabPoint>& points, float f) {
  // Binds by reference, so the points are changed in place.
  for (auto& [x, y] : points) {
    x *= f;
    y *= f;
  }
}

// The body of every constructor but the laser one: the CNC profile of the
// unit under its name, with the next creation number.
Toolpath cnc_defaults(std::string name, Unit unit) {
  Toolpath t;
  t.name = std::move(name);
  t.creation_order = next_creation_order();
  t.tool = ToolInfo::new_for_unit(unit);
  // A default-made record is already metric, so only inches need their own values.
  if (inch(unit)) {
    t.pocket_finishing_allowance = 0.019685039f;
    t.ramp_distance = 0.4f;
    t.lead_length = 0.4f;
    t.laser_tab_size = 0.02f;
    t.laser_tab_spacing = 2.0f;
    t.cnc_tab_length = 0.3f;
    t.cnc_tab_thickness = 0.04f;
    t.cnc_tab_spacing = 2.0f;
  }
  return t;
}

// What the drill and V-carve constructors change alike.
void no_entry_moves(Toolpath& t) {
  t.ramp_distance = 0.0f;
  t.lead_length = 0.0f;
  t.laser_raster_overscan_percent = 2.5f;
  t.laser_raster_overscan_enabled = false;
  t.laser_image_fast_travel = false;
}

}  // namespace

// fetch_add returns the value before the addition, hence the + 1. Relaxed order is enough because
// callers need distinct numbers, not ordering of other memory.
std::uint64_t next_creation_order() { return creation_counter.fetch_add(1, std::memory_order_relaxed) + 1; }

Toolpath Toolpath::new_for_unit(std::string name, Unit unit) { return cnc_defaults(std::move(name), unit); }

Toolpath Toolpath::new_drill_for_unit(std::string name, Unit unit) {
  Toolpath t = cnc_defaults(std::move(name), unit);
  t.machining = toolpath_model::Machining::drill;
  t.tool.tool_type = ToolType::drill;
  t.finish_depth = inch(unit) ? 0.4f : 10.0f;
  // Has to follow cnc_defaults, which sets a ramp and lead of 0.4 for inches.
  no_entry_moves(t);
  return t;
}

Toolpath Toolpath::new_vcarve_for_unit(std::string name, Unit unit) {
  Toolpath t = cnc_defaults(std::move(name), unit);
  t.machining = toolpath_model::Machining::vcarve;
  t.tool.tool_type = ToolType::v_bit;
  t.tool.included_angle_deg = 90.0f;
  t.tool.display_included_angle_deg = 90.0f;
  t.clearance_tool = ToolInfo::new_for_unit(unit);
  t.finish_depth = inch(unit) ? 0.2f : 5.0f;
  t.pocket_finishing_allowance = inch(unit) ? 0.01f : 0.25f;
  t.pocket_subtract_nested_shapes = false;
  no_entry_moves(t);
  return t;
}

Toolpath Toolpath::new_fluting_for_unit(std::string name, Unit unit) {
  // Going through the drill constructor brings its entry settings along and still draws just one
  // creation number.
  Toolpath t = new_drill_for_unit(std::move(name), unit);
  t.machining = toolpath_model::Machining::fluting;
  // Replaces the whole tool, so nothing of the drill bit remains before the ball nose is set.
  t.tool = ToolInfo::new_for_unit(unit);
  t.tool.tool_type = ToolType::ball_nose;
  t.fluting = core::project_store::FlutingSettings{};
  t.fluting.ramp_length = inch(unit) ? 1.0f : 25.0f;
  t.finish_depth = inch(unit) ? 0.125f : 3.0f;
  t.profile_type = ProfileType::OnLine;
  return t;
}

Toolpath Toolpath::new_laser(std::string name, std::string label) {
  Toolpath t = cnc_defaults(std::move(name), Unit::Millimeter);
  t.tool = ToolInfo{};
  t.machining = toolpath_model::Machining::laser;
  // Reads the label before the next line moves it away. The comparison is exact, so "fill" keeps
  // air assist on.
  t.air_assist = label != "Fill";
  t.laser_ui_operation = std::move(label);
  t.ramp_distance = 0.0f;
  t.lead_length = 0.0f;
  return t;
}

void Toolpath::scale_project_units(bool now_imperial, float f) {
  scale_tool_settings(tool, now_imperial, f);
  scale_tool_settings(clearance_tool, now_imperial, f);
  // Loops by reference; a copy would be scaled and then lost.
  for (ToolInfo& t : clearance_prior_tools) scale_tool_settings(t, now_imperial, f);
  for (ToolInfo& t : vcarve_extra_clearance_tools) scale_tool_settings(t, now_imperial, f);

  if (inlay) scale_inlay_settings(inlay->settings, f);

  if (laser_raster_world_bounds) {
    for (float& v : *laser_raster_world_bounds) v *= f;
  }

  scale_setting_lengths(*this, f);
  scale_points(laser_tabs_manual, f);
  scale_points(cnc_tabs_manual, f);
  for (auto& island : pocket_manual_toggles) {
    scale_points(island.exterior, f);
    for (auto& hole : island.holes) scale_points(hole, f);
  }

  // The body's text is not rescaled with the settings, so its coordinates would still be in the
  // old unit.
  gcode.clear();
}

}  // namespace app::toolpath_model
