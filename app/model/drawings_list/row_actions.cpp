/*
 * Carries out what the rows of the vector list ask for: clicks, duplicating, deleting and dropping
 * a row in a new place. Shapes are known by their position in the drawing, so deleting or
 * reordering them means renumbering what refers to them: the edited shape, the selections and the
 * toolpaths' shape lists. Clicks on shapes and ordinary groups, and both duplicate commands, end
 * in apply_vector_list_selection. Duplicates and deletions run inside edit_project, while a
 * reorder collects its own undo batch and closes with finish_edit.
 */
#include "app/model/drawings_list/row_actions.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/model/drawing_ops/mirror_shapes.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawings_list {

namespace ps = core::project_store;
using project_screen::FrameState;
using ui_memory::Id;
using Indices = std::vector<std::size_t>;

namespace {

// Drops indices past the end, then sorts, then removes repeats; std::unique sees just neighbouring
// repeats, so the sort has to come first. {2, 0, 1, 0} with three shapes gives {0, 1, 2}. Deleting
// relies on the ascending order, since it walks the result backwards.
Indices sorted_within(const Indices& indices, std::size_t count) {
  Indices out;
  for (std::size_t i : indices) {
    if (i < count) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A toolpath without an entry in the flag map gets the fallback.
bool flag_of(const ps::ToolpathFlags& flags, const std::string& name, bool fallback) {
  const auto it = flags.find(name);
  return it == flags.end() ? fallback : it->second;
}

// Each toolpath's shape list through the map; an index the map does not
// place stays as it is.
bool remap_shape_indices(std::vector<std::uint64_t>& shapes, const std::vector<std::optional<std::size_t>>& map) {
  bool changed = false;
  for (std::uint64_t& shape : shapes) {
    // The size test guards the lookups after it, and an entry already in place does not count as a
    // change. With the map {2, 0, 1, 3} the list {1} becomes {0}. Each entry is translated once,
    // so a new number is not mapped a second time.
    if (shape < map.size() && map[static_cast<std::size_t>(shape)] && *map[static_cast<std::size_t>(shape)] != shape) {
      shape = *map[static_cast<std::size_t>(shape)];
      changed = true;
    }
  }
  return changed;
}

// The new shape order into the drawing, the toolpaths of project and store
// after their shapes, as one undo step.
void reorder_drawing(FrameState& frame, const std::vector<std::size_t>& order,
                     const std::vector<std::optional<std::size_t>>& map) {
  ps::Project& project = frame.project();
  // The step records the project's toolpaths, so they must be the store's.
  toolpath_sync::save_toolpaths_to_project(frame.store, frame.toolpaths);

  namespace undo = core::undo_manager;
  // Gathers the steps apart from the project's history, so that they can enter it together as one
  // batch at the end.
  undo::UndoManager steps = undo::UndoManager::collecting();
  // A copy is needed because the loop overwrites places it still has to read from. order[k] is the
  // old index of the shape that goes to place k: for A, B, C, D and {1, 2, 0, 3}, B, C and A are
  // written to places 0 to 2, and D is skipped.
  const std::vector<core::drawing::Shape> before = project.drawing().shapes();
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (order[k] != k) (void)project.drawing().modify_shape(k, before[order[k]], steps);
  }

  std::size_t position = 0;
  // The position advances in the loop header, so toolpaths passed over by the continue below are
  // counted too.
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it, ++position) {
    // Taken before the remap, because the undo step needs the toolpath as it was.
    ps::Toolpath was = it.value();
    if (!remap_shape_indices(it.value().shape_indices, map)) continue;
    // A reorder changes neither visibility nor the tool's unit, so each value is passed as both
    // the before and the after state.
    const bool visible = flag_of(project.toolpath_visibility(), it->first, true);
    const bool imperial = flag_of(project.toolpath_tool_is_imperial(), it->first, false);
    steps.add_toolpath_updated_action(it->first, it->first, std::move(was), it.value(), visible, visible, imperial,
                                      imperial, position);
  }
  // The store's toolpaths were saved into the project above, so both sides start from the same
  // lists and end alike after the same map.
  toolpath_model::ToolpathMap& toolpaths = frame.toolpaths.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    (void)remap_shape_indices(it.value().shape_indices, map);
  }
  project.undo_manager().add_batch_action(std::move(steps.undo_stack));
}

}  // namespace

