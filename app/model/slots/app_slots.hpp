#pragma once
// Interface-memory slots the application keeps for every screen.

#include <cstdint>

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// The system's light or dark theme could be read, so "System" is offered.
inline constexpr ui_memory::Slot<bool> os_theme_known{"os_theme_known"};

// The open project measures in inches.
inline constexpr ui_memory::Slot<bool> project_unit_is_inch{"project_unit_is_inch"};

// The frame of the last Tab press and the field focused in the last frame,
// to select a field's text when Tab moves the focus onto it.
inline constexpr ui_memory::Slot<std::uint64_t> tab_focus_last_tab_frame{"select_text_on_tab_focus_last_tab_frame"};
inline constexpr ui_memory::Slot<std::uint64_t> tab_focus_last_focus{"select_text_on_tab_focus_last_focus"};

// The bottom of the right panel's scroll body in its last frame: the
// region's maximum bottom plus the area's scroll offset.
inline constexpr ui_memory::Slot<float> right_panel_viewport_bottom{"right_panel_scroll_viewport_bottom_y_v1"};

// Which view the right column's scroll area showed in its last frame; a
// new one starts at the top.
inline constexpr ui_memory::Slot<std::uint32_t> right_sidebar_scroll_view{"right_sidebar_scroll_view_key_v1"};

// A scroll area goes back to the top in its next frame, per area
// (`.at(its interface id)`).
inline constexpr ui_memory::Slot<bool> scroll_area_reset{"scroll_area_reset"};

}  // namespace app::slots
