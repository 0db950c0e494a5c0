#include "app/model/importers/artwork_import.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "app/model/importers/dxf_import.hpp"
#include "app/model/vector_export/export_command.hpp"

namespace app::importers {

using core::project_store::Project;

namespace {

// The steps recorded since `first_id` become one step, so that one undo
// takes the whole import away.
void join_import_steps(Project& project, std::uint64_t first_id) {
  auto& stack = project.undo_manager().undo_stack;
  auto begin = stack.end();
  while (begin != stack.begin() && std::prev(begin)->action_id >= first_id) --begin;
  if (stack.end() - begin < 2) return;
  std::vector<core::undo_manager::UndoAction> steps(std::make_move_iterator(begin),
                                                    std::make_move_iterator(stack.end()));
  stack.erase(begin, stack.end());
  project.undo_manager().add_batch_action(std::move(steps));
}

}  // namespace

std::string lower_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

core_types::Result<ImportOutcome> dispatch_file_import(Project& project, RasterFillInstaller& rasters,
                                                       const std::filesystem::path& path) {
  ImportOutcome outcome;
  outcome.first = project.drawing().shapes().size();
  const std::uint64_t first_id = project.undo_manager().next_action_id;
  const std::string ext = lower_extension(path);
  if (ext == "svg") {
    const core_types::Result<bool> imported = import_svg_into_project(project, rasters, path);
    if (!imported.ok()) return imported.error();
    outcome.raster = *imported;
  } else if (ext == "dxf") {
    const core_types::Result<std::size_t> imported = import_dxf_into_project(project, path);
    if (!imported.ok()) return imported.error();
  } else {
    return core_types::Error("Only SVG and DXF drawings can be imported here; \"" + path.filename().string() +
                             "\" is neither.");
  }
  outcome.added = project.drawing().shapes().size() - outcome.first;
  if (!outcome.raster) outcome.placement = place_imported_vectors_at_real_size(project, outcome.first);
  join_import_steps(project, first_id);
  return outcome;
}

void ArtworkCommands::run_artwork_import_file_dialog(menus::MenuContext& context,
                                                     native_dialogs::NativeDialogs& dialogs, bool) {
  const std::vector<native_dialogs::FileFilter> filters{{"Vector artwork", {"svg", "dxf"}}};
  const std::optional<std::filesystem::path> chosen = dialogs.open_file("Import", filters);
  if (!chosen) return;
  const core_types::Result<ImportOutcome> outcome = dispatch_file_import(context.state.store.project, rasters, *chosen);
  if (!outcome.ok()) {
    dialogs.message(native_dialogs::Level::error, "Import error", outcome.message());
    return;
  }
  request_import_canvas_refresh(context.memory);
}

void ArtworkCommands::export_shapes(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                    menus::ExportFormat format, const std::vector<std::size_t>& indices) {
  vector_export::export_with_save_dialog(context.state.store, indices, format, dialogs);
}

}  // namespace app::importers
