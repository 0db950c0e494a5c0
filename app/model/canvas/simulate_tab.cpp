/*
 * Runs one frame of the Simulate tab according to the machine type. A laser cutter takes its
 * simulator from interface memory, lends it to the views and stores it again; any other machine
 * draws the CNC view and then passes on the click, together with the verdict on whether a tool or
 * the open panel claims the pointer.
 */
#include "app/model/canvas/simulate_tab.hpp"

#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::canvas {

bool simulate_ignore_pick(bool toolpath_panel_open, const state::UiState& ui) {
  if (toolpath_panel_open) return true;
  const bool tool_holds_pointer = ui.drafting || ui.square_draft || ui.circle_draft || ui.ellipse_draft ||
                                  ui.polygon_draft || ui.star_draft || ui.arc_draft || ui.text_draft ||
                                  ui.qr_code_draft || ui.polyline_points || ui.node_edit || ui.trim;
  return tool_holds_pointer || ui.guideline_placing;
}

void run_simulate_tab(ui_memory::UiMemory& memory, core_types::machine::MachineType machine, bool toolpath_panel_open,
                      const state::UiState& ui, SimulatorViews& views) {
  if (machine == core_types::machine::MachineType::LaserCutter) {
    // Moved out and back, not copied: a copy would start an empty raster
    // image slot every frame.
    std::optional<ToolpathSimulator> taken = memory.take<ToolpathSimulator>(slots::toolpath_simulator);
    // With nothing stored, as on the first laser frame, an empty simulator is used instead.
    ToolpathSimulator simulator = taken ? std::move(*taken) : ToolpathSimulator{};
    views.show_toolpath_simulator(simulator);
    // Storing comes after the view call, so what the view changed is carried into the next frame.
    memory.set(slots::toolpath_simulator, std::move(simulator));
    return;
  }
  views.show_cnc_simulate();
  views.apply_click(simulate_ignore_pick(toolpath_panel_open, ui));
}

}  // namespace app::canvas
