#include "app/ui/drawing_ops/shape_edit_form.hpp"

#include <imgui.h>

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/polygon_vertices.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/project_screen/field_text.hpp"
#include "app/model/repaint_signal.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/shape_sections.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

namespace d = core::drawing;
using project_screen::FrameState;
using ui_memory::Id;
using ui_memory::UiMemory;
using widgets::Region;
using widgets::Response;

namespace {

namespace rec = selection_records;

constexpr std::string_view kForm = "shape_edit_form";
// The geometry the editor's texts were filled from: another one (an undo,
// a drag on the canvas) fills them again.
constexpr std::string_view kLoadedGeometry = "shape_form_loaded_geometry";
constexpr std::string_view kMessage = "shape_form_message";
constexpr std::string_view kPolylineEntry = "polyline_entry_texts";
constexpr std::string_view kPolylineEdit = "polyline_edit_texts";

Id form_key(std::string_view key) { return Id(kForm).with(key); }

struct FormFrame {
  FrameState& frame;
  int decimals;
  std::string unit;
  bool changed = false;
  bool checkbox_interaction = false;
  bool star_shown = false;

  state::ShapeEditForm& form() { return frame.ui.shape_form; }
  UiMemory& memory() { return frame.memory; }
  core::project_store::Project& project() { return frame.store.project; }
};

template <class F>
void group(Region& ui, F&& body) {
  widgets::sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

void heading(Region& ui, std::string_view text) {
  panel_heading(ui, text);
  ui.add_space(6.0f);
}

void placement_hint(Region& ui, std::string_view text) {
  widgets::LabelStyle weak;
  weak.wrap = true;
  weak.color = theme::weak_text_color(ui.dark());
  widgets::label(ui, text, weak);
  ui.add_space(kPanelGap);
}

void message_line(Region& ui, UiMemory& memory) {
  const std::string message = memory.get_or<std::string>(form_key(kMessage), std::string());
  if (!message.empty()) error_label(ui, "Error: " + message);
}

struct ButtonRow {
  bool primary = false;
  bool other = false;
};

// "Save Changes" beside "Delete" (editors) or "Cancel" (drafts).
ButtonRow button_row(Region& ui, bool draft) {
  ButtonRow out;
  ui.horizontal([&](Region& row) {
    Response save = widgets::primary_button(row, "Save Changes").add(row);
    row.request_cursor(save, widgets::CursorShape::pointing_hand);
    note_control("shape_form_save", save);
    Response other = draft ? widgets::add_cancel_button(row, "Cancel") : widgets::add_danger_button(row, "Delete");
    note_control(draft ? "shape_form_cancel" : "shape_form_delete", other);
    out.primary = save.clicked;
    out.other = other.clicked;
  });
  return out;
}

void leave_form(FormFrame& f) {
  f.form().edit_target.reset();
  f.memory().set<bool>(right_column::column_key(right_column::keys::edit_mode), false);
}

// --- editors ------------------------------------------------------------------------

bool save_edited(FormFrame& f, std::size_t index) {
  d::Drawing& drawing = f.project().drawing();
  if (index >= drawing.shapes().size()) return false;
  const d::Shape edited = drawing.shapes()[index];
  const ShapeEditorKind kind = shape_editor_kind(edited);
  std::optional<d::Shape> replacement;
  if (kind == ShapeEditorKind::polyline) {
    const PolylineEditTexts texts = f.memory().get_or<PolylineEditTexts>(Id(kPolylineEdit, index), {});
    replacement = polyline_from_form(f.form(), texts, edited, f.decimals);
    if (!replacement) return false;
  } else {
    auto made = shape_from_form(f.form(), edited, f.decimals);
    if (!made) {
      f.memory().set<std::string>(form_key(kMessage), made.message());
      return false;
    }
    replacement = std::move(made).value();
  }
  f.memory().remove(form_key(kMessage));
  const bool modified = drawing.modify_shape(index, std::move(*replacement), f.project().undo_manager());
  if (kind == ShapeEditorKind::star) f.memory().remove(Id(keys::star_edit_overlay));
  rec::select_one(f.memory(), index);
  rec::mark_toolpaths_updated(f.memory());
  // The texts are filled again from the saved shape.
  f.form().edit_target.reset();
  if (modified) f.project().has_unsaved_changes = true;
  return modified;
}

bool delete_edited(FormFrame& f, std::size_t index) {
  if (index >= f.project().drawing().shapes().size()) return false;
  f.memory().remove(Id(keys::star_edit_overlay));
  f.frame.services.delete_drawing_shape_at_index(f.frame, index);
  f.project().has_unsaved_changes = true;
  f.frame.ui.selected_shape.reset();
  f.memory().remove(form_key(kMessage));
  rec::close_with_cleared_selection(f.memory(), right_column::column_key(right_column::keys::edit_mode));
  f.form().edit_target.reset();
  return true;
}

bool editor_buttons(Region& ui, FormFrame& f, std::size_t index) {
  const ButtonRow row = button_row(ui, false);
  message_line(ui, f.memory());
  ui.add_space(kPanelGap);
  if (row.other) return delete_edited(f, index);
  if (row.primary || enter_pressed()) return save_edited(f, index);
  return false;
}

void polyline_editor(Region& ui, FormFrame& f, std::size_t index, const d::Polyline& line, bool reload) {
  const Id texts_key(kPolylineEdit, index);
  if (reload || !f.memory().contains(texts_key)) {
    f.memory().set<PolylineEditTexts>(texts_key, polyline_edit_texts(line, f.decimals));
  }
  PolylineEditTexts texts = f.memory().get_or<PolylineEditTexts>(texts_key, {});
  heading(ui, "Edit Polyline");
  group(ui, [&](Region& g) { name_section(g, f.form().name_text); });
  group(ui, [&](Region& g) { rotation_section(g, f.form().rotation_text, f.changed); });
  const bool open = line.points.size() < 3 || line.points.front() != line.points.back();
  if (open) group(ui, [&](Region& g) { path_winding_section(g, texts.clockwise); });
  group(ui, [&](Region& g) { polyline_points_section(g, f.memory(), texts, f.changed); });
  f.memory().set<PolylineEditTexts>(texts_key, texts);
}

bool show_editor(Region& ui, FormFrame& f, std::size_t index, bool selection_changed) {
  const d::Shape& shape = f.project().drawing().shapes()[index];
  const ShapeEditorKind kind = shape_editor_kind(shape);
  if (kind == ShapeEditorKind::none) return false;
  const std::optional<d::ShapeGeometry> loaded = f.memory().get<d::ShapeGeometry>(form_key(kLoadedGeometry));
  const bool reload = selection_changed || f.form().edit_target != index || !loaded || *loaded != shape.geometry;
  const Id panel(kForm, static_cast<std::uint64_t>(kind));
  if (reload) {
    load_shape_form(f.form(), shape, index, f.decimals);
    f.memory().set<d::ShapeGeometry>(form_key(kLoadedGeometry), shape.geometry);
    f.memory().remove(form_key(kMessage));
    if (const auto* square = std::get_if<d::Square>(&shape.geometry)) {
      remember_corner_radius_choice(f.memory(), panel, f.form().corner_radius_texts, corner_radii_differ(*square));
    }
  }
  state::ShapeEditForm& form = f.form();
  const Id checkbox = panel.with(keys::checkbox_interaction);
  switch (kind) {
    case ShapeEditorKind::square:
      heading(ui, "Edit Square");
      group(ui, [&](Region& g) { name_section(g, form.name_text); });
      group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
      group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, f.changed); });
      group(ui, [&](Region& g) { corner_radius_section(g, f.memory(), panel, form, f.decimals, f.changed); });
      group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
      break;
    case ShapeEditorKind::circle:
      heading(ui, "Edit Circle");
      group(ui, [&](Region& g) { name_section(g, form.name_text); });
      group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
      group(ui, [&](Region& g) {
        diameter_size_section(g, f.memory(), checkbox, form.use_diameter, f.unit, form.radius_text,
                              f.checkbox_interaction);
      });
      break;
    case ShapeEditorKind::ellipse:
      heading(ui, "Edit Ellipse");
      group(ui, [&](Region& g) { name_section(g, form.name_text); });
      group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
      group(ui, [&](Region& g) {
        ellipse_editor_size_section(g, f.memory(), checkbox, form.use_diameter, f.unit, form.width_text,
                                    form.height_text, f.checkbox_interaction);
      });
      group(ui, [&](Region& g) { ellipse_editor_rotation_section(g, form.rotation_text); });
      break;
    case ShapeEditorKind::polygon:
      heading(ui, "Edit Polygon");
      group(ui, [&](Region& g) { name_section(g, form.name_text); });
      group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
      group(ui, [&](Region& g) {
        diameter_size_section(g, f.memory(), checkbox, form.use_diameter, f.unit, form.radius_text,
                              f.checkbox_interaction);
      });
      group(ui, [&](Region& g) { count_section(g, "Sides", form.count_text); });
      group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
      break;
    case ShapeEditorKind::star: {
      heading(ui, "Edit Star");
      group(ui, [&](Region& g) { name_section(g, form.name_text); });
      show_star_param_fields(ui, form, f.unit, f.changed);
      // The canvas previews the star as typed, from the shape's own values
      // where a text does not read.
      if (const std::optional<StarParams> own = star_params_of_shape(shape)) {
        state::StarDraft preview{own->points, own->center_x, own->center_y, own->outer_radius, own->inner_ratio,
                                 own->rotation};
        read_star_draft(form, preview);
        show_star_edit_preview(f.memory(), preview);
        f.star_shown = true;
      }
      break;
    }
    case ShapeEditorKind::polyline:
      polyline_editor(ui, f, index, std::get<d::Polyline>(shape.geometry), reload);
      break;
    case ShapeEditorKind::none:
      return false;
  }
  return editor_buttons(ui, f, index);
}

