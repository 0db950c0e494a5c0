#pragma once
// Preparing the shape selection of a toolpath: one raster image at most,
// the groups of shapes imported together and the shapes a V-carve cannot
// use. The panel's memory of a selection is in
// toolpath_panel/selection_memory.hpp.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {

// The new selection with a single raster image: the first image of the
// previous selection that is still selected, else the first image of the new
// one. Indices that name no shape stay.
std::vector<std::size_t> keep_one_raster_image(std::span<const core::drawing::Shape> shapes,
                                               const std::vector<std::size_t>& previous,
                                               const std::vector<std::size_t>& selection);

// The shapes imported together, by group id, each group's indices
// ascending; and each id's position when the groups are ordered by their
// first shape.
struct VectorImportGroups {
  std::map<std::uint32_t, std::vector<std::size_t>> members;
  std::map<std::uint32_t, std::size_t> positions;
};
VectorImportGroups vector_import_group_metadata(std::span<const core::drawing::Shape> shapes);

// Whether a selected shape is one a V-carve cannot use: an open line or a
// raster image. Indices that name no shape are passed over.
bool selection_has_non_vcarve_text(std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::size_t> selection);

}  // namespace app::toolpath_model
