#include "app/model/importers/artwork_import.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "app/model/importers/dxf_import.hpp"
#include "app/model/vector_export/export_command.hpp"

namespace app::importers {

using core::project_store::Project;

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
  const std::string ext = lower_extension(path);
  if (ext != "svg" && ext != "dxf") {
    return core_types::Error("Only SVG and DXF drawings can be imported here; \"" + path.filename().string() +
                             "\" is neither.");
  }
  // The import and its placement make one undo step.
  const ImportHistory history(project);
  if (ext == "svg") {
    const core_types::Result<bool> imported = import_svg_into_project(project, rasters, path);
    if (!imported.ok()) return imported.error();
    outcome.raster = *imported;
  } else {
    const core_types::Result<std::size_t> imported = import_dxf_into_project(project, path);
    if (!imported.ok()) return imported.error();
  }
  outcome.added = project.drawing().shapes().size() - outcome.first;
  if (!outcome.raster) outcome.placement = place_imported_vectors_at_real_size(project, outcome.first);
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
