#pragma once
// The small accessors over the slots the shell reads and writes, and the
// reset every way of opening or making a project performs. An absent slot
// reads as its default.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/shell_slots.hpp"
#include "core/document/toolpath/tool_info.hpp"

namespace app::shell_slots {

using ui_memory::UiMemory;
using ToolInfo = core::project_store::ToolInfo;

// Flags; an absent or non-boolean slot reads false.
bool flag(const UiMemory& memory, const ui_memory::TypedId<bool>& slot);
void set_flag(UiMemory& memory, const ui_memory::TypedId<bool>& slot, bool value);

// The one-shot request to open the tool library dialog: true only when it
// was set to true, and then removed. A false request stays where it is.
bool take_show_tool_library_dialog(UiMemory& memory);

// Why the tool library dialog was opened; all five are removed when it
// closes, with or without a choice.
void remove_tool_picking_context(UiMemory& memory);

// Stores the chosen tool where the toolpath panel will look for it:
// roughing before clearance before the plain slot, by the picking context.
void store_chosen_tool(UiMemory& memory, ToolInfo tool);

// The shapes the open toolpath panel works on; without the slot, the
// selected shape as a one-element list, or nothing.
std::vector<std::size_t> selected_indices(const UiMemory& memory, std::optional<std::size_t> selected_shape);

// A new toolpath starts from what the canvas shows selected: the panel's
// shapes become "canvas_selected_indices", or the selected shape alone when
// that list is missing or empty; with neither, the panel's list is removed.
void start_panel_from_canvas_selection(UiMemory& memory, std::optional<std::size_t> selected_shape);

// Closing the toolpath panel removes its flag and its shapes together.
void close_toolpath_panel(UiMemory& memory);

std::string edit_toolpath_name(const UiMemory& memory);
std::optional<std::string> take_pending_delete_project_toolpath(UiMemory& memory);

// Removes every dialog-open flag and dialog state of the project screen.
void reset_project_screen_dialogs(UiMemory& memory);

// Performed whenever a project is opened or made: the simulator emptied (but
// kept when present), the first central tab, every dialog and the material,
// reference-point and home-position popups closed.
void reset_for_opened_project(UiMemory& memory);

}  // namespace app::shell_slots
