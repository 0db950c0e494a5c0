#include "app/model/menus/artwork_commands.hpp"

#include <algorithm>
#include <utility>

#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/raster_laser_import.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/trace_dialog_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/vector_export/export_command.hpp"

namespace app::menus {

namespace bitmap_trace = importers::bitmap_trace;
using importers::decode_image;
using importers::DecodedImage;
using importers::GrayImage;
using importers::dispatch_file_import;
using importers::import_list;
using importers::import_name_for;
using importers::ImportList;
using importers::ImportServices;
using importers::install_finished_picture;
using importers::lower_extension;
using importers::luma8_on_white;
using importers::RasterImportHandle;
using importers::unsupported_choice_message;

ImportServices ArtworkCommands::services(MenuContext& context) {
  return ImportServices{context.state.store.project, context.state.toolpaths, context.memory, svg_rasters, pdf,
                        pictures, {}};
}

void ArtworkCommands::run_artwork_import_file_dialog(MenuContext& context,
                                                     native_dialogs::NativeDialogs& dialogs, bool laser) {
  const ImportList& list = import_list(laser);
  const std::vector<native_dialogs::FileFilter> filters{{std::string(list.filter_name), list.extensions}};
  const std::optional<std::filesystem::path> chosen = dialogs.open_file(list.title, filters);
  if (!chosen) return;
  const std::string ext = lower_extension(*chosen);
  if (!chosen->has_extension() || std::find(list.extensions.begin(), list.extensions.end(), ext) == list.extensions.end()) {
    dialogs.message(native_dialogs::Level::info, "Import", unsupported_choice_message(laser));
    return;
  }
  ImportServices s = services(context);
  const core_types::Status outcome = dispatch_file_import(s, *chosen);
  for (const std::string& notice : s.notices) dialogs.message(native_dialogs::Level::info, "Import", notice);
  if (!outcome.ok()) dialogs.message(native_dialogs::Level::info, "Import error", outcome.message());
}

void ArtworkCommands::open_trace_from_file_picker(MenuContext& context,
                                                  native_dialogs::NativeDialogs& dialogs) {
  const std::vector<native_dialogs::FileFilter> filters{
      {"Images (PNG, JPEG, TIFF, WebP, GIF, BMP)", {"png", "jpg", "jpeg", "tif", "tiff", "webp", "gif", "bmp"}}};
  const std::optional<std::filesystem::path> chosen = dialogs.open_file("Trace image", filters);
  if (!chosen) return;
  core_types::Result<DecodedImage> decoded = decode_image(*chosen);
  if (!decoded.ok()) {
    const std::string& reason = decoded.message();
    dialogs.message(native_dialogs::Level::info, "Trace image",
                    importers::failure_is_sentence(reason) ? reason
                                                           : "The picture could not be opened (" + reason + ").");
    return;
  }
  const GrayImage gray = luma8_on_white(*decoded);
  if (gray.width == 0 || gray.height == 0) return;
  const core::project_store::Project& project = context.state.store.project;
  const std::string name = import_name_for(chosen->string(), "Image") + " trace";
  trace = std::make_unique<trace_dialog::TraceSession>();
  trace->dialog = trace_dialog::open_trace_dialog(
      bitmap_trace::TraceImage{gray.pixels, gray.width, gray.height},
      trace_dialog::placement_from_file(project, gray.width, gray.height), name, true,
      project.unit == core_types::units::Unit::Inch ? 4 : 3);
  context.memory.set(slots::bitmap_trace_dialog_open, true);
}

bool ArtworkCommands::open_for_canvas_image(MenuContext& context,
                                            const toolpath_sync::ToolpathStore& toolpaths, std::size_t index) {
  const core::project_store::Project& project = context.state.store.project;
  std::optional<trace_dialog::CanvasPicture> picture = trace_dialog::canvas_image_picture(project, toolpaths, index);
  if (!picture) return false;
  trace = std::make_unique<trace_dialog::TraceSession>();
  trace->dialog = trace_dialog::open_trace_dialog(picture->picture, picture->placement, std::move(picture->name),
                                                  false, project.unit == core_types::units::Unit::Inch ? 4 : 3);
  context.memory.set(slots::bitmap_trace_dialog_open, true);
  return true;
}

void ArtworkCommands::open_requested_canvas_trace(MenuContext& context) {
  const std::optional<std::size_t> index = context.memory.get<std::size_t>(slots::bitmap_trace_canvas_request);
  if (!index) return;
  context.memory.remove(slots::bitmap_trace_canvas_request);
  open_for_canvas_image(context, context.state.toolpaths, *index);
}

void ArtworkCommands::close_trace(MenuContext& context) {
  trace.reset();
  context.memory.remove(slots::bitmap_trace_dialog_open);
}

std::optional<std::string> ArtworkCommands::import_dropped(MenuContext& context,
                                                           const std::filesystem::path& path) {
  ImportServices s = services(context);
  const core_types::Status outcome = dispatch_file_import(s, path);
  notices.insert(notices.end(), s.notices.begin(), s.notices.end());
  if (!outcome.ok()) return outcome.message();
  return std::nullopt;
}

void ArtworkCommands::place_finished_picture(MenuContext& context) {
  const std::optional<RasterImportHandle> job =
      context.memory.get<RasterImportHandle>(slots::raster_image_import_job);
  if (!job || !*job) return;
  ImportServices s = services(context);
  if (std::optional<std::string> error = install_finished_picture(s, *job)) errors.push_back(std::move(*error));
}

void ArtworkCommands::show_waiting_messages(native_dialogs::NativeDialogs& dialogs) {
  std::vector<std::string> shown_notices = std::move(notices);
  std::vector<std::string> shown_errors = std::move(errors);
  notices.clear();
  errors.clear();
  for (const std::string& notice : shown_notices) dialogs.message(native_dialogs::Level::info, "Import", notice);
  for (const std::string& error : shown_errors) dialogs.message(native_dialogs::Level::info, "Import error", error);
}

void ArtworkCommands::export_shapes(MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                    ExportFormat format, const std::vector<std::size_t>& indices) {
  vector_export::export_with_save_dialog(context.state.store, indices, format, dialogs);
}

}  // namespace app::menus
