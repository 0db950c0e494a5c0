/*
 * Merges two shapes picked in a panel into one region and deletes the originals. Apply clears the
 * old message, tidies the list in memory, and hands it to boolean_apply, which computes the region
 * before it touches the drawing, so a refusal changes nothing. The deletion is passed in as a
 * function, which lets the caller keep toolpaths in step.
 */
#include "app/model/drawing_ops/boolean_panel.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/undo/one_step.hpp"
#include "core/shape_geometry/boolean_shapes.hpp"

namespace app::drawing_ops {

using core_types::Result;
using ui_memory::Id;

namespace {

// The trailing space matters: the number is appended directly, and the same prefix is used to find
// the next free one.
constexpr std::string_view kMergedPrefix = "Merged vectors ";

}  // namespace

void delete_shape_keeping_toolpaths(core::project_store::ProjectStore& store,
                                    toolpath_sync::ToolpathStore& toolpaths, std::size_t index) {
  toolpath_sync::delete_drawing_shape_at_index(store, index, toolpaths);
}

std::vector<std::size_t> sync_boolean_list(ui_memory::UiMemory& memory, state::BooleanPanel& panel) {
  std::vector<std::size_t> list = sorted_list_in_memory(memory, slots::boolean_selected_indices);
  // This replaces the old picks and also engages the optional if it was empty.
  panel.picks.emplace(list.begin(), list.end());
  return list;
}

void note_boolean_hover(ui_memory::UiMemory& memory, std::uint8_t operation) {
  memory.set<std::uint8_t>(slots::boolean_preview_op, operation);
}

Result<std::size_t> boolean_apply(core::project_store::ProjectStore& store, std::span<const std::size_t> listed,
                                  std::uint8_t operation, std::uint64_t layer, const ShapeDeleter& delete_shape) {
  if (listed.size() != 2) {
    return Result<std::size_t>::fail("Select exactly 2 shapes (currently " + std::to_string(listed.size()) + ").");
  }
  core::project_store::Project& project = store.project;
  core::drawing::Drawing& drawing = project.drawing();
  std::optional<core::drawing::ShapeGeometry> region =
      core::geometry::boolean::boolean_operation_on_drawing_shapes(drawing.shapes(), listed, operation, project.unit);
  if (!region) return Result<std::size_t>::fail("Boolean produced no region (empty result or unsupported geometry).");

  // Taken while the operands still exist, so their names count as used.
  const std::uint64_t number = next_name_number(drawing.shapes(), kMergedPrefix);
  const std::size_t high = std::max(listed[0], listed[1]);
  const std::size_t low = std::min(listed[0], listed[1]);
  core::undo_manager::record_as_one_step(project.undo_manager(), [&] {
    // The region is added first, at the end, so the operands' indices still hold.
    drawing.add_shape(core::drawing::Shape(std::string(kMergedPrefix) + std::to_string(number), layer,
                                           std::move(*region)),
                      project.undo_manager());
    // Deleting the lower index first would shift the higher one down and remove the wrong shape.
    delete_shape(high);
    if (low != high) delete_shape(low);
  });
  // The region stays last: with four shapes and operands 0 and 2, its index is 5 - 2 - 1 = 2.
  return drawing.shapes().size() - 1;
}

bool apply_boolean_panel(ui_memory::UiMemory& memory, state::BooleanPanel& panel,
                         core::project_store::ProjectStore& store, std::uint64_t layer,
                         const ShapeDeleter& delete_shape) {
  memory.remove(slots::boolean_error_message);
  const std::vector<std::size_t> listed = sync_boolean_list(memory, panel);
  const Result<std::size_t> merged = boolean_apply(store, listed, panel.operation, layer, delete_shape);
  if (!merged) {
    memory.set<std::string>(slots::boolean_error_message, merged.message());
    return false;
  }
  panel.picks.reset();
  // The selected indices may now point at deleted or renumbered shapes.
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  memory.remove(slots::boolean_selected_indices);
  memory.remove(slots::boolean_preview_op);
  return true;
}

void cancel_boolean_panel(ui_memory::UiMemory& memory, state::BooleanPanel& panel) {
  panel.picks.reset();
  memory.remove(slots::boolean_selected_indices);
  memory.remove(slots::boolean_error_message);
  memory.remove(slots::boolean_preview_op);
}

}  // namespace app::drawing_ops
