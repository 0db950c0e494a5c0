#include "app/ui/drawing_ops/placed_shape_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <variant>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "app/model/project_screen/field_text.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/ui/drawing_ops/arc_menus.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/read_only_menus.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
namespace d = core::drawing;
namespace m = core::mesh::model;
using ui_memory::Id;

namespace {

constexpr Color32 kWarning{230, 149, 0, 255};

template <class F>
void group(Region& ui, F&& body) {
  sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

bool imgui_ready() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr; }

// A value changed by dragging or typing into an ImGui drag field or slider.
struct Moved {
  bool changed = false;
  bool continuing = false;  // not the first change of this drag or edit
};

Moved after_item(bool changed) {
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return {changed, changed && ImGui::IsItemActive() && !ImGui::IsItemActivated()};
}

// A row: the label on the left, a drag field filling the rest.
Moved drag_row(Region& ui, std::string_view text, std::string_view control, float& value, float speed,
               const char* format, float min = -1e9f) {
  Moved moved;
  ui.horizontal([&](Region& row) {
    const float label_width = 90.0f;
    const Rect name = row.allocate_space({label_width, row.style().spacing.interact_height});
    row.painter().text({name.min.x, name.min.y + 4.0f}, 13.0f, row.style().visuals.text, text);
    const float height = row.style().spacing.interact_height;
    const Rect place = row.allocate_space({std::max(row.available_width(), 40.0f), height});
    note_control(control, Response{place});
    if (!imgui_ready()) return;
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    ImGui::SetNextItemWidth(place.width());
    const std::string id = "##" + std::string(control);
    moved = after_item(ImGui::DragFloat(id.c_str(), &value, speed, min, 1e9f, format));
  });
  return moved;
}

void weak_note(Region& ui, std::string_view text, std::string_view tip = {}) {
  LabelStyle style;
  style.wrap = true;
  Response r = label(ui, text, style);
  if (!tip.empty()) ui.show_hover_text(r, std::string(tip));
}

const m::Model3d* model_at(project_screen::FrameState& frame, std::size_t index) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size()) return nullptr;
  const auto* placed = std::get_if<d::Model3d>(&shapes[index].geometry);
  return placed ? &placed->model : nullptr;
}

bool change(const ModelSectionContext& c, const std::function<void(m::Model3d&)>& edit, bool merge = false) {
  return apply_model_change(c.frame.store.project, c.frame.memory, c.index, edit, merge);
}

std::string format_for(int decimals) { return "%." + std::to_string(decimals) + "f"; }

}  // namespace

bool model_size_section(Region& ui, const ModelSectionContext& c) {
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Size");
  const std::string format = format_for(c.decimals);
  const char* rows[] = {"Width (X)", "Length (Y)", "Depth (Z)"};
  const char* controls[] = {"model_size_width", "model_size_length", "model_size_depth"};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    float value = shown.size[axis];
    const Moved moved = drag_row(ui, rows[axis], controls[axis], value, 0.1f, format.c_str(), 0.0f);
    if (moved.changed) {
      changed = change(c, [&](m::Model3d& edited) { set_model_size(edited, axis, value); }, moved.continuing) ||
                changed;
    }
  }
  if (model_too_deep(shown, c.thickness)) {
    LabelStyle orange;
    orange.color = kWarning;
    orange.wrap = true;
    label(ui, kModelTooDeep, orange);
  }
  ui.add_space(4.0f);
  const std::size_t current = std::min(static_cast<std::size_t>(shown.sizing), kModelSizingNames.size() - 1);
  const Rect place = ui.allocate_space({std::max(ui.available_width(), 40.0f), ui.style().spacing.interact_height});
  note_control("model_sizing", Response{place});
  if (imgui_ready()) {
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    ImGui::SetNextItemWidth(place.width());
    const std::string face(kModelSizingNames[current]);
    if (ImGui::BeginCombo("##model_sizing", face.c_str())) {
      for (std::size_t i = 0; i < kModelSizingNames.size(); ++i) {
        const std::string name(kModelSizingNames[i]);
        if (ImGui::Selectable(name.c_str(), i == current) && i != current) {
          changed = change(c, [&](m::Model3d& edited) { edited.sizing = static_cast<m::ModelSizing>(i); }) || changed;
        }
      }
      ImGui::EndCombo();
    }
  }
  const core_types::units::Unit unit = c.frame.store.project.unit;
  const float sheet_w = c.frame.store.project.width();
  const float sheet_h = c.frame.store.project.height();
  ui.horizontal_wrapped([&](Region& row) {
    if (pill_button(row, "Real size").add(row).clicked) {
      changed = change(c, [&](m::Model3d& edited) { edited.reset_size(unit); }) || changed;
    }
    if (pill_button(row, "Fit to sheet").add(row).clicked) {
      changed = change(c, [&](m::Model3d& edited) { edited.fit_to_sheet(sheet_w, sheet_h); }) || changed;
    }
    if (pill_button(row, "Fit depth").add(row).clicked) {
      changed = change(c, [&](m::Model3d& edited) { fit_model_depth(edited, c.thickness); }) || changed;
    }
  });
  return changed;
}

