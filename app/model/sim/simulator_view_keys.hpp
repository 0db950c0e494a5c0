#pragma once
// The Simulate tab's view keys, taken into the simulator record and the
// orbit view's shared camera.

#include "app/model/base/ui_memory.hpp"

namespace app::input {
struct InputSnapshot;
}

namespace app::sim {

// The Simulate tab's view keys this frame, applied to the simulator
// record's view preset and refit flags and, in the orbit view, to the
// shared camera. True when anything was asked.
bool handle_simulator_view_keys(ui_memory::UiMemory& memory, bool laser, const input::InputSnapshot& input,
                                bool keyboard_taken);

}  // namespace app::sim
