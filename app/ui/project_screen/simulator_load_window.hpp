#pragma once
// The window of a running simulator load: the screen dimmed behind it, the
// status, the percentage, a progress bar and Cancel.

#include "app/model/sim/sim_load.hpp"

namespace app::project_screen_view {

// Draws the dimmed screen and the window; true when Cancel was clicked.
bool show_simulator_load_window(const sim::LoadProgressView& view);

}  // namespace app::project_screen_view
