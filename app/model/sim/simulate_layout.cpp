/*
 * Turns the chosen arrangement of the Simulate tab into pane rectangles and into the per-frame
 * values the toolbar and panes read. A stored split goes through used_split and divider_start to
 * become the divider's position, and split_from_drag runs the same geometry backwards from a
 * pointer. In each frame begin_simulate_toolbar belongs before the toolbar and
 * finish_simulate_toolbar after it, because the second withdraws what the first published and may
 * change the arrangement.
 */
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/slots/sim_slots.hpp"

#include <algorithm>
#include <cmath>

namespace app::sim {

using ui_memory::Id;

SimulateArrangement arrangement_for_tab(std::uint32_t index) {
  switch (index) {
    case 0: return SimulateArrangement::SideBySide;
    case 1: return SimulateArrangement::Stacked;
    case 2: return SimulateArrangement::ToolpathOnly;
    case 3: return SimulateArrangement::MaterialOnly;
    default: return SimulateArrangement::Combined;
  }
}

std::uint32_t tab_for_arrangement(SimulateArrangement arrangement) {
  switch (arrangement) {
    case SimulateArrangement::SideBySide: return 0;
    case SimulateArrangement::Stacked: return 1;
    case SimulateArrangement::ToolpathOnly: return 2;
    case SimulateArrangement::MaterialOnly: return 3;
    case SimulateArrangement::Combined: return 4;
  }
  // Reached only by a value outside the five enumerators; the switch has no default, so compilers
  // that check enum switches can report a newly added one.
  return 0;
}

bool shows_toolpath_pane(SimulateArrangement arrangement) {
  return arrangement == SimulateArrangement::SideBySide || arrangement == SimulateArrangement::Stacked ||
         arrangement == SimulateArrangement::ToolpathOnly;
}

std::uint8_t gizmo_pane_for(SimulateArrangement arrangement, bool show_gizmo) {
  if (!show_gizmo) return 2;
  // Stacked puts the toolpath pane on top, so it owns the top-right corner; side by side, the
  // material pane is the right one.
  return (arrangement == SimulateArrangement::Stacked || arrangement == SimulateArrangement::ToolpathOnly) ? 0 : 1;
}

float used_split(float stored) {
  // Tested before the clamp, because clamping NaN would hand NaN back.
  if (!std::isfinite(stored)) return 0.5f;
  return std::clamp(stored, kMinSplit, kMaxSplit);
}

float divider_start(float min, float extent, float split) {
  // The truncation keeps the divider a whole number of points from `min`: 100, 1008 and 0.8 give
  // 100 + trunc(0.8 * 1000) = 900. The floor of 2 keeps the offset from going negative when the
  // extent is smaller than the divider.
  return min + std::trunc(split * std::max(extent - kDividerThickness, 2.0f));
}

float split_from_drag(float pointer, float min, float extent) {
  // Half the thickness is subtracted because the pointer holds the divider's middle. The floor of
  // 1 prevents a division by zero at an extent of 8.
  const float s = (pointer - min - kDividerThickness / 2.0f) / std::max(extent - kDividerThickness, 1.0f);
  if (!std::isfinite(s)) return 0.5f;
  return std::clamp(s, kMinSplit, kMaxSplit);
}

PaneLayout layout_simulate_panes(const canvas::Rect& area, SimulateArrangement arrangement, float stored_split) {
  PaneLayout out;
  switch (arrangement) {
    case SimulateArrangement::ToolpathOnly: out.toolpath = area; return out;
    case SimulateArrangement::Combined:
    case SimulateArrangement::MaterialOnly: out.material = area; return out;
    case SimulateArrangement::SideBySide:
    case SimulateArrangement::Stacked: break;
  }
  out.stacked = arrangement == SimulateArrangement::Stacked;
  const float s = used_split(stored_split);
  if (out.stacked) {
    const float at = divider_start(area.top, area.height(), s);
    out.toolpath = canvas::Rect{area.left, area.top, area.right, at};
    out.divider = canvas::Rect{area.left, at, area.right, at + kDividerThickness};
    out.material = canvas::Rect{area.left, at + kDividerThickness, area.right, area.bottom};
  } else {
    const float at = divider_start(area.left, area.width(), s);
    out.toolpath = canvas::Rect{area.left, area.top, at, area.bottom};
    out.divider = canvas::Rect{at, area.top, at + kDividerThickness, area.bottom};
    out.material = canvas::Rect{at + kDividerThickness, area.top, area.right, area.bottom};
  }
  return out;
}

void begin_simulate_toolbar(ui_memory::UiMemory& memory, const SimulateLayout& layout) {
  memory.set(slots::simulate_arrangement_picker, tab_for_arrangement(layout.arrangement));
  memory.set(slots::simulate_toolpath_visible, shows_toolpath_pane(layout.arrangement));
}

bool finish_simulate_toolbar(ui_memory::UiMemory& memory, SimulateLayout& layout) {
  memory.remove(slots::simulate_arrangement_picker);
  memory.remove(slots::simulate_toolpath_visible);
  const std::optional<std::uint32_t> pick = memory.take(slots::simulate_arrangement_pick);
  if (pick) layout.arrangement = arrangement_for_tab(*pick);
  const bool show_gizmo = memory.get(slots::simulate_show_gizmo).value_or(true);
  // Computed after the pick is applied, so the gizmo moves in the same frame as the click.
  memory.set(slots::simulate_gizmo_pane, gizmo_pane_for(layout.arrangement, show_gizmo));
  memory.set(slots::simulate_paths_on_stock, layout.arrangement == SimulateArrangement::Combined);
  return pick.has_value();
}

}  // namespace app::sim
