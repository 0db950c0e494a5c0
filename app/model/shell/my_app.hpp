#pragma once
// The application object: all long-lived state of the interface, and once
// per frame the decision what the window shows (the welcome screen, the
// new-project screen or the project screen), with the work that belongs to
// no single screen: following the system theme, the update check, documents
// opened from outside, a pending error, the close guard, the window title,
// the Open, New and Save shortcuts, copy and paste and the tool library
// dialog.
//
// A frame runs in two halves. `begin_frame` does everything that may block
// in a dialog (the system's dialogs, or the program's own, which draw
// frames of their own while they wait), so it runs before the interface
// frame starts; `draw_frame` then builds the interface inside it. The
// screens, the update service and the tool library dialog are reached
// through the interfaces of screen_parts.hpp; this class draws nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/screen_parts.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/screen_state/open_documents.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app {

using open_documents::Screen;

// The operating system's appearance as last seen.
enum class SystemTheme : std::uint8_t { dark = 0, light = 1, none = 2 };

// Where the interface toolkit's style is changed; the window layer installs
// the theme there.
class StyleTarget {
 public:
  virtual ~StyleTarget() = default;
  // The complete style of the theme, then its accent colours.
  virtual void apply_theme(core::settings::Theme theme) = 0;
  // The accent colours again, every frame.
  virtual void refresh_accent_visuals() = 0;
};

// The background listing of the system's fonts.
class FontDiscovery {
 public:
  virtual ~FontDiscovery() = default;
  virtual void start() = 0;
  virtual bool in_progress() const = 0;
};
// The font registry's own discovery thread.
class SystemFontDiscovery final : public FontDiscovery {
 public:
  void start() override;
  bool in_progress() const override;
};

// What the window reports for one frame.
struct FrameEnvironment {
  input::InputSnapshot input;
  // A text field had the keyboard focus at the end of the last frame.
  bool text_field_focused = false;
  std::optional<core::settings::Theme> system_theme;
  // The window was asked to close since the last frame.
  bool close_requested = false;
  double now = 0.0;  // seconds on the frame clock
};

// What the frame asks of the window.
struct FrameRequests {
  std::string title;
  bool cancel_close = false;
  // Draw again this many seconds from now at the latest.
  std::optional<double> repaint_after;
};

// The services a frame works with, owned by the window.
struct AppServices {
  ui_memory::UiMemory& memory;
  native_dialogs::NativeDialogs& dialogs;
  StyleTarget& style;
  FontDiscovery& fonts;
};

// The screens and dialogs the frame calls; each member left null gets its
// empty stand-in.
struct AppParts {
  std::unique_ptr<UpdateService> update_service;
  std::unique_ptr<ToolLibraryDialog> tool_library_dialog;
  std::unique_ptr<WelcomeScreen> welcome;
  std::unique_ptr<NewProjectScreen> new_project;
  std::unique_ptr<ProjectScreen> project;
};

// The window title: "Quarn CNC — My Part" on the project screen ("— Untitled"
// without a file), "Quarn CNC" elsewhere.
std::string window_title(Screen screen, const core::project_store::ProjectStore& store);

class MyApp {
 public:
  MyApp(state::StateManager state, AppServices services, AppParts parts = {});

  // Installs the theme of the settings in the toolkit; once, before the
  // first frame.
  void install_theme();

  // The first half of a frame, before the interface frame begins: Escape
  // bookkeeping, the system theme, the start of the update check (from the
  // second frame on), machine
  // limits, queued documents, a pending error, the close guard, the accent
  // colours, the title, font discovery and the Open, New and Save
  // shortcuts.
  FrameRequests begin_frame(const FrameEnvironment& env);

  // The second half, inside the interface frame: the update dialogs, the
  // top bar and the current screen.
  void draw_frame(const FrameEnvironment& env);

  // --- the application object's state ---------------------------------------
  state::StateManager state;
  std::unique_ptr<UpdateService> update_service;
  std::unique_ptr<ToolLibraryDialog> tool_library_dialog;
  std::optional<std::string> pending_error;
  bool tool_library_open = false;
  bool toolpath_panel_open = false;
  bool font_discovery_started = false;
  Screen screen = Screen::welcome;
  Screen previous_screen = Screen::welcome;
  SystemTheme last_system_theme = SystemTheme::none;
  bool project_screen_flag = false;

  // What the window reported for the frame being drawn; none outside
  // draw_frame.
  const FrameEnvironment* frame_environment() const { return frame_env_; }

  ui_memory::UiMemory& memory() { return services_.memory; }
  // The dialogs, for the blocking step before the interface frame only.
  native_dialogs::NativeDialogs& dialogs() { return services_.dialogs; }
  // For code inside the interface frame: its messages wait for the next
  // blocking step; work that asks is left with deferred_dialogs::defer.
  native_dialogs::NativeDialogs& frame_messages() { return frame_messages_; }
  StyleTarget& style() { return services_.style; }
  // What every way of opening a project does after a successful load.
  void after_project_opened();
  // The application's state as the top bar's menus work on it.
  menus::MenuContext menu_context();

 private:
  void follow_system_theme(const FrameEnvironment& env);
  void open_queued_documents();
  // Shows the note about what a newer version wrote, if there is one.
  void open_shortcut();
  bool new_shortcut();
  void save_shortcut();
  void show_current_screen(const FrameEnvironment& env);
  // The welcome screen hands over to screen `next` (not 3): the animation's
  // start is forgotten and the interface state reset.
  void leave_welcome_screen(std::uint8_t next);
  void project_screen_extras(const FrameEnvironment& env);

  AppServices services_;
  deferred_dialogs::MessagesAfterFrame frame_messages_{services_.memory};
  std::unique_ptr<WelcomeScreen> welcome_;
  std::unique_ptr<NewProjectScreen> new_project_;
  std::unique_ptr<ProjectScreen> project_;
  // Set by the New shortcut: this frame draws the welcome screen without
  // the project screen's top bar.
  bool skip_top_bar_ = false;
  // The update check waits until the first frame is on the screen.
  bool first_frame_drawn_ = false;
  const FrameEnvironment* frame_env_ = nullptr;
};

}  // namespace app