// --- selection ---------------------------------------------------------------------

void apply_vector_list_selection(FrameState& frame, std::size_t first, const Indices& list, GroupPick pick,
                                 std::optional<state::QrCodeDraftState>& qr_draft) {
  const bool laser = frame.project().machine_type == core_types::machine::MachineType::LaserCutter;
  if (pick.qr_group && laser) {
    if (std::optional<state::QrCodeDraftState> draft = drawing_ops::qr_draft_for_group(frame.project(), pick.group_id)) {
      qr_draft = std::move(draft);
    }
  } else {
    // The preview and the draft go together, so that neither is left over from a code picked
    // earlier.
    frame.memory.remove(slots::qr_code_preview_rects);
    qr_draft.reset();
  }
  frame.ui.selected_shape = first;
  // An unset slot counts as a hidden panel.
  const bool toolpath_panel = frame.memory.get_or<bool>(slots::show_toolpath_panel, false);
  drawing_ops::selection_records::apply_list_selection(frame.memory, right_column::edit_mode_key(),
                                                       true, list, toolpath_panel);
}

void apply_shape_list_selection(FrameState& frame, std::size_t index, std::optional<state::QrCodeDraftState>& qr_draft) {
  GroupPick pick;
  const auto& shapes = frame.project().drawing().shapes();
  // The bounds test comes before the shape is read. A shape without a group leaves the pick empty,
  // which makes the call below clear the QR draft.
  if (index < shapes.size() && shapes[index].vector_group_id) {
    pick.group_id = *shapes[index].vector_group_id;
    pick.qr_group = frame.project().drawing().qr_code_groups.contains(pick.group_id);
  }
  apply_vector_list_selection(frame, index, {index}, pick, qr_draft);
}

void select_material_test_group(FrameState& frame) {
  frame.ui.selected_shape.reset();
  drawing_ops::selection_records::close_with_cleared_selection(frame.memory,
                                                               right_column::edit_mode_key());
}

void click_vector_row(FrameState& frame, const VectorSidebarAux& aux, const VectorRowKey& row,
                      std::optional<state::QrCodeDraftState>& qr_draft) {
  if (!row.is_group()) {
    apply_shape_list_selection(frame, static_cast<std::size_t>(row.value), qr_draft);
    return;
  }
  const auto id = static_cast<std::uint32_t>(row.value);
  const core::drawing::Drawing& drawing = frame.project().drawing();
  // Asked before the members are looked up, because a material test's group must not reach the
  // editing path below.
  if (drawing.material_test_groups.contains(id)) {
    select_material_test_group(frame);
    return;
  }
  const Indices members = vector_row_shapes(aux, row);
  // A group that aux does not know has no members, and front() needs at least one; the click then
  // leaves the selection as it was.
  if (members.empty()) return;
  apply_vector_list_selection(frame, members.front(), members, {id, drawing.qr_code_groups.contains(id)}, qr_draft);
}

// Binary search needs the ascending members; the canvas selection may be in any order. Members {1,
// 3} match a canvas selection {3, 0}. A row without members is not selected.
bool vector_row_selected(const FrameState& frame, const Indices& canvas_selection, const Indices& members) {
  // Members are ascending, so each lookup halves them: a row of a group
  // of every shape is asked about every frame.
  const auto member = [&](std::size_t i) { return std::binary_search(members.begin(), members.end(), i); };
  if (frame.ui.selected_shape && member(*frame.ui.selected_shape)) return true;
  return std::any_of(canvas_selection.begin(), canvas_selection.end(), member);
}

