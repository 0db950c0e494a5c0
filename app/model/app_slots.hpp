#pragma once
// Interface-memory slots the application keeps for every screen.

#include <cstdint>

#include "app/model/ui_memory.hpp"

namespace app::slots {

// The system's light or dark theme could be read, so "System" is offered.
inline constexpr ui_memory::Slot<bool> os_theme_known{"os_theme_known"};

// The open project measures in inches.
inline constexpr ui_memory::Slot<bool> project_unit_is_inch{"project_unit_is_inch"};

// The frame of the last Tab press and the field focused in the last frame,
// to select a field's text when Tab moves the focus onto it.
inline constexpr ui_memory::Slot<std::uint64_t> tab_focus_last_tab_frame{"select_text_on_tab_focus_last_tab_frame"};
inline constexpr ui_memory::Slot<std::uint64_t> tab_focus_last_focus{"select_text_on_tab_focus_last_focus"};

}  // namespace app::slots
