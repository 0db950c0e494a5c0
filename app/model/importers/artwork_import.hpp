#pragma once
// Importing a drawing file the user chose: the importer is picked by the
// file's extension, the new shapes are centred on the material at real size
// and the whole import becomes one undo step. `ArtworkCommands` hands the
// File menu's Import… and Export entries to the importers and the vector
// export.

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/menus/file_menu.hpp"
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

class ArtworkCommands : public menus::ArtworkServices {
 public:
  void run_artwork_import_file_dialog(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                      bool raster_allowed) override;
  void export_shapes(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                     menus::ExportFormat format, const std::vector<std::size_t>& indices) override;

  // Until pictures can be imported, embedded pictures are only recorded.
  RecordingRasterFillInstaller rasters;
};

}  // namespace app::importers
