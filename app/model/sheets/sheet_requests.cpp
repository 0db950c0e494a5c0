/*
 * Queues sheet requests in one memory slot and applies at most one of them in each call of
 * apply_pending_sheet_request. That call publishes the blocking reason, takes the request or reads
 * a keyboard switch, and visits the matching handler. Handlers that change the active sheet go
 * through sheet_change, which saves the toolpaths, clears interface state, runs the change and
 * rebuilds the toolpath store. A transfer leaves the active sheet where it is and hands the shapes
 * and toolpath data to SheetServices.
 */
#include "app/model/sheets/sheet_requests.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::sheets {

using core::project_store::Project;
using core::project_store::ProjectStore;
using project_screen::FrameState;
using ui_memory::UiMemory;

namespace {

// Joins one lambda for each request type into a single visitor. A type left out makes std::visit
// fail to compile, so a new request has to be handled in both visits below.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

bool laser_project(const Project& project) {
  return project.machine_type == core_types::machine::MachineType::LaserCutter;
}

// Takes the first Ctrl or Super page key that has a sheet to go to, so one frame moves by one
// sheet at most. Nothing wraps at the ends: a key with no neighbour is passed over and later
// events are still looked at.
std::optional<request::Switch> keyboard_switch(const Project& project, const KeyFacts& keys) {
  if (keys.input == nullptr || keys.text_field_focused) return std::nullopt;
  const input::InputSnapshot& input = *keys.input;
  for (const input::KeyEvent& event : input.keys) {
    if (!event.pressed || !(event.modifiers.ctrl || event.modifiers.super)) continue;
    const std::size_t active = project.active_index();
    if (event.key == input::Key::page_up && active > 0) return request::Switch{active - 1};
    if (event.key == input::Key::page_down && active + 1 < project.sheet_count()) return request::Switch{active + 1};
  }
  return std::nullopt;
}

// Whether the reason set now keeps `request` from being carried out.
bool blocked(const SheetRequest& request, std::size_t active) {
  // With sheet 0 active, Switch{1} and Delete{0} are held back while Delete{1}, Rename and Move
  // pass, since those leave the same sheet active. A transfer is held back although the active
  // sheet stays, as it rebuilds the toolpath store.
  return std::visit(Overload{
                        [&](const request::Switch& r) { return r.sheet != active; },
                        [](const request::Add&) { return true; },
                        [](const request::Duplicate&) { return true; },
                        [&](const request::Delete& r) { return r.sheet == active; },
                        [](const request::Rename&) { return false; },
                        [](const request::Move&) { return false; },
                        [](const request::TransferShapes&) { return true; },
                    },
                    request);
}

// Leaving the active sheet: the store written back, the sheet's interface
// state forgotten, `change` run, a laser project's work area kept, the
// store rebuilt from the new sheet and the simulator emptied.
template <class Change>
void sheet_change(FrameState& frame, Change&& change) {
  ProjectStore& store = frame.store;
  // First, because the store is refilled from the project below and edits not yet saved would be
  // lost.
  toolpath_sync::save_toolpaths_to_project(store, frame.toolpaths);
  // A transform drag in progress leaves the sheet as it was at the press.
  if (frame.memory.contains(slots::transform_tool_state)) {
    toolbar::TransformState transform = toolbar::read_transform_state(frame.memory);
    // Done before clear_sheet_bound_ui, whose clear_drag drops the drag from the same state.
    canvas::transform_tool::abort_transform_drag(transform, store.project.drawing());
    frame.memory.set(slots::transform_tool_state, transform);
  }
  clear_sheet_bound_ui(frame.memory, frame.ui);
  // Copied now, since width() and height() give the new sheet's size once the change has run.
  const float width = store.project.width();
  const float height = store.project.height();
  change();
  // When a 100 x 50 sheet is left for a 200 x 80 one, a laser project goes on with 100 x 50,
  // written over the new sheet's own size. A router project takes 200 x 80.
  if (laser_project(store.project)) {
    store.project.width() = width;
    store.project.height() = height;
  }
  toolpath_sync::reset_toolpaths_sync_state(frame.memory, frame.toolpaths);
  toolpath_sync::sync_project_toolpaths(store, frame.toolpaths);
  clear_toolpath_simulator(frame.memory);
  frame.memory.set(slots::sheet_tabs_keep_view, true);
}

// Copies the shapes and the toolpaths that use them to the target, then removes the originals
// unless a copy was asked for. The request's indices and target are checked before the services
// are called.
void transfer_shapes(FrameState& frame, SheetServices& services, const request::TransferShapes& transfer) {
  ProjectStore& store = frame.store;
  Project& project = store.project;
  toolpath_sync::save_toolpaths_to_project(store, frame.toolpaths);

  // The shapes first: an empty selection must not leave a new empty sheet.
  const std::size_t shape_count = project.drawing().shapes().size();
  std::vector<std::size_t> indices;
  for (std::size_t index : transfer.shape_indices) {
    if (index < shape_count) indices.push_back(index);
  }
  // unique only drops equal neighbours, and the services expect ascending places. With two shapes
  // on the sheet, {1, 0, 1, 7} has lost the 7 above and ends as {0, 1}.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return;

  if (transfer.target_sheet && (*transfer.target_sheet == project.active_index() ||
                                *transfer.target_sheet >= project.sheet_count())) {
    return;
  }
  // add_sheet doesn't switch, so project.drawing() below is still the source sheet.
  const std::size_t target = transfer.target_sheet ? *transfer.target_sheet : project.add_sheet();
  if (target == project.active_index() || target >= project.sheet_count()) return;

  std::vector<core::drawing::Shape> shapes;
  shapes.reserve(indices.size());
  for (std::size_t index : indices) shapes.push_back(project.drawing().shapes()[index]);
  const std::set<std::uint64_t> moving(indices.begin(), indices.end());

  std::vector<TransferEntry> entries;
  for (const auto& [name, toolpath] : project.toolpaths()) {
    const bool touches = std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                                     [&](std::uint64_t index) { return moving.count(index) != 0; });
    if (!touches) continue;
    // The whole toolpath goes in, with indices that still count shapes on the source sheet. Its
    // visibility and tool unit are read from the project by name.
    entries.push_back(
        TransferEntry{name, toolpath, project.toolpath_shown(name), project.toolpath_tool_in_inches(name)});
  }

