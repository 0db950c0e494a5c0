#pragma once
// Importing a drawing file the user chose: the importer is picked by the
// file's extension, the new shapes are centred on the material at real size
// and the whole import becomes one undo step. `ArtworkCommands` hands the
// File menu's Import… and Export entries to the importers and the vector
// export.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/importers/import_commands.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/pdf_import.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"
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
                                      bool laser) override;
  void export_shapes(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                     menus::ExportFormat format, const std::vector<std::size_t>& indices) override;

  // Asks for a picture and opens the trace window on it.
  void open_trace_from_file_picker(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs) override;
  // Opens the trace window on raster image shape `index` of the active
  // sheet; false when it is no image or no toolpath holds its picture.
  bool open_for_canvas_image(menus::MenuContext& context, const toolpath_sync::ToolpathStore& toolpaths,
                             std::size_t index);
  // The canvas context menu's request, left in interface memory, taken.
  void open_requested_canvas_trace(menus::MenuContext& context);
  // Closes the trace window; its running traces are told to stop and end
  // on their own.
  void close_trace(menus::MenuContext& context);

  // A file dropped on the canvas: imported like a chosen one. The message
  // of a failure, and the notices, are for dialogs titled "Import".
  std::optional<std::string> import_dropped(menus::MenuContext& context, const std::filesystem::path& path);

  // When the running picture job has finished: installs its picture. A
  // failure waits in `errors` for a dialog titled "Import error".
  void place_finished_picture(menus::MenuContext& context);

  // Shows what waits: notices titled "Import", errors "Import error".
  void show_waiting_messages(native_dialogs::NativeDialogs& dialogs);

  DeferredRasterFillInstaller svg_rasters;
  pdf::MupdfPdfImporter pdf;
  PictureImportWorkers pictures;
  std::vector<std::string> notices;
  std::vector<std::string> errors;
  // The open trace window; none when closed.
  std::unique_ptr<trace_dialog::TraceSession> trace;

 private:
  ImportServices services(menus::MenuContext& context);
};

}  // namespace app::importers
