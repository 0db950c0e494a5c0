#pragma once
// Interface-memory slots of the tool library window.

#include "app/model/ui_memory.hpp"

namespace app::tool_library {
struct ToolPreselect;
}  // namespace app::tool_library

namespace app::slots {

// The tool the window's opener wants selected when it opens.
inline constexpr ui_memory::Slot<tool_library::ToolPreselect> tool_dialog_preselect{"tool_dialog_preselect"};

}  // namespace app::slots
