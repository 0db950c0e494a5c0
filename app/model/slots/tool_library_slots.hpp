#pragma once
// Interface-memory slots of the tool library window.

#include "app/model/base/ui_memory.hpp"

namespace app::tool_library {
struct ToolPreselect;
}  // namespace app::tool_library

namespace core::project_store {
struct ToolInfo;
}  // namespace core::project_store

namespace app::slots {

// The tool the window's opener wants selected when it opens.
inline constexpr ui_memory::Slot<tool_library::ToolPreselect> tool_dialog_preselect{"tool_dialog_preselect"};

// The window is open; the project screen blocks the canvas meanwhile.
inline constexpr ui_memory::Slot<bool> tool_database_dialog_open{"tool_database_dialog_open"};

// A request to open the window, taken when it opens.
inline constexpr ui_memory::Slot<bool> show_tool_library_dialog{"show_tool_library_dialog"};

// Why the window was opened: from the toolpath panel, for a drill, a V-bit,
// a pocket's clearance tool or its roughing tool. All are removed when the
// window closes.
inline constexpr ui_memory::Slot<bool> tool_dialog_from_toolpath{"tool_dialog_from_toolpath"};
inline constexpr ui_memory::Slot<bool> tool_dialog_for_drill{"tool_dialog_for_drill"};
inline constexpr ui_memory::Slot<bool> tool_dialog_for_vcarve{"tool_dialog_for_vcarve"};
inline constexpr ui_memory::Slot<bool> tool_dialog_for_clearance{"tool_dialog_for_clearance"};
inline constexpr ui_memory::Slot<bool> tool_dialog_for_roughing{"tool_dialog_for_roughing"};

// The tool chosen in the window, for the panel's roughing tool, its
// clearance tool or its one tool. The panel's list of recent tools hands a
// core::settings::RecentTool over under the same key texts instead; the
// panel takes either (see toolpath_panel/tool_choice.hpp).
inline constexpr ui_memory::Slot<core::project_store::ToolInfo> selected_roughing_tool{
    "selected_roughing_tool_from_database"};
inline constexpr ui_memory::Slot<core::project_store::ToolInfo> selected_clearance_tool{
    "selected_clearance_tool_from_database"};
inline constexpr ui_memory::Slot<core::project_store::ToolInfo> selected_tool{"selected_tool_from_database"};

}  // namespace app::slots
