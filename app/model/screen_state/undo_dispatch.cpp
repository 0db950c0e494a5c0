/*
 * Takes the newest step off the undo or redo stack and hands it to the code that can apply it,
 * chosen by the kind of step. Batch, toolpath and guideline steps are moved between the stacks
 * here and then applied, while for shape steps the drawing does both. Companion toolpaths of shape
 * steps are handled around the drawing's call, from copies made beforehand. Both directions end in
 * the same finishing of the edit.
 */
#include "app/model/screen_state/undo_dispatch.hpp"

#include <optional>
#include <string>
#include <variant>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"

namespace app::project_screen {

using core::project_store::Project;
namespace undo = core::undo_manager;

namespace {

void take_undo_step(FrameState& frame) {
  Project& project = frame.project();
  undo::UndoManager& history = project.undo_manager();
  if (history.undo_stack.empty()) return;
  // Refers to an element of the stack, so it is good only until the step is moved off; the
  // branches below read what they need from it first.
  const undo::UndoAction& newest = history.undo_stack.back();

  if (newest.is<undo::Batch>() || toolpath_undo::is_toolpath_action(newest)) {
    // The stack was checked to be non-empty above, so there is a step to return. It is applied
    // through the pointer, in place, because a batch is changed while being applied so that it can
    // later run the other way.
    undo::UndoAction* action = history.undo_last_action();
    if (action->is<undo::Batch>()) toolpath_undo::apply_batch_undo(frame.store, frame.toolpaths, *action);
    else toolpath_undo::apply_toolpath_undo(frame.store, frame.toolpaths, *action);
    return;
  }
  if (toolpath_undo::is_guideline_action(newest)) {
    toolpath_undo::apply_guideline_undo(project.guidelines(), *history.undo_last_action());
    return;
  }

  // A shape step: note what its companion toolpath needs afterwards.
  std::optional<std::string> added_companion_name;
  std::optional<undo::ShapeRemoved> removed;
  if (const auto* added = std::get_if<undo::ShapeAdded>(&newest.kind); added && added->laser_companion) {
    added_companion_name = added->shape.name;
  } else if (const auto* gone = std::get_if<undo::ShapeRemoved>(&newest.kind)) {
    // A full copy, since the index, shape and companion are needed after the drawing has taken the
    // step off the stack.
    removed = *gone;
  }
  // When the drawing reports that nothing was undone, the companion toolpaths must stay as they
  // are too.
  if (!project.drawing().undo_last_action(history)) return;
  if (added_companion_name) frame.services.remove_laser_image_toolpath(frame, *added_companion_name);
  if (removed) {
    frame.services.update_toolpaths_after_shape_restored(frame, removed->index, removed->shape,
                                                         removed->laser_companion);
  }
}

void take_redo_step(FrameState& frame) {
  Project& project = frame.project();
  undo::UndoManager& history = project.undo_manager();
  if (history.redo_stack.empty()) return;
  const undo::UndoAction& newest = history.redo_stack.back();

  if (newest.is<undo::Batch>() || toolpath_undo::is_toolpath_action(newest)) {
    undo::UndoAction* action = history.redo_last_action();
    if (action->is<undo::Batch>()) toolpath_undo::apply_batch_redo(frame.store, frame.toolpaths, *action);
    else toolpath_undo::apply_toolpath_redo(frame.store, frame.toolpaths, *action);
    return;
  }
  if (toolpath_undo::is_guideline_action(newest)) {
    toolpath_undo::apply_guideline_redo(project.guidelines(), *history.redo_last_action());
    return;
  }

  std::optional<undo::ShapeAdded> added_with_companion;
  if (const auto* added = std::get_if<undo::ShapeAdded>(&newest.kind); added && added->laser_companion) {
    added_with_companion = *added;
  }
  // Runs before the drawing changes, and for any shape step that gets here, not just removals.
  // After the redo, the shape list would already differ from the one the toolpaths refer to.
  frame.services.apply_toolpath_store_updates_before_shape_remove_redo(frame);
  if (!project.drawing().redo_last_action(history) || !added_with_companion) return;
  const std::size_t count = project.drawing().shapes().size();
  // With three shapes after the redo, index 2 means the shape was appended and its toolpath is
  // simply inserted; index 1 means it landed between others, so the toolpaths are updated as for a
  // restored shape. Checking the count first keeps count - 1 from wrapping around at zero.
  if (count > 0 && added_with_companion->index == count - 1) {
    frame.services.insert_laser_image_toolpath_for_appended_shape(frame, *added_with_companion->laser_companion,
                                                                  added_with_companion->index);
  } else {
    frame.services.update_toolpaths_after_shape_restored(frame, added_with_companion->index,
                                                         added_with_companion->shape,
                                                         added_with_companion->laser_companion);
  }
}

}  // namespace

// An undone or redone step may move or remove what the toolpaths are cut
// from. Empty lists mark the project too.
void undo_dispatch(FrameState& frame) {
  take_undo_step(frame);
  finish_edit(frame, Changed::toolpaths);
}

void redo_dispatch(FrameState& frame) {
  take_redo_step(frame);
  finish_edit(frame, Changed::toolpaths);
}

}  // namespace app::project_screen
