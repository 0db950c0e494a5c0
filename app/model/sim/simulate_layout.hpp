#pragma once
// The Simulate tab's layout of a router project: which panes the chosen
// arrangement shows, where the divider between two panes sits, how a drag
// moves it, and the interface-memory keys the tab shares with the toolbar
// and the panes for one frame.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::sim {

using core::settings::SimulateArrangement;
using core::settings::SimulateLayout;

inline constexpr float kDividerThickness = 8.0f;
inline constexpr float kMinSplit = 0.2f;
inline constexpr float kMaxSplit = 0.8f;

// The arrangement tabs, in the toolbar's order: 0 side by side, 1 stacked,
// 2 toolpath only, 3 material only, 4 (and anything above) combined.
SimulateArrangement arrangement_for_tab(std::uint32_t index);
std::uint32_t tab_for_arrangement(SimulateArrangement arrangement);

bool shows_toolpath_pane(SimulateArrangement arrangement);

// The pane that draws the axis gizmo: 0 the toolpath pane, 1 the material
// pane, 2 none. It sits in the pane at the tab's top-right corner.
std::uint8_t gizmo_pane_for(SimulateArrangement arrangement, bool show_gizmo);

// The stored split as laid out: clamped to 0.2..0.8 (not finite: 0.5).
float used_split(float stored);
// Where the divider starts along the split axis of extent `extent`.
float divider_start(float min, float extent, float split);
// The split a drag with the pointer at `pointer` asks for.
float split_from_drag(float pointer, float min, float extent);

struct PaneLayout {
  std::optional<canvas::Rect> toolpath;
  std::optional<canvas::Rect> divider;
  std::optional<canvas::Rect> material;
  bool stacked = false;  // the divider runs across (horizontal)
};
PaneLayout layout_simulate_panes(const canvas::Rect& area, SimulateArrangement arrangement, float stored_split);

// Before the toolbar: publishes the arrangement picker and whether the
// toolpath pane shows.
void begin_simulate_toolbar(ui_memory::UiMemory& memory, const SimulateLayout& layout);

// After the toolbar: withdraws the picker, takes the picked tab into the
// layout and publishes the gizmo pane and whether paths go on the stock.
// True when a tab was picked (the settings are to be saved).
bool finish_simulate_toolbar(ui_memory::UiMemory& memory, SimulateLayout& layout);

}  // namespace app::sim
