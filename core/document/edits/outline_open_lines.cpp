/*
 * Turns the selected open lines into one region shape and keeps the toolpaths in step with the new
 * indices. The region is complete before the first edit, so both early returns leave the project
 * as it was. The edits are then gathered in order, the lowest line modified, the toolpaths updated
 * and the other lines removed, and enter the history as one batch.
 */
#include "core/document/edits/outline_open_lines.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/shapes/shape_queries.hpp"

namespace core::geometry::line_outline {

std::optional<OutlinedLines> outline_open_lines(core::project_store::Project& project,
                                                std::span<const std::size_t> selected, float width) {
  using namespace core::drawing;
  const std::vector<Shape>& shapes = project.drawing().shapes();
  const std::vector<std::size_t> indices = open_line_indices(shapes, selected);
  if (indices.empty()) return std::nullopt;

  Region region;
  for (const PolygonF64& polygon : outline_open_lines_polygons(shapes, selected, project.unit, width)) {
    std::optional<Ring> exterior = linestring_to_closed_ring(polygon.exterior);
    if (!exterior) continue;
    RegionComponent component;
    component.exterior = std::move(*exterior);
    for (const RingF64& hole : polygon.holes) {
      if (auto ring = linestring_to_closed_ring(hole)) component.holes.push_back(std::move(*ring));
    }
    region.components.push_back(std::move(component));
  }
  if (region.components.empty()) return std::nullopt;

  UndoManager steps = UndoManager::collecting();
  const Shape& first = shapes[indices.front()];
  Shape outline(first.name + " outline", first.layer_index, std::move(region));
  outline.vector_group_id = first.vector_group_id;
  // Modifying the lowest line keeps its index for the outline. `first` refers to that same shape,
  // so its name, layer and group are read beforehand.
  project.drawing().modify_shape(indices.front(), std::move(outline), steps);

  const OutlinedLines result{indices, indices.front()};
  std::size_t position = 0;
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it, ++position) {
    const core::project_store::Toolpath& old = it->second;
    const std::vector<std::size_t> old_list(old.shape_indices.begin(), old.shape_indices.end());
    const std::vector<std::size_t> new_list = result.renumber_all(old_list);
    const bool touched = std::any_of(old_list.begin(), old_list.end(), [&](std::size_t i) {
      return std::binary_search(indices.begin(), indices.end(), i);
    });
    // A toolpath on the lowest line alone keeps the same list, yet its shape is now the outline,
    // so `touched` has to count as well.
    if (new_list == old_list && !touched) continue;
    core::project_store::Toolpath updated = old;
    updated.shape_indices.assign(new_list.begin(), new_list.end());
    if (touched) updated.gcode.clear();
    const bool visible = project.toolpath_shown(it->first);
    const bool tool_is_imperial = project.toolpath_tool_in_inches(it->first);
    steps.add_toolpath_updated_action(it->first, it->first, old, updated, visible, visible, tool_is_imperial,
                                      tool_is_imperial, position);
    it.value() = std::move(updated);
  }

  // Runs from the highest index down so that the remaining ones stay valid, and stops before
  // indices[0], which is now the outline.
  for (std::size_t k = indices.size(); k-- > 1;) {
    project.drawing().remove_shape_with_laser_companion(indices[k], steps, std::nullopt);
  }
  project.undo_manager().add_batch_action(std::move(steps.undo_stack));
  project.has_unsaved_changes = true;
  return result;
}

}  // namespace core::geometry::line_outline
