#pragma once
// Paints the start-point dots of the simulator's Top view: the candidates
// small and half-transparent, the hovered one larger and opaque, after the
// view's own content.

#include <vector>

#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::start_point_overlay {

void paint_start_point_selection_overlay(widgets::Painter& painter,
                                         const std::vector<start_point_selection::StartPointDot>& dots);

}  // namespace app::start_point_overlay
