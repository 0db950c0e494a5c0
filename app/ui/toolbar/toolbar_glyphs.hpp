#pragma once
// The left toolbar's button faces: small vector glyphs painted with lines,
// polylines, circles and rectangles into the button's square (points, y
// down). A glyph of a tool that is on takes the active colour instead of
// the icon colour.

#include <vector>

#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolbar_ui {

using toolbar::Tool;
using toolbar::ToolbarColors;
using widgets::Painter;
using widgets::Rect;
using widgets::Vec2;

// The button square shrunk on every side by 0.203 of its width.
Rect icon_inset(const Rect& button);

// Paints the face of `tool` in the button square.
void paint_tool_glyph(Painter& painter, Tool tool, const Rect& button, const ToolbarColors& colors, bool on);

// The segments + 1 points of a half circle: the left half from the bottom
// over the leftmost point to the top, the right half from the top over the
// rightmost point to the bottom.
std::vector<Vec2> join_icon_vertical_semicircle_points(bool left, int segments, Vec2 center, float radius);

// Shape outlines of the drawing tools, also used by other faces.
void draw_square(Painter& painter, widgets::Color32 color, Vec2 center, float width, float height);
// The vertices of a star, alternating outer and inner, the first pointing up.
std::vector<Vec2> star_vertices(Vec2 center, float outer_radius, float inner_ratio, int points);

}  // namespace app::toolbar_ui
