#pragma once
// The File menu of the project screen's top bar without the toolkit: what
// its entries read and whether they are enabled, and what New, Open, Save,
// Save As, Import, Trace, Export and Back do. Every entry may wait in a
// dialog, and the program's own dialogs draw frames of their own, so a click
// only queues its action (`queue_file_action`); the application carries it
// out at the start of the next frame, before the interface frame begins
// (`run_file_action`). The application's New, Open and Save shortcuts run the
// same steps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/open_documents.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/vector_export/export_format.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core_types/machine.hpp"

namespace app::menus {

// What the menus work on, borrowed from the application.
struct MenuContext {
  state::StateManager& state;
  ui_memory::UiMemory& memory;
  open_documents::Screen& screen;
  bool& tool_library_open;
  bool& toolpath_panel_open;
};

using vector_export::ExportFormat;

// The artwork services the File menu hands over to: the import and trace
// file pickers and the vector export. Each default does nothing.
class ArtworkServices {
 public:
  virtual ~ArtworkServices() = default;
  // Asks for a file to import (raster files too when `raster_allowed`) and
  // imports it.
  virtual void run_artwork_import_file_dialog(MenuContext&, native_dialogs::NativeDialogs&, bool /*raster_allowed*/) {}
  // Asks for a picture and opens the tracing dialog with it.
  virtual void open_trace_from_file_picker(MenuContext&, native_dialogs::NativeDialogs&) {}
  // Asks where to write the shapes and writes them in the format.
  virtual void export_shapes(MenuContext&, native_dialogs::NativeDialogs&, ExportFormat,
                             const std::vector<std::size_t>& /*indices*/) {}
};

enum class FileAction : std::uint8_t {
  new_project,
  open_project,
  import_artwork,
  trace_image,
  export_svg,
  export_dxf_r12,
  save,
  save_as,
  back_to_welcome,
};

// A later click replaces an action not yet carried out.
void queue_file_action(ui_memory::UiMemory& memory, FileAction action);
std::optional<FileAction> take_file_action(ui_memory::UiMemory& memory);

// Carries out one File menu action.
void run_file_action(MenuContext& context, native_dialogs::NativeDialogs& dialogs, ArtworkServices& artwork,
                     FileAction action);

// --- what the menu shows -------------------------------------------------------

// The shapes an export without a selection writes: every shape that is not a
// raster image and lies on a visible layer that is not a keep-out layer.
// With a selection: the selected shapes that exist and are not raster
// images, on whatever layer, ascending, without repeats. 3D models stay in
// either list; the export finds no outline in them, and says so when they
// are all there is.
std::vector<std::size_t> export_shape_indices(const core::project_store::ProjectStore& store,
                                              std::vector<std::size_t> selection);

struct ExportEntry {
  std::string label;  // "Export selection" or "Export vectors"
  std::vector<std::size_t> indices;  // empty: the entry is disabled
};

// The canvas selection, or the selected shape when that is empty, without
// indices past the active sheet's last shape, decides the label and the list.
ExportEntry export_entry(const ui_memory::UiMemory& memory, const core::project_store::ProjectStore& store,
                         std::optional<std::size_t> selected_shape);

// The hover text of "Import…" for the project's machine kind.
std::string_view import_hover_text(core_types::machine::MachineType machine);
inline constexpr std::string_view kTraceHoverText =
    "Turn a picture (PNG, JPEG, TIFF, WebP, GIF, BMP) into outlines you can cut, fill or carve.";

// "Generate" (with "QR Code…") is offered in laser projects only.
bool shows_generate(core_types::machine::MachineType machine);

// --- the actions ------------------------------------------------------------------

// After the close guard: an untitled router project, the interface reset,
// the toolpath panel and tool library closed, the welcome screen. False
// when the user stayed.
bool new_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs);

// After the close guard and the open dialog: the chosen project loaded, its
// toolpaths in the store, the interface memory reset; the screen stays. A
// failed load is shown and keeps the open project. False when nothing was
// opened.
bool open_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs);

// Save asks for a path only when the project has none; Save As always does,
// proposing "untitled.quarn-cnc". A cancelled dialog changes nothing; else
// the toolpaths are written into the project and it is saved, and a failure
// is shown. True when the project was saved.
bool save_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs, bool save_as);

// After the close guard: the toolpath panel closed and the welcome screen,
// the project still loaded.
bool back_to_welcome(MenuContext& context, native_dialogs::NativeDialogs& dialogs);

}  // namespace app::menus
