/*
 * Carries the settings panel's state in UiMemory from an edit request to the close.
 * take_pending_edit and begin_editing compare the same two names, and begin_editing makes them
 * equal, so take_pending_edit has to run first or it finds nothing pending. Temps are keyed by the
 * panel's id, while the edit request, the vector selection and the draft's name are slots that
 * take no panel id. The functions that fill a Toolpath record work on their arguments and never
 * touch memory.
 */
#include "app/model/toolpath_panel/panel_lifecycle.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/selection_memory.hpp"

namespace app::toolpath_panel {
namespace {

using core_types::units::Unit;
using Indices = std::vector<std::uint64_t>;

constexpr float kMillimetresToInches = toolpath_model::kMillimetresToInches;

// Equality is exact here, which suits the integer and bool start-point fields; the float settings
// go through apply_settings and its tolerances.
template <class V>
bool replace(V& field, const V& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void take_pending_edit(UiMemory& memory, Id panel, const ToolpathMap& store) {
  const std::optional<std::string> requested = memory.get(slots::edit_toolpath_name);
  if (!requested) return;
  // A missing current toolpath compares unequal to any request, so the first edit passes this
  // check too. The current name is not written here, so until begin_editing runs each further call
  // repeats the work below.
  if (memory.get<std::string>(temp_id(panel, Temp::current_toolpath)) == requested) return;
  memory.remove(temp_id(panel, Temp::pocket_tool_tab));
  memory.remove(temp_id(panel, Temp::vcarve_tool_tab));
  // The tabs are already reset at this point: a name the store lacks still loses them, but keeps
  // the vector selection as it was.
  const auto it = store.find(*requested);
  if (it == store.end()) return;
  const Toolpath copy = it->second;
  restore_toolpath_vector_selection(memory, copy);
}

BeginEditing begin_editing(UiMemory& memory, Id panel) {
  BeginEditing result;
  std::optional<std::string> requested = memory.get(slots::edit_toolpath_name);
  if (!requested) return result;
  const std::optional<std::string> current = memory.get<std::string>(temp_id(panel, Temp::current_toolpath));
  // With no current toolpath nothing is removed, although current_changed still becomes true
  // below.
  if (current && *current != *requested) remove_temp_set(memory, panel, kSwitch, nullptr);
  // Needs the name read before the overwrite, and has to come before `requested` is moved from.
  result.current_changed = current != requested;
  memory.set<std::string>(temp_id(panel, Temp::current_toolpath), *requested);
  result.edited_name = std::move(requested);
  return result;
}

void reset_for_new_toolpath(UiMemory& memory, Id panel) { remove_temp_set(memory, panel, kReset, nullptr); }

Toolpath new_toolpath_defaults(ToolpathKind kind, std::string laser_operation, std::string name, Unit unit) {
  const bool inch = unit == Unit::Inch;
  if (toolpath_model::is_laser(kind)) {
    Toolpath t = Toolpath::new_laser(std::move(name), std::move(laser_operation));
    // new_laser takes no unit, so inch values are made here. Speeds and line spacing are divided;
    // the other three are fixed inch figures, replacing whatever the factory set.
    if (inch) {
      t.cut_speed /= 25.4f;
      t.travel_speed /= 25.4f;
      t.laser_raster_line_spacing /= 25.4f;
      t.pocket_finishing_allowance = 0.019685f;
      t.laser_tab_size = 0.02f;
      t.laser_tab_spacing = 2.0f;
    }
    return t;
  }
  // Lengths are written in millimetres and scaled once: a pocket depth of 3.0 becomes 3.0 / 25.4,
  // about 0.118 inch.
  const auto with_inlay = [&](Toolpath t) {
    const float f = inch ? kMillimetresToInches : 1.0f;
    core::project_store::InlayToolpath inlay;
    inlay.role = core::project_store::InlayRole::Pocket;
    inlay.settings.pocket_depth = 3.0f * f;
    inlay.settings.glue_gap = 1.0f * f;
    inlay.settings.proud = 1.0f * f;
    inlay.settings.boundary_margin = 10.0f * f;
    inlay.settings.wall_clearance = 0.1f * f;
    t.inlay = inlay;
    return t;
  };
  switch (kind) {
    case ToolpathKind::end_mill_inlay: {
      Toolpath t = Toolpath::new_for_unit(std::move(name), unit);
      t.profile_type = toolpath_model::ProfileType::Pocket;
      return with_inlay(std::move(t));
    }
    case ToolpathKind::vbit_inlay: {
      Toolpath t = Toolpath::new_vcarve_for_unit(std::move(name), unit);
      t.restrict_depth_enabled = true;
      return with_inlay(std::move(t));
    }
    case ToolpathKind::vcarve: return Toolpath::new_vcarve_for_unit(std::move(name), unit);
    case ToolpathKind::drill: return Toolpath::new_drill_for_unit(std::move(name), unit);
    case ToolpathKind::fluting: return Toolpath::new_fluting_for_unit(std::move(name), unit);
    // Profile toolpaths land here, as does any other kind without a case; `laser_operation` is
    // ignored outside the laser branch.
    default: return Toolpath::new_for_unit(std::move(name), unit);
  }
}

toolpath_model::RampMode ramp_with_lead_in(toolpath_model::RampMode mode, bool lead_in) {
  using toolpath_model::RampMode;
  return lead_in && (mode == RampMode::Ramp || mode == RampMode::Helix) ? RampMode::Zigzag : mode;
}

bool apply_profile_settings(const ProfileApplyValues& v, Toolpath& t) {
  bool changed = false;
  // `|=` evaluates its right side every time, so an early change does not skip the later copies as
  // `||` would.
  changed |= replace(t.start_point_index, v.start_point_index);
  changed |= replace(t.start_point_mid_edge, v.start_point_mid_edge);
  changed |= apply_settings(v.settings, t, kProfileSettings);
  return changed;
}

// Empty lists are stored, not removed, so a reader with a fallback gets the empty list.
void set_toolpath_vector_selection(UiMemory& memory, std::string mode, Indices layers, Indices cut_order) {
  memory.set(slots::vector_selection_mode, std::move(mode));
  memory.set(slots::vector_selected_layers, std::move(layers));
  memory.set(slots::vector_layer_cut_order, std::move(cut_order));
}

void clear_vcarve_unsupported_selection(UiMemory& memory) { memory.remove(slots::vcarve_unsupported_selection); }

void clear_vcarve_blocked_open_lines(UiMemory& memory) { memory.remove(slots::vcarve_blocked_open_lines); }

void run_closing_sequence(UiMemory& memory, Id panel, std::span<const std::size_t> panel_selection,
                          const std::optional<std::string>& edited_name, ToolpathMap& store) {
  set_toolpath_vector_selection(memory, "manual", {}, {});
  clear_vcarve_unsupported_selection(memory);
  clear_vcarve_blocked_open_lines(memory);
  memory.remove(slots::toolpath_panel_is_vcarve);
  memory.remove(slots::toolpath_panel_is_laser_image);
  // The draft's name has to be read before the sets below are removed, because it goes with them.
  // An edit skips this, so a stored toolpath stays even when the draft slot names it.
  if (!edited_name) {
    if (auto draft = memory.get(slots::live_draft_toolpath_name)) {
      // The draft was added last, so taking it out keeps the others' order.
      if (store.erase(*draft) > 0) project_screen::refresh_toolpaths(memory);
    }
  }
  remove_temp_set(memory, panel, kClose, edited_name ? &*edited_name : nullptr);
  remove_save_set(memory, panel, panel_selection);
}

}  // namespace app::toolpath_panel
