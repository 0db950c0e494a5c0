#pragma once
// Names around toolpaths: the display names of shapes, unique and default
// toolpath names and the canonical laser labels.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {

// The name the lists show for the shape at `index` of `shapes`: its kind
// and its number among the shapes of its group before it ("Circle 2"), or
// for text the text itself, cut after 10 characters.
std::string get_shape_name(const core::drawing::Shape& shape, std::size_t index,
                           std::span<const core::drawing::Shape> shapes);

// `base` when the store has no toolpath of that name (or the name is
// `allowed`), else the first free "base (k)" for k = 1, 2, ...
std::string generate_unique_toolpath_name(const ToolpathMap& store, std::string_view base,
                                          const std::string* allowed = nullptr);

// "Fill" for "Fill" and "Raster Engrave"; "Image" for "Image", "Bitmap" and
// "Raster Image"; "Line" for every other label. Letter case counts.
std::string_view canonical_laser_operation_stored(std::string_view label);

// "Line 3" and the like: the label's canonical word and one more than the
// number of laser toolpaths with that word (for "Line", also the older
// vector toolpaths named "Cut ..." or "Laser..."). A count, so the name may
// be taken already.
std::string next_default_laser_toolpath_name(const ToolpathMap& store, std::string_view label);

}  // namespace app::toolpath_model
