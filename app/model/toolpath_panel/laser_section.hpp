#pragma once
// The laser operation's settings without a window: speeds, kerf and raster
// lengths shown in millimetres whatever the project unit, the passes, the
// raster's DPI and overscan texts, the image adjustments, and which groups
// an operation shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/toolpath_panel/panel_frame_state.hpp"

namespace app::toolpath_panel {

// --- power, speed and cut settings -----------------------------------------------------

// The cut speed under "Speed (mm/min):".
float laser_speed_shown_mm(float stored, core_types::units::Unit unit);
// A typed speed in mm/min: at least 0.1 project units per minute, back in
// the project unit.
float laser_speed_entered_mm(float typed_mm, core_types::units::Unit unit);
// The lowest speed in mm/min the field offers.
float laser_speed_minimum_mm(core_types::units::Unit unit);

// Passes typed: at least 1, at most 100.
std::int32_t entered_passes(std::int32_t typed);

// The power typed: 0 to 100 percent.
float entered_laser_power(float typed);

// The kerf is a line operation's alone, and so are its bridges.
bool shows_kerf_and_tabs(std::string_view operation);

// --- raster -----------------------------------------------------------------------------

// What the raster section shows for the operation.
struct RasterGroups {
  bool fill = false;              // "Fill" and "Manual selection"
  bool image = false;             // the image group
};
RasterGroups raster_groups(std::string_view operation, bool laser_project);

// The line spacing or interval: shown in mm; the lowest value offered in
// mm (0.01 mm, or 0.01 in an inch project); a typed millimetre value
// raised to that and stored in the project unit.
float raster_length_shown_mm(float stored, core_types::units::Unit unit);
float raster_length_minimum_mm(core_types::units::Unit unit);
float raster_length_entered_mm(float typed_mm, core_types::units::Unit unit);
// The drag step of those fields, in mm.
float raster_length_drag_mm(core_types::units::Unit unit);

// "≈ {} DPI" for an interval stored in the project unit; none for an
// interval of 0 or less.
std::optional<std::string> dpi_text(float stored_interval, core_types::units::Unit unit);

// Overscan's two modes: "Auto" while the percent is 0 or less. Picking a
// mode sets the percent (0 for Auto, 2.5 for Manual) unless it is already
// that mode; true when the percent changed.
bool overscan_is_auto(float percent);
bool choose_overscan_mode(float& percent, bool automatic);
float entered_overscan_percent(float typed);

// The run-up at each end in millimetres: the manual percent of a second at
// the cut speed, or the machine's braking distance at that speed along the
// scan angle.
float overscan_distance_mm(float percent, float cut_speed_stored, float angle_degrees,
                           core_types::units::Unit unit);
// "≈ {} mm each end".
std::string overscan_distance_text(float distance_mm, int decimals);

// The white threshold as its field shows it (percent) and as stored.
float white_threshold_shown_pct(float fraction);
float white_threshold_entered_pct(float typed_pct);

// "Reset adjustments" is offered while an adjustment is not 0.
bool adjustments_resettable(const core::image_adjust::ImageAdjust& adjust);

// "Subtract nested shapes" and "Enable manual selection" toggled: the stored
// toolpath under the frame's key follows at once.
void set_fill_subtract_nested(PanelFrameState& state, ToolpathMap& store, bool on);
void set_fill_manual_selection(PanelFrameState& state, ToolpathMap& store, bool on);

}  // namespace app::toolpath_panel
