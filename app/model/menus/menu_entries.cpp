/*
 * Supplies the labels and enabled states of the menus and carries out what their entries do. Undo
 * and redo act at once through the shared dispatch functions, and a new toolpath prepares the
 * panel's slots before opening it. Copy, paste and most dialogs are only requested, by setting a
 * slot in UiMemory that is acted on elsewhere. The popup flags travel as a copy: they are read
 * into a struct, changed there and have to be written back to take effect. No state is kept here
 * between calls.
 */
#include "app/model/menus/menu_entries.hpp"

#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "core/shapes/shape.hpp"

namespace app::menus {

using core_types::machine::MachineType;

namespace {

// The selected shape is held as an index, and a history step can add or remove shapes. A kept
// index could then mean another shape or lie past the end, so it is cleared after each undo or
// redo, even when there was no step to take.
void after_history_step(project_screen::FrameState& frame) { frame.ui.selected_shape.reset(); }

}  // namespace

// --- the bar --------------------------------------------------------------------

std::vector<BarEntry> bar_entries(MachineType machine) {
  const bool laser = machine == MachineType::LaserCutter;
  std::vector<BarEntry> entries = {{Menu::file, "File"},
                                   {Menu::edit, "Edit"},
                                   {Menu::view, "View"},
                                   {Menu::material, "Material"},
                                   {Menu::vector_library, "Vector Library"}};
  // Entries appear in the order they are pushed, so Tools has to be added here to stand between
  // Vector Library and the toolpath menu.
  if (!laser) entries.push_back({Menu::tools, "Tools"});
  entries.push_back({Menu::toolpaths, laser ? "Laser operations" : "Toolpaths"});
  entries.push_back({Menu::help, "Help"});
  return entries;
}

// A slot that was never written reads as false, so the popups start closed.
PopupFlags read_popup_flags(const ui_memory::UiMemory& memory) {
  PopupFlags flags;
  flags.edit_material = memory.get_or(slots::edit_material_popup, false);
  flags.edit_reference = memory.get_or(slots::edit_reference_popup, false);
  flags.edit_home_position = memory.get_or(slots::edit_home_position_popup, false);
  flags.show_hotkeys = memory.get_or(slots::show_hotkeys_popup, false);
  flags.show_about = memory.get_or(slots::show_about_popup, false);
  return flags;
}

// Writes all five flags, changed or not. A flag set directly in the memory after the copy was read
// is therefore overwritten by the copy's value.
void write_popup_flags(ui_memory::UiMemory& memory, const PopupFlags& flags) {
  memory.set(slots::edit_material_popup, flags.edit_material);
  memory.set(slots::edit_reference_popup, flags.edit_reference);
  memory.set(slots::edit_home_position_popup, flags.edit_home_position);
  memory.set(slots::show_hotkeys_popup, flags.show_hotkeys);
  memory.set(slots::show_about_popup, flags.show_about);
}

// The popup's flag is cleared in both cases; only the selected shape depends on whether the popup
// was saved.
void reference_popup_closed(PopupFlags& flags, bool saved, std::optional<std::size_t>& selected_shape) {
  flags.edit_reference = false;
  if (!saved) return;
  selected_shape.reset();
}

// --- Edit -------------------------------------------------------------------------

EditMenuState edit_menu_state(project_screen::FrameState& frame) {
  const core::project_store::Project& project = frame.project();
  EditMenuState state;
  state.can_undo = !project.undo_manager().undo_stack.empty();
  state.can_redo = !project.undo_manager().redo_stack.empty();
  // Either kind of selection is enough: the canvas list or the shape in the edit form. A stored
  // but empty list counts as no selection, and likewise an empty copy buffer does not enable
  // Paste.
  state.can_copy =
      !frame.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {}).empty() ||
      frame.ui.selected_shape.has_value();
  state.can_paste = !frame.memory.get_or<std::vector<core::drawing::Shape>>(slots::copied_shapes, {}).empty();
  return state;
}

