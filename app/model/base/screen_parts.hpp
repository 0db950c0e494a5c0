#pragma once
// The parts the application object calls each frame: the three screens, the
// update service and the tool library dialog. Each is one interface whose
// own behaviour is the empty stand-in (draws nothing, stays on its screen,
// checks nothing); the window layer and the screens' own code derive from
// them.

#include <cstdint>
#include <optional>
#include <variant>

#include "app/model/base/input_snapshot.hpp"
#include "core/document/settings/app_settings.hpp"
#include "core/document/toolpath/tool_info.hpp"

namespace app {

class MyApp;
namespace state {
class StateManager;
}

// What a screen body returns: the screen to show next (0 welcome, 1 new
// project, 2 project) or kStayOnScreen.
inline constexpr std::uint8_t kStayOnScreen = 3;

class UpdateService {
 public:
  virtual ~UpdateService() = default;
  // Starts a background check when one is due; stamps and saves the
  // settings when it does.
  virtual void maybe_check_if_needed(state::StateManager&) {}
  // The user asked for a check ("Check for updates").
  virtual void request_manual_check(state::StateManager&) {}
  // A check runs: the controls that start one show that they are busy.
  virtual bool is_checking() const { return false; }
  // Takes the answer of a finished check, without waiting.
  virtual void poll() {}
  // Draws the update dialogs that are open; Escape in `input` may close one.
  virtual void show_update_dialogs(MyApp&, const input::InputSnapshot&) {}
};

class WelcomeScreen {
 public:
  virtual ~WelcomeScreen() = default;
  // Before the interface frame begins: carries out what the last frame
  // asked for that may wait in a dialog (choosing a file to open, a
  // question). Returns the screen to show next, as show_welcome_screen.
  virtual std::uint8_t run_blocking_actions(MyApp&) { return kStayOnScreen; }
  virtual std::uint8_t show_welcome_screen(MyApp&) { return kStayOnScreen; }
};

class NewProjectScreen {
 public:
  virtual ~NewProjectScreen() = default;
  virtual std::uint8_t show_create_new_project(MyApp&) { return kStayOnScreen; }
};

class ProjectScreen {
 public:
  virtual ~ProjectScreen() = default;
  // First in every frame, after the last frame's Escape flags are cleared:
  // gives this frame's Escape to the context menus, the toolpath panel or
  // the dialog on top.
  virtual void route_escape(MyApp&, const input::InputSnapshot&) {}
  // Before the interface frame begins: carries out what the top bar's menu
  // asked for in the last frame that may wait in a dialog; it may change
  // the screen.
  virtual void run_blocking_actions(MyApp&) {}
  // The top bar with the menu; it may change the screen.
  virtual void show_options_menu(MyApp&) {}
  // The project screen's body for one frame.
  virtual void show_drawing_screen(MyApp&) {}
  virtual void perform_copy(MyApp&) {}
  virtual void perform_paste(MyApp&) {}
  // Images dropped on the canvas in earlier frames.
  virtual void consume_pending_canvas_raster_drops(MyApp&) {}
};

class ToolLibraryDialog {
 public:
  struct StillOpen {};
  struct Closed {};
  using Result = std::variant<StillOpen, Closed, core::project_store::ToolInfo>;

  virtual ~ToolLibraryDialog() = default;
  virtual Result show(MyApp&) { return Closed{}; }
};

}  // namespace app
