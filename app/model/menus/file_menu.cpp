/*
 * Carries a File menu click from the interface memory to its effect and works out what the export
 * entry offers. A click leaves one action in a memory slot; the caller takes it out later and
 * gives it to run_file_action, which runs the matching step or hands over to the artwork services.
 * New, Open and Back put the close guard first and go no further when the user stays. New and Open
 * share one reset that must follow the change of project, and Save copies the interface's
 * toolpaths into the project before the file is written.
 */
#include "app/model/menus/file_menu.hpp"

#include <algorithm>
#include <variant>

#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::menus {

using core_types::machine::MachineType;
using native_dialogs::Level;
using ui_memory::Id;

namespace {

constexpr std::string_view kProposedName = "untitled.quarn-cnc";

void show_error(native_dialogs::NativeDialogs& dialogs, std::string_view prefix, const std::string& message) {
  dialogs.message(Level::error, "Error", std::string(prefix) + message);
}

// Empty when the user cancels, which save_project takes as the sign to stop before it changes the
// project.
std::optional<std::filesystem::path> ask_save_path(native_dialogs::NativeDialogs& dialogs) {
  return native_dialogs::save_project_path(dialogs, "Save Project", open_documents::project_file_filters(),
                                           kProposedName, MachineType::CNCRouter);
}

// What New and Open do to the interface memory and the lent flags.
void reset_for_project(MenuContext& context) {
  // Needs the new project in the store already: the sync state of the old one is dropped first,
  // then the interface's toolpaths are rebuilt from what the store holds now.
  toolpath_sync::reset_toolpaths_sync_state(context.memory, context.state.toolpaths);
  toolpath_sync::sync_project_toolpaths(context.state.store, context.state.toolpaths);
  shell_slots::reset_for_opened_project(context.memory);
  context.toolpath_panel_open = false;
  context.tool_library_open = false;
}

void export_in(MenuContext& context, native_dialogs::NativeDialogs& dialogs, ArtworkServices& artwork,
               ExportFormat format) {
  // The list is worked out when the action runs, not when it was clicked, so it follows the
  // selection and shapes of that moment. An empty list ends the export before the artwork service
  // is called.
  const ExportEntry entry = export_entry(context.memory, context.state.store, context.state.ui.selected_shape);
  if (entry.indices.empty()) return;
  artwork.export_shapes(context, dialogs, format, entry.indices);
}

}  // namespace

void queue_file_action(ui_memory::UiMemory& memory, FileAction action) {
  memory.set<FileAction>(slots::pending_file_action, action);
}

// Taking also empties the slot, so one click runs at most once.
std::optional<FileAction> take_file_action(ui_memory::UiMemory& memory) {
  return memory.take<FileAction>(slots::pending_file_action);
}

void run_file_action(MenuContext& context, native_dialogs::NativeDialogs& dialogs, ArtworkServices& artwork,
                     FileAction action) {
  switch (action) {
    case FileAction::new_project:
      new_project(context, dialogs);
      return;
    case FileAction::open_project:
      open_project(context, dialogs);
      return;
    case FileAction::import_artwork:
      // Raster files are let through for laser projects only, the same test that import_hover_text
      // uses; the two must change together.
      artwork.run_artwork_import_file_dialog(context, dialogs,
                                             context.state.store.project.machine_type == MachineType::LaserCutter);
      return;
    case FileAction::trace_image:
      artwork.open_trace_from_file_picker(context, dialogs);
      return;
    case FileAction::export_svg:
      export_in(context, dialogs, artwork, ExportFormat::svg);
      return;
    case FileAction::export_dxf_r12:
      export_in(context, dialogs, artwork, ExportFormat::dxf_r12);
      return;
    case FileAction::save:
      save_project(context, dialogs, false);
      return;
    case FileAction::save_as:
      save_project(context, dialogs, true);
      return;
    case FileAction::back_to_welcome:
      back_to_welcome(context, dialogs);
      return;
  }
}

// --- what the menu shows -------------------------------------------------------

