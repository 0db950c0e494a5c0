/*
 * Does the menu work that reaches past the menu's own rules, mostly by handing the project's
 * drawing and undo manager to drawing_ops. Two optional pointers steer it: without toolpaths only
 * the project's data is kept in step, and without follow_ups a move has no further effects. For a
 * move, the caller notes the history's next_action_id, performs the move, and then passes that id
 * to finish_selection_move.
 */
#include "app/model/canvas_menu/canvas_menu_services.hpp"

#include <optional>
#include <utility>

#include "app/model/canvas/edit_follow_ups.hpp"
#include "app/model/drawing_ops/align_selection.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/split_text_letters.hpp"
#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::canvas_menu {

using core::project_store::ProjectStore;

canvas::clipboard::ShapeRemover CanvasMenuServices::shape_remover(ProjectStore& store) {
  if (toolpaths != nullptr) return canvas::clipboard::shape_remover(store, *toolpaths);
  // The returned function holds a reference to the project, so it must not outlive the store.
  return [&project = store.project](std::size_t index) {
    // Toolpaths refer to shapes by index and are adjusted only after a removal that took place;
    // otherwise they would point at the wrong shapes.
    if (project.drawing().remove_shape(index, project.undo_manager())) {
      project.update_toolpath_indices_after_shape_deletion(index);
    }
  };
}

void CanvasMenuServices::after_selection_moved(ProjectStore& store, const std::vector<std::size_t>& selection,
                                               std::size_t move_steps) {
  if (follow_ups == nullptr) return;
  follow_ups->sync_raster_image_toolpaths_after_drag(store.project);
  follow_ups->sync_qr_code_groups_after_shape_drag(store.project, selection, move_steps);
}

// Like align and distribute, this sees just the drawing and the history, so the project is not
// marked as changed until finish_selection_move runs.
bool CanvasMenuServices::center_on_parent(ProjectStore& store, const std::vector<std::size_t>& selection) {
  auto& project = store.project;
  return drawing_ops::center_shape_on_parent_selection(project.drawing(), selection, project.undo_manager());
}

bool CanvasMenuServices::align(ProjectStore& store, const std::vector<std::size_t>& selection, int mode) {
  auto& project = store.project;
  return drawing_ops::align_selection(project.drawing(), selection, mode, project.undo_manager());
}

bool CanvasMenuServices::distribute(ProjectStore& store, const std::vector<std::size_t>& selection, int axis) {
  auto& project = store.project;
  return drawing_ops::distribute_selection(project.drawing(), selection, axis, project.undo_manager());
}

bool CanvasMenuServices::can_split_into_letters(const ProjectStore& store, std::size_t index) {
  return drawing_ops::can_split_into_letters(store.project, index);
}

std::vector<std::size_t> CanvasMenuServices::split_text_into_letters(ProjectStore& store, std::size_t index) {
  // The rebuild below reads from the project, so the interface's toolpaths are saved there first;
  // otherwise changes held only in the store would be lost.
  if (toolpaths != nullptr) toolpath_sync::save_toolpaths_to_project(store, *toolpaths);
  std::optional<std::vector<std::size_t>> letters = drawing_ops::split_text_into_letters(store.project, index);
  // Nothing was split, so the store needs no rebuild.
  if (!letters) return {};
  if (toolpaths != nullptr) toolpath_sync::sync_project_toolpaths(store, *toolpaths);
  return std::move(*letters);
}

std::size_t steps_since(const ProjectStore& store, std::uint64_t first) {
  // Counted by id, not by stack size, which stops growing once the history is full: 12 before and
  // 15 now means 3 steps. The value must come from the same history and not exceed the current id,
  // because the unsigned subtraction would wrap.
  return static_cast<std::size_t>(store.project.undo_manager().next_action_id - first);
}

void finish_selection_move(ProjectStore& store, ui_memory::UiMemory& memory, CanvasMenuServices& services,
                           const std::vector<std::size_t>& selection, std::uint64_t first_step) {
  // The steps are counted before the follow-ups run, so any they add are not taken for part of the
  // move.
  services.after_selection_moved(store, selection, steps_since(store, first_step));
  project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
}

void move_selection_to_layer(ProjectStore& store, ui_memory::UiMemory& memory, CanvasMenuServices& services,
                             const std::vector<std::size_t>& selection, std::size_t layer) {
  if (services.toolpaths) {
    (void)drawings_list::move_shapes_to_layer(store, *services.toolpaths, memory, selection, layer);
  } else if (store.set_shapes_layer(selection, layer) > 0) {
    // Reached only when at least one shape changed layer; otherwise the project stays unmarked.
    project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
  }
}

}  // namespace app::canvas_menu
