/*
 * Builds the record the settings panel works on for one frame. working_toolpath picks the starting
 * toolpath, either a copy out of the store or fresh defaults. build_frame_state takes such a
 * toolpath by value and lays the panel temps and mode slot over it. The result carries two copies
 * that drift apart on the way: values, split off early for display and editing, and toolpath,
 * which also takes the later V-carve and clearance changes. The numbered steps depend on their
 * order, since later ones read what earlier ones wrote into the working copy.
 */
#include "app/model/toolpath_panel/panel_frame_state.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::toolpath_panel {
namespace {

using core_types::units::Unit;
using toolpath_model::MillingDirection;
using toolpath_model::ProfileType;

// Fewer than three points always count as open, even when both ends coincide. Otherwise the line
// is closed only if its first and last points agree within 1e-6 in both x and y: ends at (0, 0)
// and (0, 0.5) agree in x but still make it open.
bool is_open_polyline(const core::drawing::Polyline& line) {
  const std::vector<core::drawing::Point> world =
      core::drawing::polyline_world_points(line.points, line.rotation);
  if (world.size() < 3) return true;
  return std::fabs(world.front().x - world.back().x) >= 1e-6f || std::fabs(world.front().y - world.back().y) >= 1e-6f;
}

// Accepts the plain suffix as well as the numbered form that numbered_clearance recognises, so
// both count as a clearance half when the pair roles are worked out.
bool ends_with_clearance(std::string_view name) {
  return name.ends_with(" (clearance)") || toolpath_model::numbered_clearance(name).has_value();
}

}  // namespace

bool FrameServices::clearance_mill_saves_time(std::span<const std::uint64_t> shape_indices,
                                              const core::project_store::Project& project) {
  return generation_service::clearance_mill_saves_time_unrestricted_cached(shape_indices, project);
}

bool FrameServices::vcarve_clears_in_rows(std::span<const std::uint64_t> shape_indices,
                                         const core::project_store::Project& project, bool emit_carve) {
  return generation_service::vcarve_clears_in_rows_cached(shape_indices, project, emit_carve);
}

std::string FrameServices::laser_gcode(const Toolpath& toolpath, const core::project_store::Project& project) {
  return generation_service::laser_gcode_on_ui_thread(toolpath, project);
}

// An edited toolpath gets no default, because working_toolpath looks it up by its edited name.
// Laser kinds go through their own numbering function, the others through the general one.
std::string default_toolpath_name(ToolpathKind kind, bool editing, const ToolpathMap& store) {
  if (editing) return {};
  const std::string_view word = toolpath_model::traits(kind).name_word;
  if (is_laser(kind)) return toolpath_model::next_default_laser_toolpath_name(store, word);
  return toolpath_model::next_numbered_toolpath_name(word, store);
}

// The QR test comes first and ignores the kind, so a QR selection gives "Fill" on a non-laser
// panel too. "LaserFill" counts only together with a laser kind.
std::string new_laser_operation(ToolpathKind kind, std::string_view mode_text, bool qr_selection) {
  if (qr_selection) return "Fill";
  if (is_laser(kind) && mode_text == "LaserFill") return "Fill";
  return "Line";
}

// Returns a copy, so changes made during the frame do not reach the store from here. An edited
// name that is no longer in the store falls through to new defaults with an empty name, and the
// tool kept in the temps is not restored for it.
Toolpath working_toolpath(const UiMemory& memory, const PanelFrame& frame, const ToolpathMap& store, Unit unit) {
  const std::string default_name =
      default_toolpath_name(frame.kind, frame.edited_name.has_value(), store);
  const std::string operation = new_laser_operation(frame.kind, frame.mode_text, frame.qr_selection);
  std::string lookup = default_name;
  if (frame.edited_name) {
    lookup = *frame.edited_name;
  } else if (frame.temps_in_use) {
    // A draft may have been renamed in the panel, so the name temp replaces the default for the
    // lookup. It serves the lookup only: new defaults are still made under default_name.
    if (auto named = memory.get<std::string>(temp_id(frame.panel, Temp::name))) lookup = std::move(*named);
  }
  if (const auto it = store.find(lookup); it != store.end()) return it->second;
  Toolpath made = new_toolpath_defaults(frame.kind, operation, default_name, unit);
  if (!frame.edited_name && !is_laser(frame.kind) && frame.temps_in_use) {
    restore_persisted_sidebar_tool(memory, frame.panel, made.tool, ToolInfo::new_for_unit(unit));
  }
  return made;
}

