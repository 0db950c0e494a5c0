#pragma once
// The home and safe position popup without the toolkit: the texts as typed,
// the checks of Save in their order and what Save writes. The positions
// belong to the project; the speed limits to the application settings and
// are the same for every project. A laser project shows only home X and Y.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::state {
class StateManager;
}

namespace app::home_position_popup {

// Set when Save changed what the simulator's time estimate or moves depend
// on; the simulator reloads its toolpaths and clears it.
std::atomic<bool>& simulator_reload_requested();

struct EditHomePositionPopup {
  std::string home_x;
  std::string home_y;
  std::string home_z;
  std::string safe_z;
  std::string plunge_height;
  std::string max_speed_xy;  // mm/min
  std::string max_speed_z;   // mm/min
  std::string accel_xy;      // mm/s²
  std::string accel_z;       // mm/s²
  std::optional<std::string> message;
  bool laser = false;
};

// Every value as its shortest text; a project without a plunge height of its
// own shows the default (2 mm or 0.07874016 in).
EditHomePositionPopup make_home_position_popup(const core::project_store::Project& project,
                                               const core::settings::AppSettings& settings);

// The window's width and its rows of the position card, by label: router
// projects have a second card with the speed limits.
struct HomeLayout {
  float width = 0.0f;
  std::vector<std::string_view> position_rows;
  bool speed_limits = false;
};
HomeLayout home_layout(bool laser);

struct HomeSaveOutcome {
  bool saved = false;
  // The speed limits differ from the settings' and were written into them.
  bool motion_changed = false;
  // The simulator should reload (speed limits or plunge height changed).
  bool reload_simulator = false;
};

// Checks the texts in order (speed limits, held back; positions; home Z at
// or above safe Z; safe Z above the material; plunge height; then the held
// speed-limit failure). On a failure the popup's message is the first
// failure's text and nothing is written. Otherwise the message is cleared,
// the project takes the positions and the plunge height and is marked
// changed, and changed speed limits go into `motion`.
HomeSaveOutcome apply_home_position(EditHomePositionPopup& popup, core::project_store::Project& project,
                                    ui_memory::UiMemory& memory, core::settings::CncMotionSettings& motion);

// Save as the window does it: `apply_home_position` on the open project and
// the settings, the settings file written when the speed limits changed,
// and the simulator asked to reload when the outcome says so.
HomeSaveOutcome save_home_position(EditHomePositionPopup& popup, state::StateManager& state,
                                   ui_memory::UiMemory& memory);

}  // namespace app::home_position_popup
