#pragma once
// Small vector icons of the toolpath kinds and of the toolpaths tab's
// actions, painted into a given rectangle in a given colour. They keep no
// state; every size follows from the rectangle's smaller side, so an icon
// stays square and centred in a wide rectangle.

#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolpaths_tab_view {

using widgets::Painter;
using widgets::Rect;
using Color = theme::Color32;

// The colour with all four channels multiplied by `k` in linear light: a
// fainter, more transparent version of the same hue.
Color fainter(Color color, float k);

void draw_profile_icon(Painter& painter, const Rect& rect, Color color);
void draw_pocket_icon(Painter& painter, const Rect& rect, Color color);
void draw_vcarve_icon(Painter& painter, const Rect& rect, Color color);
void draw_drill_icon(Painter& painter, const Rect& rect, Color color);
void draw_fluting_icon(Painter& painter, const Rect& rect, Color color);
void draw_inlay_icon(Painter& painter, const Rect& rect, Color color);
void draw_end_mill_inlay_icon(Painter& painter, const Rect& rect, Color color);
void draw_laser_outline_icon(Painter& painter, const Rect& rect, Color color);
void draw_laser_fill_icon(Painter& painter, const Rect& rect, Color color);
void draw_home_position_icon(Painter& painter, const Rect& rect, Color color);
// The laser image operation's row icon: a framed picture with a hill.
void draw_laser_image_icon(Painter& painter, const Rect& rect, Color color);
// The icon a toolpath kind's list or menu row shows (toolpath_kind.hpp).
void draw_kind_icon(toolpath_model::KindIcon icon, Painter& painter, const Rect& rect, Color color);

// The toolbar's action icons.
void draw_save_icon(Painter& painter, const Rect& rect, Color color);
void draw_summary_icon(Painter& painter, const Rect& rect, Color color);
void draw_tool_database_icon(Painter& painter, const Rect& rect, Color color);
void draw_material_icon(Painter& painter, const Rect& rect, Color color);
void draw_reference_icon(Painter& painter, const Rect& rect, Color color);

// The summary dialog's header glyph: three bulleted lines.
void paint_list_glyph(Painter& painter, const Rect& rect, Color color);

}  // namespace app::toolpaths_tab_view
