/*
 * Turns one frame's key input into edits of the project and changes to the screen's selection and
 * tools. run_shortcuts tests the keys in a fixed order without consuming them, so several can act
 * in one frame and a later one sees what an earlier one did. The selection lives both in
 * ui.selected_shape and in the canvas indices in UiMemory; effective_selection merges the two for
 * nudging, and Escape clears both. Nudges and finished polylines are wrapped in edit_project,
 * while deletion and the transform tool go through frame.services.
 */
#include "app/model/project_screen/shortcuts.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "app/model/canvas/clipboard.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::project_screen {

using core::project_store::Project;
using input::Key;

namespace {

// A press of `key` this frame; held-key repeats count when `repeats`.
const input::KeyEvent* pressed(const input::InputSnapshot& input, Key key, bool repeats) {
  // The first match in event order wins. The returned pointer refers into input.keys, so it must
  // not outlive the snapshot.
  for (const input::KeyEvent& event : input.keys) {
    if (event.key == key && event.pressed && (repeats || !event.repeat)) return &event;
  }
  return nullptr;
}

// The selected shape is an index, and a history step may add or remove shapes under it. It is
// dropped even when there was nothing to undo or redo.
void after_history_step(FrameState& frame) { frame.ui.selected_shape.reset(); }

// Ends the fillet tool: its picks and the canvas fillet mode's keys.
void close_fillet_tool(FrameState& frame) {
  frame.ui.fillet.picks.reset();
  frame.memory.remove(slots::fillet_mode_active);
  frame.memory.remove(slots::selected_corners);
  frame.memory.remove(slots::selected_tbone_sides);
}

// The clipboard code chooses the indices and passes each to the callback. Deleting through the
// service rather than on the drawing lets the toolpaths follow the removed shapes.
void delete_selection(FrameState& frame) {
  canvas::clipboard::delete_effective_canvas_selection(
      frame.memory, frame.project(), frame.ui,
      [&frame](std::size_t index) { frame.services.delete_drawing_shape_at_index(frame, index); });
}

void nudge_selection(FrameState& frame, float dx, float dy) {
  Project& project = frame.project();
  const std::vector<std::size_t> selection =
      effective_selection(frame.memory, frame.ui.selected_shape, project.drawing().shapes().size());
  // Returning before edit_project keeps an arrow key with no selection from marking the project as
  // changed.
  if (selection.empty()) return;
  // One key press moves the whole selection: one undo step.
  edit_project(frame, Changed::toolpaths, [&] {
    for (const std::size_t index : selection) {
      // offset gives a moved copy that replaces the shape at the same index, so the remaining
      // indices stay valid during the loop.
      core::drawing::Shape moved = project.drawing().shapes()[index].offset(dx, dy);
      project.drawing().modify_shape(index, std::move(moved), project.undo_manager());
    }
    return true;
  });
}

// Trim, mirror and fillet state are not counted here, so Ctrl+A still works while those tools are
// on.
bool shape_draft_open(const state::UiState& ui) {
  return ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft ||
         ui.arc_draft || ui.text_draft || ui.polyline_points;
}

void select_all(FrameState& frame) {
  const std::size_t count = frame.project().drawing().shapes().size();
  // The zero check also protects count - 1 below, which would wrap around for an empty drawing.
  if (shape_draft_open(frame.ui) || count == 0) return;
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  frame.ui.selected_shape = count - 1;

  ui_memory::UiMemory& memory = frame.memory;
  // The indices go to the toolpath when its panel is open, shapes are picked by hand and no canvas
  // mode of the panel is active. A missing mode slot counts as "manual".
  const bool to_toolpath = memory.get_or(slots::show_toolpath_panel, false) &&
                           memory.get_or(slots::vector_selection_mode, "manual") != "layers" &&
                           !memory.get_or(slots::tab_placement_active, false) &&
                           !memory.get_or(slots::pocket_manual_tune_canvas_active, false) &&
                           !memory.get_or(slots::start_point_select_active, false);
  if (to_toolpath) {
    frame.services.apply_indices_to_toolpath_vector_selection(frame, std::move(all));
  } else {
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, std::move(all));
  }
}

