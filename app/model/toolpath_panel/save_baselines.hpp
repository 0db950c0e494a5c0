#pragma once
// What an edited toolpath looked like when the panel first showed it, and
// the test whether the panel's values differ from what is stored. Laser
// operations and profiles compare with a record taken on the edit's first
// frame, so values the panel already applied live to the stored toolpath
// still count as unsaved until Save; the other kinds compare with the
// working toolpath.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::ui_memory {
class UiMemory;
}

namespace app::toolpath_panel {

struct PanelFrameState;

struct LaserToolpathSaveBaseline {
  std::string name;
  std::string laser_operation;  // canonical
  std::vector<toolpath_model::TabPoint> laser_tabs_manual;
  // The toolpath as first shown; its laser (with the maximum power),
  // bridge and fill settings are compared.
  toolpath_model::Toolpath settings;
  std::vector<std::uint64_t> shape_indices;
  std::vector<core::geometry::fill_tune::FillManualIsland> manual_islands;
  float image_gamma = 0.0f;
  core::image_adjust::ImageAdjust image_adjust;
  float image_white_threshold = 0.0f;
  bool image_invert = false;
  core::image_dither::ImageDitherMode image_dither = core::image_dither::ImageDitherMode::Greyscale;

  static LaserToolpathSaveBaseline from_toolpath(const toolpath_model::Toolpath& toolpath);
};

struct CncProfileToolpathSaveBaseline {
  std::string name;
  std::vector<std::uint64_t> shape_indices;
  std::vector<toolpath_model::TabPoint> cnc_tabs_manual;
  // The toolpath as first shown; its holding-tab, clearing and entry
  // settings are compared.
  toolpath_model::Toolpath settings;
  std::uint64_t start_point_index = 0;
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  bool sharp_corners = false;
  bool start_point_mid_edge = false;
  toolpath_model::MillingDirection milling_direction = toolpath_model::MillingDirection::Conventional;
  toolpath_model::ProfileType profile_type = toolpath_model::ProfileType::Outside;

  static CncProfileToolpathSaveBaseline from_toolpath(const toolpath_model::Toolpath& toolpath);
};

// Whether the panel's values differ from what is stored, by the frame's
// kind. `store` gives the stored V-carve of the edited name; the frame's
// working toolpath already carries the stored tab positions. The vector
// selection is compared by the footer.
bool settings_differ(const PanelFrameState& state, const ui_memory::UiMemory& memory,
                     const toolpath_model::ToolpathMap& store);

}  // namespace app::toolpath_panel
