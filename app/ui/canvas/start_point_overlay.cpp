/*
 * Paints the dots as filled circles in list order, so the hovered one ends on top only if the
 * caller lists it last.
 */
#include "app/ui/canvas/start_point_overlay.hpp"

namespace app::start_point_overlay {

namespace sps = start_point_selection;

void paint_start_point_selection_overlay(widgets::Painter& painter, const std::vector<sps::StartPointDot>& dots) {
  for (const sps::StartPointDot& dot : dots) {
    painter.circle_filled(widgets::Vec2{dot.center.x, dot.center.y}, dot.radius,
                          widgets::Color32{sps::kDotRed, sps::kDotGreen, sps::kDotBlue, dot.alpha});
  }
}

}  // namespace app::start_point_overlay
