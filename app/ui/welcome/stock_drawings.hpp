#pragma once
// Small stock drawings shared by the new-project form and the project
// screen's material and reference-point popups.

#include "app/model/theme/theme_style.hpp"

struct ImDrawList;
struct ImVec2;

namespace app::stock_drawings {

// Takes a 96 x 100 area at the cursor and draws in it a block with the
// stock's proportions and its size as caption; an invalid width or a size
// not above 0 leaves the area empty.
void paint_stock_preview(bool width_valid, float w, float h);

// The outline of a block of stock, centred on the rectangle.
void paint_material_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, theme::Color32 color);

// Takes a 160 x 116 area at the cursor: the material with its five X0 Y0
// points; a click on a point selects it (the selection shows at once).
// Each point is noted for the test state file as "reference_point_" and
// its name ("reference_point_Top left").
// True when the selection changed.
bool reference_point_picker(int& selected);

}  // namespace app::stock_drawings
