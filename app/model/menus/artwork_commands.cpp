/*
 * Carries out the import, trace and export commands. Each import builds an ImportServices bundle,
 * sends the path through import_file and then reads the notices gathered in the bundle. The file
 * dialog's import shows its messages at once, while a drop and a finished job put notices in lists
 * that show_waiting_messages empties later. A picture for tracing is opened by a worker held in
 * `trace_opening`; open_finished_trace polls it and turns its result into `trace`. The interface
 * memory's bitmap_trace_dialog_open slot is set when `trace` is filled and removed when it is
 * closed.
 */
#include "app/model/menus/artwork_commands.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/import_steps.hpp"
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

namespace {

// What the imports tell, in one box, a line each: an import that leaves out
// many items asks for one OK, not one for each.
void show_notices(native_dialogs::NativeDialogs& dialogs, const std::vector<std::string>& notices) {
  if (notices.empty()) return;
  std::string text;
  for (const std::string& notice : notices) {
    // The break goes in before a notice, not after it, so "a" and "b" give "a\nb" with no empty
    // last line.
    if (!text.empty()) text += '\n';
    text += notice;
  }
  dialogs.message(native_dialogs::Level::info, "Import", text);
}

}  // namespace

// The bundle is a value made anew for each import, so a caller must read `notices` from its own
// bundle before that goes out of scope.
ImportServices ArtworkCommands::services(MenuContext& context) {
  return ImportServices{context.state.store.project, context.state.toolpaths, context.memory, svg_rasters, pdf,
                        pictures, {}};
}

void ArtworkCommands::run_artwork_import_file_dialog(MenuContext& context,
                                                     native_dialogs::NativeDialogs& dialogs, bool laser) {
  // The same list serves the dialog and the check after it, so a router project refuses a PNG even
  // if the dialog returns one.
  const ImportList& list = import_list(laser);
  const std::vector<native_dialogs::FileFilter> filters{{std::string(list.filter_name), list.extensions}};
  const std::optional<std::filesystem::path> chosen = dialogs.open_file(list.title, filters);
  if (!chosen) return;
  const std::string ext = lower_extension(*chosen);
  // The dialog's filter is not relied on. "Parts.SVG" passes, as its extension is compared in
  // lower case; a name with no extension is refused without a search.
  if (!chosen->has_extension() || std::find(list.extensions.begin(), list.extensions.end(), ext) == list.extensions.end()) {
    dialogs.message(native_dialogs::Level::info, "Import", unsupported_choice_message(laser));
    return;
  }
  ImportServices s = services(context);
  const core_types::Status outcome = import_file(s, *chosen);
  // Notices are shown even when the import failed, and before the failure. A job that has only
  // been started shows nothing here: its messages wait for place_finished_picture.
  show_notices(dialogs, s.notices);
  if (!outcome.ok()) dialogs.message(native_dialogs::Level::info, "Import error", outcome.message());
}

namespace {

inline constexpr std::string_view kPictureStillOpening =
    "Another picture is still being opened for tracing. Wait for it to finish.";

// The trace window's state for the picture file, on a material of
// `material_width` × `material_height` centred on `centre`.
ArtworkCommands::OpenedTrace open_picture_for_trace(const std::filesystem::path& path, std::string name,
                                                    float material_width, float material_height,
                                                    core::drawing::Point centre, int decimals) {
  // Declared outside the block so that the decoded picture is freed before the trace state is
  // built; only the grey copy lives on.
  GrayImage gray;
  {
    core_types::Result<DecodedImage> decoded = decode_image(path);
    if (!decoded.ok()) {
      // A reason that is a whole sentence stands alone; a fragment such as "PNG: …" is put in
      // brackets after the general words.
      const std::string& reason = decoded.message();
      return core_types::make_error(importers::failure_is_sentence(reason)
                                        ? reason
                                        : "The picture could not be opened (" + reason + ").");
    }
    gray = luma8_on_white(*decoded);
  }
  // Stops here so that no placement is worked out from a width or height of zero.
  if (gray.width == 0 || gray.height == 0) return core_types::make_error(std::string(bitmap_trace::kEmptyPicture));
  const trace_dialog::Placement placement =
      trace_dialog::placement_from_file(material_width, material_height, centre, gray.width, gray.height);
  // Only the pixel buffer is moved out, so gray.width and gray.height can still be read beside it.
  // `true` marks the picture as coming from a file.
  return trace_dialog::open_trace_dialog(bitmap_trace::TraceImage{std::move(gray.pixels), gray.width, gray.height},
                                         placement, std::move(name), true, decimals);
}

}  // namespace

core_types::Status ArtworkCommands::import_file(ImportServices& s, const std::filesystem::path& path) {
  // A large drawing is read by a job, the window drawing its progress; it
  // is stored, and what it tells shown, once it has finished.
  if (importers::imports_in_background(path)) return importers::begin_drawing_import(s, drawings, path);
  // A small drawing is stored by the time this returns, but a laser project's picture starts a job
  // here too.
  return dispatch_file_import(s, path);
}

