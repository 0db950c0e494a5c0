/*
 * Decides each frame what the right column shows, from the drafts in UiState and the flags in
 * interface memory. column_body picks the body; for the sidebar, begin_right_sidebar compares the
 * project with what it stored last frame, resets drafts on a difference and chooses tabs or edit
 * view, and edit_panel names the panel inside the edit view. begin_toolpath_panel and
 * finish_toolpath_panel bracket the toolpath panel, and the latter turns its answer into project
 * changes and undo steps.
 */
#include "app/model/right_column/right_column.hpp"

#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/model/toolpath_model/inlay_plugs.hpp"
#include "core_types/units.hpp"

namespace app::right_column {

using core::project_store::Project;
using project_screen::FrameState;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

bool nest_open(const UiMemory& memory) { return memory.contains(slots::nest_panel_draft); }
bool outline_open(const UiMemory& memory) { return memory.get_or(slots::outline_lines_panel_open, false); }
// Compared with a default MeasureState, so whatever mode that type starts with means not
// measuring.
bool measuring(const state::UiState& ui) { return ui.measure.mode != state::MeasureState{}.mode; }

// The drafts and selection sets a reset clears.
bool reset_drafts_present(const state::UiState& ui) {
  // These are the same eleven fields that clear_reset_drafts empties; one listed here but not
  // cleared there would hold the edit view after a reset.
  return ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft ||
         ui.repeat_picks || ui.circular_repeat_picks || ui.mirror.picks || ui.boolean_op.picks || ui.offset.picks ||
         ui.arc_draft;
}

void clear_reset_drafts(state::UiState& ui) {
  ui.square_draft.reset();
  ui.circle_draft.reset();
  ui.ellipse_draft.reset();
  ui.polygon_draft.reset();
  ui.star_draft.reset();
  ui.repeat_picks.reset();
  ui.circular_repeat_picks.reset();
  ui.mirror.picks.reset();
  ui.boolean_op.picks.reset();
  ui.offset.picks.reset();
  ui.arc_draft.reset();
}

void cancel_nest(UiMemory& memory) {
  // The run is cancelled while its draft is still in memory, because the draft carries the cancel
  // flag that the running nest shares.
  drawing_ops::cancel_nest_run(memory);
  memory.remove(slots::nest_panel_draft);
}

void remove_panel_keys(UiMemory& memory) {
  cancel_nest(memory);
  memory.remove(slots::outline_lines_panel_open);
  memory.remove(slots::draft_canvas_place_active);
  memory.remove(slots::draft_canvas_place_anchor);
}

void drop_qr_draft(FrameState& frame) {
  if (!frame.ui.qr_code_draft) return;
  frame.ui.qr_code_draft.reset();
  frame.memory.remove(slots::qr_code_preview_rects);
}

void set_edit_mode(UiMemory& memory, bool on) {
  memory.set(slots::right_sidebar_edit_mode.below(slots::right_sidebar), on);
}

// The steps recorded from `first_id` on become one step, so that one undo
// takes back the whole save.
void join_steps_since(core::undo_manager::UndoManager& history, std::uint64_t first_id) {
  // Walks back from the newest step while ids are at least first_id: with ids 5, 6, 7, 8 and
  // first_id 7 it stops at 7, and the last two steps are joined. This relies on ids rising along
  // the stack.
  auto first = history.undo_stack.end();
  while (first != history.undo_stack.begin() && std::prev(first)->action_id >= first_id) --first;
  std::vector<core::undo_manager::UndoAction> steps(std::make_move_iterator(first),
                                                    std::make_move_iterator(history.undo_stack.end()));
  history.undo_stack.erase(first, history.undo_stack.end());
  history.add_batch_action(std::move(steps));
}

}  // namespace

ui_memory::TypedId<bool> edit_mode_key() { return slots::right_sidebar_edit_mode.below(slots::right_sidebar); }

// The first match wins, so the order is the priority: an open fillet hides a trim that is also
// active, and the guidelines come last before the sidebar.
Body column_body(const state::UiState& ui, const UiMemory& memory, bool toolpath_panel_open) {
  if (toolpath_panel_open) return Body::toolpath_panel;
  if (ui.polyline_points) return Body::polyline_creation;
  if (ui.fillet.picks) return Body::fillet;
  if (ui.join.picks) return Body::join;
  if (ui.trim) return Body::trim;
  const bool guideline_selected =
      memory.get_or<std::optional<std::size_t>>(slots::selected_guideline_index, std::nullopt)
          .has_value();
  if (ui.guideline_placing || guideline_selected || memory.get_or(slots::guideline_panel_open, false)) {
    return Body::guidelines;
  }
  return Body::sidebar;
}

