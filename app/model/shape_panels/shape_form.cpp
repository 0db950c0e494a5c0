/*
 * Runs the shape form of the right column: which panel it shows, how its texts reach a draft or
 * the drawing, and how it closes. A canvas pick opens the editor through selected_shape; saving,
 * deleting, creating or cancelling then ends in close_form. Drafts live in the UI state and enter
 * the project only through create_drafted_shape. Leaving an editor with unsaved texts takes two
 * calls: ask_before_leaving_editor queues the question, and settle_editor_leave_answer later acts
 * on the answer kept in UI memory.
 */
#include "app/model/shape_panels/shape_form.hpp"

#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/shape_panels_slots.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"
#include "core/geometry/stable_hash.hpp"

namespace app::shape_panels {

namespace d = core::drawing;
namespace rec = drawing_ops::selection_records;
using core_types::Status;
using project_screen::Changed;
using project_screen::FrameState;
using ui_memory::Id;
using ui_memory::UiMemory;

// A draft wins over a selected shape, so the editor shows only when none is being placed. A target
// past the end, as after a deletion, asks for the form to close.
FormPanel form_panel(const state::UiState& ui, std::optional<std::size_t> target, std::size_t shape_count) {
  if (ui.square_draft) return FormPanel::new_square;
  if (ui.circle_draft) return FormPanel::new_circle;
  if (ui.ellipse_draft) return FormPanel::new_ellipse;
  if (ui.polygon_draft) return FormPanel::new_polygon;
  if (ui.star_draft) return FormPanel::new_star;
  if (!target) return FormPanel::footer_only;
  if (*target >= shape_count) return FormPanel::close;
  return FormPanel::editor;
}

std::optional<std::string_view> placement_hint(const state::UiState& ui) {
  // Below this size a draft counts as not drawn yet. For squares and ellipses both measures must
  // be below it, so a draft of 0 x 0.2 already hides the hint.
  constexpr float kSeen = 0.05f;
  if (ui.square_draft && ui.square_draft->width < kSeen && ui.square_draft->height < kSeen) {
    return "Click and drag on the canvas: one corner to the opposite (Shift = square).";
  }
  if (ui.ellipse_draft && ui.ellipse_draft->radius_x < kSeen && ui.ellipse_draft->radius_y < kSeen) {
    return "Click and drag on the canvas to define opposite corners of the ellipse.";
  }
  if ((ui.circle_draft && ui.circle_draft->radius < kSeen) || (ui.polygon_draft && ui.polygon_draft->radius < kSeen) ||
      (ui.star_draft && ui.star_draft->outer_radius < kSeen)) {
    return "Click the center on the canvas and drag outward to set the radius.";
  }
  return std::nullopt;
}

// Opens the editor for a shape newly picked on the canvas. It compares the pick with the one from
// the previous call, so an unchanged pick does not reopen an editor that was closed.
void open_picked_shape(FrameState& frame) {
  const std::optional<std::size_t> last =
      frame.memory.get_or(slots::shape_form_last_canvas_pick.below(slots::shape_form), std::nullopt);
  const std::optional<std::size_t> pick = frame.ui.primary_shape;
  // Stored before the checks below, so a pick made while the column shows something else counts as
  // seen and does not open the form later.
  frame.memory.set(slots::shape_form_last_canvas_pick.below(slots::shape_form), pick);
  if (!pick || pick == last) return;
  if (right_column::column_body(frame.ui, frame.memory, frame.toolpath_panel_open) != right_column::Body::sidebar) {
    return;
  }
  const bool laser = frame.project().machine_type == core_types::machine::MachineType::LaserCutter;
  if (right_column::edit_panel(frame.ui, frame.memory, laser) != right_column::EditPanel::shape_form) return;
  // The pick may be older than the drawing, so its index is checked before it becomes the target.
  if (*pick < frame.project().drawing().shapes().size()) frame.ui.selected_shape = pick;
}

// Hashes the rotation and then each point's x and y in order, so the same points in another order
// count as another geometry.
std::uint64_t polyline_edit_geometry_fingerprint(std::span<const core::geometry::PointF32> points, float rotation) {
  core::geometry::StableHasher64 hasher;
  const auto write = [&hasher](float value) {
    // The exact bits are hashed, not a rounded value: the smallest change gives other input, and
    // 0.0 differs from -0.0.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    hasher.write(&bits, sizeof bits);
  };
  write(rotation);
  for (const core::geometry::PointF32& p : points) {
    write(p.x);
    write(p.y);
  }
  return hasher.finish();
}

std::optional<drawing_ops::StarParams> star_params_from_shape(const d::Shape& shape) {
  return drawing_ops::star_params_of_shape(shape);
}

int form_decimals(const core::project_store::Project& project) {
  return static_cast<int>(project_screen::length_decimals(project.unit));
}

// The stored flag counts only while the pointer is down; one left over from an earlier click has
// no effect after release.
bool checkbox_interaction_at_start(const UiMemory& memory, Id form, bool pointer_down) {
  return pointer_down && memory.get_or(slots::shape_form_checkbox_interaction.below(form), false);
}

// Sets the mark twice: in memory for later frames of the same press, and in the caller's flag for
// the rest of this frame.
void note_diameter_toggle(UiMemory& memory, Id form, bool& frame_flag) {
  memory.set(slots::shape_form_checkbox_interaction.below(form), true);
  frame_flag = true;
}

// Carries the form's values over without a save button: the corner style straight into a selected
// square, the texts into any open draft. The result is true only when the drawing itself changed,
// not for a draft.
bool apply_form_footer(const FooterFlags& flags, FrameState& frame, std::optional<std::size_t> target) {
  // During a click on the checkbox nothing is carried over. An unfocused window still passes if
  // something changed.
  if (flags.checkbox_interaction) return false;
  if (!flags.window_focused && !flags.changed) return false;
  state::UiState& ui = frame.ui;
  const state::ShapeEditForm& form = ui.shape_form;
  core::project_store::Project& project = frame.project();
  bool drawing_changed = false;
  if (target && *target < project.drawing().shapes().size()) {
    const d::Shape& shape = project.drawing().shapes()[*target];
    // Only a real difference goes on, so calling this every frame does not add an undo step each
    // time.
    if (const auto* square = std::get_if<d::Square>(&shape.geometry);
        square != nullptr && square->internal_corners != form.internal_corners) {
      d::Square turned = *square;
      turned.internal_corners = form.internal_corners;
      d::Shape replaced(shape.name, shape.layer_index, turned);
      // The new shape is built from name, layer and geometry alone, so its group has to be copied
      // or the square would drop out of it.
      replaced.vector_group_id = shape.vector_group_id;
      if (project_screen::edit_project(frame, Changed::toolpaths, [&] {
            return project.drawing().modify_shape(*target, std::move(replaced), project.undo_manager());
          })) {
        // Runs only once the edit reports success; a refused change leaves the canvas state alone.
        drawing_ops::edit_text_live::forget_canvas_shape(frame.memory, *target);
        repaint_signal::request_repaint();
        drawing_changed = true;
      }
    }
  }
  if (ui.square_draft) drawing_ops::read_square_draft(form, *ui.square_draft);
  if (ui.circle_draft) drawing_ops::read_circle_draft(form, *ui.circle_draft);
  if (ui.ellipse_draft) drawing_ops::read_ellipse_draft(form, *ui.ellipse_draft);
  if (ui.polygon_draft) drawing_ops::read_polygon_draft(form, *ui.polygon_draft);
  if (ui.star_draft) drawing_ops::read_star_draft(form, *ui.star_draft);
  return drawing_changed;
}

// Ends the editing in all three places that hold it: the form's target, the selected shape and the
// edit mode flag. With the target empty, editor_has_unsaved_changes answers false.
void close_form(FrameState& frame) {
  frame.ui.shape_form.edit_target.reset();
  frame.ui.selected_shape.reset();
  frame.memory.set<bool>(right_column::edit_mode_key(), false);
}

namespace {

// The polyline editor's save: the point texts kept for the shape must read.
Status save_edited_polyline(FrameState& frame, std::size_t index, int decimals) {
  d::Drawing& drawing = frame.project().drawing();
  const d::Shape& edited = drawing.shapes()[index];
  const drawing_ops::PolylineEditTexts texts = frame.memory.get_or(slots::polyline_edit_texts.at(index), {});
  std::optional<d::Shape> replacement = drawing_ops::polyline_from_form(frame.ui.shape_form, texts, edited, decimals);
  // Returns before anything is touched, so the form stays open with the texts as typed.
  if (!replacement) return Status::fail("Every point needs a number for X and Y.");
  // Compared while the reference still shows the old shape. Saving an unchanged polyline then adds
  // no undo step, yet still selects the shape and closes the form.
  const bool same = replacement->name == edited.name && replacement->layer_index == edited.layer_index &&
                    replacement->vector_group_id == edited.vector_group_id &&
                    replacement->node_edit_smooth == edited.node_edit_smooth &&
                    replacement->geometry == edited.geometry;
  if (!same) {
    project_screen::edit_project(frame, Changed::toolpaths, [&] {
      drawing.modify_shape(index, std::move(*replacement), frame.project().undo_manager());
      return true;
    });
  }
  rec::select_one(frame.memory, index);
  close_form(frame);
  return Status::success();
}

}  // namespace

// Writes the form back to the shape at the index and closes the editor. On failure the drawing and
// the form stay as they are and the status carries the reason. Polylines go their own way, because
// their points are kept outside the form.
Status save_edited_shape(FrameState& frame, std::size_t index, int decimals) {
  d::Drawing& drawing = frame.project().drawing();
  // The shape is gone, so there is nothing to save. Reporting success lets the caller go on.
  if (index >= drawing.shapes().size()) {
    close_form(frame);
    return Status::success();
  }
  const d::Shape& edited = drawing.shapes()[index];
  // Read before the edit, since the reference points into the drawing that modify_shape changes;
  // the star check below still needs it.
  const ShapeEditorKind kind = drawing_ops::shape_editor_kind(edited);
  if (kind == ShapeEditorKind::polyline) return save_edited_polyline(frame, index, decimals);
  auto made = drawing_ops::shape_from_form(frame.ui.shape_form, edited, decimals);
  if (!made) return Status::fail(made.message());
  project_screen::edit_project(frame, Changed::toolpaths, [&] {
    drawing.modify_shape(index, std::move(made).value(), frame.project().undo_manager());
    return true;
  });
  if (kind == ShapeEditorKind::star) frame.memory.remove(slots::star_edit_overlay);
  rec::select_one(frame.memory, index);
  close_form(frame);
  return Status::success();
}

void delete_edited_shape(FrameState& frame, std::size_t index) {
  // A stale index deletes nothing, but the selection is still cleared and the form closed.
  if (index < frame.project().drawing().shapes().size()) {
    frame.memory.remove(slots::star_edit_overlay);
    project_screen::edit_project(frame, Changed::toolpaths, [&] {
      frame.services.delete_drawing_shape_at_index(frame, index);
      return true;
    });
  }
  // The indices after the deleted shape have moved: nothing stays selected.
  frame.memory.remove(slots::canvas_selected_indices);
  close_form(frame);
}

namespace {

void end_draft(state::UiState& ui, ShapeEditorKind kind) {
  switch (kind) {
    case ShapeEditorKind::square: ui.square_draft.reset(); break;
    case ShapeEditorKind::circle: ui.circle_draft.reset(); break;
    case ShapeEditorKind::ellipse: ui.ellipse_draft.reset(); break;
    case ShapeEditorKind::polygon: ui.polygon_draft.reset(); break;
    case ShapeEditorKind::star: ui.star_draft.reset(); break;
    // These two kinds have no draft to drop. With no default branch, a compiler that checks
    // switches can point out a newly added kind.
    case ShapeEditorKind::polyline:
    case ShapeEditorKind::none: break;
  }
}

}  // namespace

// Builds the shape from the form before touching the project, so texts that don't read leave the
// draft, the form and the undo history as they were.
Status create_drafted_shape(FrameState& frame, ShapeEditorKind kind, int decimals) {
  core::project_store::Project& project = frame.project();
  state::ShapeEditForm& form = frame.ui.shape_form;
  // New ellipses are typed as full width and height.
  const bool use_diameter = form.use_diameter;
  // Switched on only for the reading below, so the user's own choice of radius or diameter is put
  // back afterwards.
  if (kind == ShapeEditorKind::ellipse) form.use_diameter = true;
  auto made =
      drawing_ops::shape_from_draft_form(form, kind, project.drawing().shapes(), project.current_layer, decimals);
  // Restored before the failure return, so a failed attempt does not flip the checkbox.
  form.use_diameter = use_diameter;
  if (!made) return Status::fail(made.message());
  project_screen::edit_project(frame, Changed::project, [&] {
    project.drawing().add_shape(std::move(made).value(), project.undo_manager());
    return true;
  });
  end_draft(frame.ui, kind);
  close_form(frame);
  return Status::success();
}

// Drops the draft without adding a shape to the project. The placement on the canvas is ended as
// well as the draft itself, and the selection is cleared.
void cancel_draft(FrameState& frame, ShapeEditorKind kind) {
  rec::end_draft_placement(frame.memory);
  end_draft(frame.ui, kind);
  close_form(frame);
  frame.memory.remove(slots::canvas_selected_indices);
}

namespace {

// The editor of the selected shape is what the right column shows.
std::optional<std::size_t> shown_editor(const FrameState& frame) {
  const std::optional<std::size_t> target = frame.ui.selected_shape;
  const std::size_t count = frame.store.project.drawing().shapes().size();
  // The editor panel implies a target inside the drawing and no open draft, so the index returned
  // at the end is valid.
  if (form_panel(frame.ui, target, count) != FormPanel::editor) return std::nullopt;
  if (right_column::column_body(frame.ui, frame.memory, frame.toolpath_panel_open) != right_column::Body::sidebar) {
    return std::nullopt;
  }
  const bool laser = frame.store.project.machine_type == core_types::machine::MachineType::LaserCutter;
  if (right_column::edit_panel(frame.ui, frame.memory, laser) != right_column::EditPanel::shape_form) {
    return std::nullopt;
  }
  return target;
}

// The texts and choices of two forms, the edit target aside.
bool same_entries(const state::ShapeEditForm& a, const state::ShapeEditForm& b) {
  // The fields are listed by hand: one added to the form must be added here too, or a change to it
  // alone would go unnoticed and be lost without a question.
  return a.name_text == b.name_text && a.x_text == b.x_text && a.y_text == b.y_text && a.width_text == b.width_text &&
         a.height_text == b.height_text && a.corner_radius_texts == b.corner_radius_texts &&
         a.internal_corners == b.internal_corners && a.radius_text == b.radius_text &&
         a.use_diameter == b.use_diameter && a.count_text == b.count_text && a.rotation_text == b.rotation_text &&
         a.inner_percent_text == b.inner_percent_text;
}

}  // namespace

// Compares texts, not numbers: a loaded "10.0" retyped as "10" counts as a change.
bool editor_has_unsaved_changes(const FrameState& frame, std::size_t index, int decimals) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  const state::ShapeEditForm& form = frame.ui.shape_form;
  // An empty edit target equals no index, so a form that is closed or belongs to another shape has
  // nothing unsaved here.
  if (index >= shapes.size() || form.edit_target != index) return false;
  const d::Shape& shape = shapes[index];
  const ShapeEditorKind kind = drawing_ops::shape_editor_kind(shape);
  if (kind == ShapeEditorKind::none) return false;
  // The texts the editor loaded (or, where it has loaded none, would load
  // now), beside those it holds.
  state::ShapeEditForm loaded = form;
  if (frame.ui.shape_form_loaded.edit_target == index) {
    loaded = frame.ui.shape_form_loaded;
  } else {
    drawing_ops::load_shape_form(loaded, shape, index, decimals);
  }
  if (!same_entries(loaded, form)) return true;
  // The other kinds are wholly described by the form; a polyline also has point texts and a
  // direction, stored per shape index.
  if (kind != ShapeEditorKind::polyline) return false;
  const std::optional<drawing_ops::PolylineEditTexts> typed = frame.memory.get(slots::polyline_edit_texts.at(index));
  // No stored texts means no point was typed, so there is nothing to compare.
  if (!typed) return false;
  const drawing_ops::PolylineEditTexts shown =
      drawing_ops::polyline_edit_texts(std::get<d::Polyline>(shape.geometry), decimals);
  return typed->x != shown.x || typed->y != shown.y || typed->clockwise != shown.clockwise;
}

