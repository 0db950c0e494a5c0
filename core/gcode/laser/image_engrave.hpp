#pragma once
// The body of a laser image engraving: the sweep of a prepared grid written
// as G-code, and the driver that makes it from a stored image toolpath.
//
// A body is a header comment, the laser mode line ("M3 S0", or "M4 S0" with
// dynamic power), one line a motion and "M5". Coordinates and feeds always
// have three decimals, whatever the project unit; power words are integers.

#include <optional>
#include <string>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/laser/raster_scan.hpp"
#include "core_types/units.hpp"

namespace core::laser::image_engrave {

struct ImageBodySettings {
  RasterScanSettings scan;
  bool dynamic_power = false;
  // Power-0 cuts at least this long between two burning runs of one line
  // become rapids at the travel feed; 0 keeps them all as cuts.
  float fast_travel_gap = 0.0f;
};

std::string generate_laser_image_gcode_in_bounds_from_luma(const RasterScanGrid& grid,
                                                            const ImageBodySettings& settings);

// The body of a laser toolpath that engraves its grey image, repeated for
// each pass under "(Pass i of n)" lines and wrapped in M8/M9 with air assist;
// none for any other toolpath (not a laser, a fill operation, or no image or
// image bounds). Passes that would make the body longer than
// core_types::work_limits::kMaxBodyLines give the refusal line alone.
std::optional<std::string> try_generate_laser_bitmap_toolpath_gcode_in(const project_store::Toolpath& toolpath,
                                                                       core_types::units::Unit unit);

}  // namespace core::laser::image_engrave