void edit_undo(project_screen::FrameState& frame) {
  project_screen::undo_dispatch(frame);
  after_history_step(frame);
}

void edit_redo(project_screen::FrameState& frame) {
  project_screen::redo_dispatch(frame);
  after_history_step(frame);
}

void request_copy(ui_memory::UiMemory& memory) { memory.set(slots::do_copy, true); }
void request_paste(ui_memory::UiMemory& memory) { memory.set(slots::do_paste, true); }

// --- Toolpaths / Laser operations ------------------------------------------------

std::vector<NewToolpathEntry> new_toolpath_entries(MachineType machine) {
  if (machine == MachineType::LaserCutter) return {{"Line", "LaserOutline"}, {"Fill", "LaserFill"}};
  // Profile carries no mode, which makes start_new_toolpath remove the mode slot instead of
  // writing a name into it.
  return {{"New Profile Toolpath", std::nullopt},
          {"New Pocket Toolpath", "Pocket"},
          {"New Drill Toolpath", "Drill"},
          {"New Fluting Toolpath", "Fluting"}};
}

void start_new_toolpath(project_screen::FrameState& frame, const NewToolpathEntry& entry) {
  ui_memory::UiMemory& memory = frame.memory;
  // A name left by an earlier edit must go, because the panel is to start a new toolpath.
  memory.remove(slots::edit_toolpath_name);
  memory.remove(slots::current_project_id);
  // Reads selected_shape, so it has to run before the reset further down; otherwise a shape
  // selected only in the edit form would not reach the panel.
  shell_slots::start_panel_from_canvas_selection(memory, frame.ui.selected_shape);
  if (entry.mode) {
    memory.set(slots::toolpath_panel_mode, std::string(*entry.mode));
  } else {
    // Without this, Profile chosen after Drill would still find "Drill" in the slot.
    memory.remove(slots::toolpath_panel_mode);
  }
  // Back to picking shapes by hand, with both layer lists emptied, so the layer choice of an
  // earlier toolpath does not carry over.
  memory.set(slots::vector_selection_mode, "manual");
  memory.set(slots::vector_selected_layers, {});
  memory.set(slots::vector_layer_cut_order, {});
  frame.ui.selected_shape.reset();
  frame.toolpath_panel_open = true;
}

ToolpathCommonEntries toolpath_common_entries(MachineType machine, const toolpath_sync::ToolpathStore& store) {
  const bool laser = machine == MachineType::LaserCutter;
  ToolpathCommonEntries entries;
  entries.save_label = laser ? "Save laser operations" : "Save toolpaths";
  entries.summary_label = laser ? "Laser operation summary" : "Toolpath summary";
  // Goes by the toolpath store and not by the project, so toolpaths the project does not hold yet
  // count as well.
  entries.enabled = !store.toolpaths.empty();
  // The leading std::string is needed because two string literals cannot be joined with +. The
  // text is filled in even when the entries are enabled.
  entries.disabled_hover = std::string("No ") + (laser ? "laser operations" : "toolpaths") +
                           " yet \u2014 create one using the items above.";
  return entries;
}

void request_save_toolpaths(ui_memory::UiMemory& memory) { memory.set(slots::show_save_toolpaths_dialog, true); }
void request_toolpath_summary(ui_memory::UiMemory& memory) {
  memory.set(slots::show_toolpath_summary_dialog, true);
}
void request_material_test(ui_memory::UiMemory& memory) { memory.set(slots::show_material_test_dialog, true); }

// --- Vector Library, Tools, Generate --------------------------------------------

void open_vector_library(ui_memory::UiMemory& memory) { memory.set(slots::show_vector_library_dialog, true); }

// Unlike the other dialogs, this one is opened through the context and not through a memory slot,
// and it also switches to the project screen.
void open_tool_library(MenuContext& context) {
  context.screen = open_documents::Screen::project;
  context.tool_library_open = true;
}

void open_qr_code_dialog(ui_memory::UiMemory& memory) { memory.set(slots::show_qr_code_dialog, true); }

}  // namespace app::menus
