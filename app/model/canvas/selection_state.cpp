/*
 * Turns a click on a shape into changes to the index lists held in UI memory. The pick sets in the
 * UI state decide which operation panel has the canvas, and a creation draft overrides them all.
 * An operation panel's click changes that panel's list by the one shape hit, while a toolpath
 * click toggles the shape's whole vector group. The boolean, offset, join and toolpath paths also
 * write the canvas selection; repeat and mirror leave it alone.
 */
#include "app/model/canvas/selection_state.hpp"

#include <algorithm>

#include "app/model/drawing_ops/outline_lines.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"
#include "app/model/toolpath_panel/selection_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::toolpath_sync {

// One shared index is enough to count the group as selected, so {5, 1, 3} with group {2, 3} loses
// 3 and ends as {1, 5}, and 2 is not added.
void toggle_canvas_selection_group(std::vector<std::size_t>& selection, const std::vector<std::size_t>& group) {
  // Returning here also skips the sort, so {3, 1} with an empty group stays {3, 1}.
  if (group.empty()) return;
  const auto in_group = [&](std::size_t i) { return std::find(group.begin(), group.end(), i) != group.end(); };
  if (std::any_of(selection.begin(), selection.end(), in_group)) {
    std::erase_if(selection, in_group);
  } else {
    selection.insert(selection.end(), group.begin(), group.end());
  }
  // The sort has to come first, because std::unique drops only neighbouring repeats.
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
}

}  // namespace app::toolpath_sync

