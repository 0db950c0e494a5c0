#pragma once
// Outlines of the drawing tools' shapes for icons and the arc being drafted,
// in the screen coordinates they are given (y down). Each paints with a
// stroke of width 2 in the given colour; a fully transparent colour paints
// nothing. Closed outlines repeat their first point at the end. Rotations
// are degrees.

#include "app/model/drawing_ops/arc_helpers.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets {
class Painter;
}

namespace app::drawing_ops {

// The rectangle centred on origin + offset, turned by `rotation`, as four
// line segments.
void draw_square(widgets::Painter& painter, widgets::Color32 color, widgets::Vec2 origin, widgets::Vec2 offset,
                 float width, float height, float rotation);
// 64 segments around the centre.
void draw_circle(widgets::Painter& painter, widgets::Color32 color, widgets::Vec2 origin, widgets::Vec2 offset,
                 float radius);
// 48 segments, turned by `rotation`.
void draw_ellipse(widgets::Painter& painter, widgets::Color32 color, widgets::Vec2 origin, widgets::Vec2 offset,
                  float radius_x, float radius_y, float rotation);
// At least 3 sides; vertex 0 points up at rotation 0.
void draw_polygon(widgets::Painter& painter, int sides, widgets::Color32 color, widgets::Vec2 origin,
                  widgets::Vec2 offset, float radius, float rotation);

// The arc being drafted from `start` to `end` about `center`, 32 segments
// at the start's distance, travelling as `clockwise` says (increasing
// angles when set); nothing for a stroke not above 0 wide or fully
// transparent.
void draw_arc_preview_fixed_endpoints(widgets::Painter& painter, bool clockwise, widgets::Stroke stroke,
                                      widgets::Vec2 start, widgets::Vec2 end, widgets::Vec2 center);

}  // namespace app::drawing_ops
