#pragma once
// The machine drawings of the project card, the new-project screen and the
// project kind badge: a CNC router cutting a groove, and a laser engraver
// burning a line, into the same block of stock. Plain vector drawings
// scaled to the rectangle they are given; they only paint.

#include "app/ui/widgets/painter.hpp"

namespace app::welcome_screen {

// `highlight`: the card under the pointer (full-strength accent). `style`
// gives the text, weak text and faint background colours.
void draw_cnc_illustration(widgets::Painter& painter, const theme::Style& style, const widgets::Rect& rect,
                           bool highlight);
void draw_laser_illustration(widgets::Painter& painter, const theme::Style& style, const widgets::Rect& rect,
                             bool highlight);

}  // namespace app::welcome_screen