namespace app::canvas::selection {

namespace {

using Indices = std::vector<std::size_t>;

// A new pick goes to the end, so callers that don't sort afterwards keep the order of the clicks.
void toggle_one(Indices& list, std::size_t i) {
  const auto found = std::find(list.begin(), list.end(), i);
  if (found != list.end()) {
    list.erase(found);
  } else {
    list.push_back(i);
  }
}

// Offset and join: toggled, sorted, written to the panel's list and the
// canvas selection; the pick set follows and the primary shape is the last.
void sorted_pick(ui_memory::UiMemory& memory, state::UiState& ui, std::optional<state::ShapeIndexSet>& picks,
                 const ui_memory::TypedId<Indices>& panel_list, std::size_t hit) {
  Indices list = memory.get_or(panel_list, {});
  toggle_one(list, hit);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  memory.set(panel_list, list);
  memory.set<Indices>(slots::canvas_selected_indices, list);
  // After the sort the last entry is the highest index, not the latest click: picking 4 and then 1
  // gives {1, 4} with 4 as the primary shape.
  ui.primary_shape = list.empty() ? std::nullopt : std::optional<std::size_t>(list.back());
  // An absent pick set is not created here. One that is present stays present even when emptied,
  // so its panel still counts as open.
  if (picks) *picks = state::ShapeIndexSet(list.begin(), list.end());
}

}  // namespace

bool creation_draft_present(const state::UiState& ui) {
  return ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft;
}

// The order of the tests decides when several pick sets are present. Only presence counts, so a
// panel with nothing picked yet is still open.
std::optional<OperationPanel> open_operation_panel(const state::UiState& ui) {
  if (creation_draft_present(ui)) return std::nullopt;
  if (ui.repeat_picks || ui.circular_repeat_picks) return OperationPanel::repeat;
  if (ui.boolean_op.picks) return OperationPanel::boolean;
  if (ui.mirror.picks) return OperationPanel::mirror;
  if (ui.offset.picks) return OperationPanel::offset;
  if (ui.join.picks) return OperationPanel::join;
  return std::nullopt;
}

// Unlike open_operation_panel, this can report several panels at once. False is written out as
// well, which overwrites a true left by an earlier call.
void write_panel_flags(ui_memory::UiMemory& memory, const state::UiState& ui) {
  const bool free = !creation_draft_present(ui);
  memory.set<bool>(slots::mirror_panel_open, free && ui.mirror.picks.has_value());
  memory.set<bool>(slots::boolean_panel_open, free && ui.boolean_op.picks.has_value());
  memory.set<bool>(slots::offset_panel_open, free && ui.offset.picks.has_value());
  memory.set<bool>(slots::repeat_panel_open,
                   free && (ui.repeat_picks.has_value() || ui.circular_repeat_picks.has_value()));
  memory.set<bool>(slots::join_panel_open, free && ui.join.picks.has_value());
}

void apply_operation_pick(OperationPanel panel, ui_memory::UiMemory& memory, state::UiState& ui, std::size_t hit) {
  switch (panel) {
    case OperationPanel::repeat: {
      // The circular list wins when both repeat pick sets are present.
      const ui_memory::TypedId<Indices>& panel_list =
          ui.circular_repeat_picks ? slots::circular_repeat_selected_indices : slots::repeat_selected_indices;
      Indices list = memory.get_or(panel_list, {});
      toggle_one(list, hit);
      memory.set(panel_list, std::move(list));
      return;
    }
    case OperationPanel::boolean: {
      Indices list = memory.get_or(slots::boolean_selected_indices, {});
      const bool holds = std::find(list.begin(), list.end(), hit) != list.end();
      if (holds) {
        std::erase(list, hit);
      } else if (list.size() < 2) {
        list.push_back(hit);
      }
      memory.set<Indices>(slots::boolean_selected_indices, list);
      memory.set<Indices>(slots::canvas_selected_indices, std::move(list));
      return;
    }
    case OperationPanel::mirror: {
      Indices list = memory.get_or(slots::mirror_selected_indices, {});
      toggle_one(list, hit);
      memory.set<Indices>(slots::mirror_selected_indices, std::move(list));
      return;
    }
    case OperationPanel::offset:
      sorted_pick(memory, ui, ui.offset.picks, slots::offset_selected_indices, hit);
      return;
    case OperationPanel::join:
      sorted_pick(memory, ui, ui.join.picks, slots::join_selected_indices, hit);
      return;
  }
}

void apply_toolpath_pick(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                         const toolpath_model::ToolpathMap& toolpaths, std::size_t hit) {
  const std::vector<core::drawing::Shape>& shapes = drawing.shapes();
  // The selection before the click is kept unchanged, since the raster image rule below compares
  // it with the result.
  const Indices before = memory.get_or(slots::selected_indices, {});
  const Indices group = drawing.indices_sharing_vector_group(hit);
  // Both slots get the same list. The first call copies it and the second may move it away, so
  // their order matters.
  const auto write = [&](Indices list) {
    memory.set<Indices>(slots::selected_indices, list);
    memory.set<Indices>(slots::canvas_selected_indices, std::move(list));
  };
  if (!toolpath_panel::vcarve_toolpath_panel_active(memory, toolpaths)) {
    Indices next = before;
    toolpath_sync::toggle_canvas_selection_group(next, group);
    if (memory.get_or(slots::toolpath_panel_is_laser_image, false))
      next = toolpath_model::keep_one_raster_image(shapes, before, next);
    write(std::move(next));
    return;
  }
  // This is also true for some groups without text: in the tests an open line and a lone arc both
  // reach the branch below.
  if (!toolpath_model::selection_has_non_vcarve_text(shapes, group)) {
    // The notes belong to an earlier click and are cleared even when this click takes the group
    // out of the selection.
    memory.remove(slots::vcarve_unsupported_selection);
    memory.remove(slots::vcarve_blocked_open_lines);
    Indices next = before;
    toolpath_sync::toggle_canvas_selection_group(next, group);
    write(std::move(next));
    return;
  }
  memory.set<bool>(slots::vcarve_unsupported_selection, true);
  drawing_ops::note_blocked_lines(memory, shapes, group);
  Indices usable;
  for (const std::size_t i : group)
    if (i < shapes.size() && toolpath_sync::shape_can_be_vcarved(shapes[i])) usable.push_back(i);
  // The notes have been written by now, but both selections stay as they were.
  if (usable.empty()) return;
  Indices next = before;
  // Only the usable part is toggled: a group {3, 4} whose 3 is an open line adds just 4, and a
  // second click on either shape removes 4 again.
  toolpath_sync::toggle_canvas_selection_group(next, usable);
  write(std::move(next));
}

}  // namespace app::canvas::selection
