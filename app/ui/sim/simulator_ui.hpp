#pragma once
// The toolpath simulator's interface: its toolbar, its pane and the
// Simulate tab of router projects that lays out the panes.

#include <cstdint>
#include <functional>
#include <string>

#include "app/model/sim/simulator_pane.hpp"

namespace app {
class MyApp;
}
namespace app::widgets {
class Region;
struct Rect;
}
namespace app::input {
struct InputSnapshot;
}
namespace app::sim {
class SimLoadServices;
}
namespace core::project_store {
class ProjectStore;
}
namespace core::settings {
struct AppSettings;
}

namespace app::sim_ui {

// What one frame of the simulator works with.
struct SimulatorFrame {
  ui_memory::UiMemory& memory;
  core::project_store::ProjectStore& project;
  toolpath_sync::ToolpathStore& store;
  sim::SimLoadServices& loads;
  const input::InputSnapshot* input = nullptr;  // none: no keys this frame
  bool keyboard_taken = false;                  // a text field has the keyboard
  std::uint64_t frame_number = 0;
  float frame_seconds = 0.0f;
};

// The toolbar above the simulator's view: playback row (with the
// arrangement tabs when the Simulate tab offers them), warnings, status
// with the start-position switches, and the progress bar.
void show_simulator_toolbar(widgets::Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator);

// The view row: sheet views, Reset View and the display switches.
void show_simulator_view_row(widgets::Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator,
                             sim3d::SimCamera& camera);

// One frame of the simulator pane in the given mode.
void show_toolpath_simulator(widgets::Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator,
                             sim::SimulatorPaneMode mode);

// Asks for a new load of what `label` names: all toolpaths, or the one of
// that name.
void start_simulator_reload(SimulatorFrame& frame, const std::string& label);

// One frame of the material-removal pane in `rect`: the stock cut up to the
// shared playhead, the pieces, the deviation view and its legend.
void show_material_removal(widgets::Region& ui, SimulatorFrame& frame, const widgets::Rect& rect);

// The Simulate tab of a router project. Saves the settings (through
// `save`) when an arrangement was picked or a divider drag ended.
void show_cnc_simulate(widgets::Region& ui, SimulatorFrame& frame, core::settings::AppSettings& settings,
                       const std::function<void()>& save);

// The Simulate tab's body: the laser simulator or the CNC simulation, by
// the project's machine, over `area`.
void show_simulate_tab(MyApp& app, sim::SimLoadServices& loads, const widgets::Rect& area);

}  // namespace app::sim_ui