std::optional<std::uint64_t> default_open_start_index(const UiMemory& memory, std::span<const std::size_t> selection,
                                                      std::span<const core::drawing::Shape> shapes,
                                                      const Toolpath& toolpath) {
  // A start point picked on a selected shape wins over any default, so the search ends before
  // looking at geometry.
  if (selection.empty() || any_shape_has_start_pick(memory, selection)) return std::nullopt;
  for (std::size_t at = 0; at < selection.size(); ++at) {
    const std::size_t index = selection[at];
    // Selection indices past the end of the shape list are skipped rather than read, here and in
    // the inner loop.
    if (index >= shapes.size()) continue;
    const auto* line = std::get_if<core::drawing::Polyline>(&shapes[index].geometry);
    if (line == nullptr || !is_open_polyline(*line)) continue;
    // Only conventional milling inside and climb milling outside start at the far end. Every other
    // combination returns index 0 as soon as one open polyline is found.
    const bool to_last = (toolpath.milling_climb == MillingDirection::Conventional &&
                          toolpath.profile_type == ProfileType::Inside) ||
                         (toolpath.milling_climb == MillingDirection::Climb &&
                          toolpath.profile_type == ProfileType::Outside);
    if (!to_last) return 0;
    // One index serves the whole selection, so it comes from the open polyline with the most
    // points: lines of 5 and 8 points give 7. The scan can begin at the current position because
    // the earlier entries held no open polyline.
    std::size_t most = 0;
    for (std::size_t later = at; later < selection.size(); ++later) {
      if (selection[later] >= shapes.size()) continue;
      const auto* other = std::get_if<core::drawing::Polyline>(&shapes[selection[later]].geometry);
      if (other == nullptr || !is_open_polyline(*other)) continue;
      most = std::max(most, core::drawing::polyline_world_points(other->points, other->rotation).size());
    }
    // An open polyline can have no points at all. Without the zero test, most - 1 would wrap to a
    // huge unsigned index.
    return most == 0 ? 0 : most - 1;
  }
  return std::nullopt;
}

// With defaults of 3 mm and 0.125 in, an inch project turns 0 and 3.0005 into 0.125 and keeps
// 0.25. A millimetre project turns 0 into 3 and keeps every value above 1e-6.
float length_fallback(float value, float mm_default, float inch_default, Unit unit) {
  if (unit == Unit::Inch) {
    return value <= 1e-6f || std::fabs(value - mm_default) <= 0.001f ? inch_default : value;
  }
  return value <= 1e-6f ? mm_default : value;
}

