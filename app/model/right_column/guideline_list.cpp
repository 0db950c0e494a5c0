/*
 * Edits the project's guideline list and keeps the remembered selection in step with it. Changes
 * to the list run as callbacks inside edit_project, which leaves the project marked unsaved, while
 * the selection and the panel flags live in interface memory and are written outside it. Indices
 * are checked before an edit starts.
 */
#include "app/model/right_column/guideline_list.hpp"

#include <algorithm>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"

namespace app::right_column {

using core::project_store::Guideline;
using ui_memory::Id;

bool all_guidelines_locked(const std::vector<Guideline>& guidelines) {
  return std::all_of(guidelines.begin(), guidelines.end(), [](const Guideline& g) { return g.locked; });
}

std::string_view lock_all_label(const std::vector<Guideline>& guidelines) {
  return all_guidelines_locked(guidelines) ? "Unlock All" : "Lock All";
}

void toggle_all_guideline_locks(core::project_store::Project& project, ui_memory::UiMemory& memory) {
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    // Decided once before the loop: for two locked guidelines it is false, and asking again after
    // unlocking the first would lock the second.
    const bool lock = !all_guidelines_locked(project.guidelines());
    for (Guideline& g : project.guidelines()) g.locked = lock;
    return true;
  });
}

void toggle_guideline_lock(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index) {
  if (index >= project.guidelines().size()) return;
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    project.guidelines()[index].locked = !project.guidelines()[index].locked;
    return true;
  });
}

bool delete_guideline(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index) {
  std::vector<Guideline>& guidelines = project.guidelines();
  if (index >= guidelines.size()) return false;
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    // The copy comes before the erase, which moves the later guidelines down over this position.
    Guideline removed = guidelines[index];
    guidelines.erase(guidelines.begin() + static_cast<std::ptrdiff_t>(index));
    project.undo_manager().add_guideline_removed_action(index, std::move(removed));
    return true;
  });

  std::optional<std::size_t> selected = memory.get_or(slots::selected_guideline_index, std::nullopt);
  if (selected && *selected == index) {
    selected.reset();
  } else if (selected && *selected > index) {
    --*selected;
  }
  memory.set(slots::selected_guideline_index, selected);
  return true;
}

// column_body shows the guidelines for any one of these three states, so all of them must go; a
// leftover selection alone would keep the panel in the column.
void close_guideline_panel(ui_memory::UiMemory& memory, state::UiState& ui) {
  ui.guideline_placing = false;
  memory.remove(slots::guideline_panel_open);
  memory.set(slots::selected_guideline_index, std::optional<std::size_t>{});
}

}  // namespace app::right_column
