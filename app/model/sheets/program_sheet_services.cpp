/*
 * Carries shapes from the active sheet to another one, and runs copy and paste for the project
 * screen. Putting and taking out are separate calls, and putting has to come first, because it
 * reads the toolpaths' links while the shapes are still on the active sheet. The undo actions of
 * taking out are returned to the caller.
 */
#include "app/model/sheets/program_sheet_services.hpp"

#include <algorithm>

#include "app/model/drawing_ops/sheet_transfer.hpp"

namespace app::sheets {


std::vector<core::undo_manager::UndoAction> ProgramSheetServices::take_shapes_out(
    core::project_store::Project& project, const std::vector<std::size_t>& indices) {
  core::undo_manager::UndoManager collected = core::undo_manager::UndoManager::collecting();
  std::vector<std::size_t> moved;
  for (std::size_t index : indices) {
    if (index < project.drawing().shapes().size()) moved.push_back(index);
  }
  // Sorting comes first because std::unique drops only neighbouring duplicates: with five shapes,
  // 3, 1, 3, 9 loses the 9 as out of range and becomes 1, 3.
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  drawing_ops::take_shapes_out(project, moved, drawing_ops::MovedSet(moved.begin(), moved.end()), collected);
  return collected.undo_stack;
}

std::optional<TransferOutcome> ProgramSheetServices::put_shapes_on_sheet(
    core::project_store::Project& project, std::size_t target, const std::vector<core::drawing::Shape>& shapes,
    const std::vector<std::size_t>& indices, const std::vector<TransferEntry>&) {
  if (shapes.empty() || shapes.size() != indices.size() || target >= project.sheet_count() ||
      target == project.active_index()) {
    return std::nullopt;
  }
  // What each toolpath carries is decided here, while the shapes are still
  // on the active sheet.
  const std::vector<drawing_ops::SheetTransferEntry> entries =
      drawing_ops::transfer_entries(project, drawing_ops::MovedSet(indices.begin(), indices.end()));
  // The target's shape count has to be read before anything is placed, since the reported indices
  // count up from it: with 4 shapes there and 2 put, they are 4 and 5.
  std::size_t base = 0;
  project.with_sheet(target, [&] { base = project.drawing().shapes().size(); });
  const drawing_ops::TransferOutcome placed =
      drawing_ops::put_shapes_on_sheet(project, target, shapes, indices, entries,
                                       drawing_ops::group_records_of(project.drawing()));
  TransferOutcome outcome{target, {}};
  for (std::size_t k = 0; k < placed.shapes_put; ++k) outcome.placed_indices.push_back(base + k);
  return outcome;
}

void SheetProjectServices::perform_copy(project_screen::FrameState& frame) {
  canvas::clipboard::perform_copy(frame.memory, frame.project(), frame.ui.primary_shape, system_clipboard);
}

void SheetProjectServices::perform_paste(project_screen::FrameState& frame) {
  if (sheets.dialogs == nullptr) return;
  canvas::clipboard::perform_paste(frame.memory, frame.store, frame.ui.primary_shape, frame.toolpaths,
                                   *sheets.dialogs);
}

}  // namespace app::sheets