// --- drafts -------------------------------------------------------------------------

bool create_drafted(FormFrame& f, ShapeEditorKind kind) {
  core::project_store::Project& project = f.project();
  auto made = shape_from_draft_form(f.form(), kind, project.drawing().shapes(), project.current_layer, f.decimals);
  if (!made) {
    f.memory().set<std::string>(form_key(kMessage), made.message());
    return false;
  }
  f.memory().remove(form_key(kMessage));
  project.drawing().add_shape(std::move(made).value(), project.undo_manager());
  project.has_unsaved_changes = true;
  return true;
}

template <class Draft>
bool draft_buttons(Region& ui, FormFrame& f, ShapeEditorKind kind, std::optional<Draft>& draft) {
  const ButtonRow row = button_row(ui, true);
  message_line(ui, f.memory());
  if (row.other) {
    rec::end_draft_placement(f.memory());
    draft.reset();
    f.memory().remove(form_key(kMessage));
    rec::close_with_cleared_selection(f.memory(), right_column::column_key(right_column::keys::edit_mode));
    f.form().edit_target.reset();
    return false;
  }
  if ((row.primary || enter_pressed()) && create_drafted(f, kind)) {
    draft.reset();
    leave_form(f);
    return true;
  }
  return false;
}

bool show_draft(Region& ui, FormFrame& f) {
  state::UiState& ui_state = f.frame.ui;
  state::ShapeEditForm& form = f.form();
  const Id checkbox = form_key(keys::checkbox_interaction);
  if (ui_state.square_draft) {
    const Id panel(kForm, 100);
    heading(ui, "New Square");
    placement_hint(ui, "Click and drag on the canvas: one corner to the opposite (Shift = square).");
    group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
    group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, f.changed); });
    group(ui, [&](Region& g) { draft_corner_radius_section(g, f.memory(), panel, form, f.decimals, ui_state.square_draft); });
    group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
    return draft_buttons(ui, f, ShapeEditorKind::square, ui_state.square_draft);
  }
  if (ui_state.ellipse_draft) {
    heading(ui, "New Ellipse");
    placement_hint(ui, "Click and drag on the canvas to define opposite corners of the ellipse.");
    group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
    group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, f.changed); });
    group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
    // The draft's sizes are widths and heights; the shape takes them as
    // diameters.
    form.use_diameter = true;
    return draft_buttons(ui, f, ShapeEditorKind::ellipse, ui_state.ellipse_draft);
  }
  const char* centre_hint = "Click the center on the canvas and drag outward to set the radius.";
  if (ui_state.circle_draft) {
    heading(ui, "New Circle");
    placement_hint(ui, centre_hint);
    group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
    group(ui, [&](Region& g) {
      diameter_size_section(g, f.memory(), checkbox, form.use_diameter, f.unit, form.radius_text,
                            f.checkbox_interaction);
    });
    return draft_buttons(ui, f, ShapeEditorKind::circle, ui_state.circle_draft);
  }
  if (ui_state.polygon_draft) {
    heading(ui, "New Polygon");
    placement_hint(ui, centre_hint);
    group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
    group(ui, [&](Region& g) {
      diameter_size_section(g, f.memory(), checkbox, form.use_diameter, f.unit, form.radius_text,
                            f.checkbox_interaction);
    });
    group(ui, [&](Region& g) { count_section(g, "Sides", form.count_text); });
    group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
    return draft_buttons(ui, f, ShapeEditorKind::polygon, ui_state.polygon_draft);
  }
  if (ui_state.star_draft) {
    heading(ui, "New Star");
    placement_hint(ui, centre_hint);
    show_star_param_fields(ui, form, f.unit, f.changed);
    return draft_buttons(ui, f, ShapeEditorKind::star, ui_state.star_draft);
  }
  return false;
}

