/*
 * Wraps a change to the project so that its recorded undo steps, the unsaved mark and the
 * simulator's reload request follow from one call; the frame overloads only unpack the project and
 * the memory.
 */
#include "app/model/screen_state/project_edit.hpp"

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/undo/one_step.hpp"

namespace app::project_screen {

bool edit_project(core::project_store::Project& project, ui_memory::UiMemory& memory, Changed changed,
                  const std::function<bool()>& edit) {
  bool made = false;
  core::undo_manager::record_as_one_step(project.undo_manager(), [&] { made = edit(); });
  // When the edit returns false, neither the unsaved mark nor the simulator's slot is touched, so
  // flags raised earlier stay as they are.
  if (made) finish_edit(project, memory, changed);
  return made;
}

bool edit_project(FrameState& frame, Changed changed, const std::function<bool()>& edit) {
  return edit_project(frame.project(), frame.memory, changed, edit);
}

void finish_edit(core::project_store::Project& project, ui_memory::UiMemory& memory, Changed changed) {
  project.has_unsaved_changes = true;
  if (changed == Changed::toolpaths) refresh_toolpaths(memory);
}

void finish_edit(FrameState& frame, Changed changed) { finish_edit(frame.project(), frame.memory, changed); }

void refresh_toolpaths(ui_memory::UiMemory& memory) { memory.set(slots::toolpaths_updated, true); }

}  // namespace app::project_screen
