/*
 * Decides which dropped files belong to the canvas, keeps their paths in the interface memory and
 * later hands them to an importer. The recording step judges a drop by the pointer position and by
 * the hover flag that an earlier frame left. The import step shares just the pending slot with it,
 * so the two can run at different points of the application's frame. The focus command is held
 * apart from this, in one process-wide pointer.
 */
#include "app/model/canvas/canvas_image_drop.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "app/model/base/open_files.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/shapes/mesh/import.hpp"
#include "core_types/ascii_case.hpp"

namespace app::canvas_image_drop {
namespace {

using ui_memory::Id;

// Entries must be lower case, since the extension is lowered before it is compared.
constexpr std::array<std::string_view, 11> kAccepted{"png", "jpg", "jpeg", "tif", "tiff", "gif",
                                                     "webp", "pdf", "svg", "dxf", "ai"};

// Null until a window installs its command; atomic, so setting and calling it from different
// threads is no data race.
std::atomic<WindowFocuser> g_focuser{nullptr};

}  // namespace

bool accepted_file(std::string_view path) {
  // The folder part is cut off first, so "/tmp/pics.png/file" has no extension.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  // A name ending in a dot gives an empty extension, which is not in the list; the bare name
  // ".png" gives "png" and is accepted.
  const std::string extension = core_types::ascii_case::lowered(name.substr(dot + 1));
  return std::find(kAccepted.begin(), kAccepted.end(), extension) != kAccepted.end();
}

std::optional<std::string> dropped_item_path(std::string_view item) {
  if (item.starts_with("file://")) return open_files::path_from_uri_text(item);
  // A NUL inside the text would end the path early in system calls that take C strings.
  if (item.starts_with('/') && item.find('\0') == std::string_view::npos) return std::string(item);
  return std::nullopt;
}

std::optional<std::string> first_raster_path_from_dropped(std::span<const std::string> dropped) {
  for (const std::string& item : dropped) {
    std::optional<std::string> path = dropped_item_path(item);
    if (path && accepted_file(*path)) return path;
  }
  return std::nullopt;
}

DropRequests record_dropped_raster_paths_for_canvas(ui_memory::UiMemory& memory, const DropInput& input,
                                                    const canvas::Rect& canvas_rect) {
  DropRequests requests;
  // Read before the code below changes or removes it, so it tells what an earlier frame saw.
  const bool hovered_before = memory.get_or(slots::canvas_image_drop_hover, false);
  const canvas::Rect catch_rect{canvas_rect.left - kCatchMargin, canvas_rect.top - kCatchMargin,
                                canvas_rect.right + kCatchMargin, canvas_rect.bottom + kCatchMargin};
  // False without a pointer; the conditions below treat an unknown position on its own.
  const bool near = input.pointer && catch_rect.contains(*input.pointer);
  if (!input.dropped.empty()) {
    const std::optional<std::string> path = first_raster_path_from_dropped(input.dropped);
    if (path && (!input.pointer || hovered_before || near)) {
      // The path is added to what is already waiting, so a second drop before the import does not
      // replace the first.
      std::vector<std::string> pending = memory.get_or<std::vector<std::string>>(slots::canvas_image_drop_pending, {});
      pending.push_back(*path);
      memory.set(slots::canvas_image_drop_pending, std::move(pending));
      requests.focus_window = true;
      requests.repaint = true;
    }
    // A drop ends the drag whether or not a file was taken. A flag left behind would make a later
    // drop far away count as one on the canvas.
    memory.remove(slots::canvas_image_drop_hover);
    return requests;
  }
  if (input.files_dragged_over > 0) {
    memory.set(slots::canvas_image_drop_hover, !input.pointer || near);
  } else {
    memory.remove(slots::canvas_image_drop_hover);
  }
  return requests;
}

std::vector<std::string> import_pending_canvas_drops(ui_memory::UiMemory& memory, FileImportDispatch& importer) {
  const std::vector<std::string> pending = memory.get_or(slots::canvas_image_drop_pending, {});
  // Emptied before the first import, so a failing file is not tried again and a path queued while
  // an import runs stays for the next call.
  memory.remove(slots::canvas_image_drop_pending);
  std::vector<std::string> failures;
  for (const std::string& path : pending) {
    if (core::mesh::import::model_format_from_path(path)) continue;
    // A failure is noted and the loop goes on with the remaining files.
    if (std::optional<std::string> failed = importer.dispatch_file_import(path)) failures.push_back(*failed);
  }
  return failures;
}

void show_import_failures(native_dialogs::NativeDialogs& dialogs, std::span<const std::string> failures) {
  for (const std::string& failure : failures) {
    dialogs.message(native_dialogs::Level::error, kImportDialogTitle, failure);
  }
}

void consume_pending_canvas_raster_drops(ui_memory::UiMemory& memory, FileImportDispatch& importer,
                                         native_dialogs::NativeDialogs& dialogs) {
  // The imports finish before the first dialog opens, as the list of failures is the argument.
  show_import_failures(dialogs, import_pending_canvas_drops(memory, importer));
}

void set_window_focuser(WindowFocuser focuser) { g_focuser.store(focuser); }

void focus_window() {
  // Loaded once, so the pointer that was tested is the one that is called.
  if (const WindowFocuser focuser = g_focuser.load()) focuser();
}

}  // namespace app::canvas_image_drop