std::vector<std::size_t> begin_toolpath_panel(FrameState& frame) {
  frame.memory.set(slots::show_toolpath_panel, true);
  // While no toolpath name is under edit, no shape may stay selected; this runs before
  // selected_indices, which is handed the selection as it is left here.
  if (!frame.memory.contains(slots::edit_toolpath_name)) {
    frame.ui.selected_shape.reset();
    frame.memory.remove(slots::star_edit_overlay);
  }
  return shell_slots::selected_indices(frame.memory, frame.ui.selected_shape);
}

void finish_toolpath_panel(FrameState& frame, const ToolpathPanelAnswer& given) {
  Project& project = frame.store.project;
  // Escape reaches the panel itself, which may ask before it closes.
  const ToolpathPanelAnswer& answer = given;
  // A saved inlay's plug shapes were planned by the panel; they go into the
  // drawing before the save is recorded, and with it as one undo step.
  const std::optional<save_toolpaths::InlayPlugEdit> plug = frame.memory.take(slots::pending_inlay_plug_edit);
  // The plan has already left its slot, so a panel that deletes or ends without a commit discards
  // it and no later save can pick it up.
  if (answer.commit) {
    using project_screen::toolpath_undo::ToolpathUndoCommit;
    const bool saved = std::holds_alternative<ToolpathUndoCommit::Saved>(answer.commit->form);
    // The id the next step will get, read before the plug edit so that join_steps_since gathers
    // the plug's steps and the save.
    const std::uint64_t first_step = project.undo_manager().next_action_id;
    if (plug && saved) save_toolpaths::apply_inlay_plug_edit(project, *plug);
    project_screen::toolpath_undo::commit_toolpath_panel_undo(frame.store, frame.toolpaths, *answer.commit);
    if (plug && saved) join_steps_since(project.undo_manager(), first_step);
    project_screen::finish_edit(frame, project_screen::Changed::toolpaths);
  }
  if (std::optional<std::string> name = shell_slots::take_pending_delete_project_toolpath(frame.memory)) {
    project.toolpaths().erase(*name);
    project.toolpath_visibility().erase(*name);
    project.toolpath_tool_is_imperial().erase(*name);
    project_screen::finish_edit(frame, project_screen::Changed::project);
  }
  frame.toolpath_panel_open = answer.stay_open;
  if (answer.drop_selection) {
    frame.ui.selected_shape.reset();
    shell_slots::close_toolpath_panel(frame.memory);
  }
}

void forget_toolpath_panel(UiMemory& memory) { shell_slots::close_toolpath_panel(memory); }

void after_join_panel(FrameState& frame, bool changed) {
  if (changed) project_screen::finish_edit(frame, project_screen::Changed::toolpaths);
}

void write_layers_back(FrameState& frame) {
  Project& project = frame.store.project;
  project.layers = frame.ui.layer_names;
  project.layer_colors = frame.ui.layer_colors;
  project.current_layer = frame.ui.active_layer;
  project_screen::finish_edit(frame, project_screen::Changed::project);
}

