#pragma once
// The project screen's frame: the widths of the two side panels, whether
// each is open, and the central "Draw" / "Simulate" tab.

#include <cstddef>
#include <string_view>

#include "app/model/base/ui_memory.hpp"

namespace app::project_screen {

// Below this content width both side panels close once.
inline constexpr float kNarrowWindowWidth = 900.0f;
// An open panel is its base width plus this; a collapsed one is this wide.
inline constexpr float kOpenPanelExtra = 16.0f;
inline constexpr float kCollapsedPanelWidth = 48.0f;
inline constexpr float kToggleTopSpace = 5.0f;
inline constexpr float kRightToggleLeadSpace = 16.0f;
// The strip below the canvas in the Draw tab.
inline constexpr float kBottomBarHeight = 46.0f;

enum class ToolbarLayout { horizontal, vertical_one_column, vertical_two_columns };
// The toolbar layout of the settings' copies in the interface state; the
// column count is only read in the vertical layout.
ToolbarLayout toolbar_layout(bool vertical_icons, bool two_columns);

struct SidePanelWidths {
  float right_base = 0.0f;
  float left_base = 0.0f;
};
SidePanelWidths side_panel_base_widths(float content_width, ToolbarLayout layout);

struct SidePanelsOpen {
  bool left = true;
  bool right = true;
};
// Once per frame: both panels close when the window has just become narrow
// and open when it has just become wide; otherwise each keeps its stored
// state (open in a wide window, closed in a narrow one, when none is
// stored). The states are stored back.
SidePanelsOpen resolve_side_panels(ui_memory::UiMemory& memory, float content_width);

void set_left_panel_open(ui_memory::UiMemory& memory, bool open);
void set_right_panel_open(ui_memory::UiMemory& memory, bool open);

enum class CentralTab : std::size_t { draw = 0, simulate = 1 };
CentralTab central_tab(const ui_memory::UiMemory& memory);
// The tab bar's pick: stored; going from Draw to Simulate also asks the
// simulator to reset its view.
void pick_central_tab(ui_memory::UiMemory& memory, std::size_t picked);

}  // namespace app::project_screen