bool any_draft(const state::UiState& ui) {
  return ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft;
}

}  // namespace

bool apply_shape_form_footer(FrameState& frame, bool viewport, bool changed, bool checkbox_interaction) {
  if (checkbox_interaction || !(changed || viewport)) return false;
  state::UiState& ui = frame.ui;
  const state::ShapeEditForm& form = ui.shape_form;
  bool drawing_changed = false;
  core::project_store::Project& project = frame.store.project;
  if (ui.selected_shape && *ui.selected_shape < project.drawing().shapes().size()) {
    const d::Shape& shape = project.drawing().shapes()[*ui.selected_shape];
    if (const auto* square = std::get_if<d::Square>(&shape.geometry);
        square != nullptr && square->internal_corners != form.internal_corners) {
      d::Shape replaced = shape;
      std::get<d::Square>(replaced.geometry).internal_corners = form.internal_corners;
      if (project.drawing().modify_shape(*ui.selected_shape, std::move(replaced), project.undo_manager())) {
        project.has_unsaved_changes = true;
        drawing_changed = true;
        repaint_signal::request_repaint();
      }
    }
  }
  if (ui.square_draft) read_square_draft(form, *ui.square_draft);
  if (ui.circle_draft) read_circle_draft(form, *ui.circle_draft);
  if (ui.ellipse_draft) read_ellipse_draft(form, *ui.ellipse_draft);
  if (ui.polygon_draft) read_polygon_draft(form, *ui.polygon_draft);
  if (ui.star_draft) read_star_draft(form, *ui.star_draft);
  return drawing_changed;
}

