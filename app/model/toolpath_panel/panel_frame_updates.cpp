/*
 * Closes a panel frame by carrying its values to three places: the toolpath store, the canvas
 * slots and the panel temps. finish_panel_frame first merges the requests, then live_updates
 * changes the store and works out the canvas flags, and write_back saves flags and temps, from
 * which begin_panel_frame builds the following frame. The order counts: live_updates stores no
 * draft once a close is requested, and write_back needs the flags it returns.
 */
#include "app/model/toolpath_panel/panel_frame_updates.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "app/model/toolpath_panel/tabs_section.hpp"
#include "core_types/shared_text.hpp"

namespace app::toolpath_panel {
namespace {

// A laser operation's own settings and the fill's picked regions: what an
// edited line or fill takes without Save.
constexpr toolpath_model::SettingKinds kLaserSettings =
    toolpath_model::kLaserKind | toolpath_model::kLaserLineKind | toolpath_model::kFillTuneKind;


ProfileApplyValues profile_values(const PanelFrameState& s) {
  ProfileApplyValues v;
  v.start_point_index = s.values.start_point_index;
  v.start_point_mid_edge = s.values.start_point_mid_edge;
  copy_settings(s, v.settings, kProfileSettings);
  // Set after the copy, so that the mode fitted to the lead-in is the one that stands: Helix with
  // lead-in on becomes Zigzag.
  v.settings.ramp_mode = ramp_with_lead_in(s.values.ramp_mode, s.values.lead_in_enabled);
  return v;
}

// A new toolpath's draft: the frame's copy under the frame's name, made
// from the panel selection.
Toolpath draft_of(const PanelFrameState& s) {
  Toolpath draft = s.toolpath;
  draft.name = s.name;
  // Replaces the whole list, so a shape that is no longer selected leaves the draft.
  draft.shape_indices.assign(s.panel_selection.begin(), s.panel_selection.end());
  return draft;
}

// Puts the draft into the store; true when it differs from what was there.
bool store_draft(UiMemory& memory, ToolpathMap& store, Toolpath draft) {
  // Copied before the draft is moved away, because the slot below still needs it.
  const std::string name = draft.name;
  auto it = store.find(name);
  const bool changed = it == store.end() || !(it->second == draft);
  // An equal draft ends here, without a refresh and without writing the slot, so a panel left idle
  // does not raise an update on every frame.
  if (!changed) return false;
  if (it != store.end()) {
    it.value() = std::move(draft);
  } else {
    store.insert({name, std::move(draft)});
  }
  project_screen::refresh_toolpaths(memory);
  memory.set(slots::live_draft_toolpath_name, name);
  return true;
}

// Chooses the live-update branch and also gates tab placement on the canvas, so both agree on what
// a profile is.
bool profile_frame(const PanelFrameState& s) {
  return !s.laser_frame() && s.kind == ToolpathKind::profile;
}

}  // namespace

// The two place_active slots for laser and CNC tabs are input as well as output: the next
// live_updates reads them back, and its default of true counts only while a slot is unset.
void CanvasFlagSink::write(UiMemory& memory, const CanvasFlags& f) {
  memory.set(slots::laser_tab_canvas_placement_active, f.laser_tab_canvas_placement_active);
  memory.set(slots::laser_tab_place_active, f.laser_tab_place_active);
  memory.set(slots::laser_tab_auto_mode, f.laser_tab_auto_mode);
  memory.set(slots::laser_tabs_enabled_panel, f.laser_tabs_enabled_panel);
  memory.set(slots::laser_tab_toolpath_key, f.laser_tab_toolpath_key);
  memory.set(slots::pocket_manual_tune_canvas_active, f.pocket_manual_tune_canvas_active);
  memory.set(slots::pocket_manual_tune_toolpath_key, f.pocket_manual_tune_toolpath_key);
  memory.set<bool>(slots::tab_placement_active, f.cnc_tab_canvas_placement_active);
  memory.set(slots::cnc_tab_place_active, f.cnc_tab_place_active);
  memory.set(slots::cnc_tab_auto_mode, f.cnc_tab_auto_mode);
  memory.set(slots::cnc_tabs_enabled_panel, f.cnc_tabs_enabled_panel);
  memory.set(slots::cnc_tab_toolpath_key, f.cnc_tab_toolpath_key);
}

// Laser, profile and pocket-clearing frames each have a branch that changes the store; any other
// kind gets canvas flags alone. Within a branch, an edited name found in the store is changed in
// place, and a new toolpath is rebuilt as a draft from the frame.
LiveUpdateResult live_updates(UiMemory& memory, PanelFrameState& s, ToolpathMap& store, FrameServices& services) {
  LiveUpdateResult result;
  // A new toolpath with an empty name has no key; the fallback then gives the canvas an empty
  // string.
  const std::string key = s.toolpath_key.value_or(s.name);
  // A draft needs selected shapes, and going back must not leave one in the store.
  const bool may_draft = !s.edited_name && !s.panel_selection.empty() && !s.close_request;
  const std::string& op = s.laser_operation;

  if (s.laser_frame()) {
    if (op == "Line") {
      memory.set(slots::laser_tab_auto_mode, s.values.laser_tab_auto);
      memory.set(slots::laser_tab_toolpath_key, key);
    }
    // An edited image fails this test and may_draft too, so its stored record is not touched here.
    if (s.edited_name && op != "Image") {
      if (auto it = store.find(*s.edited_name); it != store.end()) {
        result.store_changed = apply_settings(s, it.value(), kLaserSettings);
      }
      if (result.store_changed) project_screen::refresh_toolpaths(memory);
    } else if (may_draft && (op == "Fill" || op == "Line")) {
      Toolpath draft = draft_of(s);
      draft.machining = toolpath_model::Machining::laser;
      draft.laser_ui_operation = op;
      // Looked up before store_draft may change the map, so the iterator is still valid where the
      // branches use it.
      const auto earlier = store.find(draft.name);
      if (op == "Fill") {
        // The last argument is what to leave out: a fill takes the beam and row settings but keeps
        // the new operation's kerf.
        copy_settings(s, draft, toolpath_model::kLaserKind | toolpath_model::kFillTuneKind,
                      toolpath_model::kLaserKerfKind);
        // The draft is rebuilt on each frame; toggles already recorded under this name are carried
        // over so that they are not lost.
        if (earlier != store.end()) draft.pocket_manual_toggles = earlier->second.pocket_manual_toggles;
      } else {
        copy_settings(s, draft, toolpath_model::kLaserKind | toolpath_model::kLaserLineKind,
                      toolpath_model::kLaserFillKind);
        if (earlier != store.end()) draft.laser_tabs_manual = earlier->second.laser_tabs_manual;
      }
      // Made last, from the finished settings. It runs whenever a laser draft is built, even if
      // store_draft then finds nothing new.
      draft.gcode = core_types::SharedText(services.laser_gcode(draft, *s.project));
      // Tells that a draft was built; store_changed may still be false when it equals the stored
      // one.
      result.draft_stored = true;
      result.store_changed = store_draft(memory, store, std::move(draft));
    }
  } else if (profile_frame(s)) {
    const ProfileApplyValues values = profile_values(s);
    if (s.edited_name) {
      if (auto it = store.find(*s.edited_name); it != store.end()) {
        result.store_changed = apply_profile_settings(values, it.value());
      }
      if (result.store_changed) project_screen::refresh_toolpaths(memory);
    } else if (may_draft && !s.toolpath.tool.name.empty()) {
      Toolpath draft = draft_of(s);
      // Copied for a draft only; the edited branch above applies `values` alone.
      copy_settings(s, draft,
                    toolpath_model::kDepthKind | toolpath_model::kMillingKind | toolpath_model::kProfileSideKind);
      apply_profile_settings(values, draft);
      result.draft_stored = true;
      result.store_changed = store_draft(memory, store, std::move(draft));
    }
  } else if (clears_pocket(s.kind)) {
    if (s.edited_name) {
      if (auto it = store.find(*s.edited_name); it != store.end()) {
        result.store_changed = apply_settings(s, it.value(), toolpath_model::kPocketLiveKind);
      }
      if (result.store_changed) project_screen::refresh_toolpaths(memory);
    } else if (may_draft && !s.toolpath.tool.name.empty()) {
      Toolpath draft = draft_of(s);
      draft.profile_type = toolpath_model::ProfileType::Pocket;
      draft.pocket_strategy_zigzag = s.values.pocket_strategy_zigzag;
      copy_settings(s, draft, toolpath_model::kPocketLiveKind);
      draft.start_depth = s.values.start_depth;
      draft.finish_depth = s.values.finish_depth;
      draft.milling_climb = s.values.milling_climb;
      if (const auto earlier = store.find(draft.name); earlier != store.end()) {
        draft.pocket_manual_toggles = earlier->second.pocket_manual_toggles;
      }
      result.draft_stored = true;
      result.store_changed = store_draft(memory, store, std::move(draft));
    }
  }

  // The canvas flags.
  CanvasFlags& f = result.flags;
  // Placement needs tabs on, manual mode, and a canvas that has not switched it off.
  f.laser_tab_place_active =
      s.values.laser_tabs_enabled && !s.values.laser_tab_auto && memory.get_or(slots::laser_tab_place_active, true);
  // Narrower than the flag above: the tab values may be set in a frame of another kind, but the
  // canvas places laser tabs for a line only.
  f.laser_tab_canvas_placement_active = f.laser_tab_place_active && s.laser_frame() && op == "Line";
  f.cnc_tab_place_active =
      s.values.cnc_tabs_enabled && !s.values.cnc_tab_auto && memory.get_or(slots::cnc_tab_place_active, true);
  f.cnc_tab_canvas_placement_active = f.cnc_tab_place_active && profile_frame(s);
  f.pocket_manual_tune_canvas_active =
      s.values.pocket_manual_tune && ((clears_pocket(s.kind) && !s.laser_frame()) || (s.laser_frame() && op == "Fill"));
  f.laser_tab_auto_mode = s.values.laser_tab_auto;
  f.laser_tabs_enabled_panel = s.values.laser_tabs_enabled;
  f.cnc_tab_auto_mode = s.values.cnc_tab_auto;
  f.cnc_tabs_enabled_panel = s.values.cnc_tabs_enabled;
  f.laser_tab_toolpath_key = key;
  f.pocket_manual_tune_toolpath_key = key;
  f.cnc_tab_toolpath_key = key;
  return result;
}

void write_back(UiMemory& memory, const PanelFrameState& s, const LiveUpdateResult& live, CanvasFlagSink& sink) {
  sink.write(memory, live.flags);
  const Id p = s.panel;
  const Toolpath& t = s.toolpath;
  set_temp<std::string>(memory, p, Temp::name, s.name);
  // A toolpath without inlay leaves the temp as it was, so the settings of an earlier inlay are
  // still there when one is opened again.
  if (t.inlay) set_temp(memory, p, Temp::inlay_settings, t.inlay->settings);
  set_temp(memory, p, Temp::vcarve_clearance_tool, t.clearance_tool);
  set_temp(memory, p, Temp::vcarve_extra_clearance_tools, t.vcarve_extra_clearance_tools);
  set_temp<bool>(memory, p, Temp::pocket_roughing_enabled, s.pocket_roughing_enabled);
  set_temp(memory, p, Temp::pocket_roughing_tool, s.pocket_roughing_tool);
  set_temp<std::string>(memory, p, Temp::laser_operation, s.laser_operation);
  write_setting_temps(memory, p, s);

  if (s.kind == ToolpathKind::profile) {
    memory.set<std::string>(slots::start_point_selection_toolpath_name,
                            s.edited_name.value_or(s.name));
  }
}

PanelFrameState begin_panel_frame(UiMemory& memory, const PanelFrame& frame, const ToolpathMap& store,
                                  const core::project_store::Project& project, FrameServices& services) {
  return build_frame_state(memory, frame, working_toolpath(memory, frame, store, project.unit), project, services);
}

LiveUpdateResult finish_panel_frame(UiMemory& memory, PanelFrame& frame, PanelFrameState& state, ToolpathMap& store,
                                    FrameServices& services, CanvasFlagSink& sink) {
  // Taken over as it is, so a frame without this request clears it; the next two are only added
  // to.
  frame.leave_request = state.leave_request;
  frame.close_request = frame.close_request || state.close_request;
  frame.deselect_request = frame.deselect_request || state.deselect_request;
  // Hands the merged request back, so that a close asked for before the frame began also stops
  // live_updates from storing a draft.
  state.close_request = frame.close_request;
  frame.undo.reset();
  frame.undo = std::move(state.undo);
  LiveUpdateResult live = live_updates(memory, state, store, services);
  write_back(memory, state, live, sink);
  return live;
}

}  // namespace app::toolpath_panel
