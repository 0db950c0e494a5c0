#pragma once
// The one way an edit reaches the project. An edit of the drawing, the
// toolpaths or the project's settings goes through `edit_project`: the undo
// steps it records become one step of the active sheet's history, a change
// marks the project changed (so that closing asks to save it), and an edit
// of what the toolpaths are made from tells the simulator to load them
// again. Screens call this and set none of these themselves.

#include <cstdint>
#include <functional>

#include "app/model/base/ui_memory.hpp"
#include "core/document/project/project.hpp"

namespace app::project_screen {

struct FrameState;

// What an edit changed, for the parts that follow it.
enum class Changed : std::uint8_t {
  // The project alone: a setting, a guideline, a name. The toolpaths are
  // made as before.
  project,
  // The shapes, the toolpaths or anything else a toolpath is made from: the
  // simulator loads its program again.
  toolpaths,
};

// Runs `edit`, which changes the project and says whether it changed
// anything. What it records on the active sheet's history (the drawing's
// own calls record theirs) becomes one undo step; an edit that records
// nothing leaves the history as it was. A change marks the project changed
// and raises the follow-ups of `changed`. Returns what `edit` returned.
// `edit` leaves the list of sheets as it is (sheet edits record no steps:
// they call `finish_edit`).
bool edit_project(core::project_store::Project& project, ui_memory::UiMemory& memory, Changed changed,
                  const std::function<bool()>& edit);
bool edit_project(FrameState& frame, Changed changed, const std::function<bool()>& edit);

// For an edit already made whose steps, if any, are already recorded as
// one: marks the project changed and raises the follow-ups of `changed`.
void finish_edit(core::project_store::Project& project, ui_memory::UiMemory& memory, Changed changed);
void finish_edit(FrameState& frame, Changed changed);

// The toolpaths the simulator shows changed but the project did not: the
// toolpath open in the settings panel (the project holds it only once it is
// saved), or a reorder that moved nothing. The simulator loads its program
// again; the project is not marked.
void refresh_toolpaths(ui_memory::UiMemory& memory);

}  // namespace app::project_screen
