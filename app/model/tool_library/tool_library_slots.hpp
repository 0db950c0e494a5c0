#pragma once
// Interface-memory slots of the tool library window.

#include "app/model/ui_memory.hpp"

namespace app::tool_library {
struct ToolPreselect;
}  // namespace app::tool_library

namespace app::slots {

// The tool the window's opener wants selected when it opens.
inline constexpr ui_memory::Slot<tool_library::ToolPreselect> tool_dialog_preselect{"tool_dialog_preselect"};

// The window is open; the project screen blocks the canvas meanwhile.
inline constexpr ui_memory::Slot<bool> tool_database_dialog_open{"tool_database_dialog_open"};

}  // namespace app::slots
