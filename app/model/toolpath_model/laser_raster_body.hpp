#pragma once
// The body of a laser image toolpath follows its picture's rectangle: the
// X and Y words of the body are rewritten when the rectangle moves or is
// resized. A laser body kept with its toolpath moves with the whole drawing.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "app/model/toolpath_model/toolpath_store.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {

// Rewrites the X and Y words of a raster body made for `old_bounds` (min x,
// min y, max x, max y) so that it covers `new_bounds`.
std::string remap_laser_raster_body_to_bounds(std::string_view body, const std::array<float, 4>& old_bounds,
                                              const std::array<float, 4>& new_bounds);

// The body with every X and Y word moved by (dx, dy), for a laser body
// whose shapes moved on the sheet; the same text when nothing moves.
std::string move_laser_body(std::string_view body, double dx, double dy);

// After the canvas moved, resized or aligned shapes: every laser image
// toolpath of one raster image shape takes that shape's rectangle, its body
// rewritten for it.
void sync_raster_image_toolpaths_after_drag(std::span<const core::drawing::Shape> shapes,
                                            toolpath_sync::ToolpathStore& store);

}  // namespace app::toolpath_model
