/*
 * Draws the panel for editing a selected shape or drafting a new one, and the entry panel of a
 * polyline draft. On a frame, show_shape_edit_form wraps the state in a FormFrame, lets
 * shape_panels::form_panel pick the panel, draws its groups and buttons, then hands the collected
 * flags to the footer. The texts being typed live in frame.ui.shape_form or in the interface
 * memory, so they survive between frames and are refilled from the shape only on a reload. The
 * bool results travel back up and tell the caller whether the drawing changed.
 */
#include "app/ui/drawing_ops/shape_edit_form.hpp"

#include <imgui.h>

#include <optional>
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/drawing_ops/arc_menus.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/shape_sections.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/sidebar_named_groups.hpp"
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

// Passed to slots::shape_edit_panel where the editors pass their ShapeEditorKind value. It must
// stay different from those values, or the square draft and an editor would share one panel id and
// with it the remembered corner radius choice.
constexpr std::uint64_t kDraftPanel = 100;

// Built anew for a frame, so the flags start out false and only collect what happens while the
// panel is drawn. The sections set changed and checkbox_interaction through references, and the
// footer reads them at the end. Whatever must outlast the frame belongs in frame.ui or in the
// memory, not here.
struct FormFrame {
  FrameState& frame;
  int decimals;
  std::string unit;
  bool changed = false;
  bool checkbox_interaction = false;
  bool star_shown = false;

  // Returns a reference into the interface state, so what the fields write is still there on the
  // next frame.
  state::ShapeEditForm& form() { return frame.ui.shape_form; }
  UiMemory& memory() { return frame.memory; }
  core::project_store::Project& project() { return frame.store.project; }
};