// A shape row returns its index unchecked, and an unknown group returns an empty list, so callers
// have to handle both.
Indices vector_row_shapes(const VectorSidebarAux& aux, const VectorRowKey& row) {
  if (!row.is_group()) return {static_cast<std::size_t>(row.value)};
  const auto it = aux.group_members.find(static_cast<std::uint32_t>(row.value));
  return it == aux.group_members.end() ? Indices{} : it->second;
}

// --- the row menu -------------------------------------------------------------------

float duplicate_offset(core_types::units::Unit unit) {
  // The inch value is 5 / 25.4.
  return unit == core_types::units::Unit::Inch ? 0.19685039f : 5.0f;
}

void duplicate_group_at(FrameState& frame, const Indices& indices) {
  ps::Project& project = frame.project();
  // Filtered first, so that a repeated index does not make two copies and front() below is a real
  // shape.
  const Indices sources = sorted_within(indices, project.drawing().shapes().size());
  if (sources.empty()) return;
  const std::optional<std::uint32_t> source_group = project.drawing().shapes()[sources.front()].vector_group_id;
  const std::uint32_t group = project.drawing().take_vector_group_id();
  const float offset = duplicate_offset(project.unit);
  // Copies are appended, so the count before the edit is the index of the first copy.
  const std::size_t first_copy = project.drawing().shapes().size();
  // The group's copies are one undo step, with the QR record a copy of a
  // code takes (the code editor places it by its shapes).
  project_screen::edit_project(frame, project_screen::Changed::project, [&] {
    const auto& records = project.drawing().qr_code_groups;
    // Without a source group the iterator is set to end(), which skips the record just as a group
    // that is no QR code does.
    if (const auto qr = source_group ? records.find(*source_group) : records.end(); qr != records.end()) {
      drawing_ops::give_qr_code_group_metadata(project.drawing(), project.undo_manager(), group, qr->second);
    }
    for (std::size_t index : sources) {
      // Held by value, because the name is still needed when the new shape is added, and adding
      // can move the shapes in memory.
      const std::string source_name = project.drawing().shapes()[index].name;
      core::drawing::Shape copy = project.drawing().shapes()[index].offset(offset, offset);
      // Checked against the drawing as it is now, copies from earlier turns included, so two
      // sources with the same name still get different copy names.
      copy.set_name(drawing_ops::unique_duplicate_shape_name(project.drawing().shapes(), source_name));
      copy.vector_group_id = group;
      toolpath_sync::add_shape_maybe_duplicating_raster_toolpath(frame.store, source_name, std::move(copy),
                                                                 frame.toolpaths);
    }
    return true;
  });
  // Takes the draft change in place of the frame's own draft. The pick says it is no QR group, so
  // the call also removes the QR preview.
  std::optional<state::QrCodeDraftState> scratch;
  apply_vector_list_selection(frame, first_copy, {first_copy}, {group, false}, scratch);
}

void duplicate_shape_at(FrameState& frame, std::size_t index) {
  ps::Project& project = frame.project();
  if (index >= project.drawing().shapes().size()) return;
  const float offset = duplicate_offset(project.unit);
  const std::string source_name = project.drawing().shapes()[index].name;
  core::drawing::Shape copy = project.drawing().shapes()[index].offset(offset, offset);
  copy.set_name(drawing_ops::unique_duplicate_shape_name(project.drawing().shapes(), source_name));
  // Without this the copy would belong to the source's group.
  copy.vector_group_id.reset();
  project_screen::edit_project(frame, project_screen::Changed::project, [&] {
    toolpath_sync::add_shape_maybe_duplicating_raster_toolpath(frame.store, source_name, std::move(copy),
                                                               frame.toolpaths);
    return true;
  });
  // Read after the edit, when the copy is the last shape.
  const std::size_t last = project.drawing().shapes().size() - 1;
  std::optional<state::QrCodeDraftState> scratch;
  apply_vector_list_selection(frame, last, {last}, {}, scratch);
}

