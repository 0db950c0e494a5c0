#pragma once
// The interface-memory slots the shell itself reads and writes, with the
// small accessors that wrap them, and the reset every way of opening or
// making a project performs. All of them are temporary: never saved. An
// absent slot reads as its default.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/canvas/canvas_slots.hpp"
#include "app/model/project_screen/project_screen_slots.hpp"
#include "app/model/right_column/right_column_slots.hpp"
#include "app/model/sim/toolpath_simulator.hpp"
#include "app/model/ui_memory.hpp"
#include "core/document/toolpath/tool_info.hpp"

namespace app::shell_slots {

using ui_memory::UiMemory;
using ToolInfo = core::project_store::ToolInfo;

namespace keys {
inline constexpr std::string_view welcome_hero_gfx_ready = "welcome_hero_gfx_ready";
inline constexpr std::string_view welcome_hero_started_at = "welcome_hero_started_at";  // double seconds
inline constexpr std::string_view os_theme_known = "os_theme_known";
inline constexpr std::string_view project_unit_is_inch = "project_unit_is_inch";
inline constexpr std::string_view show_tool_library_dialog = "show_tool_library_dialog";
inline constexpr std::string_view tool_dialog_from_toolpath = "tool_dialog_from_toolpath";
inline constexpr std::string_view tool_dialog_for_drill = "tool_dialog_for_drill";
inline constexpr std::string_view tool_dialog_for_vcarve = "tool_dialog_for_vcarve";
inline constexpr std::string_view tool_dialog_for_clearance = "tool_dialog_for_clearance";
inline constexpr std::string_view tool_dialog_for_roughing = "tool_dialog_for_roughing";
inline constexpr std::string_view selected_roughing_tool = "selected_roughing_tool_from_database";
inline constexpr std::string_view selected_clearance_tool = "selected_clearance_tool_from_database";
inline constexpr std::string_view selected_tool = "selected_tool_from_database";
// Another tool was chosen while the toolpath panel holds unsaved changes:
// the panel asks before it closes, and the tool waits for the answer.
inline constexpr std::string_view leave_toolpath_panel = "leave_toolpath_panel";
inline constexpr std::string_view tool_after_toolpath_panel = "tool_after_toolpath_panel";
// The open toolpath panel's footer found changes that are not saved.
inline constexpr std::string_view toolpath_panel_unsaved_changes = "toolpath_panel_unsaved_changes";
// The panel's question about its unsaved changes waits for the frame's
// blocking step (a flag), and the user's answer for the panel's next
// frame (a native_dialogs::Answer).
inline constexpr std::string_view toolpath_panel_leave_question = "toolpath_panel_leave_question";
inline constexpr std::string_view toolpath_panel_leave_answer = "toolpath_panel_leave_answer";
// Whether a popup was open when the frame began; read by the canvas's pointer handling.
inline constexpr std::string_view context_menu_open_at_frame_start = "context_menu_open_at_frame_start";
inline constexpr std::string_view tab_focus_last_tab_frame = "select_text_on_tab_focus_last_tab_frame";
inline constexpr std::string_view tab_focus_last_focus = "select_text_on_tab_focus_last_focus";
inline constexpr std::string_view pending_inlay_plug_edit = "pending_inlay_plug_edit";
inline constexpr std::string_view pending_delete_project_toolpath = "pending_delete_project_toolpath";  // std::string

// The toolpath settings panel's unscoped keys (its panel temps hang below
// its own id, see app/model/toolpath_panel/panel_temps.hpp).
inline constexpr std::string_view toolpath_panel_mode = "toolpath_panel_mode";  // std::string
inline constexpr std::string_view live_draft_toolpath_name = "live_draft_toolpath_name";  // std::string
inline constexpr std::string_view current_project_id = "current_project_id";  // std::string
inline constexpr std::string_view toolpath_options_unit = "toolpath_options_unit";  // core_types::units::Unit
inline constexpr std::string_view toolpath_panel_is_vcarve = "toolpath_panel_is_vcarve";
inline constexpr std::string_view toolpath_panel_is_laser_image = "toolpath_panel_is_laser_image";
inline constexpr std::string_view composite_inverted_memo = "composite_inverted_memo";
inline constexpr std::string_view clearance_tool_slot = "clearance_tool_slot";  // std::size_t
inline constexpr std::string_view start_point_pick_changed = "start_point_pick_changed";
inline constexpr std::string_view vector_selection_mode = "toolpath_options_vector_selection_mode";
inline constexpr std::string_view vector_selected_layers = "toolpath_options_vector_selected_layers";
inline constexpr std::string_view vector_layer_cut_order = "toolpath_options_vector_layer_cut_order";
// Flags the panel publishes for the canvas's tab placement, fill-island
// tuning and start-point picking.
inline constexpr std::string_view cnc_tab_canvas_placement_active = "cnc_tab_canvas_placement_active";
inline constexpr std::string_view cnc_tab_place_active = "cnc_tab_place_active";
inline constexpr std::string_view cnc_tab_auto_mode = "cnc_tab_auto_mode";
inline constexpr std::string_view cnc_tabs_enabled_panel = "cnc_tabs_enabled_panel";
inline constexpr std::string_view cnc_tab_toolpath_key = "cnc_tab_toolpath_key";
inline constexpr std::string_view laser_tab_canvas_placement_active = "laser_tab_canvas_placement_active";
inline constexpr std::string_view laser_tab_place_active = "laser_tab_place_active";
inline constexpr std::string_view laser_tab_auto_mode = "laser_tab_auto_mode";
inline constexpr std::string_view laser_tabs_enabled_panel = "laser_tabs_enabled_panel";
inline constexpr std::string_view laser_tab_toolpath_key = "laser_tab_toolpath_key";
inline constexpr std::string_view pocket_manual_tune_toolpath_key = "pocket_manual_tune_toolpath_key";
inline constexpr std::string_view hovered_start_anchor = "profile_hovered_start_anchor";

// A popup's stored state lives under the popup's id combined with this.
inline constexpr std::string_view popup_state = "popup_struct";
}  // namespace keys

// Flags; an absent or non-boolean slot reads false.
bool flag(const UiMemory& memory, std::string_view key);
void set_flag(UiMemory& memory, std::string_view key, bool value);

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
