#pragma once
// Preparing and restoring the shape selection of a toolpath: one raster
// image at most, the cut order of a selection picked by layers, the groups
// of shapes imported together, the shapes a V-carve cannot use, and the
// panel state a toolpath's selection is restored into.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/ui_memory.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {

// The new selection with a single raster image: the first image of the
// previous selection that is still selected, else the first image of the new
// one. Indices that name no shape stay.
std::vector<std::size_t> keep_one_raster_image(std::span<const core::drawing::Shape> shapes,
                                               const std::vector<std::size_t>& previous,
                                               const std::vector<std::size_t>& selection);

// The selection with the remembered layer cut order applied: the
// remembered indices that are selected, in the remembered order, then the
// rest of the selection in its own order. Unchanged when nothing is
// remembered.
std::vector<std::size_t> apply_vector_layer_cut_order(const ui_memory::UiMemory& memory,
                                                      std::vector<std::size_t> selection);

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

// Writes the toolpath's selection into the panel's memory: its layers and
// cut order when it was picked by layers, else the manual mode with nothing
// remembered.
void restore_toolpath_vector_selection(ui_memory::UiMemory& memory, const Toolpath& toolpath);

// Whether the open settings panel edits a V-carve: by the panel's own flag,
// by the V-carve flag of the toolpath it edits, or by its kind.
bool vcarve_toolpath_panel_active(const ui_memory::UiMemory& memory, const ToolpathMap& store);

}  // namespace app::toolpath_model
