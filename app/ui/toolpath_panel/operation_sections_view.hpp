#pragma once
// The operation groups of a CNC toolpath: the pocket strategy with its
// picture and the manual selection, peck drilling, the fluting group with
// its profile picture, the V-carve depth and V-bit sections, and the inlay
// lengths.

#include <optional>

#include "app/model/toolpath_panel/operation_sections.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolpath_panel_view {

// The pocket strategy group; true when the pocket is cut with a tapered
// ball nose.
bool show_pocket_strategy(widgets::Region& ui, CncSectionContext& cx);
void show_manual_selection(widgets::Region& ui, CncSectionContext& cx);

// "Raster angle:" with its field; true when the user changed the angle.
bool raster_angle_field(widgets::Region& ui, bool& vertical, float& angle);

void paint_pocket_clearing_strategy(widgets::Painter& painter, widgets::Vec2 corner, bool zigzag,
                                    widgets::Color32 foreground);
widgets::Response pocket_clearing_strategy_diagram(widgets::Region& ui, bool zigzag);

void show_peck_drilling(widgets::Region& ui, CncSectionContext& cx);

void paint_flute_profile(widgets::Painter& painter, widgets::Vec2 corner, const toolpath_panel::FluteDiagram& d,
                         widgets::Color32 foreground, widgets::Color32 profile);
widgets::Response flute_profile_diagram(widgets::Region& ui, const core::project_store::FlutingSettings& settings,
                                        float start_depth, float finish_depth, float step_down);
void show_fluting_section(widgets::Region& ui, CncSectionContext& cx);

// The planned depth of the frame's selection for its tool (the memo).
std::optional<float> frame_planned_depth(CncSectionContext& cx);
void show_vcarve_carve_depth(widgets::Region& ui, CncSectionContext& cx, std::optional<float> planned);
void show_vcarve_sections(widgets::Region& ui, CncSectionContext& cx);
// The V-bit of the given included angle and tip sunk half way into the
// material, in a 78-point square.
widgets::Response show_vbit_depth_diagram(widgets::Region& ui, float included_angle, float tip_diameter);

void show_inlay_settings(widgets::Region& ui, CncSectionContext& cx, bool end_mill);

}  // namespace app::toolpath_panel_view
