/*
 * Answers from interface memory whether a dialog is open, clears dialog state, and decides what
 * one press of Escape applies to. Nothing is kept here: the flags are read from and written to the
 * UiMemory passed in. prepare_escape_dismiss has to run before the code that reads its escape
 * keys, since it resets them and then raises the ones that apply to this frame.
 */
#include "app/model/project_screen/dialog_flags.hpp"
#include "app/model/canvas/canvas_slots.hpp"
#include "app/model/project_screen/project_screen_slots.hpp"

#include <array>

namespace app::project_screen {

using ui_memory::Id;

namespace {

// An absent key reads as false, so removing a flag has the same effect here as setting it to
// false.
bool flag(const ui_memory::UiMemory& memory, std::string_view key) { return memory.get_or<bool>(Id(key), false); }

// In the order they are tested.
constexpr std::array<std::string_view, 16> kDialogFlags{
    "tool_database_dialog_open",
    "save_toolpaths_dialog_open",
    "toolpath_summary_dialog_open",
    "edit_material_dialog_open",
    "edit_home_position_dialog_open",
    "edit_reference_point_dialog_open",
    "laser_app_modal_blocks_canvas",
    keys::raster_image_import_modal_open,
    "simulator_load_modal_open",
    "material_preset_modal_blocks_canvas",
    "qr_code_dialog_open",
    "bitmap_trace_dialog_open",
    "vector_library_dialog_open",
    "vector_library_new_category_open",
    "show_hotkeys_popup",
    "show_about_popup",
};

// Removed together on a project or sheet change. "bitmap_trace_dialog_open"
// is not among them: a trace in progress outlives those changes.
constexpr std::array<std::string_view, 29> kDialogState{
    "tool_database_dialog_open",
    "save_toolpaths_dialog_open",
    "show_save_toolpaths_dialog",
    "save_toolpaths_fresh_open",
    "toolpath_summary_dialog_open",
    "show_toolpath_summary_dialog",
    "edit_material_dialog_open",
    "show_material_size_dialog",
    "show_tool_library_dialog",
    "tool_dialog_from_toolpath",
    "tool_dialog_for_drill",
    keys::show_toolpath_panel,
    "edit_home_position_dialog_open",
    "edit_reference_point_dialog_open",
    "laser_app_modal_blocks_canvas",
    keys::raster_image_import_modal_open,
    "raster_image_import_job",
    "simulator_load_modal_open",
    "material_preset_modal_blocks_canvas",
    "qr_code_dialog_open",
    "show_qr_code_dialog",
    "show_hotkeys_popup",
    "show_about_popup",
    "vector_library_dialog_open",
    "show_vector_library_dialog",
    "vector_library_new_category_open",
    "qr_code_dialog_draft",
    "simulator_load_job",
    slots::transform_tool_state.key(),
};

}  // namespace

// A dialog blocks only through a flag listed in kDialogFlags; one missing from that list does not
// count as open.
bool any_modal_dialog_open(const ui_memory::UiMemory& memory) {
  for (const std::string_view key : kDialogFlags) {
    if (flag(memory, key)) return true;
  }
  return false;
}

// Also drops jobs, drafts and the transform tool's state, so more than the open flags is lost.
// any_modal_dialog_open can still return true afterwards, through the bitmap trace.
void clear_modal_dialog_flags(ui_memory::UiMemory& memory) {
  for (const std::string_view key : kDialogState) memory.remove(Id(key));
}

// Popup, menu, dialog and toolpath panel are tried in that order and the first match takes the
// press, so one press never closes two of them. The result is true only when a popup takes it.
bool prepare_escape_dismiss(ui_memory::UiMemory& memory, const EscapeFacts& facts) {
  // Reset before the early return, so that a press from an earlier frame does not linger in frames
  // without one.
  for (const std::string_view key :
       {keys::escape_consumed, keys::escape_dismiss_dialog, keys::escape_close_context_menus,
        keys::escape_close_toolpath_panel}) {
    memory.set<bool>(Id(key), false);
  }
  memory.set<bool>(slots::context_menu_open_at_frame_start, facts.popup_open);
  if (!facts.escape_pressed) return false;

  if (facts.popup_open) {
    memory.set<bool>(Id(keys::escape_consumed), true);
    return true;
  }
  if (flag(memory, keys::top_nav_menu_open)) {
    // The menu bar closes its menu itself.
    memory.set<bool>(Id(keys::escape_consumed), true);
    return false;
  }
  // While the raster import flag is set no dialog is told to close, even if another one is open
  // too.
  if (any_modal_dialog_open(memory)) {
    memory.set<bool>(Id(keys::escape_consumed), true);
    // The raster import's progress dialog swallows Escape without closing.
    if (!flag(memory, keys::raster_image_import_modal_open)) memory.set<bool>(Id(keys::escape_dismiss_dialog), true);
    return false;
  }
  // With the panel closed as well, escape_consumed stays false and the press is left for other
  // readers.
  if (memory.get_or(slots::show_toolpath_panel, false)) {
    memory.set<bool>(Id(keys::escape_consumed), true);
    memory.set<bool>(Id(keys::escape_close_toolpath_panel), true);
  }
  return false;
}

}  // namespace app::project_screen