// The gap comes after the body, so callers stack groups without spacing of their own.
template <class F>
void group(Region& ui, F&& body) {
  widgets::sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

// Key repeat is off, so holding Enter down counts as one press and cannot save or create again on
// later frames.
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

// The reasons a save or create was refused, one line each; drawn only in
// the frame of that save.
void message_line(Region& ui, const std::string& message) {
  // Splits at line breaks without copying the whole text. For "a\nb" the first pass finds end = 1,
  // draws "a" and sets from to 2; the second finds no break, so end becomes the size 3, "b" is
  // drawn and from = 4 ends the loop. An empty message draws nothing, and a trailing break adds no
  // empty line.
  std::size_t from = 0;
  while (from < message.size()) {
    const std::size_t end = std::min(message.find('\n', from), message.size());
    error_label(ui, "Error: " + message.substr(from, end - from));
    from = end + 1;
  }
}

// The clicks of one frame. What other stands for depends on the draft flag given to button_row:
// Cancel for drafts, Delete for editors.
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


// --- editors ------------------------------------------------------------------------

// The rectangle, circle and ellipse editors refuse a save silently; the
// polygon and star editors say why.
bool says_why(ShapeEditorKind kind) { return kind == ShapeEditorKind::polygon || kind == ShapeEditorKind::star; }

// Returns true only when the save left the undo stack with a different size, so an accepted save
// that recorded no step does not count as a change. On a refusal the message goes to refusal for
// the kinds that say why; for the others refusal stays as it was.
bool save_edited(FormFrame& f, std::size_t index, std::string& refusal) {
  d::Drawing& drawing = f.project().drawing();
  if (index >= drawing.shapes().size()) return false;
  const d::Shape& edited = drawing.shapes()[index];
  // Taken before the save, because the reference to the shape should not be relied on once
  // save_edited_shape has worked on the drawing.
  const ShapeEditorKind kind = shape_editor_kind(edited);
  const std::size_t steps = f.project().undo_manager().undo_stack.size();
  const core_types::Status saved = shape_panels::save_edited_shape(f.frame, index, f.decimals);
  if (!saved) {
    if (says_why(kind)) refusal = saved.message();
    return false;
  }
  return f.project().undo_manager().undo_stack.size() != steps;
}

// Draws the row and acts on it. Delete is handled first and returns at once: after it, index may
// name another shape or none, so nothing further down may save with it. Otherwise the result is
// that of save_edited, or false when nothing was pressed.
bool editor_buttons(Region& ui, FormFrame& f, std::size_t index, ShapeEditorKind kind) {
  const ButtonRow row = button_row(ui, false);
  if (row.other) {
    ui.add_space(kPanelGap);
    shape_panels::delete_edited_shape(f.frame, index);
    return true;
  }
  // Local to the frame and empty unless a save was just refused with a message, so in the usual
  // case message_line below draws nothing.
  std::string refusal;
  bool saved = false;
  // Enter saves only in the star editor.
  if (row.primary || (kind == ShapeEditorKind::star && enter_pressed())) saved = save_edited(f, index, refusal);
  message_line(ui, refusal);
  ui.add_space(kPanelGap);
  return saved;
}

// Works on a copy of the texts kept in the memory under the shape's index: load, let the sections
// edit the copy, store it at the end. Name and rotation are the exception and use the shared form.
// The shape must hold a polyline, since std::get throws for other geometry.
void polyline_editor(Region& ui, FormFrame& f, std::size_t index, const d::Shape& shape, bool reload) {
  const d::Polyline& line = std::get<d::Polyline>(shape.geometry);
  // The second condition covers an index with no stored texts yet, where the fields would
  // otherwise start out empty although no reload was asked for.
  if (reload || !f.memory().contains(slots::polyline_edit_texts.at(index))) {
    f.memory().set(slots::polyline_edit_texts.at(index), polyline_edit_texts(line, f.decimals));
  }
  PolylineEditTexts texts = f.memory().get_or(slots::polyline_edit_texts.at(index), {});
  heading(ui, "Edit Polyline");
  group(ui, [&](Region& g) { name_section(g, f.form().name_text); });
  group(ui, [&](Region& g) { rotation_section(g, f.form().rotation_text, f.changed); });
  if (offers_winding_choice(shape)) group(ui, [&](Region& g) { path_winding_section(g, texts.clockwise); });
  group(ui, [&](Region& g) { polyline_points_section(g, f.memory(), texts, f.changed); });
  // Without this write-back, what was typed or switched in this frame would be lost, as the
  // sections only saw the copy.
  f.memory().set(slots::polyline_edit_texts.at(index), texts);
}

// The editors' groups; the caller fills the texts on a reload and draws the
// button row after them.
void show_edit_square(Region& ui, FormFrame& f, Id panel) {
  state::ShapeEditForm& form = f.form();
  heading(ui, "Edit Square");
  group(ui, [&](Region& g) { name_section(g, form.name_text); });
  group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
  group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, f.changed); });
  group(ui, [&](Region& g) { corner_radius_section(g, f.memory(), panel, form, f.decimals, f.changed); });
  group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
}

// "Size" of circles and polygons: a radius or a diameter by the switch.
void radius_size_group(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  group(ui, [&](Region& g) {
    diameter_size_section(g, f.memory(), slots::shape_edit_form, form.use_diameter, f.unit, form.radius_text,
                          f.checkbox_interaction);
  });
}

// "Position" where it sets no changed flag.
void quiet_position_group(Region& ui, FormFrame& f) {
  // The section wants a flag to write to, but an edit here must not reach f.changed, which the
  // footer receives. The typed texts still land in the form and are used by the next save or
  // create.
  bool ignored = false;
  group(ui, [&](Region& g) { position_section(g, f.form().x_text, f.form().y_text, f.unit, ignored); });
}

void show_edit_circle(Region& ui, FormFrame& f) {
  heading(ui, "Edit Circle");
  group(ui, [&](Region& g) { name_section(g, f.form().name_text); });
  quiet_position_group(ui, f);
  radius_size_group(ui, f);
}

void show_edit_ellipse(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  heading(ui, "Edit Ellipse");
  group(ui, [&](Region& g) { name_section(g, form.name_text); });
  quiet_position_group(ui, f);
  group(ui, [&](Region& g) {
    ellipse_editor_size_section(g, f.memory(), slots::shape_edit_form, form.use_diameter, f.unit, form.width_text,
                                form.height_text, f.checkbox_interaction);
  });
  group(ui, [&](Region& g) { ellipse_editor_rotation_section(g, form.rotation_text); });
}