  // Placed first, taken out after: when nothing could be placed the source
  // keeps its shapes and no undo step is recorded.
  const std::optional<TransferOutcome> outcome = services.put_shapes_on_sheet(project, target, shapes, indices, entries);
  if (!outcome) return;
  if (!transfer.copy) {
    std::vector<core::undo_manager::UndoAction> actions = services.take_shapes_out(project, indices);
    // All removals form one batch, so they are undone as a single step. With no actions no step is
    // added, as it would undo nothing.
    if (!actions.empty()) project.undo_manager().add_batch_action(std::move(actions));
    // The selection holds places on the source sheet, which the removal has shifted or emptied. A
    // copy leaves the places alone and keeps the selection.
    frame.ui.selected_shape.reset();
    frame.ui.primary_shape.reset();
    frame.memory.remove(slots::canvas_selected_indices);
  }
  project_screen::finish_edit(frame, project_screen::Changed::project);
  toolpath_sync::reset_toolpaths_sync_state(frame.memory, frame.toolpaths);
  toolpath_sync::sync_project_toolpaths(store, frame.toolpaths);
  clear_toolpath_simulator(frame.memory);
}

}  // namespace

void issue(UiMemory& memory, SheetRequest request) {
  memory.set(slots::sheet_tabs_request, std::move(request));
  // The request is carried out at the start of the next frame; make sure
  // there is one even when no further input comes.
  repaint_signal::request_repaint();
}

std::optional<std::string_view> sheet_switch_blocked_reason(const UiMemory& memory, bool toolpath_panel_open) {
  if (toolpath_panel_open) return kPanelOpenReason;
  if (project_screen::any_modal_dialog_open(memory)) return kDialogOpenReason;
  return std::nullopt;
}

std::optional<std::string_view> published_reason(const UiMemory& memory) {
  return memory.get_or<std::optional<std::string_view>>(slots::sheet_switch_blocked_now, std::nullopt);
}

void clear_toolpath_simulator(UiMemory& memory) {
  memory.remove(slots::simulator_load_modal_open);
  memory.remove(slots::simulator_load_job);
  // The slot gets a cleared simulator back instead of being removed, while the slots around it go
  // entirely.
  memory.update(slots::toolpath_simulator, [](ToolpathSimulator simulator) {
    simulator.clear();
    return simulator;
  });
  memory.remove(slots::material_removal_simulator);
  memory.remove(slots::simulator_loaded_segments);
}

void clear_sheet_bound_ui(UiMemory& memory, state::UiState& ui) {
  ui.reset_draft_state();
  ui.selected_shape.reset();
  ui.primary_shape.reset();
  ui.selected_guideline.reset();
  ui.selected_model.reset();

  memory.remove(slots::canvas_selected_indices);
  memory.set(slots::selected_guideline_index, std::optional<std::size_t>{});
  memory.remove(slots::fillet_mode_active);
  memory.remove(slots::selected_corners);
  memory.remove(slots::selected_tbone_sides);
  memory.set(slots::clear_join_state, true);
  // A rename still being typed ends here without a request, so its text is dropped.
  memory.remove(slots::sheet_tabs_rename);

  // Only the drag and the automatic activation are dropped; the rest of the state is written back.
  // With no stored state none is created.
  if (memory.contains(slots::transform_tool_state)) {
    toolbar::TransformState transform = toolbar::read_transform_state(memory);
    transform.auto_activated = false;
    transform.clear_drag();
    memory.set(slots::transform_tool_state, transform);
  }

  drawing_ops::cancel_nest_run(memory);
  memory.remove(slots::nest_panel_draft);

  memory.remove(slots::outline_lines_panel_open);
  project_screen::clear_modal_dialog_flags(memory);
  for (const ui_memory::TypedId<bool>& popup : {slots::edit_material_popup, slots::toolpaths_tab_material_popup,
                                                 slots::edit_reference_popup, slots::edit_home_position_popup}) {
    memory.remove(popup);
  }
  // Each popup keeps its editing state below its own id, apart from the open flag removed above.
  // The two material popups share a state type, so the id tells them apart.
  memory.remove(slots::popup_state<material_popup::EditMaterialPopup>.below(slots::edit_material_popup.id()));
  memory.remove(slots::popup_state<material_popup::EditMaterialPopup>.below(slots::toolpaths_tab_material_popup.id()));
  memory.remove(slots::popup_state<reference_point_popup::EditReferencePointPopup>.below(slots::edit_reference_popup.id()));
  memory.remove(slots::popup_state<home_position_popup::EditHomePositionPopup>.below(slots::edit_home_position_popup.id()));
}

