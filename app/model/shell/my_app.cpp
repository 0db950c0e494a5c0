/*
 * Runs the application's frame in two steps and moves between the screens. begin_frame works in a
 * fixed order, so that a project loaded or a screen changed early in it already counts for the
 * close guard, the title and the font discovery further down. draw_frame then shows whichever
 * screen is current, and a screen answers with a small number that is turned into the next Screen.
 * Requests between the parts travel through slots in the shared memory, while the project and the
 * settings live in `state`.
 */
#include "app/model/shell/my_app.hpp"

#include <string_view>
#include <utility>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/open_files.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "core/gcode/text/time_estimate.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core_types/utf8.hpp"

namespace app {

namespace {

using core::settings::Theme;
using core_types::machine::MachineType;

constexpr const char* kAppName = "Quarn CNC";
// While fonts are being listed, begin_frame asks for another frame within this time, so that
// progress is checked again even without input.
constexpr double kFontDiscoveryPoll = 0.2;  // seconds

template <class T>
std::unique_ptr<T> or_empty(std::unique_ptr<T> part) {
  return part ? std::move(part) : std::make_unique<T>();
}

// 0 and every unlisted value lead to the welcome screen. Callers must deal with kStayOnScreen
// first, because it has no case of its own here.
Screen screen_from(std::uint8_t value) {
  switch (value) {
    case 1:
      return Screen::new_project;
    case 2:
      return Screen::project;
    default:
      return Screen::welcome;
  }
}

}  // namespace

void SystemFontDiscovery::start() { core::fonts::FontManager::start_async_discovery(); }
bool SystemFontDiscovery::in_progress() const { return core::fonts::FontManager::is_discovery_in_progress(); }

// Fills in only the screen of a temporary ShellState, so the rule for the title stays in one
// place, open_documents.
std::string window_title(Screen screen, const core::project_store::ProjectStore& store) {
  open_documents::ShellState shell;
  shell.screen = screen;
  return open_documents::window_title(shell, store);
}

// The copied services hold references, so the memory, dialogs, style and fonts must outlive this
// object. frame_messages_ is initialised from services_.memory, which is why services_ has to stay
// declared before it.
MyApp::MyApp(state::StateManager state_in, AppServices services, AppParts parts)
    : state(std::move(state_in)),
      update_service(or_empty(std::move(parts.update_service))),
      tool_library_dialog(or_empty(std::move(parts.tool_library_dialog))),
      services_(services),
      welcome_(or_empty(std::move(parts.welcome))),
      new_project_(or_empty(std::move(parts.new_project))),
      project_(or_empty(std::move(parts.project))) {}

void MyApp::install_theme() { services_.style.apply_theme(state.theme); }

// --- first half ----------------------------------------------------------------

FrameRequests MyApp::begin_frame(const FrameEnvironment& env) {
  FrameRequests requests;
  // The flag lasts for one frame; left set, it would keep the options menu hidden.
  skip_top_bar_ = false;

  // The dialogs the last frame asked for, before anything of this frame
  // (a document opened from outside could replace what they act on).
  deferred_dialogs::run_deferred(memory(), dialogs());

  // 1. Escape routing for this frame.
  keyboard_shortcuts::begin_escape_frame(memory());
  project_->route_escape(*this, env.input);

  // 2. The system theme.
  follow_system_theme(env);

  // 3. The update check starts and its answer is taken; its dialogs are
  // drawn in the second half. Starting one saves the settings and starts a
  // thread, which the first frame does not wait for.
  if (first_frame_drawn_) update_service->maybe_check_if_needed(state);
  update_service->poll();

  // 4. The machine limits of the job time estimate.
  core::gcode::time_estimate::set_current_cnc_limits(state::cnc_limits(state.settings.cnc_motion));

  // 5, 6. Documents from the command line, the desktop and drops.
  open_queued_documents();

  // 7. A pending error.
  if (pending_error) {
    // Comes after the queued documents, so a load that failed just now is reported in this same
    // frame. The text is copied and the error cleared before the message, which may block, so it
    // is shown once.
    const std::string text = "Failed to load project: " + *pending_error;
    pending_error.reset();
    dialogs().message(native_dialogs::Level::info, "Error", text);
  }

  // What the welcome screen asked for in the last frame that waits in a
  // dialog.
  if (screen == Screen::welcome) {
    // This can change `screen`. The branch for the project screen is then not taken until the next
    // frame, but the steps below already see the new screen.
    const std::uint8_t next = welcome_->run_blocking_actions(*this);
    if (next != kStayOnScreen) leave_welcome_screen(next);
  } else if (screen == Screen::project) {
    project_->run_blocking_actions(*this);
  }

  // 8. The close guard.
  if (env.close_requested && screen == Screen::project &&
      !open_documents::confirm_save_before_close(state, dialogs())) {
    requests.cancel_close = true;
  }

  // 9, 10. Accent colours and the title.
  services_.style.refresh_accent_visuals();
  requests.title = window_title(screen, state.store);

  // 11. Font discovery, once the project screen shows.
  if (screen == Screen::project) {
    // Comparing with the previous screen finds the moment of entry, and the flag keeps discovery
    // to a single start when the user leaves the project screen and comes back.
    if (previous_screen != Screen::project && !font_discovery_started) {
      services_.fonts.start();
      font_discovery_started = true;
    }
    if (services_.fonts.in_progress()) requests.repaint_after = kFontDiscoveryPoll;
  }

  // 12.
  previous_screen = screen;

  // 13 to 15. Open, New and Save, also while a text field has the focus.
  if (screen == Screen::project) {
    if (env.input.command_pressed(input::Key::o)) open_shortcut();
    // Success ends this half at once, so a Save pressed in the same frame does not act on the
    // project just begun.
    if (env.input.command_pressed(input::Key::n) && new_shortcut()) {
      skip_top_bar_ = true;
      return requests;
    }
    if (env.input.command_pressed(input::Key::s)) save_shortcut();
  }
  return requests;
}

void MyApp::follow_system_theme(const FrameEnvironment& env) {
  // No system theme is reported. The style is applied again only in the frame where a known theme
  // disappears, as the exchange leaves `none` behind for later frames.
  if (!env.system_theme) {
    memory().set(slots::os_theme_known, false);
    const SystemTheme before = std::exchange(last_system_theme, SystemTheme::none);
    if (before != SystemTheme::none) services_.style.apply_theme(state.theme);
    return;
  }
  memory().set(slots::os_theme_known, true);
  const Theme system = *env.system_theme;
  const SystemTheme before =
      std::exchange(last_system_theme, system == Theme::Light ? SystemTheme::light : SystemTheme::dark);
  // Compares with the theme in use and not with the last system theme, so a theme picked by hand
  // is replaced in the next frame while following is on.
  if (state.settings.follow_system_theme && system != state.theme) {
    state.theme = system;
    state.settings.theme = system;
    services_.style.apply_theme(system);
    // The toolbar layout in use is copied into the settings before the save, so that it is part of
    // what is saved.
    state.settings.left_toolbar_vertical_icons = state.ui.left_toolbar_vertical;
    state.settings.left_toolbar_vertical_two_column = state.ui.left_toolbar_two_columns;
    state.save_settings();
  } else if (last_system_theme != before) {
    // The system changed but the application's theme did not, for example from light to dark with
    // following off. The unchanged theme is installed again, once per change.
    services_.style.apply_theme(state.theme);
  }
}

void MyApp::open_queued_documents() {
  // Each refusal overwrites the one before, so of several only the last is reported.
  for (std::string& refusal : open_files::take_refusals()) pending_error = std::move(refusal);
  for (const std::filesystem::path& path : open_files::take_pending()) {
    // Checked for each document, because a load inside this loop sets the project screen. With two
    // files queued on the welcome screen, the first opens directly and the second passes the save
    // check; declining skips only that file.
    if (screen == Screen::project && !open_documents::confirm_save_before_close(state, dialogs())) continue;
    auto loaded = state.load_project(path);
    if (!loaded) {
      pending_error = loaded.message();
      continue;
    }
    after_project_opened();
    // Deferred after the slots were reset for the new project; it appears at the start of the next
    // frame, when run_deferred is called.
    open_documents::defer_open_report(memory(), loaded.value());
    screen = Screen::project;
  }
}

void MyApp::after_project_opened() {
  // The sync state is reset before the sync, so nothing remembered about the previous project's
  // toolpaths affects what is taken from the store.
  toolpath_sync::reset_toolpaths_sync_state(memory(), state.toolpaths);
  toolpath_sync::sync_project_toolpaths(state.store, state.toolpaths);
  shell_slots::reset_for_opened_project(memory());
  tool_library_open = false;
  toolpath_panel_open = false;
}

menus::MenuContext MyApp::menu_context() {
  return menus::MenuContext{state, memory(), screen, tool_library_open, toolpath_panel_open};
}

// This and the next two helpers hand over the blocking dialogs, so they belong in begin_frame and
// must not be called while the interface is being drawn.
void MyApp::open_shortcut() {
  menus::MenuContext context = menu_context();
  menus::open_project(context, dialogs());
}

bool MyApp::new_shortcut() {
  menus::MenuContext context = menu_context();
  return menus::new_project(context, dialogs());
}

void MyApp::save_shortcut() {
  menus::MenuContext context = menu_context();
  menus::save_project(context, dialogs(), false);
}

// --- second half ----------------------------------------------------------------

void MyApp::draw_frame(const FrameEnvironment& env) {
  // `env` belongs to the caller, so the pointer is cleared again before returning; a screen must
  // not keep it.
  frame_env_ = &env;
  update_service->show_update_dialogs(*this, env.input);
  if (screen == Screen::project && !skip_top_bar_) project_->show_options_menu(*this);
  show_current_screen(env);
  frame_env_ = nullptr;
  first_frame_drawn_ = true;
}

void MyApp::show_current_screen(const FrameEnvironment& env) {
  switch (screen) {
    case Screen::welcome: {
      const std::uint8_t next = welcome_->show_welcome_screen(*this);
      if (next != kStayOnScreen) leave_welcome_screen(next);
      return;
    }
    case Screen::new_project: {
      const std::uint8_t next = new_project_->show_create_new_project(*this);
      if (next == kStayOnScreen) return;
      screen = screen_from(next);
      // 2 is the project screen. Going back to the welcome screen leaves the interface state as it
      // is.
      if (next == 2) state.ui.reset(state.theme, state.config_dir());
      return;
    }
    case Screen::project:
      project_->show_drawing_screen(*this);
      project_screen_extras(env);
      return;
  }
}

void MyApp::leave_welcome_screen(std::uint8_t next) {
  memory().remove(slots::welcome_hero_started_at);
  screen = screen_from(next);
  if (next != 0) state.ui.reset(state.theme, state.config_dir());
}

void MyApp::project_screen_extras(const FrameEnvironment& env) {
  // Copy first, then paste; never while a text field takes the keys or a
  // dialog is open.
  if (!env.text_field_focused && !project_screen::any_modal_dialog_open(memory())) {
    if (env.input.command_pressed(input::Key::c)) project_->perform_copy(*this);
    if (env.input.command_pressed(input::Key::v)) project_->perform_paste(*this);
  }
  // Outside the condition above, so waiting drops are consumed even while a dialog is open or a
  // text field has the focus.
  project_->consume_pending_canvas_raster_drops(*this);

  if (tool_library_open) {
    memory().set(slots::project_unit_is_inch, state.store.project.unit == core_types::units::Unit::Inch);
    // Three outcomes: closed, a tool chosen, or neither, in which case the dialog stays open for
    // the next frame. A chosen tool is stored before the picking context is removed.
    const ToolLibraryDialog::Result result = tool_library_dialog->show(*this);
    if (std::holds_alternative<ToolLibraryDialog::Closed>(result)) {
      tool_library_open = false;
      shell_slots::remove_tool_picking_context(memory());
    } else if (const auto* tool = std::get_if<core::project_store::ToolInfo>(&result)) {
      shell_slots::store_chosen_tool(memory(), *tool);
      tool_library_open = false;
      shell_slots::remove_tool_picking_context(memory());
    }
  }
  // Taken after the dialog's own block, so a request made during this frame opens it in the next
  // one, and also wins over a close in this frame.
  if (shell_slots::take_show_tool_library_dialog(memory())) tool_library_open = true;
}

}  // namespace app