std::vector<std::size_t> export_shape_indices(const core::project_store::ProjectStore& store,
                                              std::vector<std::size_t> selection) {
  const core::project_store::Project& project = store.project;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  const auto raster = [&](std::size_t i) {
    return std::holds_alternative<core::drawing::RasterImage>(shapes[i].geometry);
  };
  if (!selection.empty()) {
    // The range test has to come first, because raster() indexes shapes without a check of its
    // own.
    std::erase_if(selection, [&](std::size_t i) { return i >= shapes.size() || raster(i); });
    std::sort(selection.begin(), selection.end());
    // unique drops only neighbouring repeats, hence the sort before it. With six shapes, {3, 1, 3,
    // 7} loses 7, sorts to {1, 3, 3} and ends as {1, 3}.
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    // Returned even when nothing is left, so a selection of raster images alone does not fall
    // through to the whole sheet.
    return selection;
  }
  const std::vector<std::size_t> keep_out = project.keep_out_shape_indices();
  const std::vector<bool>& visible = project.layer_visibility;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (raster(i)) continue;
    const std::uint64_t layer = shapes[i].layer_index;
    // A layer past the end of the visibility list counts as visible.
    if (layer < visible.size() && !visible[layer]) continue;
    // The binary search relies on the keep-out indices being in ascending order.
    if (std::binary_search(keep_out.begin(), keep_out.end(), i)) continue;
    out.push_back(i);
  }
  return out;
}

ExportEntry export_entry(const ui_memory::UiMemory& memory, const core::project_store::ProjectStore& store,
                         std::optional<std::size_t> selected_shape) {
  std::vector<std::size_t> selection =
      memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  if (selection.empty() && selected_shape) selection.push_back(*selected_shape);
  const std::size_t count = store.project.drawing().shapes().size();
  // Stale indices go before the label is chosen, so with six shapes a selection of {6, 9} counts
  // as no selection and the whole sheet is offered.
  std::erase_if(selection, [count](std::size_t i) { return i >= count; });
  ExportEntry entry;
  // Raster images are still in the selection here. A single selected picture therefore reads
  // "Export selection" with an empty list, and the entry is disabled.
  entry.label = selection.empty() ? "Export vectors" : "Export selection";
  entry.indices = export_shape_indices(store, std::move(selection));
  return entry;
}

std::string_view import_hover_text(MachineType machine) {
  if (machine == MachineType::LaserCutter) {
    return "Import vector or raster artwork. Allowed file types: .svg, .dxf, .pdf, .ai, .png, .jpg, .jpeg, .tif, "
           ".tiff, .webp, .gif";
  }
  return "Import vector artwork. Allowed file types: .svg, .dxf, .ai";
}

bool shows_generate(MachineType machine) { return machine == MachineType::LaserCutter; }

// --- the actions ------------------------------------------------------------------

bool new_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs) {
  state::StateManager& state = context.state;
  if (!open_documents::confirm_save_before_close(state, dialogs)) return false;
  toolpath_sync::clear_toolpath_generation_caches();
  state.ui.reset(state.theme, state.config_dir());
  state.store.new_project();
  // Set after new_project has replaced the project, since a value set earlier would belong to the
  // old one.
  state.store.project.machine_type = MachineType::CNCRouter;
  reset_for_project(context);
  context.screen = open_documents::Screen::welcome;
  return true;
}

bool open_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs) {
  state::StateManager& state = context.state;
  if (!open_documents::confirm_save_before_close(state, dialogs)) return false;
  const std::optional<std::filesystem::path> path =
      dialogs.open_file("Open Project", open_documents::project_file_filters());
  if (!path) return false;
  // On failure the function returns before reset_for_project, so the panels and the interface's
  // toolpaths stay as they were.
  auto loaded = state.load_project(*path);
  if (!loaded) {
    show_error(dialogs, "Failed to load project: ", loaded.message());
    return false;
  }
  reset_for_project(context);
  // Stored after the reset, which works on the same memory, so that the report is still there to
  // be shown.
  open_documents::defer_open_report(context.memory, loaded.value());
  return true;
}

bool save_project(MenuContext& context, native_dialogs::NativeDialogs& dialogs, bool save_as) {
  state::StateManager& state = context.state;
  std::optional<std::filesystem::path> target;
  // When the project has a file and this is a plain Save, target stays empty and the state manager
  // saves to the project's own path.
  if (save_as || !state.store.path) {
    target = ask_save_path(dialogs);
    if (!target) return false;
  }
  // Comes after the dialog, so a cancel leaves the project untouched, and before the save, so the
  // file holds the edited toolpaths. If the save then fails, they remain in the project.
  toolpath_sync::save_toolpaths_to_project(state.store, state.toolpaths);
  const core_types::Status saved = state.save_project(target);
  if (!saved) {
    show_error(dialogs, "Failed to save project: ", saved.message());
    return false;
  }
  return true;
}

bool back_to_welcome(MenuContext& context, native_dialogs::NativeDialogs& dialogs) {
  if (!open_documents::confirm_save_before_close(context.state, dialogs)) return false;
  context.toolpath_panel_open = false;
  context.screen = open_documents::Screen::welcome;
  return true;
}

}  // namespace app::menus
