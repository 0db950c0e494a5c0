/*
 * Works on indices into a shape list and keeps no state between calls: it thins a selection to one
 * raster image, collects shapes by import group, and tells whether a selection holds an open line
 * or an image.
 */
#include "app/model/toolpath_model/toolpath_selection.hpp"

#include <algorithm>

#include "core/shape_geometry/line_outline.hpp"

namespace app::toolpath_model {

namespace {

namespace d = core::drawing;

// The bounds check comes first, so an index past the shapes counts as no image and is never read.
bool is_raster(std::span<const d::Shape> shapes, std::size_t index) {
  return index < shapes.size() && std::holds_alternative<d::RasterImage>(shapes[index].geometry);
}

}  // namespace

std::vector<std::size_t> keep_one_raster_image(std::span<const d::Shape> shapes,
                                               const std::vector<std::size_t>& previous,
                                               const std::vector<std::size_t>& selection) {
  const auto selected = [&](std::size_t i) { return std::find(selection.begin(), selection.end(), i) != selection.end(); };
  std::optional<std::size_t> kept;
  // The order of `previous` decides: with images 0, 2 and 3, previous {2} and selection {0, 1, 2,
  // 3} keep 2, which gives {1, 2}.
  for (const std::size_t i : previous) {
    if (is_raster(shapes, i) && selected(i)) {
      kept = i;
      break;
    }
  }
  if (!kept) {
    const auto first = std::find_if(selection.begin(), selection.end(), [&](std::size_t i) { return is_raster(shapes, i); });
    if (first != selection.end()) kept = *first;
  }
  std::vector<std::size_t> out;
  out.reserve(selection.size());
  for (const std::size_t i : selection) {
    // An empty `kept` equals no index, but then the selection holds no image and everything
    // passes.
    if (!is_raster(shapes, i) || i == kept) out.push_back(i);
  }
  return out;
}

VectorImportGroups vector_import_group_metadata(std::span<const d::Shape> shapes) {
  VectorImportGroups groups;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].vector_group_id) groups.members[*shapes[i].vector_group_id].push_back(i);
  }
  // Indices are collected in order, so each group is ascending already.
  std::vector<std::pair<std::size_t, std::uint32_t>> firsts;
  // An entry is made only by the push_back above, so no group is empty and front() is valid.
  for (const auto& [id, members] : groups.members) firsts.emplace_back(members.front(), id);
  std::sort(firsts.begin(), firsts.end());
  for (std::size_t position = 0; position < firsts.size(); ++position) groups.positions[firsts[position].second] = position;
  return groups;
}

bool selection_has_non_vcarve_text(std::span<const d::Shape> shapes, std::span<const std::size_t> selection) {
  if (!core::geometry::line_outline::open_line_indices(shapes, selection).empty()) return true;
  return std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return is_raster(shapes, i); });
}

}  // namespace app::toolpath_model
