#pragma once
// How the panel splits the column: a scroll body above a footer that is
// never covered. The footer's height is measured each frame and used by the
// next one, so the body is sized before the footer is drawn.

#include <optional>
#include <string_view>
#include <vector>

#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

inline constexpr float kFirstFooterHeight = 64.0f;
inline constexpr float kMinBodyHeight = 160.0f;
inline constexpr float kFooterGap = 8.0f;

// The footer height of the last frame, 64 before any was measured.
float footer_height(const UiMemory& memory, Id panel);
// Keeps a measured footer height when it is positive and finite.
void keep_footer_height(UiMemory& memory, Id panel, float measured);

// The bottom of the column: the right column's kept viewport bottom when it
// is finite, else the nearer of the panel's and the screen's bottoms (the
// panel's when that is not finite).
float column_bottom(const UiMemory& memory, float panel_bottom, float screen_bottom);

// The scroll body's height below `top`: what is left above the footer and
// its gap, at least 160.
float scroll_body_height(float bottom, float top, float footer);

}  // namespace app::toolpath_panel
