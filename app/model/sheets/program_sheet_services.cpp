#include "app/model/sheets/program_sheet_services.hpp"

namespace app::sheets {

bool ProgramSheetServices::confirm_delete(std::string_view title, std::string_view text) {
  return dialogs != nullptr && dialogs->ask_yes_no(title, text);
}

std::vector<core::undo_manager::UndoAction> ProgramSheetServices::take_shapes_out(
    core::project_store::Project& project, const std::vector<std::size_t>& indices) {
  core::undo_manager::UndoManager collected;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    if (project.drawing().remove_shape(*it, collected)) project.update_toolpath_indices_after_shape_deletion(*it);
  }
  return collected.undo_stack;
}

std::optional<TransferOutcome> ProgramSheetServices::put_shapes_on_sheet(
    core::project_store::Project& project, std::size_t target, const std::vector<core::drawing::Shape>& shapes,
    const std::vector<TransferEntry>&) {
  TransferOutcome outcome{target, {}};
  const bool reached = project.with_sheet(target, [&] {
    for (const core::drawing::Shape& shape : shapes) {
      outcome.placed_indices.push_back(project.drawing().shapes().size());
      project.drawing().add_shape(shape, project.undo_manager());
    }
  });
  if (!reached || outcome.placed_indices.empty()) return std::nullopt;
  return outcome;
}

}  // namespace app::sheets
