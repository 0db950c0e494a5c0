#pragma once
// What a toolpath is applied to, without a window: the name group's heading
// and selection summary, the two selection modes, the layer list, the cut
// order the user drags the rows into, and the grouped list of a new
// toolpath's shapes imported together.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_panel/panel_frame_state.hpp"

namespace app::toolpath_panel {

// "Operation name" for a laser project or a laser frame, else "Toolpath name".
std::string_view name_group_heading(bool laser_project, bool laser_frame);

// "1 vector selected", "3 vectors selected"; none: "⚠ No vectors selected".
std::string selection_summary_text(std::size_t count);

// "View" clicked: the "Applied to" tab, and the panel scrolls to it next frame.
void request_selection_view(UiMemory& memory);
// The one-shot scroll request, removed as it is read.
bool take_selection_scroll_request(UiMemory& memory);

// The mode as the radio buttons left it, against the one last written: a
// change to "manual" keeps `current` as the canvas selection, any other
// empties it. The mode is then remembered.
void apply_selection_mode(UiMemory& memory, std::string_view mode, std::span<const std::size_t> current);

// One row of the layer list.
struct LayerRow {
  std::uint64_t layer = 0;
  std::string label;  // the name, or "{} (hidden)"
  bool hidden = false;
  bool ticked = false;
};
std::vector<LayerRow> layer_rows(const core::project_store::Project& project,
                                 std::span<const std::uint64_t> selected_layers);

// A layer ticked (appended once) or unticked (every occurrence dropped):
// the layers and the shapes on them, ascending, are written for the next
// frame's selection.
void tick_layer(UiMemory& memory, const core::project_store::Project& project, std::uint64_t layer, bool ticked);

// A row dropped: the entry at `from` taken out and put in at `to`; none
// when the move is empty or leaves the list.
std::optional<std::vector<std::size_t>> reordered(std::span<const std::size_t> order, std::size_t from,
                                                  std::size_t to);
// The new order written where the next frame reads it: the layer cut order
// in "layers" mode, else the canvas selection.
void store_reordered_selection(UiMemory& memory, std::string_view mode, const std::vector<std::size_t>& order);

// The rows of the "Applied to" tab.
struct OrderedRow {
  std::size_t position = 0;  // in the panel selection
  std::size_t shape = 0;
  std::string label;  // "{}. {}"
};
struct GroupedRow {
  std::string label;  // the shape's name, or "Group {}"
  std::optional<std::uint32_t> group;
  std::vector<std::string> members;  // a group's selected shapes
};
// A new toolpath on at least one valid shape imported with others (not a
// raster image) shows the grouped list; an edited one, or a selection
// without such shapes, the ordered rows, which can be dragged.
bool shows_grouped_list(bool editing, std::span<const core::drawing::Shape> shapes,
                        std::span<const std::size_t> selection);
std::vector<OrderedRow> ordered_rows(std::span<const core::drawing::Shape> shapes,
                                     std::span<const std::size_t> selection);
std::vector<GroupedRow> grouped_rows(std::span<const core::drawing::Shape> shapes,
                                     std::span<const std::size_t> selection);

}  // namespace app::toolpath_panel