void escape(FrameState& frame) {
  Project& project = frame.project();
  state::UiState& ui = frame.ui;
  // Must come before reset_draft_state, which discards the points. A single point makes no line
  // and is simply dropped.
  if (ui.polyline_points && ui.polyline_points->size() >= 2) {
    const auto& shapes = project.drawing().shapes();
    // The number comes from the count of polyline shapes, not from their names: with three in the
    // drawing the new one is "Polyline 4".
    const auto polylines = std::count_if(shapes.begin(), shapes.end(), [](const core::drawing::Shape& shape) {
      return std::holds_alternative<core::drawing::Polyline>(shape.geometry);
    });
    edit_project(frame, Changed::project, [&] {
      project.drawing().add_polyline("Polyline " + std::to_string(polylines + 1), *ui.polyline_points,
                                     ui.active_layer, project.undo_manager());
      return true;
    });
  }

  // Read now because the reset clears the flag.
  const bool guideline_tool_was_on = ui.guideline_placing;
  ui.reset_draft_state();
  if (guideline_tool_was_on) {
    ui.selected_guideline.reset();
    // Stores an empty optional instead of removing the slot, so a reader finds the slot present
    // and naming no guideline.
    frame.memory.set<std::optional<std::size_t>>(slots::selected_guideline_index, std::nullopt);
  }
  ui.selected_shape.reset();
  ui.primary_shape.reset();
  frame.memory.remove(slots::canvas_selected_indices);
  // The text editor closes without applying what was typed: the canvas
  // draws the stored text again.
  drawing_ops::edit_text_live::clear(frame.memory);
  close_fillet_tool(frame);
  frame.services.switch_off_transform_tool(frame);
}

void toggle_trim(FrameState& frame) {
  // Read before the reset, which ends a running trim; otherwise a second press would switch the
  // tool on again.
  const bool was_on = frame.ui.trim.has_value();
  frame.ui.reset_draft_state();
  close_fillet_tool(frame);
  frame.toolpath_panel_open = false;
  frame.memory.set<bool>(slots::clear_join_state, true);
  frame.services.switch_off_transform_tool(frame);
  if (!was_on) frame.ui.trim = state::TrimDraftState{};
}

}  // namespace

std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory,
                                             std::optional<std::size_t> selected_shape, std::size_t shape_count) {
  std::vector<std::size_t> selection =
      memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  // The fallback is decided before the range check. With four shapes, canvas indices {7} and
  // selected shape 3, the result is empty, not {3}.
  if (selection.empty() && selected_shape) selection.push_back(*selected_shape);
  std::erase_if(selection, [&](std::size_t index) { return index >= shape_count; });
  std::sort(selection.begin(), selection.end());
  // unique removes only neighbouring repeats, so the sort has to come first.
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  return selection;
}

void run_shortcuts(FrameState& frame, const input::InputSnapshot& input, bool text_field_focused) {
  // 1, 2. Undo and redo act even while a text field has the focus.
  if (input.command_pressed(Key::z)) {
    undo_dispatch(frame);
    after_history_step(frame);
  }
  if (input.command_pressed(Key::y)) {
    redo_dispatch(frame);
    after_history_step(frame);
  }

  // 3. Delete.
  if (!text_field_focused && (pressed(input, Key::delete_key, false) || pressed(input, Key::backspace, false))) {
    delete_selection(frame);
  }

  // 4. Nudge: the first of left, right, up, down; Shift takes the larger step.
  if (!text_field_focused) {
    const bool inch = frame.project().unit == core_types::units::Unit::Inch;
    // Table order decides, not the order of the events: right and left pressed in one frame move
    // the selection left. Positive y is up.
    for (const auto& [key, sx, sy] : {std::tuple{Key::left, -1.0f, 0.0f}, std::tuple{Key::right, 1.0f, 0.0f},
                                      std::tuple{Key::up, 0.0f, 1.0f}, std::tuple{Key::down, 0.0f, -1.0f}}) {
      const input::KeyEvent* event = pressed(input, key, true);
      if (!event) continue;
      // Shift counts whether it came with the key event or is held in this frame's state.
      const bool shift = event->modifiers.shift || input.held.shift;
      // Shift makes the step ten times larger, 0.05 to 0.5 for inches and 1 to 10 for other units.
      const float step = inch ? (shift ? 0.5f : 0.05f) : (shift ? 10.0f : 1.0f);
      nudge_selection(frame, sx * step, sy * step);
      break;
    }
  }

  // 5. Select all.
  if (!text_field_focused && input.command_pressed(Key::a)) select_all(frame);

  // 6. Escape, unless a popup, a menu, a dialog or the toolpath panel took it;
  // a shape editor holding unsaved changes asks first.
  shape_panels::settle_editor_leave_answer(frame, [&frame] { escape(frame); });
  // An answer to an earlier question is settled above before this press is looked at. The question
  // comes last in the condition, so it is asked only for an Escape nobody else took. A focused
  // text field does not block Escape.
  if (input.escape_pressed() && !frame.memory.get_or(slots::escape_consumed, false) &&
      !shape_panels::ask_before_leaving_editor(frame)) {
    escape(frame);
  }

  // 7. The trim tool.
  if (!text_field_focused && input.command_pressed(Key::k)) toggle_trim(frame);
}

}  // namespace app::project_screen
