#include "app/model/toolpath_panel/save_baselines.hpp"

#include <cmath>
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

bool near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
// Depths are entered either way round.
bool same_depth(float a, float b) { return std::fabs(std::fabs(a) - std::fabs(b)) <= 1e-6f; }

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
  const LaserToolpathSaveBaseline b =
      s.laser_baseline ? *s.laser_baseline : LaserToolpathSaveBaseline::from_toolpath(s.toolpath);
  const bool same =
      s.name == b.name && toolpath_model::canonical_laser_operation_stored(s.laser_operation) == b.laser_operation &&
      near(s.values.laser_image_gamma, b.image_gamma, 1e-6f) && s.values.laser_image_invert == b.image_invert &&
      s.values.laser_image_dither == b.image_dither &&
      s.values.laser_image_adjust.brightness == b.image_adjust.brightness &&
      s.values.laser_image_adjust.contrast == b.image_adjust.contrast &&
      s.values.laser_image_adjust.sharpen == b.image_adjust.sharpen &&
      near(s.values.laser_image_white_threshold, b.image_white_threshold, 1e-6f) &&
      settings_match(s, b.settings,
                     toolpath_model::kLaserKind | toolpath_model::kLaserLineKind | toolpath_model::kFillTuneKind) &&
      s.toolpath.laser_tabs_manual == b.laser_tabs_manual && selection_matches(s, b.shape_indices) &&
      s.toolpath.pocket_manual_toggles == b.manual_islands;
  return !same;
}

bool vcarve_differs(const PanelFrameState& s, const UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  const Toolpath& w = s.toolpath;
  const Toolpath* stored = nullptr;
  if (s.edited_name) {
    if (const auto it = store.find(*s.edited_name); it != store.end()) stored = &it->second;
  }
  if (s.name != w.name || !same_depth(s.values.start_depth, w.start_depth) ||
      !same_depth(s.values.finish_depth, w.finish_depth) || s.values.milling_climb != w.milling_climb ||
      !settings_match(s, w, toolpath_model::kRampKind)) {
    return true;
  }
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
  return s.name != w.name || !same_depth(s.values.start_depth, w.start_depth) ||
         !same_depth(s.values.finish_depth, w.finish_depth) || !settings_match(s, w, toolpath_model::kFlutingKind) ||
         !selection_matches(s, w.shape_indices) || w.tool != s.tool || tool_changed(s, memory);
}

bool drill_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& w = s.toolpath;
  return s.name != w.name || !same_depth(s.values.start_depth, w.start_depth) ||
         !same_depth(s.values.finish_depth, w.finish_depth) || !settings_match(s, w, toolpath_model::kDrillKind) ||
         !selection_matches(s, w.shape_indices) ||
         w.tool != s.tool || tool_changed(s, memory);
}

bool pocket_differs(const PanelFrameState& s, const UiMemory& memory) {
  const Toolpath& w = s.toolpath;
  const bool differs =
      s.name != w.name || s.values.profile_type != w.profile_type || w.sharp_corners ||
      !same_depth(s.values.start_depth, w.start_depth) || !same_depth(s.values.finish_depth, w.finish_depth) ||
      s.values.milling_climb != w.milling_climb || !selection_matches(s, w.shape_indices) || w.tool != s.tool ||
      tool_changed(s, memory) || !settings_match(s, w, toolpath_model::kPocketKind | toolpath_model::kEntryKind) ||
      s.values.pocket_subtract_nested_shapes != s.saved_pocket_subtract_nested_shapes ||
      s.values.pocket_manual_tune != s.saved_pocket_manual_tune ||
      w.pocket_manual_toggles != s.saved_pocket_manual_toggles;
  if (differs) return true;
  // A roughing pass is always written again with its finishing pass.
  if (s.pocket_roughing_enabled) return true;
  return read_temp<bool>(memory, s.panel, Temp::pocket_roughing_changed, false);
}

bool start_point_picked(const PanelFrameState& s, const UiMemory& memory) {
  if (memory.contains(slots::start_point_pick_changed)) return true;
  for (const std::size_t index : s.panel_selection) {
    if (memory.contains(slots::start_point_index_of_shape.at(index))) return true;
  }
  return false;
}

bool profile_differs(const PanelFrameState& s, const UiMemory& memory) {
  const CncProfileToolpathSaveBaseline b =
      s.profile_baseline ? *s.profile_baseline : CncProfileToolpathSaveBaseline::from_toolpath(s.toolpath);
  const bool subtract_same = s.values.pocket_subtract_nested_shapes == (s.profile_baseline
                                                                     ? b.settings.pocket_subtract_nested_shapes
                                                                     : s.saved_pocket_subtract_nested_shapes);
  const bool same =
      s.name == b.name && s.values.profile_type == b.profile_type && s.values.sharp_corners == b.sharp_corners &&
      same_depth(s.values.start_depth, b.start_depth) && same_depth(s.values.finish_depth, b.finish_depth) &&
      s.values.milling_climb == b.milling_direction && s.values.start_point_index == b.start_point_index &&
      s.values.start_point_mid_edge == b.start_point_mid_edge && selection_matches(s, b.shape_indices) &&
      (s.no_start_point || !start_point_picked(s, memory)) && s.toolpath.tool == s.tool &&
      !tool_changed(s, memory) && subtract_same &&
      settings_match(s, b.settings,
                     toolpath_model::kProfileKind | toolpath_model::kPocketKind | toolpath_model::kEntryKind) &&
      s.toolpath.cnc_tabs_manual == b.cnc_tabs_manual;
  return !same;
}

}  // namespace

LaserToolpathSaveBaseline LaserToolpathSaveBaseline::from_toolpath(const Toolpath& t) {
  LaserToolpathSaveBaseline b;
  b.name = t.name;
  b.laser_operation = std::string(toolpath_model::canonical_laser_operation_stored(t.laser_ui_operation));
  b.laser_tabs_manual = t.laser_tabs_manual;
  b.settings = t;
  b.shape_indices = t.shape_indices;
  b.manual_islands = t.pocket_manual_toggles;
  b.image_gamma = t.laser_image_gamma;
  b.image_adjust = t.laser_image_adjust;
  b.image_white_threshold = t.laser_image_white_threshold;
  b.image_invert = t.laser_image_invert;
  b.image_dither = t.laser_image_dither;
  return b;
}

CncProfileToolpathSaveBaseline CncProfileToolpathSaveBaseline::from_toolpath(const Toolpath& t) {
  CncProfileToolpathSaveBaseline b;
  b.name = t.name;
  b.shape_indices = t.shape_indices;
  b.cnc_tabs_manual = t.cnc_tabs_manual;
  b.settings = t;
  b.start_point_index = t.start_point_index;
  b.start_depth = t.start_depth;
  b.finish_depth = t.finish_depth;
  b.sharp_corners = t.sharp_corners;
  b.start_point_mid_edge = t.start_point_mid_edge;
  b.milling_direction = t.milling_climb;
  b.profile_type = t.profile_type;
  return b;
}

bool settings_differ(const PanelFrameState& s, const UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  const KindFlags& k = s.kind;
  if (s.laser_frame()) return laser_differs(s);
  if (k.vcarve) return vcarve_differs(s, memory, store);
  if (k.fluting) return fluting_differs(s, memory);
  if (k.drill) return drill_differs(s, memory);
  if (k.pocket) return pocket_differs(s, memory);
  return profile_differs(s, memory);
}

}  // namespace app::toolpath_panel
