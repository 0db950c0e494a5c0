/*
 * Derives the project screen's frame from the content width and from values kept in the interface
 * memory. Panel widths are plain arithmetic, while the open states and the central tab live in
 * memory slots, so resolve_side_panels has to run each frame to notice a crossing of the narrow
 * threshold.
 */
#include "app/model/screen_state/frame_layout.hpp"
#include "app/model/slots/project_screen_slots.hpp"

#include <algorithm>

namespace app::project_screen {

using ui_memory::Id;

ToolbarLayout toolbar_layout(bool vertical_icons, bool two_columns) {
  if (!vertical_icons) return ToolbarLayout::horizontal;
  return two_columns ? ToolbarLayout::vertical_two_columns : ToolbarLayout::vertical_one_column;
}

SidePanelWidths side_panel_base_widths(float content_width, ToolbarLayout layout) {
  SidePanelWidths widths;
  widths.right_base = std::clamp(0.22f * content_width, 180.0f, 350.0f);
  // Follows the clamped right width, so it runs from 0.72 * 180 = 129.6 to 0.72 * 350 = 252. Even
  // 129.6 is above both vertical upper bounds, so those layouts come out at 66 and 108; only the
  // horizontal one varies, between 188 and 204.
  const float toolbar = std::clamp(0.72f * widths.right_base, 129.6f, 350.0f);
  switch (layout) {
    case ToolbarLayout::horizontal:
      widths.left_base = std::clamp(toolbar, 188.0f, 204.0f);
      break;
    case ToolbarLayout::vertical_one_column:
      widths.left_base = std::clamp(toolbar, 58.0f, 66.0f);
      break;
    case ToolbarLayout::vertical_two_columns:
      widths.left_base = std::clamp(toolbar, 92.0f, 108.0f);
      break;
  }
  return widths;
}

SidePanelsOpen resolve_side_panels(ui_memory::UiMemory& memory, float content_width) {
  const bool narrow = content_width < kNarrowWindowWidth;
  // With nothing stored the fallback is the present state, so a first frame never counts as a
  // crossing.
  const bool was_wide = memory.get_or<bool>(slots::sidebars_was_wide, !narrow);
  memory.set<bool>(slots::sidebars_was_wide, !narrow);

  SidePanelsOpen open;
  if (was_wide == narrow) {
    // Crossed the threshold since the last frame.
    open.left = !narrow;
    open.right = !narrow;
  } else {
    open.left = memory.get_or<bool>(slots::left_sidebar_open, !narrow);
    open.right = memory.get_or<bool>(slots::right_sidebar_open, !narrow);
  }
  set_left_panel_open(memory, open.left);
  set_right_panel_open(memory, open.right);
  return open;
}

void set_left_panel_open(ui_memory::UiMemory& memory, bool open) {
  memory.set<bool>(slots::left_sidebar_open, open);
}

void set_right_panel_open(ui_memory::UiMemory& memory, bool open) {
  memory.set<bool>(slots::right_sidebar_open, open);
}

CentralTab central_tab(const ui_memory::UiMemory& memory) {
  return memory.get_or<std::size_t>(slots::central_tab_index, 0) == 0 ? CentralTab::draw : CentralTab::simulate;
}

void pick_central_tab(ui_memory::UiMemory& memory, std::size_t picked) {
  // The old tab must be read before the new index is stored; afterwards central_tab would already
  // say simulate and no reset would be asked for.
  if (picked != 0 && central_tab(memory) == CentralTab::draw) memory.set<bool>(slots::reset_toolpath_view, true);
  memory.set<std::size_t>(slots::central_tab_index, picked);
}

}  // namespace app::project_screen
