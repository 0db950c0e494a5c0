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

void write_vector_selection_keys(UiMemory& memory) {
  memory.set(slots::vector_selection_mode, "manual");
  memory.set(slots::vector_selected_layers, {});
  memory.set(slots::vector_layer_cut_order, {});
}

void write_panel_mode(UiMemory& memory, NewToolpathKind kind) {
  if (const auto mode = panel_mode_text(kind)) {
    memory.set(slots::toolpath_panel_mode, std::string(*mode));
  } else {
    memory.remove(slots::toolpath_panel_mode);
  }
}

// Notes the open shapes of a V-carve or inlay selection for the panel and
// the outline offer.
void flag_open_shapes(UiMemory& memory, const Drawing& drawing, const IndexList& selection) {
  const std::vector<Shape>& shapes = drawing.shapes();
  const bool any_open =
      std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return shape_counts_as_open(shapes[i]); });
  if (!any_open) return;
  memory.set<bool>(slots::vcarve_unsupported_selection, true);
  const IndexList lines = core::geometry::line_outline::open_line_indices(shapes, selection);
  if (lines.empty()) return;
  IndexList blocked = memory.get_or<IndexList>(slots::vcarve_blocked_open_lines, {});
  blocked.insert(blocked.end(), lines.begin(), lines.end());
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  memory.set<IndexList>(slots::vcarve_blocked_open_lines, std::move(blocked));
}

}  // namespace

bool is_laser_kind(NewToolpathKind kind) {
  return kind == NewToolpathKind::laser_line || kind == NewToolpathKind::laser_fill;
}

bool needs_closed_shapes(NewToolpathKind kind) {
  return kind == NewToolpathKind::vcarve || kind == NewToolpathKind::vbit_inlay ||
         kind == NewToolpathKind::end_mill_inlay;
}

std::optional<std::string_view> panel_mode_text(NewToolpathKind kind) {
  switch (kind) {
    case NewToolpathKind::laser_line: return "LaserOutline";
    case NewToolpathKind::laser_fill: return "LaserFill";
    case NewToolpathKind::profile: return std::nullopt;
    case NewToolpathKind::pocket: return "Pocket";
    case NewToolpathKind::drill: return "Drill";
    case NewToolpathKind::fluting: return "Fluting";
    case NewToolpathKind::vcarve: return "VCarve";
    case NewToolpathKind::vbit_inlay: return "Inlay";
    case NewToolpathKind::end_mill_inlay: return "EndMillInlay";
  }
  return std::nullopt;
}

bool shape_counts_as_open(const Shape& shape) {
  return is_raster(shape) || core::geometry::line_outline::is_open_line(shape);
}

std::optional<NewToolpathMenu> new_toolpath_menu(const Drawing& drawing, bool is_laser, const IndexList& selection) {
  const std::vector<Shape>& shapes = drawing.shapes();
  if (selection.empty()) return std::nullopt;
  for (std::size_t i : selection) {
    if (i >= shapes.size() || is_raster(shapes[i])) return std::nullopt;
  }
  NewToolpathMenu menu;
  menu.is_laser = is_laser;
  if (is_laser) {
    menu.entry_label = "New operation";
    const bool has_qr = std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
      return core::qr_code::is_qr_code_shape(shapes[i], drawing.qr_code_groups);
    });
    if (!has_qr) menu.rows.push_back({false, "Line\u2026", NewToolpathKind::laser_line});
    menu.rows.push_back({false, "Fill\u2026", NewToolpathKind::laser_fill});
    return menu;
  }
  menu.entry_label = "New toolpath";
  menu.rows = {
      {false, "Profile\u2026", NewToolpathKind::profile},
      {false, "Pocket\u2026", NewToolpathKind::pocket},
      {false, "Drill\u2026", NewToolpathKind::drill},
      {false, "Fluting\u2026", NewToolpathKind::fluting},
      {true, "", NewToolpathKind::profile},
      {false, "V-carve\u2026", NewToolpathKind::vcarve},
      {false, "V-bit inlay\u2026", NewToolpathKind::vbit_inlay},
      {false, "End mill inlay\u2026", NewToolpathKind::end_mill_inlay},
  };
  return menu;
}

void open_new_toolpath_from_vector_selection(UiMemory& memory, const Drawing& drawing, bool is_laser,
                                             NewToolpathKind kind, IndexList selection, bool& opened) {
  if (is_laser_kind(kind) != is_laser) return;
  const std::vector<Shape>& shapes = drawing.shapes();
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  selection.erase(std::remove_if(selection.begin(), selection.end(), [&](std::size_t i) { return i >= shapes.size(); }),
                  selection.end());

  if (needs_closed_shapes(kind)) {
    flag_open_shapes(memory, drawing, selection);
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [&](std::size_t i) { return shape_counts_as_open(shapes[i]); }),
                    selection.end());
  } else {
    if (selection.empty()) return;
    if (std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return is_raster(shapes[i]); })) return;
    if (kind == NewToolpathKind::laser_line &&
        std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
          return core::qr_code::is_qr_code_shape(shapes[i], drawing.qr_code_groups);
        })) {
      return;
    }
  }

  write_vector_selection_keys(memory);
  memory.remove(slots::edit_toolpath_name);
  memory.remove(slots::current_project_id);
  memory.set<IndexList>(slots::selected_indices, selection);
  memory.set<IndexList>(slots::canvas_selected_indices, selection);
  write_panel_mode(memory, kind);
  opened = true;
}

void start_new_toolpath_from_toolbar(UiMemory& memory, NewToolpathKind kind, std::optional<std::size_t>& edited_shape,
                                     bool& panel_open) {
  memory.remove(slots::edit_toolpath_name);
  memory.remove(slots::current_project_id);
  shell_slots::start_panel_from_canvas_selection(memory, edited_shape);
  write_panel_mode(memory, kind);
  write_vector_selection_keys(memory);
  edited_shape.reset();
  panel_open = true;
}

}  // namespace app::toolpaths_tab
