/*
 * Turns the user's choice of vectors or layers into slots of UiMemory, and turns shapes and layers
 * into the rows the panel lists. The writing functions leave the selection, the ticked layers, the
 * mode and the cut order in slots for a later frame to read. The row builders change nothing and
 * work only from their arguments. Selections hold indices into the drawing's shapes and may be out
 * of date, so the functions that look shapes up skip an index past the end.
 */
#include "app/model/toolpath_panel/vector_selection.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"

namespace app::toolpath_panel {

namespace vector_selection {

using Indices = std::vector<std::uint64_t>;

bool is_raster_image(const core::drawing::Shape& shape) {
  return std::holds_alternative<core::drawing::RasterImage>(shape.geometry);
}

}  // namespace vector_selection

std::string_view name_group_heading(bool laser_project, bool laser_frame) {
  return laser_project || laser_frame ? "Operation name" : "Toolpath name";
}

std::string selection_summary_text(std::size_t count) {
  if (count == 0) return "\u26a0 No vectors selected";
  return std::to_string(count) + (count == 1 ? " vector selected" : " vectors selected");
}

void request_selection_view(UiMemory& memory) {
  memory.set<std::size_t>(slots::toolpath_selection_tab, 0);
  memory.set<bool>(slots::toolpath_selection_scroll_request, true);
}

// Taking removes the slot, so one request gives one scroll; with no request pending the answer is
// false.
bool take_selection_scroll_request(UiMemory& memory) {
  return memory.take<bool>(slots::toolpath_selection_scroll_request).value_or(false);
}

void apply_selection_mode(UiMemory& memory, std::string_view mode, std::span<const std::size_t> current) {
  // A mode never stored counts as "manual", so a first call with "manual" leaves the selection
  // slot untouched.
  const std::string last = memory.get_or(slots::vector_selection_mode, "manual");
  if (last != mode) {
    // Stays empty for any mode but "manual", and storing it then clears the canvas selection.
    std::vector<std::size_t> kept;
    if (mode == "manual") kept.assign(current.begin(), current.end());
    memory.set(slots::selected_indices, std::move(kept));
  }
  memory.set(slots::vector_selection_mode, std::string(mode));
}

std::vector<LayerRow> layer_rows(const core::project_store::Project& project,
                                 std::span<const std::uint64_t> selected_layers) {
  std::vector<LayerRow> rows;
  rows.reserve(project.layers.size());
  for (std::size_t i = 0; i < project.layers.size(); ++i) {
    LayerRow row;
    row.layer = i;
    // The visibility list may be shorter than the layer list; a layer without an entry counts as
    // shown.
    row.hidden = i < project.layer_visibility.size() && !project.layer_visibility[i];
    row.label = row.hidden ? project.layers[i] + " (hidden)" : project.layers[i];
    row.ticked = std::find(selected_layers.begin(), selected_layers.end(), row.layer) != selected_layers.end();
    rows.push_back(std::move(row));
  }
  return rows;
}

void tick_layer(UiMemory& memory, const core::project_store::Project& project, std::uint64_t layer, bool ticked) {
  vector_selection::Indices layers = memory.get_or(slots::vector_selected_layers, vector_selection::Indices{});
  if (ticked) {
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
  } else {
    std::erase(layers, layer);
  }
  // The selection is rebuilt from all ticked layers, not adjusted for the one that changed, so
  // shapes picked by other means drop out. Walking the shapes in order makes the indices ascend,
  // whatever order the layers were ticked in.
  std::vector<std::size_t> shapes_on;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (std::find(layers.begin(), layers.end(), shapes[i].layer_index) != layers.end()) shapes_on.push_back(i);
  }
  // The layers are moved away only here, after the loop above has finished searching them.
  memory.set(slots::vector_selected_layers, std::move(layers));
  memory.set(slots::selected_indices, std::move(shapes_on));
}

std::optional<std::vector<std::size_t>> reordered(std::span<const std::size_t> order, std::size_t from,
                                                  std::size_t to) {
  // Both positions must lie in the list, so an empty list always gives none.
  if (from == to || from >= order.size() || to >= order.size()) return std::nullopt;
  std::vector<std::size_t> out(order.begin(), order.end());
  const std::size_t moved = out[from];
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` counts in the list after the removal. Moving 0 to 2 in {7, 8, 9} leaves {8, 9}, and
  // inserting at 2, now the end, gives {8, 9, 7}.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(to), moved);
  return out;
}

void store_reordered_selection(UiMemory& memory, std::string_view mode, const std::vector<std::size_t>& order) {
  if (mode == "layers") {
    memory.set(slots::vector_layer_cut_order, vector_selection::Indices(order.begin(), order.end()));
  } else {
    memory.set(slots::selected_indices, order);
  }
}

bool shows_grouped_list(bool editing, std::span<const core::drawing::Shape> shapes,
                        std::span<const std::size_t> selection) {
  if (editing) return false;
  return std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
    // The bounds test has to come first, as it guards both reads of the shape.
    return i < shapes.size() && !vector_selection::is_raster_image(shapes[i]) && shapes[i].vector_group_id;
  });
}

std::vector<OrderedRow> ordered_rows(std::span<const core::drawing::Shape> shapes,
                                     std::span<const std::size_t> selection) {
  std::vector<OrderedRow> rows;
  for (std::size_t p = 0; p < selection.size(); ++p) {
    const std::size_t index = selection[p];
    // A skipped entry still uses up its number, so position keeps pointing into the full
    // selection, which is what a drag reorders. With four shapes, the selection {3, 42, 1} gives
    // rows "1." and "3.", at positions 0 and 2.
    if (index >= shapes.size()) continue;
    rows.push_back({p, index,
                    std::to_string(p + 1) + ". " + toolpath_model::get_shape_name(shapes[index], index, shapes)});
  }
  return rows;
}

std::vector<GroupedRow> grouped_rows(std::span<const core::drawing::Shape> shapes,
                                     std::span<const std::size_t> selection) {
  // The set drops duplicates and sorts, so the rows follow the order of the drawing and not that
  // of the selection.
  std::set<std::size_t> chosen;
  for (const std::size_t i : selection) {
    if (i < shapes.size()) chosen.insert(i);
  }
  const toolpath_model::VectorImportGroups groups = toolpath_model::vector_import_group_metadata(shapes);
  std::set<std::uint32_t> shown;
  std::vector<GroupedRow> rows;
  for (const std::size_t i : chosen) {
    const std::optional<std::uint32_t> id = shapes[i].vector_group_id;
    if (!id) {
      rows.push_back({toolpath_model::get_shape_name(shapes[i], i, shapes), std::nullopt, {}});
      continue;
    }
    // A group gets a single row, placed where its lowest selected shape comes; its later shapes
    // are already among that row's members.
    if (!shown.insert(*id).second) continue;
    GroupedRow row;
    const auto position = groups.positions.find(*id);
    // Positions count from zero and labels from one; a group without a position is labelled "Group
    // 1".
    row.label = "Group " + std::to_string((position != groups.positions.end() ? position->second : 0) + 1);
    row.group = id;
    // The metadata must have a members entry for each group id met here, since at() throws
    // otherwise. It covers all shapes of the drawing, so members that are not selected are
    // filtered out.
    for (const std::size_t member : groups.members.at(*id)) {
      if (chosen.contains(member)) row.members.push_back(toolpath_model::get_shape_name(shapes[member], member, shapes));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace app::toolpath_panel
