/*
 * Refreshes the raster placement stored in a laser toolpath from the image shape it refers to,
 * returning early with nothing changed when a condition fails.
 */
#include "core/gcode/format_toolpaths_for_saving.hpp"

namespace core::gcode::format_toolpaths_for_saving {

void sync_toolpath_laser_raster_bounds_from_drawing(project_store::Toolpath& toolpath,
                                                    const std::vector<drawing::Shape>& shapes) {
  if (!std::holds_alternative<project_store::LaserParams>(toolpath.params)) return;
  if (!toolpath.laser_raster_image) return;
  for (std::uint64_t index : toolpath.shape_indices) {
    if (index >= shapes.size()) continue;
    const auto* image = std::get_if<drawing::RasterImage>(&shapes[static_cast<std::size_t>(index)].geometry);
    if (!image) continue;
    // Stored as two corners, not corner and size; the rotation is not worked into them but copied
    // separately below.
    toolpath.laser_raster_world_bounds =
        std::array<float, 4>{image->min_x, image->min_y, image->min_x + image->width, image->min_y + image->height};
    toolpath.laser_raster_rotation = image->rotation;
    toolpath.laser_raster_quarter_turns = image->quarter_turns;
    toolpath.laser_raster_mirrored = image->mirrored;
    return;
  }
}

}  // namespace core::gcode::format_toolpaths_for_saving
