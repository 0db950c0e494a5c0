/*
 * Guards the open project against loss, loads the queued files and words the window title.
 * open_paths runs confirm_save_before_close ahead of a load and resets the interface only after
 * the load worked, so a refused or unreadable file leaves the screen and its panels as they were.
 */
#include "app/model/screen_state/open_documents.hpp"

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core_types/utf8.hpp"

namespace app::open_documents {
namespace {

constexpr const char* kAppName = "Quarn CNC";

using core::project_store::ProjectStore;
using core_types::machine::MachineType;

std::string display_stem(const std::optional<std::filesystem::path>& path) {
  if (!path) return "Untitled";
  const std::string stem = path->stem().string();
  // The title needs valid UTF-8, but a file name may hold other bytes, so such a name is shown as
  // untitled.
  if (stem.empty() || !core_types::is_valid_utf8(stem)) return "Untitled";
  return stem;
}

}  // namespace

std::vector<native_dialogs::FileFilter> project_file_filters() { return {{"Quarn CNC Project", {"quarn-cnc"}}}; }

bool confirm_save_before_close(state::StateManager& state, native_dialogs::NativeDialogs& dialogs) {
  ProjectStore& store = state.store;
  // The project's own flag is not enough: toolpaths edited in the interface may differ from the
  // stored ones without it being set.
  if (!store.project.has_unsaved_changes && !toolpath_sync::has_unsaved_toolpaths(store, state.toolpaths)) {
    return true;
  }
  switch (dialogs.ask_yes_no_cancel("Unsaved changes", "Save changes before closing?")) {
    case native_dialogs::Answer::no:
      return true;
    case native_dialogs::Answer::cancel:
      return false;
    case native_dialogs::Answer::yes:
      break;
  }
  // Must come before the save, or the file would be written without the interface's latest
  // toolpaths. They stay in the project even if the save dialog is then cancelled.
  toolpath_sync::save_toolpaths_to_project(store, state.toolpaths);
  // Stays empty when the project already has a file; only a project without one goes through the
  // dialog.
  std::optional<std::filesystem::path> target;
  if (!store.path) {
    target = native_dialogs::save_project_path(dialogs, "Save Project", project_file_filters(), "untitled.quarn-cnc",
                                               MachineType::CNCRouter);
    if (!target) return false;
  }
  const core_types::Status saved = state.save_project(target);
  if (!saved) {
    dialogs.message(native_dialogs::Level::error, "Error", "Failed to save project: " + saved.message());
    return false;
  }
  return true;
}

void open_paths(ShellState& shell, state::StateManager& state, ui_memory::UiMemory& memory,
                native_dialogs::NativeDialogs& dialogs, const std::vector<std::filesystem::path>& paths) {
  ProjectStore& store = state.store;
  for (const std::filesystem::path& path : paths) {
    // Checked for each path, because an earlier path in the same list may have just brought up the
    // project screen. Cancelling skips this path and goes on with the next.
    if (shell.screen == Screen::project && !confirm_save_before_close(state, dialogs)) continue;
    const core_types::Status loaded = store.load_for_machine_type(path, MachineType::CNCRouter);
    if (!loaded) {
      // A later success in the list does not clear this error.
      shell.pending_error = loaded.message();
      continue;
    }
    shell_slots::reset_for_opened_project(memory);
    shell.tool_library_open = false;
    shell.toolpath_panel_open = false;
    shell.screen = Screen::project;
  }
}

void defer_open_report(ui_memory::UiMemory& memory, const std::optional<std::string>& report) {
  if (!report) return;
  deferred_dialogs::defer_message(memory, native_dialogs::Level::warning, "Some items were left out", *report);
}

std::string window_title(const ShellState& shell, const ProjectStore& store) {
  if (shell.screen != Screen::project) return kAppName;
  return std::string(kAppName) + " \u2014 " + display_stem(store.path);
}

}  // namespace app::open_documents