void ArtworkCommands::open_trace_from_file_picker(MenuContext& context,
                                                  native_dialogs::NativeDialogs& dialogs) {
  // While `trace_opening` is set a second picture is refused, before the file dialog opens, so the
  // running one is not replaced.
  if (trace_opening) {
    dialogs.message(native_dialogs::Level::info, "Trace image", std::string(kPictureStillOpening));
    return;
  }
  const std::vector<native_dialogs::FileFilter> filters{
      {"Images (PNG, JPEG, TIFF, WebP, GIF, BMP)", {"png", "jpg", "jpeg", "tif", "tiff", "webp", "gif", "bmp"}}};
  const std::optional<std::filesystem::path> chosen = dialogs.open_file("Trace image", filters);
  if (!chosen) return;
  const core::project_store::Project& project = context.state.store.project;
  // The project's size, centre and decimals are read here and kept in the lambda, so the worker
  // does not touch the project while the user edits it. "Logo.bmp" gives the name "Logo trace".
  auto work = [path = *chosen, name = import_name_for(chosen->string(), "Image") + " trace", width = project.width(),
               height = project.height(), centre = importers::material_centre(project),
               decimals = project.unit == core_types::units::Unit::Inch ? 4 : 3] {
    try {
      return open_picture_for_trace(path, name, width, height, centre, decimals);
    } catch (const std::exception& e) {  // out of memory, most likely
      return OpenedTrace(core_types::make_error(std::string("The picture could not be opened (") + e.what() + ")."));
    }
  };
  trace_opening = std::make_unique<BackgroundResult<OpenedTrace>>(std::move(work),
                                                                   [] { repaint_signal::request_repaint(); });
  // A thread that cannot start throws. `trace_opening` must be cleared then, or the picker would
  // refuse every later choice.
  try {
    trace_opening->start();
  } catch (const std::system_error&) {
    trace_opening.reset();
    dialogs.message(native_dialogs::Level::info, "Trace image",
                    "The picture could not be opened (no thread could be started).");
  }
}

bool ArtworkCommands::open_finished_trace(MenuContext& context) {
  if (!trace_opening) return false;
  std::optional<OpenedTrace> opened = trace_opening->take();
  // Nothing to take yet: true tells the caller to ask again next frame.
  if (!opened) return true;
  // `opened` owns the result by now, so the worker's holder can go first; after a failure too the
  // user can choose another picture.
  trace_opening.reset();
  if (!opened->ok()) {
    trace_errors.push_back(opened->message());
    repaint_signal::request_repaint();
    return false;
  }
  trace = std::make_unique<trace_dialog::TraceSession>();
  trace->dialog = std::move(opened->value());
  context.memory.set(slots::bitmap_trace_dialog_open, true);
  return false;
}

bool ArtworkCommands::open_for_canvas_image(MenuContext& context,
                                            const toolpath_sync::ToolpathStore& toolpaths, std::size_t index) {
  const core::project_store::Project& project = context.state.store.project;
  std::optional<trace_dialog::CanvasPicture> picture = trace_dialog::canvas_image_picture(project, toolpaths, index);
  // Returns before anything is changed, so a trace window that is already open stays as it is.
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
  // Removed before it is acted on, so a request that cannot be met is dropped, not tried again
  // each frame.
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
  const core_types::Status outcome = import_file(s, path);
  // Notices are kept even when the import fails; the failure itself goes back to the caller and
  // not into `errors`.
  notices.insert(notices.end(), s.notices.begin(), s.notices.end());
  if (!outcome.ok()) return outcome.message();
  return std::nullopt;
}

void ArtworkCommands::place_finished_picture(MenuContext& context) {
  const std::optional<RasterImportHandle> job =
      context.memory.get<RasterImportHandle>(slots::raster_image_import_job);
  if (!job || !*job) return;
  ImportServices s = services(context);
  // Drawing and picture jobs share one memory slot, so the handle is offered to both installers in
  // turn, and each may give an error.
  if (std::optional<std::string> error = importers::install_finished_drawing(s, drawings, *job)) {
    errors.push_back(std::move(*error));
  }
  if (std::optional<std::string> error = install_finished_picture(s, *job)) errors.push_back(std::move(*error));
  notices.insert(notices.end(), s.notices.begin(), s.notices.end());
}

void ArtworkCommands::show_waiting_messages(native_dialogs::NativeDialogs& dialogs) {
  // The lists are emptied before the first box opens, so a message added while a box is up waits
  // for the next call and cannot disturb the loops below.
  std::vector<std::string> shown_notices = std::move(notices);
  std::vector<std::string> shown_errors = std::move(errors);
  std::vector<std::string> shown_trace_errors = std::move(trace_errors);
  // A moved-from vector has no promised content, hence the explicit clear.
  notices.clear();
  errors.clear();
  trace_errors.clear();
  show_notices(dialogs, shown_notices);
  for (const std::string& error : shown_errors) dialogs.message(native_dialogs::Level::info, "Import error", error);
  for (const std::string& error : shown_trace_errors) {
    dialogs.message(native_dialogs::Level::info, "Trace image", error);
  }
}

void ArtworkCommands::export_shapes(MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                    ExportFormat format, const std::vector<std::size_t>& indices) {
  vector_export::export_with_save_dialog(context.state.store, indices, format, dialogs);
}

}  // namespace app::menus