bool show_shape_edit_form(Region& ui, FrameState& frame, bool selection_changed) {
  const core_types::units::Unit unit = frame.store.project.unit;
  FormFrame f{frame, static_cast<int>(project_screen::length_decimals(unit)),
              std::string(core_types::units::short_name(unit))};
  // A diameter switch toggled in an earlier frame holds the form back while
  // the pointer is still down, then lets it apply once.
  const Id held = form_key(keys::checkbox_interaction);
  const bool was_held = frame.memory.get_or<bool>(held, false);
  f.checkbox_interaction = was_held && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  if (was_held && !f.checkbox_interaction) {
    frame.memory.remove(held);
    f.changed = true;
  }

  bool drawing_changed = false;
  const std::optional<std::size_t> selected = frame.ui.selected_shape;
  const bool editing = selected && *selected < frame.store.project.drawing().shapes().size();
  if (any_draft(frame.ui) && !editing) {
    drawing_changed = show_draft(ui, f);
  } else if (editing) {
    drawing_changed = show_editor(ui, f, *selected, selection_changed);
  }
  // The canvas previews the edited star only while its editor shows it.
  if (!f.star_shown) frame.memory.remove(Id(keys::star_edit_overlay));
  if (apply_shape_form_footer(frame, false, f.changed, f.checkbox_interaction)) drawing_changed = true;
  return drawing_changed;
}