// Must run once after each deletion, with the index the shape had at that moment. With shape 7
// edited, deleting 9, 5 and 2 in turn leaves 7, then gives 6, then 5. A deletion above the edited
// shape touches neither it nor the selection.
void follow_deleted_shape(FrameState& frame, std::size_t deleted) {
  std::optional<std::size_t>& edited = frame.ui.selected_shape;
  if (!edited) return;
  if (*edited == deleted) {
    edited.reset();
    drawing_ops::selection_records::close_with_cleared_selection(
        frame.memory, right_column::edit_mode_key());
  } else if (deleted < *edited) {
    edited = *edited - 1;
    drawing_ops::selection_records::select_one(frame.memory, *edited);
  }
}

void delete_group_at(FrameState& frame, const Indices& indices, std::optional<state::QrCodeDraftState>& qr_draft) {
  ps::Project& project = frame.project();
  const auto& shapes = project.drawing().shapes();
  std::optional<std::uint32_t> group;
  // Read before anything is deleted, while the first shape can still name its group.
  if (!indices.empty() && indices.front() < shapes.size()) group = shapes[indices.front()].vector_group_id;
  qr_draft.reset();
  const Indices doomed = sorted_within(indices, shapes.size());
  // The group goes as one undo step.
  project_screen::edit_project(frame, project_screen::Changed::toolpaths, [&] {
    bool changed = group && drawing_ops::remove_qr_code_group_metadata(project, *group);
    // From the highest index down, so that a deletion does not shift the indices still to come.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      if (*it >= project.drawing().shapes().size()) continue;
      frame.services.delete_drawing_shape_at_index(frame, *it);
      changed = true;
      follow_deleted_shape(frame, *it);
    }
    return changed;
  });
}

void delete_shape_row(FrameState& frame, std::size_t index) {
  // Checked before the edit is opened, so a bad index leaves no trace in the project.
  if (index >= frame.project().drawing().shapes().size()) return;
  project_screen::edit_project(frame, project_screen::Changed::toolpaths, [&] {
    frame.services.delete_drawing_shape_at_index(frame, index);
    follow_deleted_shape(frame, index);
    return true;
  });
}

// --- reordering ------------------------------------------------------------------------

void apply_vector_reorder(FrameState& frame, const VectorRowKey& dragged, const VectorRowKey& target) {
  ps::Project& project = frame.project();
  const std::size_t count = project.drawing().shapes().size();
  // Empty when one of the keys is no row; the map made from it then places nothing, which is what
  // clears the edited shape and the selection below.
  const std::optional<Indices> order = reordered_shape_order(project.drawing().shapes(), dragged, target);
  const std::vector<std::optional<std::size_t>> map = old_to_new_indices(count, order);
  if (order) reorder_drawing(frame, *order, map);

  std::optional<std::size_t>& edited = frame.ui.selected_shape;
  // The bounds test protects the lookup; an edited index outside the map is cleared like one the
  // map does not place.
  if (edited) edited = *edited < map.size() ? map[*edited] : std::nullopt;
  const Indices selection =
      frame.memory.get_or<Indices>(slots::canvas_selected_indices, {});
  // Entries are translated where they stand: {0, 2} becomes {2, 1} when the first of three shapes
  // moves to the end. An empty canvas selection is left alone, so nothing is written to either
  // selection.
  if (!selection.empty()) drawing_ops::selection_records::select_list_in_both(frame.memory, remap_selection(selection, map));

  project_screen::finish_edit(frame, project_screen::Changed::toolpaths);
}

void apply_pending_vector_reorder(FrameState& frame) {
  // Taking the drop also empties the queue, so it is not applied again on the next frame.
  if (const auto pending = take_vector_dnd_reorder()) apply_vector_reorder(frame, pending->first, pending->second);
}

}  // namespace app::drawings_list
