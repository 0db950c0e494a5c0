#pragma once
// Interface-memory slots of the project screen that every part of it may
// raise or read.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// An edit changed what the toolpaths are made from (shapes, their
// selection, a toolpath's settings); the simulator takes the flag and
// loads the program again.
inline constexpr ui_memory::Slot<bool> toolpaths_updated{"toolpaths_updated"};

// The toolpath settings panel is open in the right column.
inline constexpr ui_memory::Slot<bool> show_toolpath_panel{"show_toolpath_panel"};

// The name of the toolpath the open panel edits; absent for a new one.
inline constexpr ui_memory::Slot<std::string> edit_toolpath_name{"edit_toolpath_name"};

// The shapes the open toolpath panel works on (indices into the active
// sheet's drawing).
inline constexpr ui_memory::Slot<std::vector<std::size_t>> selected_indices{"selected_indices"};

// The star editor is open: the canvas previews the star its texts describe.
inline constexpr ui_memory::Slot<bool> star_edit_overlay{"star_edit_overlay"};

// The material size dialog is open.
inline constexpr ui_memory::Slot<bool> show_material_size_dialog{"show_material_size_dialog"};

// --- the frame ------------------------------------------------------------------

// Whether the left and the right side panel are open.
inline constexpr ui_memory::Slot<bool> left_sidebar_open{"left_sidebar_open"};
inline constexpr ui_memory::Slot<bool> right_sidebar_open{"right_sidebar_open"};

// Whether the window was wide enough for both panels in the last frame.
inline constexpr ui_memory::Slot<bool> sidebars_was_wide{"sidebars_was_wide"};

// The central tab shown: 0 "Draw", 1 "Simulate".
inline constexpr ui_memory::Slot<std::size_t> central_tab_index{"project_screen_central_tab_index"};

// Going from "Draw" to "Simulate" asks the simulator to fit its view again.
inline constexpr ui_memory::Slot<bool> reset_toolpath_view{"reset_toolpath_view"};

// The identity of the project the last frame showed; a new one resyncs the
// toolpaths.
inline constexpr ui_memory::Slot<std::string> last_project_id{"last_project_id"};

// The toolpath store was brought in step with the project once.
inline constexpr ui_memory::Slot<bool> toolpaths_synced{"toolpaths_synced"};

// The shape selected in the last frame, to refill the shape fields when it
// changes.
inline constexpr ui_memory::Slot<std::optional<std::size_t>> prev_selected_index{"prev_selected_index"};

// --- requests the frame takes -----------------------------------------------------

// The name of the toolpath whose shapes become the canvas's selection.
inline constexpr ui_memory::Slot<std::string> select_toolpath_shapes{"select_toolpath_shapes"};

// Copy or paste the selected shapes.
inline constexpr ui_memory::Slot<bool> do_copy{"do_copy"};
inline constexpr ui_memory::Slot<bool> do_paste{"do_paste"};

// Drop the guideline, join or trim tool's state.
inline constexpr ui_memory::Slot<bool> clear_guideline_state{"clear_guideline_state"};
inline constexpr ui_memory::Slot<bool> clear_join_state{"clear_join_state"};
inline constexpr ui_memory::Slot<bool> clear_trim_state{"clear_trim_state"};

// --- Escape and the open menus --------------------------------------------------

// This frame's Escape was taken by something; nothing else acts on it.
inline constexpr ui_memory::Slot<bool> escape_consumed{"escape_consumed"};
// This frame's Escape closes the dialog on top.
inline constexpr ui_memory::Slot<bool> escape_dismiss_dialog{"escape_dismiss_dialog"};
// This frame's Escape closes the open context menus.
inline constexpr ui_memory::Slot<bool> escape_close_context_menus{"escape_close_context_menus"};
// This frame's Escape closes the toolpath settings panel.
inline constexpr ui_memory::Slot<bool> escape_close_toolpath_panel{"escape_close_toolpath_panel"};

// The laser application's modal and the material preset modal are open;
// either keeps the canvas from taking input.
inline constexpr ui_memory::Slot<bool> laser_app_modal_blocks_canvas{"laser_app_modal_blocks_canvas"};
inline constexpr ui_memory::Slot<bool> material_preset_modal_blocks_canvas{"material_preset_modal_blocks_canvas"};

// A menu of the top bar is open.
inline constexpr ui_memory::Slot<bool> top_nav_menu_open{"top_nav_menu_open"};

}  // namespace app::slots
