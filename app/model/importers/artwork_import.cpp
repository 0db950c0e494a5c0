/*
 * Adds new shapes at the end of the project's shape list, or a raster fill. The extension is
 * checked before the undo step is opened, so an unsupported file returns an error with the project
 * untouched. An SVG is placed and stored inside its importer, while a DXF is read into a batch,
 * placed and then appended here.
 */
#include "app/model/importers/artwork_import.hpp"

#include <utility>

#include "app/model/importers/dxf_import.hpp"
#include "core_types/ascii_case.hpp"

namespace app::importers {

using core::project_store::Project;

std::string lower_extension(const std::filesystem::path& path) {
  // extension() keeps the point: "B.DxF" gives ".DxF", then "dxf". No extension gives an empty
  // string, which dispatch_file_import refuses.
  std::string ext = path.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return core_types::ascii_case::lowered(ext);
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
    const core_types::Result<bool> imported =
        import_svg_into_project(project, rasters, path, kMaxSvgFileBytes, &outcome.placement);
    if (!imported.ok()) return imported.error();
    outcome.raster = *imported;
    // The importer stores the shapes itself, so they are counted by difference: 5 before and 8
    // after give 3.
    outcome.added = project.drawing().shapes().size() - outcome.first;
    return outcome;
  }
  // Placed before it is stored, so that each shape is stored once.
  core_types::Result<ImportBatch> batch = read_dxf_file_import_batch(project, path);
  if (!batch.ok()) return batch.error();
  outcome.placement = place_import_batch_at_real_size(project, *batch);
  outcome.added = batch->size();
  batch->append_to(project);
  return outcome;
}

}  // namespace app::importers