void change_active_sheet(FrameState& frame, std::size_t position) {
  // The Delete handler has already checked the range and that a second sheet exists; neither check
  // is repeated here.
  sheet_change(frame, [&] { frame.store.delete_sheet(position); });
}

void apply_pending_sheet_request(FrameState& frame, SheetServices& services, const KeyFacts& keys) {
  UiMemory& memory = frame.memory;
  Project& project = frame.store.project;
  const std::optional<std::string_view> reason = sheet_switch_blocked_reason(memory, frame.toolpath_panel_open);
  // Published on every call, with or without a request, and before any change is made.
  memory.set(slots::sheet_switch_blocked_now, reason);

  // Taking empties the slot, so a request blocked below is dropped and doesn't come back when the
  // panel closes.
  std::optional<SheetRequest> pending = memory.take<SheetRequest>(slots::sheet_tabs_request);
  // A queued request goes before the keys, which aren't read while a reason is set.
  if (!pending && !reason) {
    if (std::optional<request::Switch> by_key = keyboard_switch(project, keys)) pending = *by_key;
  }
  if (!pending) return;
  // Taken with whatever request is found, even one that is blocked or isn't a switch, so the flag
  // can't start a load on some later switch.
  const bool load_simulator = memory.take<bool>(slots::sheet_switch_load_simulator).value_or(false);
  if (reason && blocked(*pending, project.active_index())) return;

  std::visit(Overload{
                 [&](const request::Switch& r) {
                   if (r.sheet == project.active_index() || r.sheet >= project.sheet_count()) return;
                   sheet_change(frame, [&] { frame.store.switch_sheet(r.sheet); });
                   // After the change, because sheet_change empties the simulator and the load is
                   // for the new active sheet.
                   if (load_simulator) services.begin_simulator_load_all(frame);
                 },
                 [&](const request::Add&) {
                   sheet_change(frame, [&] {
                     const std::size_t added = project.add_sheet();
                     frame.store.switch_sheet(added);
                   });
                   project_screen::finish_edit(frame, project_screen::Changed::project);
                 },
                 [&](const request::Duplicate& r) {
                   if (r.sheet >= project.sheet_count()) return;
                   // sheet_change saves the toolpaths before the copy is made, so duplicating the
                   // active sheet takes its latest edits along.
                   sheet_change(frame, [&] {
                     if (std::optional<std::size_t> copy = project.duplicate_sheet(r.sheet)) {
                       frame.store.switch_sheet(*copy);
                     }
                   });
                   project_screen::finish_edit(frame, project_screen::Changed::project);
                 },
                 [&](const request::Delete& r) {
                   if (r.sheet >= project.sheet_count() || project.sheet_count() < 2) return;
                   if (!r.confirmed) {
                     // Asked before the next frame; closing the dialog is No.
                     const std::string text = "Delete \"" + project.sheet_name(r.sheet).value_or(std::string()) +
                                              "\" with all its shapes and toolpaths? This can't be undone.";
                     // The sheet and the text are captured by value because the dialog runs after
                     // this handler has returned. Yes queues the request again with confirmed set,
                     // and it then goes through the blocking and range checks a second time.
                     deferred_dialogs::defer(memory, [sheet = r.sheet, text](native_dialogs::NativeDialogs& dialogs,
                                                                            UiMemory& later) {
                       if (dialogs.ask_yes_no("Delete sheet", text)) issue(later, request::Delete{sheet, true});
                     });
                     return;
                   }
                   // Deleting another sheet leaves the active one in place, so its interface state
                   // and simulator are kept.
                   if (r.sheet == project.active_index()) {
                     change_active_sheet(frame, r.sheet);
                   } else {
                     frame.store.delete_sheet(r.sheet);
                   }
                   project_screen::finish_edit(frame, project_screen::Changed::project);
                 },
                 [&](const request::Rename& r) {
                   // A rename the project turns down isn't an edit, so finish_edit is skipped;
                   // Move works the same way.
                   if (project.rename_sheet(r.sheet, r.new_name)) {
                     project_screen::finish_edit(frame, project_screen::Changed::project);
                   }
                 },
                 [&](const request::Move& r) {
                   if (project.move_sheet(r.from, r.to)) {
                     project_screen::finish_edit(frame, project_screen::Changed::project);
                   }
                 },
                 [&](const request::TransferShapes& r) { transfer_shapes(frame, services, r); },
             },
             *pending);
}

}  // namespace app::sheets