SidebarStep begin_right_sidebar(FrameState& frame) {
  UiMemory& memory = frame.memory;
  state::UiState& ui = frame.ui;
  const Project& project = frame.store.project;

  SidebarStep step;
  step.tab = memory.get_or(slots::sidebar_tabs, 0);
  bool edit_mode = memory.get_or(slots::right_sidebar_edit_mode.below(slots::right_sidebar), false);
  const std::optional<std::size_t> last =
      memory.get_or(slots::right_sidebar_last_selection.below(slots::right_sidebar), std::nullopt);
  // The selection is stored as it enters the frame. If the reset below then clears shape 3, the
  // next frame compares 3 with none and reports a change.
  step.selection_changed = last != ui.selected_shape;
  memory.set(slots::right_sidebar_last_selection.below(slots::right_sidebar), ui.selected_shape);

  if (!ui.selected_shape && memory.contains(slots::star_edit_overlay)) {
    memory.remove(slots::star_edit_overlay);
  }

  // Shape and layer counts, such as "1-2", tell one project from another, so adding a shape or a
  // layer resets the column too; the dash keeps 1 and 12 apart from 11 and 2.
  const std::string fingerprint =
      std::to_string(project.drawing().shapes().size()) + "-" + std::to_string(project.layers.size());
  const std::string unit(core_types::units::short_name(project.unit));
  const std::string stored_fingerprint =
      memory.get_or(slots::right_sidebar_project_id.below(slots::right_sidebar), std::string());
  const std::string stored_unit =
      memory.get_or(slots::right_sidebar_project_unit.below(slots::right_sidebar), std::string());
  memory.set(slots::right_sidebar_project_id.below(slots::right_sidebar), fingerprint);
  memory.set(slots::right_sidebar_project_unit.below(slots::right_sidebar), unit);

  const bool project_changed = fingerprint != stored_fingerprint;
  // A changed fingerprint takes precedence, since its reset covers more. An empty stored unit
  // means that no frame has run yet, which is no change of unit.
  const bool unit_changed = !project_changed && unit != stored_unit && !stored_unit.empty();
  if (project_changed || unit_changed) {
    edit_mode = false;
    if (project_changed) {
      step.tab = 0;
      // The index may belong to another project's shapes. A mere change of unit leaves the shapes
      // in place, so there tab and selection stay.
      ui.selected_shape.reset();
    }
    clear_reset_drafts(ui);
    remove_panel_keys(memory);
    set_edit_mode(memory, false);
    memory.set(slots::sidebar_tabs, step.tab);
  }

  // Asked after the reset, so drafts just cleared no longer count; text, QR, measuring and node
  // editing outlive it and can hold the edit view.
  const bool other_drafts = reset_drafts_present(ui) || ui.text_draft || ui.qr_code_draft || measuring(ui);
  if (ui.selected_shape || nest_open(memory)) {
    step.view = View::edit;
  } else {
    if (!outline_open(memory) && !other_drafts && !ui.node_edit && edit_mode) {
      edit_mode = false;
      set_edit_mode(memory, false);
    }
    step.view = outline_open(memory) || other_drafts || ui.node_edit ? View::edit : View::tabs;
  }
  // On return the stored flag matches step.view: the branch above turned off a leftover flag, and
  // here it is turned on for the edit view.
  if (step.view == View::edit) set_edit_mode(memory, true);
  return step;
}

std::vector<std::string> tab_labels(core_types::machine::MachineType machine) {
  return {"Design", machine == core_types::machine::MachineType::LaserCutter ? "Laser operations" : "Toolpaths"};
}

void pick_tab(UiMemory& memory, std::size_t tab) {
  memory.set(slots::sidebar_tabs, tab == 1 ? std::size_t{1} : std::size_t{0});
  if (tab == 1) return;
  memory.remove(slots::show_material_size_dialog);
  memory.set(slots::toolpaths_tab_material_popup, false);
  memory.remove(slots::popup_state<material_popup::EditMaterialPopup>.below(slots::toolpaths_tab_material_popup.id()));
}

// Clears more than a reset does: text, QR, measuring and node editing go as well, since any of
// them would bring the edit view back next frame. The stored tab stays, so the user returns to the
// tab they left.
void back_to_tabs(FrameState& frame) {
  state::UiState& ui = frame.ui;
  ui.selected_shape.reset();
  clear_reset_drafts(ui);
  ui.text_draft.reset();
  drop_qr_draft(frame);
  ui.measure = state::MeasureState{};
  ui.node_edit.reset();
  remove_panel_keys(frame.memory);
  set_edit_mode(frame.memory, false);
}

void drop_router_qr_draft(FrameState& frame) {
  if (frame.store.project.machine_type != core_types::machine::MachineType::LaserCutter) drop_qr_draft(frame);
}

// Several drafts can be open at once and the order settles it. A QR draft without a laser is
// passed over, and an open square or circle draft has no branch, so it ends at shape_form.
EditPanel edit_panel(const state::UiState& ui, const UiMemory& memory, bool laser) {
  if (ui.text_draft) return EditPanel::text;
  if (laser && ui.qr_code_draft) return EditPanel::qr_code;
  if (measuring(ui)) return EditPanel::measure;
  if (ui.node_edit) return EditPanel::node_edit;
  if (ui.arc_draft) return EditPanel::arc;
  if (ui.repeat_picks) return EditPanel::repeat;
  if (ui.circular_repeat_picks) return EditPanel::circular_repeat;
  if (ui.boolean_op.picks) return EditPanel::boolean_op;
  if (ui.offset.picks) return EditPanel::offset;
  if (outline_open(memory)) return EditPanel::outline_lines;
  if (nest_open(memory)) return EditPanel::nest;
  if (ui.mirror.picks) return EditPanel::mirror;
  return EditPanel::shape_form;
}

// One inch is 25.4 mm, so the fourth decimal in inches is a step of 0.00254 mm, near the 0.001 mm
// of the third decimal in millimetres.
int panel_decimals(core_types::units::Unit unit) { return unit == core_types::units::Unit::Inch ? 4 : 3; }

}  // namespace app::right_column
