#pragma once
// The File menu's Import… and Export entries and the trace window, handed to
// the importers and the vector export: a chosen or dropped file imported by
// its kind, a picture job's result placed when it ends, the messages that
// wait for a dialog.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/background_result.hpp"
#include "app/model/importers/artwork_import.hpp"
#include "app/model/importers/import_commands.hpp"
#include "app/model/importers/pdf_import.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"

namespace app::menus {

class ArtworkCommands : public ArtworkServices {
 public:
  void run_artwork_import_file_dialog(MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                      bool laser) override;
  void export_shapes(MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                     ExportFormat format, const std::vector<std::size_t>& indices) override;

  // Asks for a picture, then decodes it and fits it for the trace window on
  // a thread of its own, so that the window keeps drawing; the trace window
  // opens when that is done (open_finished_trace).
  void open_trace_from_file_picker(MenuContext& context, native_dialogs::NativeDialogs& dialogs) override;
  // Once a frame: when the chosen picture is ready, opens the trace window
  // on it; the message of a picture that could not be opened waits in
  // `trace_errors`. True while the picture is still being opened.
  bool open_finished_trace(MenuContext& context);
  // Opens the trace window on raster image shape `index` of the active
  // sheet; false when it is no image or no toolpath holds its picture.
  bool open_for_canvas_image(MenuContext& context, const toolpath_sync::ToolpathStore& toolpaths,
                             std::size_t index);
  // The canvas context menu's request, left in interface memory, taken.
  void open_requested_canvas_trace(MenuContext& context);
  // Closes the trace window; its running traces are told to stop and end
  // on their own.
  void close_trace(MenuContext& context);

  // A file dropped on the canvas: imported like a chosen one. The message
  // of a failure, and the notices, are for dialogs titled "Import".
  std::optional<std::string> import_dropped(MenuContext& context, const std::filesystem::path& path);

  // When the running picture or drawing job has finished: installs its
  // picture or stores its shapes. A failure waits in `errors` for a dialog
  // titled "Import error", what the import tells in `notices`.
  void place_finished_picture(MenuContext& context);

  // Shows what waits: notices titled "Import", errors "Import error", the
  // trace window's errors "Trace image".
  void show_waiting_messages(native_dialogs::NativeDialogs& dialogs);

  importers::DeferredRasterFillInstaller svg_rasters;
  importers::pdf::MupdfPdfImporter pdf;
  importers::PictureImportWorkers pictures;
  importers::DrawingImportWorkers drawings;
  std::vector<std::string> notices;
  std::vector<std::string> errors;
  // The open trace window; none when closed.
  std::unique_ptr<trace_dialog::TraceSession> trace;
  // The picture being opened for the trace window; none when none is.
  using OpenedTrace = core_types::Result<trace_dialog::TraceDialog>;
  std::unique_ptr<BackgroundResult<OpenedTrace>> trace_opening;
  std::vector<std::string> trace_errors;

 private:
  importers::ImportServices services(MenuContext& context);
  // A chosen or dropped file: a large drawing by a job, the rest at once.
  core_types::Status import_file(importers::ImportServices& s, const std::filesystem::path& path);
};

}  // namespace app::menus
