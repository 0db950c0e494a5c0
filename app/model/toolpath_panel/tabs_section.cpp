/*
 * Holds the logic behind the panel's holding-tab settings, for CNC cuts and laser lines alike. The
 * two field functions bundle references to the panel's values, so the shared edit functions change
 * either set in place and note in TabEdits what happened. A finish function then publishes the
 * state to interface memory and, if something was edited, carries it into the stored toolpath. The
 * laser one can also build a draft toolpath when none is being edited.
 */
#include "app/model/toolpath_panel/tabs_section.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "core_types/shared_text.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_panel {

namespace tabs_section {

std::string tabs_store_key(const PanelFrameState& s) { return s.toolpath_key.value_or(s.name); }

}  // namespace tabs_section

// The list is positional: its order must match the members of TabFields and the laser list below,
// or an edit would land in the wrong setting.
TabFields cnc_tab_fields(PanelFrameState& s) {
  return {s.values.cnc_tabs_enabled,         s.values.cnc_tab_auto,    s.values.cnc_tab_count,
          s.values.cnc_tab_max_count,        s.values.cnc_tab_max_count_enabled,
          s.values.cnc_tab_auto_by_spacing,  s.values.cnc_tab_spacing, s.values.cnc_tab_auto_offset,
          s.values.cnc_tab_skip_nested_shapes};
}

TabFields laser_tab_fields(PanelFrameState& s) {
  return {s.values.laser_tabs_enabled,        s.values.laser_tab_auto,    s.values.laser_tab_count,
          s.values.laser_tab_max_count,       s.values.laser_tab_max_count_enabled,
          s.values.laser_tab_auto_by_spacing, s.values.laser_tab_spacing, s.values.laser_tab_auto_offset,
          s.values.laser_tab_skip_nested_shapes};
}

// The fallback, placing by hand when tabs are on and not automatic, counts only while the slot is
// unset. Once finish_cnc_tabs_group has written it, the stored value wins.
bool read_cnc_tab_place_active(const UiMemory& memory, bool enabled, bool automatic) {
  return memory.get_or(slots::cnc_tab_place_active, enabled && !automatic);
}

bool read_laser_tab_place_active(const UiMemory& memory, bool enabled, bool automatic) {
  return memory.get_or(slots::laser_tab_place_active, enabled && !automatic);
}

// Setting the same value again is no edit, so it does not cause settings to be copied later.
// Switching off also ends placing; switching on leaves placing as it was.
void set_tabs_enabled(TabFields tabs, TabEdits& edits, bool on) {
  if (tabs.enabled == on) return;
  tabs.enabled = on;
  edits.changed = true;
  if (!on) edits.place_active = false;
}

// Placing follows the mode: choosing manual starts it, choosing automatic ends it.
void choose_automatic(TabFields tabs, TabEdits& edits, bool automatic) {
  if (tabs.automatic == automatic) return;
  tabs.automatic = automatic;
  edits.place_active = !automatic;
  edits.changed = true;
}

void choose_by_spacing(TabFields tabs, TabEdits& edits, bool by_spacing) {
  if (tabs.by_spacing == by_spacing) return;
  tabs.by_spacing = by_spacing;
  edits.changed = true;
}

// Zero is allowed here, unlike in the maximum below: -5 gives 0 and 250 gives 100.
std::int32_t entered_tab_count(std::int32_t typed) { return std::clamp(typed, 0, 100); }

// The result is 1 to 100: 0 and negative entries give 1, 250 gives 100.
std::int32_t entered_max_tab_count(std::int32_t typed) { return typed < 2 ? 1 : std::min(typed, 100); }

std::string tabs_placed_text(std::size_t count) { return std::to_string(count) + " tab(s) placed"; }

// The highlighted anchor is removed along with the two flags, so none lingers after picking ends.
void end_start_point_picking(UiMemory& memory) {
  memory.set(slots::start_point_select_active, false);
  memory.set(slots::start_point_optimize_active, false);
  memory.remove(slots::hovered_start_anchor);
}

// The slots are written on each call, edited or not. Clearing empties both the panel's copy and
// the stored toolpath's list, so neither can bring the old tabs back; without a stored toolpath
// only the panel's copy changes.
void finish_cnc_tabs_group(UiMemory& memory, PanelFrameState& s, ToolpathMap& store, const TabEdits& edits) {
  memory.set(slots::cnc_tab_place_active, edits.place_active);
  memory.set(slots::cnc_tab_auto_mode, s.values.cnc_tab_auto);
  memory.set(slots::cnc_tabs_enabled_panel, s.values.cnc_tabs_enabled);
  memory.set(slots::cnc_tab_toolpath_key, tabs_section::tabs_store_key(s));
  auto stored = s.edited_name ? store.find(*s.edited_name) : store.end();
  if (edits.cleared) {
    s.toolpath.cnc_tabs_manual.clear();
    if (stored != store.end()) stored.value().cnc_tabs_manual.clear();
  }
  if ((edits.changed || edits.cleared) && stored != store.end()) copy_settings(s, stored.value(), toolpath_model::kProfileKind);
}

