/*
 * Reads and writes the shell's named slots in interface memory, which is the state these functions
 * share. Starting a toolpath panel fills its shape list from the canvas, reading falls back to the
 * selected shape, and closing removes the list again. The tool library's picking flags steer where
 * a chosen tool is stored. Opening a project resets the simulator, the tab, the dialogs and the
 * popups in one call.
 */
#include "app/model/screen_state/slot_accessors.hpp"

#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::shell_slots {

bool flag(const UiMemory& memory, const ui_memory::TypedId<bool>& slot) { return memory.get_or(slot, false); }

void set_flag(UiMemory& memory, const ui_memory::TypedId<bool>& slot, bool value) { memory.set(slot, value); }

bool take_show_tool_library_dialog(UiMemory& memory) {
  if (!memory.get_or(slots::show_tool_library_dialog, false)) return false;
  memory.remove(slots::show_tool_library_dialog);
  return true;
}

void remove_tool_picking_context(UiMemory& memory) {
  for (const ui_memory::TypedId<bool>& reason :
       {slots::tool_dialog_from_toolpath, slots::tool_dialog_for_drill, slots::tool_dialog_for_vcarve,
        slots::tool_dialog_for_clearance, slots::tool_dialog_for_roughing}) {
    memory.remove(reason);
  }
}

void store_chosen_tool(UiMemory& memory, ToolInfo tool) {
  // The picking flags are read here but not removed, so this has to run before
  // remove_tool_picking_context; afterwards a roughing tool would land in the plain slot.
  if (memory.get_or(slots::tool_dialog_for_roughing, false)) {
    memory.set(slots::selected_roughing_tool, std::move(tool));
  } else if (memory.get_or(slots::tool_dialog_for_clearance, false)) {
    memory.set(slots::selected_clearance_tool, std::move(tool));
  } else {
    memory.set(slots::selected_tool, std::move(tool));
  }
}

std::vector<std::size_t> selected_indices(const UiMemory& memory, std::optional<std::size_t> selected_shape) {
  // A stored list wins even when it is empty; the fallback is for a missing slot.
  if (auto stored = memory.get<std::vector<std::size_t>>(slots::selected_indices)) return std::move(*stored);
  if (selected_shape) return {*selected_shape};
  return {};
}

void start_panel_from_canvas_selection(UiMemory& memory, std::optional<std::size_t> selected_shape) {
  std::vector<std::size_t> shown = memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  if (shown.empty() && selected_shape) shown.push_back(*selected_shape);
  if (shown.empty()) {
    // Removed and not stored empty, since selected_indices would return an empty list as it is and
    // skip its fallback.
    memory.remove(slots::selected_indices);
  } else {
    memory.set<std::vector<std::size_t>>(slots::selected_indices, std::move(shown));
  }
}

void close_toolpath_panel(UiMemory& memory) {
  memory.remove(slots::show_toolpath_panel);
  memory.remove(slots::selected_indices);
  // A question or answer about leaving that stayed behind would still be there when the panel is
  // next opened.
  memory.remove(slots::toolpath_panel_unsaved_changes);
  memory.remove(slots::toolpath_panel_leave_question);
  memory.remove(slots::toolpath_panel_leave_answer);
}

std::string edit_toolpath_name(const UiMemory& memory) {
  return memory.get_or<std::string>(slots::edit_toolpath_name, std::string());
}

std::optional<std::string> take_pending_delete_project_toolpath(UiMemory& memory) {
  return memory.take(slots::pending_delete_project_toolpath);
}

void reset_project_screen_dialogs(UiMemory& memory) { project_screen::clear_modal_dialog_flags(memory); }

void reset_for_opened_project(UiMemory& memory) {
  toolpath_sync::clear_toolpath_simulator(memory);

  memory.set<std::size_t>(slots::central_tab_index, 0);

  reset_project_screen_dialogs(memory);

  for (const ui_memory::TypedId<bool>& popup : {slots::edit_material_popup, slots::toolpaths_tab_material_popup,
                                                 slots::edit_reference_popup, slots::edit_home_position_popup}) {
    set_flag(memory, popup, false);
  }
  // The state of the two material popups sits under an id derived from the popup's own, so setting
  // the flag to false does not clear it.
  for (const ui_memory::TypedId<bool>& popup : {slots::toolpaths_tab_material_popup, slots::edit_material_popup}) {
    memory.remove(popup.id().with(keys::popup_state));
  }
}

}  // namespace app::shell_slots
