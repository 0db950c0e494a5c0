#pragma once
// Starting a new toolpath: the kinds that can be started and the mode text
// each hands the settings panel, the rows of the "New toolpath" ("New
// operation") menu offered on a selection, and the start state written into
// interface memory by a chosen row or by a toolbar button. Neither creates a
// toolpath record: the settings panel does that when the user saves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "core/document/drawing/drawing.hpp"

namespace app::toolpaths_tab {

using toolpath_model::ToolpathKind;

// A geometry counts as open for the kinds that need closed shapes: a
// polyline of fewer than 3 points or whose ends differ by 0.001 or more in x
// or y, an arc, a joined path not marked closed, and a raster image.
bool shape_counts_as_open(const core::drawing::Shape& shape);

// The kinds a new toolpath can be started as on the machine, in the order
// of the menu and the toolbar: those with a menu row.
std::vector<ToolpathKind> offered_kinds(bool is_laser);

struct NewToolpathMenuRow {
  bool separator = false;
  std::string_view label;  // empty for a separator
  ToolpathKind kind = ToolpathKind::profile;
};

struct NewToolpathMenu {
  std::string_view entry_label;  // "New toolpath" or "New operation"
  bool is_laser = false;
  std::vector<NewToolpathMenuRow> rows;
};

// The menu for a selection of the drawing, or none when no entry is shown:
// an empty selection, an index that names no shape, or a raster image among
// the selected shapes. A laser selection holding a QR code offers only
// "Fill…".
std::optional<NewToolpathMenu> new_toolpath_menu(const core::drawing::Drawing& drawing, bool is_laser,
                                                 const std::vector<std::size_t>& selection);

// The action of a chosen row: checks the kind against the machine, tidies
// the selection (ascending, no duplicates, no index past the shapes), keeps
// only closed shapes for the V-carve and inlay kinds (flagging the open
// ones), and writes the panel's start state. `opened` is set when the start
// state was written; a refused start leaves memory and `opened` alone.
void open_new_toolpath_from_vector_selection(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                             bool is_laser, ToolpathKind kind, std::vector<std::size_t> selection,
                                             bool& opened);

// A toolbar button's start: no checks. The panel's keys of an earlier edit
// are removed, the panel takes the canvas selection (or the edited shape),
// the mode is set, the edited shape cleared and the panel flag set.
void start_new_toolpath_from_toolbar(ui_memory::UiMemory& memory, ToolpathKind kind,
                                     std::optional<std::size_t>& edited_shape, bool& panel_open);

}  // namespace app::toolpaths_tab
