#pragma once
// Small pictures beside the CNC settings: how the tool enters the material
// and on which side of the contour, and which way, a profile cuts. Each is
// a 78 x 78 area drawn afresh every frame from the names it is given.

#include <string_view>

#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolpath_panel_view {

inline constexpr float kDiagramSide = 78.0f;

// The colours of the pictures: K for the frame and the tool, the blue of the
// tool's centre dot (which follows the theme).
struct DiagramColors {
  widgets::Color32 k;
  widgets::Color32 dot;
};
DiagramColors diagram_colors(const widgets::Region& ui);

// The entry picture for "None", "Smooth", "ZigZag" or "Spiral" (any other
// name draws ZigZag), centred on `c`.
void paint_ramp_entry(widgets::Painter& painter, widgets::Vec2 c, std::string_view mode, const DiagramColors& colors);

// +1 when the tool travels to the left of the picture, -1 to the right.
int direction_sign(std::string_view side, std::string_view direction);

// The direction picture for the side ("Inside", "Outside", "On-line") and
// the direction ("Climb", "Conventional"), centred on `c`.
void paint_toolpath_direction(widgets::Painter& painter, widgets::Vec2 c, std::string_view side,
                              std::string_view direction, const DiagramColors& colors);

widgets::Response ramp_entry_diagram(widgets::Region& ui, std::string_view mode);
widgets::Response toolpath_direction_diagram(widgets::Region& ui, std::string_view side, std::string_view direction);

}  // namespace app::toolpath_panel_view
