#pragma once
// The Nest Parts panel's pictures: the method and rotation choice cards,
// the layout preview of a plan, the spacing diagram and the start-corner
// picker. Each reserves its space in the panel's flow and paints into it;
// the interactive ones change the value they are given when clicked.

#include <cstdint>

#include "app/model/drawing_ops/nest_prepare.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {

struct Ink {
  widgets::Color32 outline;
  widgets::Color32 accent;
  widgets::Color32 accent_fill;
  widgets::Color32 muted;
  widgets::Color32 sheet_fill;
  widgets::Color32 sheet_outline;
};
Ink ink(const widgets::Region& ui);

widgets::Color32 with_alpha(widgets::Color32 color, std::uint8_t alpha);

// Dashes 3 points long, gaps 2.5.
void dashed_rect(widgets::Painter& painter, const widgets::Rect& rect, widgets::Stroke stroke);

// The part symbol: an L in the square, turned counter-clockwise on screen by
// `angle` degrees about the square's centre.
void ell(widgets::Painter& painter, const widgets::Rect& square, widgets::Color32 fill, widgets::Stroke stroke,
         float angle);

// True when the value changed.
bool method_cards(widgets::Region& ui, bool& true_shape);
bool rotation_cards(widgets::Region& ui, std::uint8_t& rotation, bool offer_grain, bool offer_any_angle);
bool start_corner_picker(widgets::Region& ui, std::uint8_t& corner);

void layout_preview(widgets::Region& ui, const NestPlan& plan, const SheetRectangle& sheet, double margin);
void spacing_diagram(widgets::Region& ui);

}  // namespace app::drawing_ops
