#pragma once
// The shell's handling of project files that reach it from outside the
// program's own Open command: the queue filled from the command line and the
// desktop (open_files), emptied once per frame; the question about unsaved
// changes asked before another project replaces the open one; the error
// shown when a file cannot be opened; the window title.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::open_documents {

enum class Screen : std::uint8_t { welcome = 0, new_project = 1, project = 2 };

// What the frame loop keeps between frames for these steps.
struct ShellState {
  Screen screen = Screen::welcome;
  std::optional<std::string> pending_error;
  bool tool_library_open = false;
  bool toolpath_panel_open = false;
};

// Asked before the open project is closed or replaced. The project is
// unsaved when it is marked changed or when the interface's toolpaths differ
// from its stored ones. Nothing unsaved: true at once. Otherwise "Save
// changes before closing?" is asked: No gives true, Cancel (or closing the
// question) false. Yes writes the toolpaths into the project first, then
// saves (through the save dialog when the project has no file yet) and gives
// true only when the save worked; a cancelled save dialog gives false, and a
// failed save is shown and gives false.
bool confirm_save_before_close(state::StateManager& state, native_dialogs::NativeDialogs& dialogs);

// Opens each path in order. On the project screen the user is first asked
// about unsaved changes; Cancel drops that path. An opened project gets the
// project-opening reset of interface memory, closes the tool library and
// the toolpath panel and shows the project screen. A failure becomes the
// pending error (replacing an earlier one); the open project stays.
void open_paths(ShellState& shell, state::StateManager& state, ui_memory::UiMemory& memory,
                native_dialogs::NativeDialogs& dialogs, const std::vector<std::filesystem::path>& paths);

// Leaves the report of a project just opened (what its open left out or put
// right), if any, as a warning "Some items were left out" for the blocking
// step of the next frame: the project's first frame is drawn before the
// message holds the window.
void defer_open_report(ui_memory::UiMemory& memory, const std::optional<std::string>& report);

// "Quarn CNC — My Part" on the project screen ("— Untitled" without a file
// or with a name that is not valid text), else "Quarn CNC".
std::string window_title(const ShellState& shell, const core::project_store::ProjectStore& store);

// The file dialogs' type list for project files.
std::vector<native_dialogs::FileFilter> project_file_filters();

}  // namespace app::open_documents
