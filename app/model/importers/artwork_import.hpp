#pragma once
// Importing a drawing file the user chose: the importer is picked by the
// file's extension, the new shapes are centred on the material at real size
// and the whole import becomes one undo step.

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/svg_import.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::importers {

struct ImportOutcome {
  std::size_t first = 0;  // the batch: shapes from here to the end
  std::size_t added = 0;
  bool raster = false;  // a laser fill toolpath was made instead of shapes
  Placement placement;
};

// The lower-case extension of the path, without the point.
std::string lower_extension(const std::filesystem::path& path);

// Imports an SVG or DXF file into the active sheet and places it.
core_types::Result<ImportOutcome> dispatch_file_import(core::project_store::Project& project,
                                                       RasterFillInstaller& rasters,
                                                       const std::filesystem::path& path);

}  // namespace app::importers
