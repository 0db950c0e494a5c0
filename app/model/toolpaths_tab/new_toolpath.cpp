/*
 * Builds the rows offered on a shape selection and writes the memory keys from which the settings
 * panel starts. Labels, groups, mode texts and the closed-shape rule come from the toolpath_model
 * kind table, so the menu and both starts follow the same rows. The start from a selection checks,
 * tidies and filters before it writes its selection and mode keys, while the toolbar start writes
 * straight away and takes its shapes from the canvas. Both end by setting a flag that the caller
 * owns.
 */
#include "app/model/toolpaths_tab/new_toolpath.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core/shapes/qr_payload.hpp"

namespace app::toolpaths_tab {

using core::drawing::Drawing;
using core::drawing::Shape;
using ui_memory::UiMemory;

namespace {

using IndexList = std::vector<std::size_t>;

bool is_raster(const Shape& shape) { return std::holds_alternative<core::drawing::RasterImage>(shape.geometry); }

// Puts the panel back to hand-picked shapes with no layers and no cut order, so that choices made
// for an earlier toolpath don't carry over.
void write_vector_selection_keys(UiMemory& memory) {
  memory.set(slots::vector_selection_mode, "manual");
  memory.set(slots::vector_selected_layers, {});
  memory.set(slots::vector_layer_cut_order, {});
}

void write_panel_mode(UiMemory& memory, ToolpathKind kind) {
  if (const auto mode = toolpath_model::traits(kind).panel_mode) {
    memory.set(slots::toolpath_panel_mode, std::string(*mode));
  } else {
    // A kind without a mode text is told to the panel by the key's absence, so an earlier mode has
    // to go: with "Pocket" stored, starting a profile leaves no key.
    memory.remove(slots::toolpath_panel_mode);
  }
}

// Notes the open shapes of a V-carve or inlay selection for the panel and
// the outline offer.
void flag_open_shapes(UiMemory& memory, const Drawing& drawing, const IndexList& selection) {
  // Indices are used here without a bounds check, so the caller must have dropped those past the
  // shapes.
  const std::vector<Shape>& shapes = drawing.shapes();
  const bool any_open =
      std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return shape_counts_as_open(shapes[i]); });
  if (!any_open) return;
  // Set before the lines are looked up, so the flag stands even when no open line is returned for
  // the blocked list.
  memory.set<bool>(slots::vcarve_unsupported_selection, true);
  const IndexList lines = core::geometry::line_outline::open_line_indices(shapes, selection);
  if (lines.empty()) return;
  IndexList blocked = memory.get_or<IndexList>(slots::vcarve_blocked_open_lines, {});
  blocked.insert(blocked.end(), lines.begin(), lines.end());
  // Sorting comes first because unique only drops neighbours that are equal: stored {4, 1} with
  // new {1} becomes {1, 1, 4}, then {1, 4}.
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  memory.set<IndexList>(slots::vcarve_blocked_open_lines, std::move(blocked));
}

}  // namespace

bool shape_counts_as_open(const Shape& shape) {
  return is_raster(shape) || core::geometry::line_outline::is_open_line(shape);
}

std::vector<ToolpathKind> offered_kinds(bool is_laser) {
  std::vector<ToolpathKind> kinds;
  for (const toolpath_model::KindTraits& row : toolpath_model::kind_table()) {
    // An empty label keeps a kind out of the menu and the toolbar; the table's order is kept.
    if (!row.menu_label.empty() && toolpath_model::is_laser(row.kind) == is_laser) kinds.push_back(row.kind);
  }
  return kinds;
}

std::optional<NewToolpathMenu> new_toolpath_menu(const Drawing& drawing, bool is_laser, const IndexList& selection) {
  const std::vector<Shape>& shapes = drawing.shapes();
  if (selection.empty()) return std::nullopt;
  for (std::size_t i : selection) {
    // The bounds test must stay on the left, since the raster test reads the shape at that index.
    if (i >= shapes.size() || is_raster(shapes[i])) return std::nullopt;
  }
  NewToolpathMenu menu;
  menu.is_laser = is_laser;
  menu.entry_label = is_laser ? "New operation" : "New toolpath";
  const bool has_qr = is_laser && std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
    return core::qr_code::is_qr_code_shape(shapes[i], drawing.qr_code_groups);
  });
  const toolpath_model::KindTraits* previous = nullptr;
  for (const ToolpathKind kind : offered_kinds(is_laser)) {
    // A QR code is filled: a line would cut its modules out.
    if (has_qr && kind == ToolpathKind::laser_line) continue;
    const toolpath_model::KindTraits& row = toolpath_model::traits(kind);
    // A separator goes only between two offered rows of different groups. A skipped kind doesn't
    // become `previous`, so it can't leave a separator at the top.
    if (previous != nullptr && previous->menu_group != row.menu_group) menu.rows.push_back({true, "", ToolpathKind::profile});
    menu.rows.push_back({false, row.menu_label, row.kind});
    previous = &row;
  }
  return menu;
}

void open_new_toolpath_from_vector_selection(UiMemory& memory, const Drawing& drawing, bool is_laser,
                                             ToolpathKind kind, IndexList selection, bool& opened) {
  // Refusals return without touching `opened`, so the caller has to set it to false beforehand.
  if (toolpath_model::is_laser(kind) != is_laser) return;
  const std::vector<Shape>& shapes = drawing.shapes();
  // With six shapes, {5, 2, 5, 9} is sorted to {2, 5, 5, 9}, made unique as {2, 5, 9} and cut to
  // {2, 5}. The cut must come before the lookups by index below.
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  selection.erase(std::remove_if(selection.begin(), selection.end(), [&](std::size_t i) { return i >= shapes.size(); }),
                  selection.end());

  if (toolpath_model::traits(kind).closed_shapes_only) {
    // Must run before the erase, which removes the very shapes to be flagged. An empty result is
    // not refused on this branch: the panel then opens with no shapes.
    flag_open_shapes(memory, drawing, selection);
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [&](std::size_t i) { return shape_counts_as_open(shapes[i]); }),
                    selection.end());
  } else {
    if (selection.empty()) return;
    if (std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return is_raster(shapes[i]); })) return;
    if (kind == ToolpathKind::laser_line &&
        std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
          return core::qr_code::is_qr_code_shape(shapes[i], drawing.qr_code_groups);
        })) {
      return;
    }
  }

  // No refusal is possible from here on, which is why the writes start only now.
  write_vector_selection_keys(memory);
  memory.remove(slots::edit_toolpath_name);
  memory.remove(slots::current_project_id);
  // The panel and the canvas get the same list, so the highlighted shapes are those the toolpath
  // will use.
  memory.set<IndexList>(slots::selected_indices, selection);
  memory.set<IndexList>(slots::canvas_selected_indices, selection);
  write_panel_mode(memory, kind);
  opened = true;
}

void start_new_toolpath_from_toolbar(UiMemory& memory, ToolpathKind kind, std::optional<std::size_t>& edited_shape,
                                     bool& panel_open) {
  memory.remove(slots::edit_toolpath_name);
  memory.remove(slots::current_project_id);
  // Has to run while `edited_shape` still holds its value: without a canvas selection, edited
  // shape 2 becomes the panel's {2}. The reset follows below.
  shell_slots::start_panel_from_canvas_selection(memory, edited_shape);
  write_panel_mode(memory, kind);
  write_vector_selection_keys(memory);
  edited_shape.reset();
  panel_open = true;
}

}  // namespace app::toolpaths_tab