// Stored lengths are in the toolpath's unit: 0.5 inch is shown as 12.7 mm.
float laser_length_shown_mm(float stored, core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? stored * core_types::units::kMillimetresPerInch<float> : stored;
}

// The reverse of laser_length_shown_mm: 25.4 mm is stored as 1 in an inch toolpath. NaN needs its
// own test because it is not less than zero.
float laser_length_entered_mm(float typed_mm, core_types::units::Unit unit) {
  const float mm = std::isnan(typed_mm) || typed_mm < 0.0f ? 0.0f : typed_mm;
  return unit == core_types::units::Unit::Inch ? mm / core_types::units::kMillimetresPerInch<float> : mm;
}

// Equal powers already warn: 80 against 80 does, 79 does not. The negated comparisons make a NaN
// on either side give no warning.
std::optional<std::string> tab_power_warning(float tab_power_pct, float laser_power) {
  if (!(tab_power_pct > 0.0f) || !(tab_power_pct >= laser_power)) return std::nullopt;
  return "\u26a0 Tab power is at or above Max Power (" + fixed_text(laser_power, 1) +
         "%): tabs burn at the cut's power and will not hold the part.";
}

// The stored toolpath's list comes first; the panel's copy counts only when there is no key or the
// store lacks it.
std::size_t laser_manual_tab_count(const PanelFrameState& s, const ToolpathMap& store) {
  if (s.toolpath_key) {
    if (const auto it = store.find(*s.toolpath_key); it != store.end()) return it->second.laser_tabs_manual.size();
  }
  return s.toolpath.laser_tabs_manual.size();
}

void finish_laser_tabs_group(UiMemory& memory, PanelFrameState& s, ToolpathMap& store, FrameServices& services,
                             const TabEdits& edits) {
  memory.set(slots::laser_tab_place_active, edits.place_active);
  memory.set(slots::laser_tab_auto_mode, s.values.laser_tab_auto);
  memory.set(slots::laser_tabs_enabled_panel, s.values.laser_tabs_enabled);
  memory.set(slots::laser_tab_toolpath_key, tabs_section::tabs_store_key(s));
  auto stored = s.edited_name ? store.find(*s.edited_name) : store.end();
  if (edits.cleared) {
    s.toolpath.laser_tabs_manual.clear();
    if (stored != store.end()) stored.value().laser_tabs_manual.clear();
  }
  // Without an edit nothing is generated or refreshed, so calling this repeatedly stays cheap.
  if (!edits.changed && !edits.cleared) return;
  if (s.edited_name) {
    if (stored != store.end()) {
      copy_settings(s, stored.value(), toolpath_model::kLaserLineKind);
      // Cleared after the copy, so the list ends empty whatever the copy wrote.
      if (edits.cleared) stored.value().laser_tabs_manual.clear();
    }
  } else if (!s.panel_selection.empty() && s.project != nullptr) {
    Toolpath draft = s.toolpath;
    draft.name = s.name;
    draft.machining = toolpath_model::Machining::laser;
    draft.shape_indices.assign(s.panel_selection.begin(), s.panel_selection.end());
    draft.laser_ui_operation = s.laser_operation;
    copy_settings(s, draft, toolpath_model::kLaserKind | toolpath_model::kLaserLineKind,
                  toolpath_model::kLaserFillKind);
    draft.passes = std::max(draft.passes, 1u);
    // The draft is rebuilt on each edit, so tabs already placed in the earlier one of this name
    // are carried over unless they were cleared. This has to precede the G-code, which is made
    // from the finished draft.
    const auto earlier = store.find(s.name);
    if (edits.cleared) {
      draft.laser_tabs_manual.clear();
    } else if (earlier != store.end()) {
      draft.laser_tabs_manual = earlier->second.laser_tabs_manual;
    }
    draft.gcode = core_types::SharedText(services.laser_gcode(draft, *s.project));
    // Storing under the same name replaces the earlier draft instead of adding another.
    if (auto again = store.find(s.name); again != store.end()) {
      again.value() = std::move(draft);
    } else {
      store.insert({s.name, std::move(draft)});
    }
    memory.set(slots::live_draft_toolpath_name, s.name);
  }
  // Reached after any edit, even when there was no toolpath to change and no draft to build.
  project_screen::refresh_toolpaths(memory);
}

}  // namespace app::toolpath_panel
