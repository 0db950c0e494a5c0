/*
 * Answers whether the panel holds anything unsaved by picking one comparison for the frame's kind.
 * The comparisons share a pattern: the name, the settings of the kinds given in a bit mask and the
 * selected shapes are set against a reference toolpath, and outside laser frames the tool and its
 * changed flag are checked too. One difference is enough. Everything is read from the frame state,
 * the UI memory and, for V-carves, the toolpath store; nothing is written.
 */
#include "app/model/toolpath_panel/save_baselines.hpp"

#include <cstddef>
#include <optional>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

using toolpath_model::Toolpath;

namespace {

// Order counts: {1, 2} does not match {2, 1}. Checking the size first keeps the index within both
// lists, and two empty lists match.
bool selection_matches(const PanelFrameState& s, const std::vector<std::uint64_t>& stored) {
  if (s.panel_selection.size() != stored.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (s.panel_selection[i] != stored[i]) return false;
  }
  return true;
}

bool tool_changed(const PanelFrameState& s, const UiMemory& memory) {
  return read_temp<bool>(memory, s.panel, Temp::tool_changed, false);
}

bool laser_differs(const PanelFrameState& s) {
  // Without a baseline `b` is the working toolpath itself, so the tab and pocket toggle checks
  // below compare it with itself and hold; only the panel's own values can then differ.
  const Toolpath& b = s.laser_baseline ? *s.laser_baseline : s.toolpath;
  const bool same =
      s.name == b.name &&
      toolpath_model::canonical_laser_operation_stored(s.laser_operation) ==
          toolpath_model::canonical_laser_operation_stored(b.laser_ui_operation) &&
      settings_match(s, b,
                     toolpath_model::kLaserKind | toolpath_model::kLaserLineKind | toolpath_model::kFillTuneKind |
                         toolpath_model::kLaserImageKind) &&
      s.toolpath.laser_tabs_manual == b.laser_tabs_manual && selection_matches(s, b.shape_indices) &&
      s.toolpath.pocket_manual_toggles == b.pocket_manual_toggles;
  return !same;
}

bool vcarve_differs(const PanelFrameState& s, const UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  const Toolpath& w = s.toolpath;
  // Stays null when no toolpath is being edited or its name is not in the store, which leaves the
  // V-carve checks without a saved side.
  const Toolpath* stored = nullptr;
  if (s.edited_name) {
    if (const auto it = store.find(*s.edited_name); it != store.end()) stored = &it->second;
  }
  if (s.name != w.name ||
      !settings_match(s, w, toolpath_model::kDepthKind | toolpath_model::kMillingKind | toolpath_model::kRampKind)) {
    return true;
  }
  // The inlay, the cut settings and the clearance tool are set against the stored toolpath. With
  // none stored there is nothing to compare, so a depth limit or clearance that is switched on
  // already counts as a change.
  if (stored != nullptr) {
    if (w.inlay != stored->inlay) return true;
    if (!settings_match(s, *stored, toolpath_model::kVCarveCutKind)) return true;
    if (w.clearance_tool != stored->clearance_tool) return true;
  } else if (w.restrict_depth_enabled || w.clearance_enabled) {
    return true;
  }
  if (!w.vcarve_extra_clearance_tools.empty()) return true;
  if (stored != nullptr && !settings_match(s, *stored, toolpath_model::kVCarveKind)) return true;
  return !selection_matches(s, w.shape_indices) || w.tool != s.tool || tool_changed(s, memory);
}

bool fluting_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& w = s.toolpath;
  return s.name != w.name || !settings_match(s, w, toolpath_model::kDepthKind | toolpath_model::kFlutingKind) ||
         !selection_matches(s, w.shape_indices) || w.tool != s.tool || tool_changed(s, memory);
}

bool drill_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& w = s.toolpath;
  return s.name != w.name || !settings_match(s, w, toolpath_model::kDepthKind | toolpath_model::kDrillKind) ||
         !selection_matches(s, w.shape_indices) || w.tool != s.tool || tool_changed(s, memory);
}

bool pocket_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& w = s.toolpath;
  // Subtracting nested shapes, manual tuning and the manual toggles are compared with the saved
  // copies in the frame, not with the working toolpath's own settings.
  const bool differs =
      s.name != w.name || s.values.profile_type != w.profile_type || w.sharp_corners ||
      !selection_matches(s, w.shape_indices) || w.tool != s.tool || tool_changed(s, memory) ||
      !settings_match(s, w,
                      toolpath_model::kDepthKind | toolpath_model::kMillingKind | toolpath_model::kPocketKind |
                          toolpath_model::kEntryKind) ||
      s.values.pocket_subtract_nested_shapes != s.saved_pocket_subtract_nested_shapes ||
      s.values.pocket_manual_tune != s.saved_pocket_manual_tune ||
      w.pocket_manual_toggles != s.saved_pocket_manual_toggles;
  if (differs) return true;
  // A roughing pass is always written again with its finishing pass.
  if (s.pocket_roughing_enabled) return true;
  // Reached only with roughing off and no other difference, so this flag alone decides; an absent
  // flag counts as unchanged.
  return read_temp<bool>(memory, s.panel, Temp::pocket_roughing_changed, false);
}

// The presence of a slot is the signal; its value is not read. One picked shape of the selection
// is enough.
bool start_point_picked(const PanelFrameState& s, const UiMemory& memory) {
  if (memory.contains(slots::start_point_pick_changed)) return true;
  for (const std::size_t index : s.panel_selection) {
    if (memory.contains(slots::start_point_index_of_shape.at(index))) return true;
  }
  return false;
}

bool profile_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& b = s.profile_baseline ? *s.profile_baseline : s.toolpath;
  // With a baseline the saved setting is the baseline's; without one it is the frame's saved copy,
  // as `b` is then only the working toolpath.
  const bool subtract_same = s.values.pocket_subtract_nested_shapes == (s.profile_baseline
                                                                     ? b.pocket_subtract_nested_shapes
                                                                     : s.saved_pocket_subtract_nested_shapes);
  // Start point picks are ignored when `no_start_point` is set. The tool is compared with the
  // working toolpath's, even when there is a baseline.
  const bool same =
      s.name == b.name && selection_matches(s, b.shape_indices) &&
      (s.no_start_point || !start_point_picked(s, memory)) && s.toolpath.tool == s.tool &&
      !tool_changed(s, memory) && subtract_same &&
      settings_match(s, b,
                     toolpath_model::kDepthKind | toolpath_model::kMillingKind | toolpath_model::kProfileSideKind |
                         toolpath_model::kProfileKind | toolpath_model::kPocketKind | toolpath_model::kEntryKind) &&
      s.toolpath.cnc_tabs_manual == b.cnc_tabs_manual;
  return !same;
}

}  // namespace

// The laser test comes first and wins whatever the kind; a kind that no test claims is compared as
// a profile.
bool settings_differ(const PanelFrameState& s, const UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  const ToolpathKind k = s.kind;
  if (s.laser_frame()) return laser_differs(s);
  if (is_vcarve(k)) return vcarve_differs(s, memory, store);
  if (k == ToolpathKind::fluting) return fluting_differs(s, memory);
  if (k == ToolpathKind::drill) return drill_differs(s, memory);
  if (clears_pocket(k)) return pocket_differs(s, memory);
  return profile_differs(s, memory);
}

}  // namespace app::toolpath_panel