void show_edit_polygon(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  heading(ui, "Edit Polygon");
  group(ui, [&](Region& g) { name_section(g, form.name_text); });
  quiet_position_group(ui, f);
  radius_size_group(ui, f);
  group(ui, [&](Region& g) { count_section(g, "Sides", form.count_text); });
  group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
}

// Besides the fields, this keeps the canvas preview up to date. Points, centre, outer radius,
// inner ratio and rotation start from the shape, and read_star_draft then overlays what the form
// holds.
void show_edit_star(Region& ui, FormFrame& f, const d::Shape& shape) {
  state::ShapeEditForm& form = f.form();
  heading(ui, "Edit Star");
  group(ui, [&](Region& g) { name_section(g, form.name_text); });
  show_star_param_fields(ui, form, f.unit, f.changed);
  // The canvas previews the star as typed, from the shape's own values
  // where a text does not read.
  if (const std::optional<StarParams> own = shape_panels::star_params_from_shape(shape)) {
    state::StarDraft preview{own->points, own->center_x, own->center_y, own->outer_radius, own->inner_ratio,
                             own->rotation};
    read_star_draft(form, preview);
    show_star_edit_preview(f.memory(), preview);
    // Keeps show_shape_edit_form from removing the preview at the end of this same frame.
    f.star_shown = true;
  }
}

// Decides whether the texts must be refilled from the shape, draws the editor of its kind and then
// the button row. Returns whether the drawing changed. The index must be within the drawing's
// shapes; it is not checked here.
bool show_editor(Region& ui, FormFrame& f, std::size_t index, bool selection_changed) {
  // A copy on purpose: the buttons at the end can change or delete the stored shape, while the
  // panel code keeps references into this one.
  const d::Shape shape = f.project().drawing().shapes()[index];
  if (std::holds_alternative<d::Arc>(shape.geometry)) {
    // The arc editor keeps its texts per arc in the interface memory.
    const bool reload = selection_changed || f.form().edit_target != index;
    // Remembered so that the next frame with the same arc does not reload again and overwrite what
    // the user is typing.
    f.form().edit_target = index;
    return show_edit_arc(ui, f.frame, index, reload);
  }
  const ShapeEditorKind kind = shape_editor_kind(shape);
  if (kind == ShapeEditorKind::none) return false;
  // The texts are the user's between reloads; stars and polylines also
  // reload when their geometry changed on the canvas.
  bool reload = selection_changed || f.form().edit_target != index;
  // Filled in for polylines only. For the other kinds it stays empty, and just a new selection or
  // a different target leads to a reload.
  std::optional<std::uint64_t> fingerprint;
  if (const auto* line = std::get_if<d::Polyline>(&shape.geometry)) {
    fingerprint = shape_panels::polyline_edit_geometry_fingerprint(line->points, line->rotation);
    const std::optional<std::uint64_t> loaded =
        f.memory().get(slots::shape_form_loaded_geometry.below(slots::shape_edit_form));
    // Compares two optionals: with nothing stored yet, loaded is empty and differs from the
    // fingerprint, which forces the first load. Later, moving a point or rotating the line gives a
    // new fingerprint and the texts follow the geometry, while an unchanged line leaves the typed
    // texts alone.
    reload = reload || loaded != fingerprint;
  }
  const Id panel = slots::shape_edit_panel(static_cast<std::uint64_t>(kind));
  if (reload) {
    load_shape_form(f.form(), shape, index, f.decimals);
    // Snapshot of the form as loaded, taken before the fields are drawn so that it holds none of
    // the user's typing.
    f.frame.ui.shape_form_loaded = f.form();
    // Must be stored with the reload it belongs to. Otherwise the comparison above would fail
    // again on the next frame and typed texts would be replaced continually.
    if (fingerprint) f.memory().set(slots::shape_form_loaded_geometry.below(slots::shape_edit_form), *fingerprint);
    if (const auto* square = std::get_if<d::Square>(&shape.geometry)) {
      // Brings the remembered choice in line with the shape just loaded, told by whether its
      // corner radii differ, so that a choice left over from another square under this panel id
      // does not carry over.
      remember_corner_radius_choice(f.memory(), panel, f.form().corner_radius_texts, corner_radii_differ(*square));
    }
  }
  switch (kind) {
    case ShapeEditorKind::square: show_edit_square(ui, f, panel); break;
    case ShapeEditorKind::circle: show_edit_circle(ui, f); break;
    case ShapeEditorKind::ellipse: show_edit_ellipse(ui, f); break;
    case ShapeEditorKind::polygon: show_edit_polygon(ui, f); break;
    case ShapeEditorKind::star: show_edit_star(ui, f, shape); break;
    case ShapeEditorKind::polyline:
      polyline_editor(ui, f, index, shape, reload);
      break;
    // Already turned away above; listed so that the switch names this kind as well.
    case ShapeEditorKind::none:
      return false;
  }
  return editor_buttons(ui, f, index, kind);
}