bool model_side_section(Region& ui, const ModelSectionContext& c) {
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Side facing up");
  const std::optional<m::ModelUp> side = m::model_up_of(shown.orientation);
  const core_types::units::Unit unit = c.frame.store.project.unit;
  ui.horizontal_wrapped([&](Region& row) {
    for (const m::ModelUp up : m::kAllModelUp) {
      const std::string text(m::label(up));
      const bool current = side == up;
      Response r = sidebar_toggle_button(row, current ? text + " \u2713" : text);
      note_control("model_side_" + text, r);
      if (r.clicked && !current) {
        changed = change(c, [&](m::Model3d& edited) { edited.set_up(up, unit); }) || changed;
      }
    }
  });
  ui.add_space(4.0f);
  bool mirror_x = shown.mirror_x;
  bool mirror_y = shown.mirror_y;
  labeled_switch(ui, "Mirror left\u2013right", mirror_x);
  labeled_switch(ui, "Mirror front\u2013back", mirror_y);
  if (mirror_x != shown.mirror_x || mirror_y != shown.mirror_y) {
    changed = change(c, [&](m::Model3d& edited) {
      edited.mirror_x = mirror_x;
      edited.mirror_y = mirror_y;
    }) || changed;
  }
  return changed;
}

bool model_position_section(Region& ui, const ModelSectionContext& c) {
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Position");
  const std::string format = format_for(c.decimals);
  const std::string x_label = "X (" + std::string(c.unit) + ")";
  const std::string y_label = "Y (" + std::string(c.unit) + ")";
  float x = shown.center[0];
  float y = shown.center[1];
  float turn = shown.rotation;
  const Moved mx = drag_row(ui, x_label, "model_position_x", x, 0.1f, format.c_str());
  if (mx.changed) changed = change(c, [&](m::Model3d& e) { e.center[0] = x; }, mx.continuing) || changed;
  const Moved my = drag_row(ui, y_label, "model_position_y", y, 0.1f, format.c_str());
  if (my.changed) changed = change(c, [&](m::Model3d& e) { e.center[1] = y; }, my.continuing) || changed;
  const Moved mr = drag_row(ui, "Rotation", "model_rotation", turn, 0.5f, "%.1f\u00b0");
  if (mr.changed) changed = change(c, [&](m::Model3d& e) { e.rotation = turn; }, mr.continuing) || changed;
  const float sheet_w = c.frame.store.project.width();
  const float sheet_h = c.frame.store.project.height();
  Response centre = pill_button(ui, "Centre on sheet").add(ui);
  note_control("model_centre_on_sheet", centre);
  if (centre.clicked) {
    changed = change(c, [&](m::Model3d& e) { e.center = {sheet_w / 2.0f, sheet_h / 2.0f}; }) || changed;
  }
  return changed;
}

bool model_height_section(Region& ui, const ModelSectionContext& c) {
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Height in the material");
  const bool on_bottom = shown.zero == m::ModelZero::StockBottom;
  const std::pair<m::ModelZero, const char*> modes[] = {
      {m::ModelZero::StockTop, "Top of the model at the stock top"},
      {m::ModelZero::StockBottom, "Model stands on the stock bottom"}};
  for (int i = 0; i < 2; ++i) {
    const bool clicked = radio_option(ui, modes[i].second, shown.zero == modes[i].first,
                                      i == 0 ? "model_zero_top" : "model_zero_bottom");
    if (clicked && shown.zero != modes[i].first) {
      const m::ModelZero zero = modes[i].first;
      changed = change(c, [&](m::Model3d& e) { e.zero = zero; }) || changed;
    }
  }
  if (on_bottom) {
    float base = shown.base_height;
    const std::string format = format_for(c.decimals);
    const Moved moved = drag_row(ui, "Base", "model_base_height", base, 0.1f, format.c_str(), 0.0f);
    if (moved.changed) {
      changed = change(c, [&](m::Model3d& e) { e.base_height = std::max(base, 0.0f); }, moved.continuing) || changed;
    }
  }
  ui.add_space(4.0f);
  const ModelHeightLines lines = model_height_lines(shown, c.thickness, c.unit, c.decimals);
  weak_note(ui, lines.range, "Z0 is the top of the material");
  if (lines.under) weak_note(ui, *lines.under);
  if (lines.same) weak_note(ui, *lines.same);
  return changed;
}