// The record keeps a pointer to the project, not a copy, so the project must outlive it.
PanelFrameState build_frame_state(UiMemory& memory, const PanelFrame& frame, Toolpath working,
                                  const core::project_store::Project& project, FrameServices& services) {
  const Unit unit = project.unit;
  const bool inch = unit == Unit::Inch;
  const Id panel = frame.panel;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  PanelFrameState s;
  // A temp when the temps belong to this drawing, else the toolpath's own.
  const auto read = [&]<class T>(Temp temp, T own) -> T {
    return frame.temps_in_use ? read_temp<T>(memory, panel, temp, std::move(own)) : own;
  };
  // The record's own laser_frame() cannot be used yet, because its toolpath is filled in only at
  // the end.
  const bool laser_frame = working.is_laser() || is_laser(frame.kind);

  // 1. Save baselines, kept from an edit's first frame.
  if (frame.edited_name) {
    const std::string& edited = *frame.edited_name;
    // Baselines are taken before step 2 and later steps change the working copy; recorded
    // afterwards, they would hold derived values instead of the toolpath's own. The edited name is
    // passed along as the owner of each record.
    s.saved_pocket_subtract_nested_shapes = record_once<bool>(
        memory, temp_row(Temp::saved_pocket_subtract_nested_shapes).key, edited,
        [&] { return working.pocket_subtract_nested_shapes; });
    s.saved_pocket_manual_tune = record_once<bool>(memory, temp_row(Temp::saved_pocket_manual_tune).key, edited,
                                                   [&] { return working.pocket_manual_tune; });
    s.saved_pocket_manual_toggles = record_once<std::vector<core::geometry::fill_tune::FillManualIsland>>(
        memory, temp_row(Temp::saved_pocket_manual_toggles).key, edited, [&] { return working.pocket_manual_toggles; });
    const ToolpathKind k = frame.kind;
    // The laser test comes first, so a laser toolpath shown under the profile kind gets the laser
    // baseline. Other kinds keep only the three pocket values.
    if (laser_frame) {
      s.laser_baseline =
          record_once<Toolpath>(memory, temp_row(Temp::saved_laser_toolpath_baseline).key, edited, [&] { return working; });
    } else if (k == ToolpathKind::profile) {
      s.profile_baseline = record_once<Toolpath>(memory, temp_row(Temp::saved_cnc_profile_toolpath_baseline).key,
                                                 edited, [&] { return working; });
    }
  } else {
    // A new toolpath has no earlier state to hold on to, so these simply follow the working copy
    // on each frame.
    s.saved_pocket_subtract_nested_shapes = working.pocket_subtract_nested_shapes;
    s.saved_pocket_manual_tune = working.pocket_manual_tune;
    s.saved_pocket_manual_toggles = working.pocket_manual_toggles;
  }

  // 2. An open polyline starts at one of its ends.
  if (const auto index = default_open_start_index(memory, frame.panel_selection, shapes, working)) {
    // Written before values is copied, so the default reaches both copies and is also the fallback
    // for step 4.
    working.start_point_index = *index;
  }
  // The copies part here. What steps 5 and 6 change in working does not show up in values.
  s.values = working;

  // 3. The name and the settings of the table (the profile, depths and
  // direction, the image, pocket, entry, drill, fluting, laser and tab
  // values; the laser's travel speed and maximum power are the unit's).
  s.name = read(Temp::name, working.name);
  read_setting_temps(memory, panel, frame.temps_in_use, unit, working, s);
  // The mode slot is read whether or not the temps are in use, and it overrides the profile type
  // set so far. "EndMillInlay" is mapped to a pocket here instead of going through the general
  // conversion.
  if (const auto mode = memory.get(slots::toolpath_panel_mode)) {
    s.values.profile_type = *mode == "EndMillInlay" ? ProfileType::Pocket
                                                    : core::gcode::tool_compensation::profile_type_from_str(*mode);
  }
  // Depths are held as magnitudes, so -3 becomes 3. This has to follow the reading of the temps,
  // which could bring a sign back.
  s.values.start_depth = std::fabs(s.values.start_depth);
  s.values.finish_depth = std::fabs(s.values.finish_depth);

  // 4. The start point.
  if (frame.no_start_point) {
    s.values.start_point_index = 0;
    s.values.start_point_mid_edge = false;
  } else {
    const StartPoint point = panel_start_point(memory, frame.panel_selection, shapes, panel,
                                               {working.start_point_index, working.start_point_mid_edge});
    s.values.start_point_index = point.index;
    s.values.start_point_mid_edge = point.mid_edge;
  }

  // 5. The V-carve group into the working copy.
  if (frame.temps_in_use) read_vcarve_group(memory, panel, working);

  // 6. Pair roles and the clearance offer, whatever the temps.
  const std::string& role_name = frame.edited_name ? *frame.edited_name : s.name;
  // A name that strip_pocket_role_suffix leaves unchanged carries no role yet, so the pocket can
  // still be split into a pair. For an edited toolpath the roles go by its edited name, not by the
  // text in the name field.
  s.roles.pocket_pair_candidate = !has_inlay(frame.kind) && working.pocket_area_clear &&
                                  working.pocket_emit_finishing_contour &&
                                  toolpath_model::strip_pocket_role_suffix(role_name) == role_name;
  s.roles.single_vcarve = working.emit_carve && working.emit_clearance && !ends_with_clearance(role_name) &&
                          !role_name.ends_with(" (v-carve)");
  // Either sign is enough: a clearance suffix on the name, or flags that emit clearance without
  // the carve.
  s.roles.vcarve_pair_half =
      is_vcarve(frame.kind) &&
      (ends_with_clearance(role_name) || (working.emit_clearance && !working.emit_carve));
  s.clearance_offer = true;
  // The service is asked only for a single V-carve without a depth limit. The selection is
  // preferred, then the toolpath's own shapes; with neither, no question is asked and the offer
  // stands. A negative answer also switches clearance off in the working copy.
  if (s.roles.single_vcarve && is_vcarve(frame.kind) && !working.restrict_depth_enabled) {
    std::vector<std::uint64_t> indices(frame.panel_selection.begin(), frame.panel_selection.end());
    if (indices.empty()) indices = working.shape_indices;
    if (!indices.empty() && !services.clearance_mill_saves_time(indices, project)) {
      s.clearance_offer = false;
      working.clearance_enabled = false;
    }
  }

  // 7. Roughing.
  s.pocket_roughing_enabled = s.roles.pocket_pair_candidate && frame.temps_in_use &&
                              read_temp<bool>(memory, panel, Temp::pocket_roughing_enabled, false);
  s.pocket_roughing_tool = frame.temps_in_use ? read_temp<ToolInfo>(memory, panel, Temp::pocket_roughing_tool,
                                                                    ToolInfo::new_for_unit(unit))
                                              : ToolInfo::new_for_unit(unit);

  // 9. The unit's length fields.
  s.length_step = inch ? 0.01f : 0.1f;
  s.length_decimals = inch ? 4 : 3;

  // 10. The laser operation; a laser frame's is fixed.
  const std::string canonical(toolpath_model::canonical_laser_operation_stored(working.laser_ui_operation));
  s.laser_operation = read(Temp::laser_operation, canonical);
  if (laser_frame) {
    // An edited operation keeps its stored choice, while a new one follows from how the panel was
    // opened. Either way it replaces whatever the temp held.
    s.fixed_laser_operation =
        frame.edited_name ? canonical : new_laser_operation(frame.kind, frame.mode_text, frame.qr_selection);
    s.laser_operation = *s.fixed_laser_operation;
  }
  // Comes last so that a QR selection wins over the fixed operation too; fixed_laser_operation
  // itself keeps its value.
  if (frame.qr_selection) s.laser_operation = "Fill";

  // 11. The key the canvas flags name the toolpath by.
  if (frame.edited_name) {
    s.toolpath_key = frame.edited_name;
  } else if (auto draft = memory.get(slots::live_draft_toolpath_name)) {
    // The live draft's name goes before the name field. If there is neither a draft nor a name,
    // the key stays unset.
    s.toolpath_key = std::move(draft);
  } else if (!s.name.empty()) {
    s.toolpath_key = s.name;
  }

  // 12. What is handed on.
  s.project = &project;
  s.panel = panel;
  s.panel_selection = frame.panel_selection;
  s.kind = frame.kind;
  s.mode_text = frame.mode_text;
  s.vector_selection_mode = frame.vector_selection_mode;
  s.qr_selection = frame.qr_selection;
  s.no_start_point = frame.no_start_point;
  s.unsupported_vcarve_selection = frame.unsupported_vcarve_selection;
  s.all_text = frame.all_text;
  s.composite_inverted_pocket = frame.composite_inverted_pocket;
  s.temps_in_use = frame.temps_in_use;
  s.edited_name = frame.edited_name;
  s.unit_label = inch ? "in" : "mm";
  s.leave_request = frame.leave_request;
  s.close_request = frame.close_request;
  s.deselect_request = frame.deselect_request;
  // The tool must be copied before the next line moves the working toolpath away.
  s.tool = working.tool;
  s.toolpath = std::move(working);
  return s;
}

}  // namespace app::toolpath_panel
