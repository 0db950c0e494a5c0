#pragma once
// The machine drawings of the project card, the new-project screen and the
// project kind badge: a CNC router cutting a groove, and a laser engraver
// burning a line, into the same block of stock. Plain vector drawings
// scaled to the rectangle they are given; they only paint.

struct ImDrawList;
struct ImVec2;

namespace app::welcome_screen {

// `highlight`: the card under the pointer (full-strength accent).
void draw_cnc_illustration(ImDrawList* list, const ImVec2& min, const ImVec2& max, bool highlight);
void draw_laser_illustration(ImDrawList* list, const ImVec2& min, const ImVec2& max, bool highlight);

}  // namespace app::welcome_screen