bool placed_shape_delete(Region& ui, project_screen::FrameState& frame, std::size_t index, Id flag) {
  Response r = add_danger_button(ui, "Delete");
  note_control("placed_shape_delete", r);
  if (!r.clicked) return false;
  delete_edited_shape(frame, index, flag);
  return true;
}

bool show_edit_model(Region& ui, project_screen::FrameState& frame, std::size_t index) {
  if (model_at(frame, index) == nullptr) return false;
  const core_types::units::Unit unit = frame.store.project.unit;
  const std::string unit_text(core_types::units::short_name(unit));
  const ModelSectionContext c{frame, index, frame.store.project.thickness(), unit_text,
                              static_cast<int>(project_screen::length_decimals(unit))};
  panel_heading(ui, frame.store.project.drawing().shapes()[index].name);
  ui.add_space(6.0f);
  bool changed = false;
  group(ui, [&](Region& g) { changed = model_size_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_side_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_position_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_height_section(g, c) || changed; });
  return placed_shape_delete(ui, frame, index, right_column::column_key(right_column::keys::edit_mode)) || changed;
}

bool raster_placement_section(Region& ui, project_screen::FrameState& frame, std::size_t index,
                              float shown_rotation) {
  section_heading(ui, "Placement");
  LabelStyle wrapped;
  wrapped.wrap = true;
  label(ui,
        "Drag to move. Use the transform tool to resize and rotate, or type an angle below. Mirror flips the "
        "image.",
        wrapped);
  ui.add_space(4.0f);
  float typed = shown_rotation;
  const Moved moved = drag_row(ui, "Rotation:", "raster_rotation", typed, 0.5f, "%.1f\u00b0");
  if (imgui_ready() && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Turns the image about its centre (counter-clockwise positive).");
  }
  if (!moved.changed) return false;
  return apply_raster_rotation(frame.store.project, frame.memory, index, typed);
}

bool raster_opacity_section(Region& ui, project_screen::FrameState& frame, std::size_t index, float shown_opacity) {
  section_heading(ui, "Opacity");
  const Rect place = ui.allocate_space({std::max(ui.available_width(), 40.0f), ui.style().spacing.interact_height});
  note_control("raster_opacity", Response{place});
  if (!imgui_ready()) return false;
  ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
  ImGui::SetNextItemWidth(place.width());
  float opacity = shown_opacity;
  const Moved moved = after_item(ImGui::SliderFloat("##raster_opacity", &opacity, 0.0f, 1.0f));
  if (!moved.changed) return false;
  return apply_raster_opacity(frame.store.project, frame.memory, index, opacity, moved.continuing);
}

bool show_edit_raster(Region& ui, project_screen::FrameState& frame, std::size_t index) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size() || !std::holds_alternative<d::RasterImage>(shapes[index].geometry)) return false;
  const d::Shape shape = shapes[index];
  panel_heading(ui, shape.name);
  ui.add_space(6.0f);
  bool changed = false;
  group(ui, [&](Region& g) {
    changed = raster_placement_section(g, frame, index, shown_raster_rotation(shape)) || changed;
  });
  group(ui, [&](Region& g) {
    changed = raster_opacity_section(g, frame, index, shown_raster_opacity(shape)) || changed;
  });
  return placed_shape_delete(ui, frame, index, right_column::column_key(right_column::keys::edit_mode)) || changed;
}

}  // namespace app::drawing_ops

namespace app::drawing_ops {

std::optional<bool> show_own_shape_editor(Region& ui, project_screen::FrameState& frame, std::size_t index,
                                          bool selection_changed) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size()) return std::nullopt;
  const d::ShapeGeometry& geometry = shapes[index].geometry;
  if (std::holds_alternative<d::Arc>(geometry)) return show_edit_arc(ui, frame, index, selection_changed);
  if (std::holds_alternative<d::Model3d>(geometry)) return show_edit_model(ui, frame, index);
  if (std::holds_alternative<d::RasterImage>(geometry)) return show_edit_raster(ui, frame, index);
  if (std::holds_alternative<d::JoinedPath>(geometry)) {
    show_edit_joined_path(ui, shapes[index]);
    return false;
  }
  return std::nullopt;
}

}  // namespace app::drawing_ops
