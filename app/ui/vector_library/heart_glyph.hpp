#pragma once
// The vector library's glyph, a heart outline: the left toolbar's library
// button and the library dialogs' header tiles.

#include "app/ui/widgets/layout.hpp"

namespace app::vector_library_view {

// The heart in `rect` as a 1.85-point open stroke (width 0 when `color` is
// fully transparent).
void paint_vector_library_toolbar_icon(widgets::Painter& painter, const widgets::Rect& rect, widgets::Color32 color);

}  // namespace app::vector_library_view