// --- drafts -------------------------------------------------------------------------

bool draft_buttons(Region& ui, FormFrame& f, ShapeEditorKind kind) {
  const ButtonRow row = button_row(ui, true);
  if (row.other) {
    shape_panels::cancel_draft(f.frame, kind);
    return false;
  }
  if (!row.primary && !enter_pressed()) return false;
  const core_types::Status created = shape_panels::create_drafted_shape(f.frame, kind, f.decimals);
  // A refused draft is not cancelled here, so the user can correct the texts and try again.
  // Polygon and star show the reason, the other kinds give no message.
  if (!created) {
    if (says_why(kind)) message_line(ui, created.message());
    return false;
  }
  return true;
}

// At most one wrapped line in the weak text colour: how to drag out a draft
// that is still too small to see.
void show_parametric_draft_placement_hint(Region& ui, const state::UiState& state) {
  if (const std::optional<std::string_view> hint = shape_panels::placement_hint(state)) placement_hint(ui, *hint);
}

// The hint sits directly under the heading and takes no room when there is none to give.
void show_draft_heading(Region& ui, FormFrame& f, std::string_view text) {
  heading(ui, text);
  show_parametric_draft_placement_hint(ui, f.frame.ui);
}

// The draft panels: heading, placement hint, groups and the draft button
// row. Each returns whether it added a shape.
bool show_draft_square(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  show_draft_heading(ui, f, "New Square");
  group(ui, [&](Region& g) { position_section(g, form.x_text, form.y_text, f.unit, f.changed); });
  group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, f.changed); });
  group(ui, [&](Region& g) {
    draft_corner_radius_section(g, f.memory(), slots::shape_edit_panel(kDraftPanel), form, f.decimals,
                                f.frame.ui.square_draft);
  });
  group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
  return draft_buttons(ui, f, ShapeEditorKind::square);
}

bool show_draft_circle(Region& ui, FormFrame& f) {
  show_draft_heading(ui, f, "New Circle");
  quiet_position_group(ui, f);
  radius_size_group(ui, f);
  return draft_buttons(ui, f, ShapeEditorKind::circle);
}

bool show_draft_ellipse(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  show_draft_heading(ui, f, "New Ellipse");
  quiet_position_group(ui, f);
  // Size edits are kept from f.changed like those of the position, while the rotation below does
  // set it.
  bool ignored = false;
  group(ui, [&](Region& g) { size_section(g, form.width_text, form.height_text, f.unit, ignored); });
  group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
  return draft_buttons(ui, f, ShapeEditorKind::ellipse);
}

bool show_draft_polygon(Region& ui, FormFrame& f) {
  state::ShapeEditForm& form = f.form();
  show_draft_heading(ui, f, "New Polygon");
  quiet_position_group(ui, f);
  radius_size_group(ui, f);
  group(ui, [&](Region& g) { count_section(g, "Sides", form.count_text); });
  group(ui, [&](Region& g) { rotation_section(g, form.rotation_text, f.changed); });
  return draft_buttons(ui, f, ShapeEditorKind::polygon);
}

bool show_draft_star(Region& ui, FormFrame& f) {
  show_draft_heading(ui, f, "New Star");
  show_star_param_fields(ui, f.form(), f.unit, f.changed);
  return draft_buttons(ui, f, ShapeEditorKind::star);
}

