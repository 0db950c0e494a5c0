#pragma once
// Cutter pictures painted with the widget kit's painter: the steps that
// app/model/tool_library/illustrations lists, and the two areas that show
// them (the V-bit depth diagram and the kind illustration of the details).

#include <span>

#include "app/model/tool_library/illustrations.hpp"
#include "app/model/tool_library/library_tool.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::tool_library_ui {

void paint_steps(widgets::Painter& painter, std::span<const tool_library::Step> steps);

// The glyph centred in `rect`, in `color`.
void paint_cutter_glyph(widgets::Painter& painter, const widgets::Rect& rect, theme::Color32 color);

// A 78 x 78 area with the V-bit sunk half way into the material.
void show_vbit_depth_diagram(double included_angle_deg, double tip_diameter);
// The same picture painted into `area` (78 x 78 points), for callers that
// lay out their own space.
void paint_vbit_depth_diagram(widgets::Painter& painter, const widgets::Rect& area, double included_angle_deg,
                              double tip_diameter);

// A 168 x 168 area with the cutter of the kind, and the kind's name on hover.
void show_tool_type_illustration(tool_library::ToolType type, double included_angle_deg, double tip_diameter);

}  // namespace app::tool_library_ui
