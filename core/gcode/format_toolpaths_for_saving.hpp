#pragma once
// Preparing stored toolpaths before their bodies are made for export and for
// the simulator.

#include <vector>

#include "core/shapes/shape.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace core::gcode::format_toolpaths_for_saving {

// For a laser toolpath that carries a raster image: takes the first of its
// shapes (in the order of `shape_indices`, skipping indices beyond `shapes`)
// that is a raster image, and copies that image's rectangle into
// `laser_raster_world_bounds` and its rotation, quarter turns and mirroring
// into the toolpath's in-memory placement fields. Any other toolpath, or one
// without such a shape, is left as it is. `shapes` are the shapes of the
// toolpath's sheet.
void sync_toolpath_laser_raster_bounds_from_drawing(project_store::Toolpath& toolpath,
                                                    const std::vector<drawing::Shape>& shapes);

}  // namespace core::gcode::format_toolpaths_for_saving