// Leads from the panel choice to its draft. The last three values draw nothing;
// show_shape_edit_form deals with them itself before it comes here.
bool show_draft(Region& ui, FormFrame& f, shape_panels::FormPanel panel) {
  using shape_panels::FormPanel;
  switch (panel) {
    case FormPanel::new_square: return show_draft_square(ui, f);
    case FormPanel::new_circle: return show_draft_circle(ui, f);
    case FormPanel::new_ellipse: return show_draft_ellipse(ui, f);
    case FormPanel::new_polygon: return show_draft_polygon(ui, f);
    case FormPanel::new_star: return show_draft_star(ui, f);
    case FormPanel::footer_only:
    case FormPanel::close:
    case FormPanel::editor:
      break;
  }
  return false;
}

// "Finish Polyline" (also Enter, from two points on) and "Cancel" of the
// polyline draft. Cancel drops the draft and closes the form with the
// canvas selection; Finish takes the draft and adds it as "Polyline {n}".
// Returns whether a polyline was added.
bool polyline_finish_row(Region& ui, FrameState& frame) {
  // The caller must have checked that a draft exists, since an empty optional may not be
  // dereferenced. The reference dies with either reset below, so points must not be touched after
  // that.
  std::vector<core::geometry::PointF32>& points = *frame.ui.polyline_points;
  bool finish = false;
  bool cancel = false;
  // One rule for button and key: with one point the button is disabled and Enter does nothing,
  // with two both finish the line.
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
  // Comes before the finish check, so if both happen in one frame the draft is dropped and nothing
  // is added.
  if (cancel) {
    frame.ui.polyline_points.reset();
    shape_panels::close_form(frame);
    rec::close_with_cleared_selection(frame.memory, right_column::edit_mode_key());
    return false;
  }
  if (!finish && !(can_finish && enter_pressed())) return false;
  core::project_store::Project& project = frame.store.project;
  // Moved out before the reset, which destroys the vector that points refers to. From here on the
  // draft is gone from the interface state and the points live only in taken.
  const std::vector<core::geometry::PointF32> taken = std::move(points);
  frame.ui.polyline_points.reset();
  // Worked out before the edit begins, so that a draft that yields no shape returns without
  // entering edit_project. Of the result only the name is used; the points and the layer are
  // passed to add_polyline separately.
  const std::optional<d::Shape> line = polyline_from_draft(taken, project.drawing().shapes(), project.current_layer);
  if (!line) return false;
  return project_screen::edit_project(frame, project_screen::Changed::project, [&] {
    project.drawing().add_polyline(line->name, taken, project.current_layer, project.undo_manager());
    return true;
  });
}

}  // namespace

// Reads the selection at the moment of the call, not the one the panel was drawn for. After a
// Delete or a close in the same frame the footer therefore works with what is selected now.
bool apply_shape_form_footer(FrameState& frame, bool window_focused, bool changed, bool checkbox_interaction) {
  return shape_panels::apply_form_footer({window_focused, changed, checkbox_interaction}, frame,
                                         frame.ui.selected_shape);
}

