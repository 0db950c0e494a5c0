/*
 * Keeps the project screen's modal flags and decides, once per frame, who takes an Escape press.
 * All state lives in the UiMemory passed in: dialogs are seen through their flags, and the routing
 * leaves its answer in the escape keys for others to act on. The routing relies on the same modal
 * test that blocks the canvas, so a flag added there also starts to take Escape. Clearing works
 * from a separate, longer list that holds jobs and drafts besides the flags.
 */
#include "app/model/screen_state/dialog_flags.hpp"

#include <array>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/slots/trace_dialog_slots.hpp"
#include "app/model/slots/vector_library_slots.hpp"

namespace app::project_screen {

using ui_memory::Id;

namespace {

// Removed together on a project or sheet change. "bitmap_trace_dialog_open"
// is not among them: a trace in progress outlives those changes.
constexpr std::array<Id, 29> kDialogState{
    slots::tool_database_dialog_open.id(),
    slots::save_toolpaths_dialog_open.id(),
    slots::show_save_toolpaths_dialog.id(),
    slots::save_toolpaths_fresh_open.id(),
    slots::toolpath_summary_dialog_open.id(),
    slots::show_toolpath_summary_dialog.id(),
    slots::edit_material_dialog_open.id(),
    slots::show_material_size_dialog.id(),
    slots::show_tool_library_dialog.id(),
    slots::tool_dialog_from_toolpath.id(),
    slots::tool_dialog_for_drill.id(),
    slots::show_toolpath_panel.id(),
    slots::edit_home_position_dialog_open.id(),
    slots::edit_reference_point_dialog_open.id(),
    slots::laser_app_modal_blocks_canvas.id(),
    slots::raster_image_import_modal_open.id(),
    slots::raster_image_import_job.id(),
    slots::simulator_load_modal_open.id(),
    slots::material_preset_modal_blocks_canvas.id(),
    slots::qr_code_dialog_open.id(),
    slots::show_qr_code_dialog.id(),
    slots::show_hotkeys_popup.id(),
    slots::show_about_popup.id(),
    slots::vector_library_dialog_open.id(),
    slots::show_vector_library_dialog.id(),
    slots::vector_library_new_category_open.id(),
    slots::qr_code_dialog_draft.id(),
    slots::simulator_load_job.id(),
    slots::transform_tool_state.id(),
};

}  // namespace

// An absent flag reads as false, so removing a flag and storing false count the same here.
// show_toolpath_panel and top_nav_menu_open are not tested, because neither is modal;
// prepare_escape_dismiss looks at them separately.
bool any_modal_dialog_open(const ui_memory::UiMemory& memory) {
  // In the order they are tested.
  return memory.get_or(slots::tool_database_dialog_open, false) ||
         memory.get_or(slots::save_toolpaths_dialog_open, false) ||
         memory.get_or(slots::toolpath_summary_dialog_open, false) ||
         memory.get_or(slots::edit_material_dialog_open, false) ||
         memory.get_or(slots::edit_home_position_dialog_open, false) ||
         memory.get_or(slots::edit_reference_point_dialog_open, false) ||
         memory.get_or(slots::laser_app_modal_blocks_canvas, false) ||
         memory.get_or(slots::raster_image_import_modal_open, false) ||
         memory.get_or(slots::simulator_load_modal_open, false) ||
         memory.get_or(slots::material_preset_modal_blocks_canvas, false) ||
         memory.get_or(slots::qr_code_dialog_open, false) || memory.get_or(slots::bitmap_trace_dialog_open, false) ||
         memory.get_or(slots::vector_library_dialog_open, false) ||
         memory.get_or(slots::vector_library_new_category_open, false) ||
         memory.get_or(slots::show_hotkeys_popup, false) || memory.get_or(slots::show_about_popup, false);
}

void clear_modal_dialog_flags(ui_memory::UiMemory& memory) {
  // Removal goes by id and names no value type, which lets flags, jobs and drafts share one loop.
  // Afterwards any_modal_dialog_open can still be true, but only through bitmap_trace_dialog_open.
  for (const Id key : kDialogState) memory.remove(key);
}

// Tests the takers in a fixed order and stops at the first. With edit_material_dialog_open and
// show_toolpath_panel both set, one press sets escape_consumed and escape_dismiss_dialog, and the
// panel has to wait for a later press.
bool prepare_escape_dismiss(ui_memory::UiMemory& memory, const EscapeFacts& facts) {
  // The resets come before the early return, so an answer from the last frame cannot be acted on
  // again in a frame without Escape.
  memory.set(slots::escape_consumed, false);
  memory.set(slots::escape_dismiss_dialog, false);
  memory.set(slots::escape_close_context_menus, false);
  memory.set(slots::escape_close_toolpath_panel, false);
  memory.set<bool>(slots::context_menu_open_at_frame_start, facts.popup_open);
  if (!facts.escape_pressed) return false;

  // The one path that returns true. The caller closes the popups itself, so no dismiss key is set
  // and a dialog under the popup stays.
  if (facts.popup_open) {
    memory.set<bool>(slots::escape_consumed, true);
    return true;
  }
  // Must come before the dialog test: with a menu and a dialog both open, the press belongs to the
  // menu and the dialog stays up.
  if (memory.get_or(slots::top_nav_menu_open, false)) {
    // The menu bar closes its menu itself.
    memory.set<bool>(slots::escape_consumed, true);
    return false;
  }
  // Each modal flag consumes the press. If the raster import is open together with another dialog,
  // neither is told to dismiss.
  if (any_modal_dialog_open(memory)) {
    memory.set<bool>(slots::escape_consumed, true);
    // The raster import's progress dialog swallows Escape without closing.
    if (!memory.get_or(slots::raster_image_import_modal_open, false)) {
      memory.set<bool>(slots::escape_dismiss_dialog, true);
    }
    return false;
  }
  if (memory.get_or(slots::show_toolpath_panel, false)) {
    memory.set<bool>(slots::escape_consumed, true);
    memory.set<bool>(slots::escape_close_toolpath_panel, true);
  }
  // Reached both when the panel took the press and when nothing did; escape_consumed tells the two
  // apart, the return value does not.
  return false;
}

}  // namespace app::project_screen
