#pragma once
// Interface-memory slots of the right column.

#include "app/model/ui_memory.hpp"

namespace app::slots {

// The bottom of the right panel's scroll body in its last frame: the
// region's maximum bottom plus the area's scroll offset.
inline constexpr ui_memory::Slot<float> right_panel_viewport_bottom{"right_panel_scroll_viewport_bottom_y_v1"};

}  // namespace app::slots