// True tells the caller to hold back, because a question is waiting; false means it may leave at
// once.
bool ask_before_leaving_editor(FrameState& frame) {
  // While a question is open, further attempts to leave are held back without queuing a second
  // dialog.
  if (frame.memory.get_or(slots::shape_form_leave_question, false)) return true;
  const std::optional<std::size_t> index = shown_editor(frame);
  if (!index || !editor_has_unsaved_changes(frame, *index, form_decimals(frame.project()))) return false;
  // Asked before the next frame; a form closed meanwhile asks nothing.
  frame.memory.set(slots::shape_form_leave_question, true);
  // The callback captures nothing and works through the memory handed to it, because this frame is
  // gone by the time it runs.
  deferred_dialogs::defer(frame.memory, [](native_dialogs::NativeDialogs& dialogs, UiMemory& later) {
    if (!later.get_or(slots::shape_form_leave_question, false)) return;
    later.set(slots::shape_form_leave_answer,
              dialogs.ask_yes_no_cancel("Unsaved changes", "Save changes to this shape before closing?"));
  });
  return true;
}

// Acts on the answer once there is one; without it the call does nothing. Yes saves and then
// leaves, no leaves without saving, and cancel keeps the editor open with its texts.
void settle_editor_leave_answer(FrameState& frame, const std::function<void()>& leave) {
  using native_dialogs::Answer;
  const std::optional<Answer> answer = frame.memory.take(slots::shape_form_leave_answer);
  if (!answer) return;
  // Cleared for every answer, cancel too, or later attempts to leave would be held back for good.
  frame.memory.remove(slots::shape_form_leave_question);
  if (*answer == Answer::cancel) return;
  const std::optional<std::size_t> index = frame.ui.selected_shape;
  // The target is looked up now, not when the question was asked. If the shape has gone meanwhile,
  // saving is skipped and the leave goes ahead.
  if (*answer == Answer::yes && index && *index < frame.project().drawing().shapes().size()) {
    const Status saved = save_edited_shape(frame, *index, form_decimals(frame.project()));
    if (!saved) {
      deferred_dialogs::defer_message(frame.memory, native_dialogs::Level::warning, "Unsaved changes",
                                      saved.message().empty() ? "This shape can't be saved yet." : saved.message());
      // A failed save must not run leave, or the texts the user wanted to keep would be lost.
      return;
    }
  }
  leave();
}

}  // namespace app::shape_panels
