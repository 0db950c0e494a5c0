#pragma once
// The Simulate tab of the central panel: laser projects show the toolpath
// simulator, whose state lives on between frames in interface memory;
// router projects show the CNC simulation and let a click in its 3D view
// pick a model for the canvas unless a drawing tool holds the pointer.

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "core_types/machine.hpp"

namespace app::state {
struct UiState;
}

namespace app::canvas {

// The simulator's views, reached only through this interface; the
// default draws nothing.
class SimulatorViews {
 public:
  virtual ~SimulatorViews() = default;
  virtual void show_toolpath_simulator(ToolpathSimulator&) {}
  virtual void show_cnc_simulate() {}
  // Takes the 3D view's pending click; with `ignore_pick` it selects nothing.
  virtual void apply_click(bool ignore_pick) { (void)ignore_pick; }
};

// A click in the 3D view is ignored while the toolpath panel is open or a
// drafting, node-editing, trim, text or polyline tool is on; otherwise
// while a guideline is being placed.
bool simulate_ignore_pick(bool toolpath_panel_open, const state::UiState& ui);

void run_simulate_tab(ui_memory::UiMemory& memory, core_types::machine::MachineType machine, bool toolpath_panel_open,
                      const state::UiState& ui, SimulatorViews& views);

}  // namespace app::canvas
