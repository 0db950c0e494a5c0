/*
 * Runs one frame's keys against a working copy of the view state. The preset and fit flags come
 * from the simulator record and the camera from its own slot, and they go back to memory only when
 * apply_view_keys took something.
 */
#include "app/model/sim/simulator_view_keys.hpp"

#include <utility>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::sim {

using sim3d::SimCamera;
using sim3d::ViewControls;

bool handle_simulator_view_keys(ui_memory::UiMemory& memory, bool laser, const input::InputSnapshot& input,
                                bool keyboard_taken) {
  ToolpathSimulator simulator = memory.get_or<ToolpathSimulator>(slots::toolpath_simulator, {});
  ViewControls controls;
  controls.view_preset = simulator.view_preset;
  controls.camera = memory.get_or<SimCamera>(slots::simulator_shared_camera, {});
  controls.refit_requested = simulator.refit_requested;
  controls.fit_material_only = simulator.fit_material_only;
  // Leaving before the first set means a frame without a view key doesn't create a missing record
  // or camera slot.
  if (!sim3d::apply_view_keys(controls, input, keyboard_taken, laser)) return false;
  simulator.view_preset = controls.view_preset;
  simulator.refit_requested = controls.refit_requested;
  simulator.fit_material_only = controls.fit_material_only;
  memory.set(slots::toolpath_simulator, std::move(simulator));
  // In laser mode, changes to the working camera are dropped here.
  if (!laser) memory.set(slots::simulator_shared_camera, controls.camera);
  return true;
}

}  // namespace app::sim
