#pragma once
// The settings of a laser operation in the panel's scroll body: the raster
// groups of fills and images, power, speed and cut settings, and a line's
// bridges.

#include <string_view>

#include "app/model/toolpath_panel/laser_section.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel_view {

// Every group of a laser operation, each in its own sidebar group.
void show_laser_section(widgets::Region& ui, CncSectionContext& cx);

// "Fill" and "Manual selection" of a fill, the image group of an image in
// a laser project; nothing else.
void show_raster_section(widgets::Region& ui, CncSectionContext& cx);

// The overscan switch, its Auto | Manual row and the distance line.
void overscan_controls(widgets::Region& ui, core_types::units::Unit unit, int decimals, bool& enabled,
                       float& percent, float cut_speed, float angle, std::string_view scan_word);

// The "Image edit" tab.
void image_edit_controls(widgets::Region& ui, core::image_adjust::ImageAdjust& adjust, float& gamma, bool& invert,
                         float& white_threshold);

}  // namespace app::toolpath_panel_view