bool show_polyline_inputs(Region& ui, FrameState& frame) {
  if (!frame.ui.polyline_points) return false;
  std::vector<core::geometry::PointF32>& points = *frame.ui.polyline_points;
  UiMemory& memory = frame.memory;
  PolylineEntryTexts texts = memory.get_or<PolylineEntryTexts>(Id(kPolylineEntry), {});

  group(ui, [&](Region& g) {
    widgets::section_heading(g, "Status");
    const Response r = widgets::label(g, "Points: " + std::to_string(points.size()));
    note_control("polyline_status", r);
  });
  if (points.empty()) {
    group(ui, [&](Region& g) { polyline_starting_point_section(g, texts, points); });
  } else {
    group(ui, [&](Region& g) { polyline_input_mode_section(g, memory); });
    const bool end_mode = polyline_input_mode(memory);
    group(ui, [&](Region& g) { polyline_next_point_section(g, end_mode, texts, points); });
    group(ui, [&](Region& g) {
      widgets::section_heading(g, "Current Points");
      for (std::size_t i = 0; i < points.size(); ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "%zu: (%.3f, %.3f)", i + 1, static_cast<double>(points[i].x),
                      static_cast<double>(points[i].y));
        const Response r = widgets::label(g, row);
        note_control("polyline_point_row_" + std::to_string(i), r);
      }
    });
  }
  widgets::LabelStyle wrapped;
  wrapped.wrap = true;
  widgets::label(ui,
                 "Click on the canvas to add points directly. Hold Shift to snap each new segment horizontal or "
                 "vertical.",
                 wrapped);
  ui.add_space(kPanelGap);
  memory.set<PolylineEntryTexts>(Id(kPolylineEntry), texts);

  bool finish = false;
  bool cancel = false;
  const bool can_finish = points.size() >= 2;
  ui.horizontal([&](Region& row) {
    Response done = widgets::primary_button(row, "Finish Polyline").with_enabled(can_finish).add(row);
    row.request_cursor(done, widgets::CursorShape::pointing_hand);
    note_control("polyline_finish", done);
    Response back = widgets::add_cancel_button(row, "Cancel");
    note_control("polyline_cancel", back);
    finish = can_finish && done.clicked;
    cancel = back.clicked;
  });
  if (cancel) {
    frame.ui.polyline_points.reset();
    frame.ui.shape_form.edit_target.reset();
    rec::close_with_cleared_selection(memory, right_column::column_key(right_column::keys::edit_mode));
    return false;
  }
  if (!finish && !(can_finish && enter_pressed())) return false;
  core::project_store::Project& project = frame.store.project;
  const std::vector<core::geometry::PointF32> taken = std::move(points);
  frame.ui.polyline_points.reset();
  const std::optional<d::Shape> line = polyline_from_draft(taken, project.drawing().shapes(), project.current_layer);
  if (!line) return false;
  project.drawing().add_polyline(line->name, taken, project.current_layer, project.undo_manager());
  project.has_unsaved_changes = true;
  return true;
}

}  // namespace app::drawing_ops