// Entry point for a frame of the form. The order matters: flags are set up first, the panel is
// drawn and may set more of them, and the footer comes last because it acts on the result. Returns
// true if either the panel or the footer changed the drawing.
bool show_shape_edit_form(Region& ui, FrameState& frame, bool selection_changed) {
  using shape_panels::FormPanel;
  const core_types::units::Unit unit = frame.store.project.unit;
  FormFrame f{frame, shape_panels::form_decimals(frame.store.project),
              std::string(core_types::units::short_name(unit))};
  // Concerns the focus of the whole application, not that of a field in the form.
  const bool window_focused = !ImGui::GetIO().AppFocusLost;
  // Set before the panel is drawn, because the size sections receive the same flag by reference
  // and the footer reads it afterwards.
  f.checkbox_interaction =
      shape_panels::checkbox_interaction_at_start(frame.memory, slots::shape_edit_form,
                                                  ImGui::IsMouseDown(ImGuiMouseButton_Left));

  const std::optional<std::size_t> target = frame.ui.selected_shape;
  // Gets the number of shapes along with the target, so that a selected index beyond the end of
  // the list can be noticed. For example, index 2 no longer fits once an undo leaves two shapes.
  const FormPanel panel = shape_panels::form_panel(frame.ui, target, frame.store.project.drawing().shapes().size());
  bool drawing_changed = false;
  switch (panel) {
    case FormPanel::close:
      // The shape went away (an undo, say): editing ends without a footer.
      shape_panels::close_form(frame);
      // This branch returns before the common removal below, so the star preview has to be taken
      // down here too.
      frame.memory.remove(slots::star_edit_overlay);
      return false;
    // Draws no fields, yet still goes on to the preview removal and the footer below.
    case FormPanel::footer_only:
      break;
    case FormPanel::editor:
      // Dereferencing target relies on form_panel answering editor only when a shape is selected.
      drawing_changed = show_editor(ui, f, *target, selection_changed);
      break;
    default:
      drawing_changed = show_draft(ui, f, panel);
      break;
  }
  // The canvas previews the edited star only while its editor shows it.
  if (!f.star_shown) frame.memory.remove(slots::star_edit_overlay);
  // The footer call stands in the condition so that it runs even if the panel already changed the
  // drawing. Folding it into "drawing_changed || ..." would skip it in just those frames.
  if (apply_shape_form_footer(frame, window_focused, f.changed, f.checkbox_interaction)) drawing_changed = true;
  return drawing_changed;
}

// Draws the entry fields of a polyline draft and then its finish row. Without a draft it draws
// nothing and returns false; otherwise the result is whether the polyline was added. The entry
// texts are copied out of the memory, edited by the sections and stored again before the finish
// row.
bool show_polyline_inputs(Region& ui, FrameState& frame) {
  if (!frame.ui.polyline_points) return false;
  std::vector<core::geometry::PointF32>& points = *frame.ui.polyline_points;
  UiMemory& memory = frame.memory;
  PolylineEntryTexts texts = memory.get_or<PolylineEntryTexts>(slots::polyline_entry_texts, {});

  group(ui, [&](Region& g) {
    widgets::section_heading(g, "Status");
    // Counts the points as they stand before the entry sections below have run in this frame.
    const Response r = widgets::label(g, "Points: " + std::to_string(points.size()));
    note_control("polyline_status", r);
  });
  // An empty draft asks for a starting point. The input mode and the list appear once there is a
  // point to continue from.
  if (points.empty()) {
    group(ui, [&](Region& g) { polyline_starting_point_section(g, texts, points); });
  } else {
    group(ui, [&](Region& g) { polyline_input_mode_section(g, memory); });
    // Read after the mode section was drawn, so that a switch made there can already decide which
    // fields follow in this frame.
    const bool end_mode = polyline_input_mode(memory);
    group(ui, [&](Region& g) { polyline_next_point_section(g, end_mode, texts, points); });
    // A long draft scrolls inside its list, so "Finish Polyline" stays put.
    Response list;
    list.rect = widgets::current_points_group(ui, memory, [&](Region& g) {
      // The label counts from one and the control name from zero: for i = 0 the row reads "Point
      // 1: ..." and is noted as "polyline_point_row_0".
      for (std::size_t i = 0; i < points.size(); ++i) {
        // Written without the process locale, as every number of the form.
        const std::string row = "Point " + std::to_string(i + 1) + ": (" + format_coord(points[i].x, 2) + ", " +
                                format_coord(points[i].y, 2) + ")";
        const Response r = widgets::label(g, row);
        note_control("polyline_point_row_" + std::to_string(i), r);
      }
    });
    note_control("polyline_points_list", list);
    ui.add_space(kPanelGap);
  }
  widgets::LabelStyle wrapped;
  wrapped.wrap = true;
  widgets::label(ui,
                 "Click on the canvas to add points directly. Hold Shift to snap each new segment horizontal or "
                 "vertical.",
                 wrapped);
  ui.add_space(kPanelGap);
  // Stored before the finish row, so the texts are kept on whichever path that row returns.
  memory.set<PolylineEntryTexts>(slots::polyline_entry_texts, texts);

  // Has to stay last: finishing or cancelling resets the optional, which leaves the points
  // reference above dangling.
  return polyline_finish_row(ui, frame);
}

}  // namespace app::drawing_ops
