#pragma once
// Paints the letterbox, the material and the draft previews worked out by
// app/model/canvas/draft_ghosts.hpp, under the shapes of the canvas.

#include <span>

#include "app/model/canvas/draft_ghosts.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {

// The marks in order; grid lines and previews are clipped to `canvas` while
// a toolkit window is open. `border` outlines the material.
void show_letterbox_and_draft_ghosts(widgets::Painter& painter, std::span<const canvas::ghosts::GhostMark> marks,
                                     const canvas::Rect& canvas, theme::Color32 border);

}  // namespace app::canvas_ui
