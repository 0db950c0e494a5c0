/*
 * Checks which slots a key press changes, by storing a known state, passing one key and reading
 * the slots back. The orbit case runs its presses on one memory, so each step starts from what the
 * last one left. The laser case starts from an empty memory.
 */
#include "app/model/sim/simulator_view_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::sim {
namespace simulator_view_keys_tests {

using input::Key;
using sim3d::SimCamera;
using sim3d::view_preset;

input::InputSnapshot presses(std::vector<Key> keys) {
  input::InputSnapshot in;
  for (Key k : keys) in.keys.push_back({k, true, false, {}});
  return in;
}

TEST(SimulatorViewKeys, TheRecordAndTheSharedCameraTakeTheKeys) {
  ui_memory::UiMemory memory;
  ToolpathSimulator simulator;
  simulator.view_preset = 2;
  memory.set(slots::toolpath_simulator, simulator);
  SimCamera turned;
  // Orientation and zoom both differ from what the home key should give, so a reset that missed
  // either would show.
  turned.orientation = {0.1f, 0.2f, 0.3f, 0.927f};
  turned.zoom = 4.0f;
  memory.set(slots::simulator_shared_camera, turned);

  EXPECT_FALSE(handle_simulator_view_keys(memory, false, presses({Key::a}), false));
  EXPECT_FLOAT_EQ(memory.get_or<SimCamera>(slots::simulator_shared_camera, {}).zoom, 4.0f);

  EXPECT_TRUE(handle_simulator_view_keys(memory, false, presses({Key::home}), false));
  const SimCamera camera = memory.get_or<SimCamera>(slots::simulator_shared_camera, {});
  // Home goes back to the record's own preset, 2 here, and not to preset 0.
  EXPECT_EQ(camera.orientation, view_preset(2));
  EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
  EXPECT_TRUE(memory.get_or<ToolpathSimulator>(slots::toolpath_simulator, {}).refit_requested);

  EXPECT_TRUE(handle_simulator_view_keys(memory, false, presses({Key::digit4}), false));
  // Presets count from zero, so digit 4 selects preset 3.
  EXPECT_EQ(memory.get_or<ToolpathSimulator>(slots::toolpath_simulator, {}).view_preset, 3);
  EXPECT_EQ(memory.get_or<SimCamera>(slots::simulator_shared_camera, {}).orientation, view_preset(3));
}

TEST(SimulatorViewKeys, TheLaserTopViewLeavesTheSharedCameraAlone) {
  ui_memory::UiMemory memory;
  EXPECT_TRUE(handle_simulator_view_keys(memory, true, presses({Key::f}), false));
  const ToolpathSimulator simulator =
      memory.get_or(slots::toolpath_simulator, {});
  EXPECT_TRUE(simulator.refit_requested);
  EXPECT_TRUE(simulator.fit_material_only);
  // Nothing stored a camera beforehand, so the slot's absence proves that no write happened, not
  // even one of a default camera.
  EXPECT_FALSE(memory.contains(slots::simulator_shared_camera));
}

}  // namespace simulator_view_keys_tests
}  // namespace app::sim
