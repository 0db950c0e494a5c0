#pragma once
// Image and vector files dropped on the canvas are imported as if chosen
// in the import menu. Two steps: the canvas frame notices a drop over the
// canvas and queues the first accepted file of it
// (`record_dropped_raster_paths_for_canvas`); the application frame takes
// the queue and imports each file (`consume_pending_canvas_raster_drops`).
//
// The window system tells nothing while files are dragged, only where the
// pointer was at the drop; a drop whose position is unknown counts as over
// the canvas.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::canvas_image_drop {

// How far outside the canvas a drop still lands on it, in pixels.
inline constexpr float kCatchMargin = 48.0f;

// Whether the file's extension, ASCII letters lowered, is one the import
// takes: png, jpg, jpeg, tif, tiff, gif, webp, pdf, svg, dxf or ai.
bool accepted_file(std::string_view path);

// The local path of a dropped item: a "file://" address decoded, or an
// absolute path as it is; none for anything else.
std::optional<std::string> dropped_item_path(std::string_view item);

// The path of the first dropped item, in drop order, that is an accepted
// file; none when there is none.
std::optional<std::string> first_raster_path_from_dropped(std::span<const std::string> dropped);

// What the window saw this frame.
struct DropInput {
  std::size_t files_dragged_over = 0;  // always 0 where the window system cannot tell
  std::span<const std::string> dropped;
  std::optional<canvas::Point> pointer;  // window pixels; none when unknown
};

// What the frame must ask of the window.
struct DropRequests {
  bool focus_window = false;
  bool repaint = false;
};

// Every frame, with the canvas rectangle in window pixels: a drop near the
// canvas (within the catch margin, edges included), with no pointer
// position, or after a frame that saw files dragged over it queues its
// first accepted file. Only one file is taken per drop.
DropRequests record_dropped_raster_paths_for_canvas(ui_memory::UiMemory& memory, const DropInput& input,
                                                    const canvas::Rect& canvas_rect);

// The one step that imports a file by its extension; none on success (a
// background import counts as success), else the message to show.
class FileImportDispatch {
 public:
  virtual ~FileImportDispatch() = default;
  virtual std::optional<std::string> dispatch_file_import(const std::filesystem::path& path) = 0;
};

// Takes the queue (leaving it empty) and imports each file in order; 3D
// model files are skipped. Returns the messages of the imports that failed.
std::vector<std::string> import_pending_canvas_drops(ui_memory::UiMemory& memory, FileImportDispatch& importer);

inline constexpr std::string_view kImportDialogTitle = "Import";

// One message dialog titled "Import" per failure.
void show_import_failures(native_dialogs::NativeDialogs& dialogs, std::span<const std::string> failures);

// Both steps at once.
void consume_pending_canvas_raster_drops(ui_memory::UiMemory& memory, FileImportDispatch& importer,
                                         native_dialogs::NativeDialogs& dialogs);

// The window's focus command, installed by the window; none: nothing.
using WindowFocuser = void (*)();
void set_window_focuser(WindowFocuser focuser);
void focus_window();

}  // namespace app::canvas_image_drop
