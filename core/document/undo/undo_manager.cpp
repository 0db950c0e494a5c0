/*
 * Keeps the undo and redo history as two stacks of steps, newest at the back. New steps go through
 * record, or through the single-step branch of add_batch_action; both clear the redo stack and
 * trim the oldest step. Undo and redo only move a step between the stacks and hand it to the
 * caller, and nothing here changes the drawing. The remaining code rewrites steps already stored,
 * so that they still fit after shapes are offset, layers renumbered or added shapes changed;
 * batches are handled by recursing into their members.
 */
#include "core/document/undo/undo_manager.hpp"

#include <type_traits>
#include <utility>

namespace core::undo_manager {

// With no limit in force, a long collection does not lose its first steps. The resulting
// undo_stack can then be passed to another manager's add_batch_action.
UndoManager UndoManager::collecting() {
  UndoManager m;
  m.max_history = std::numeric_limits<std::size_t>::max();
  return m;
}

// A new step makes the undone ones unreachable, so redo is cleared first. At most one old step is
// dropped per call: with a limit of 2 and two steps held, the third makes 3 and the oldest goes. A
// stack already over a lowered limit therefore does not shrink to it.
void UndoManager::record(UndoKind kind) {
  redo_stack.clear();
  undo_stack.push_back(UndoAction{next_action_id, std::move(kind)});
  ++next_action_id;
  if (undo_stack.size() > max_history) undo_stack.erase(undo_stack.begin());
}

void UndoManager::add_shape_added_action(std::size_t index, Shape shape, std::optional<Toolpath> laser_companion) {
  record(ShapeAdded{index, std::move(shape), std::move(laser_companion)});
}

void UndoManager::add_shape_removed_action(std::size_t index, Shape shape,
                                           std::optional<Toolpath> laser_companion) {
  record(ShapeRemoved{index, std::move(shape), std::move(laser_companion)});
}

void UndoManager::add_shape_modified_action(std::size_t index, Shape before, Shape after) {
  record(ShapeModified{index, std::move(before), std::move(after)});
}

void UndoManager::add_shapes_repeated_action(std::size_t start_index, std::size_t count) {
  // The shapes list starts empty; the step holds only where the run begins and how long it is.
  record(ShapesRepeated{{}, start_index, count});
}

void UndoManager::add_guideline_added_action(std::size_t index, Guideline guideline) {
  record(GuidelineAdded{index, std::move(guideline)});
}

void UndoManager::add_guideline_removed_action(std::size_t index, Guideline guideline) {
  record(GuidelineRemoved{index, std::move(guideline)});
}

void UndoManager::add_guideline_moved_action(std::size_t index, Guideline old_guideline, Guideline new_guideline) {
  record(GuidelineMoved{index, std::move(old_guideline), std::move(new_guideline)});
}

void UndoManager::add_toolpath_inserted_action(std::string name, Toolpath toolpath, bool visible,
                                               bool tool_is_imperial, std::size_t index) {
  record(ToolpathInserted{std::move(name), std::move(toolpath), visible, tool_is_imperial, index});
}

void UndoManager::add_toolpath_removed_action(std::string name, Toolpath toolpath, bool visible,
                                              bool tool_is_imperial, std::size_t index) {
  record(ToolpathRemoved{std::move(name), std::move(toolpath), visible, tool_is_imperial, index});
}

void UndoManager::add_toolpath_updated_action(std::string old_name, std::string new_name, Toolpath old_toolpath,
                                              Toolpath new_toolpath, bool old_visible, bool new_visible,
                                              bool old_tool_is_imperial, bool new_tool_is_imperial,
                                              std::size_t index) {
  record(ToolpathUpdated{std::move(old_name), std::move(new_name), std::move(old_toolpath),
                         std::move(new_toolpath), old_visible, new_visible, old_tool_is_imperial,
                         new_tool_is_imperial, index});
}

void UndoManager::add_qr_record_replaced_action(std::uint32_t group_id,
                                                std::optional<core::qr_code::StoredQrCode> before,
                                                std::optional<core::qr_code::StoredQrCode> after) {
  record(QrRecordReplaced{group_id, std::move(before), std::move(after)});
}

void UndoManager::add_material_test_record_replaced_action(
    std::uint32_t group_id, std::optional<core::material_test::StoredMaterialTest> before,
    std::optional<core::material_test::StoredMaterialTest> after) {
  record(MaterialTestRecordReplaced{group_id, std::move(before), std::move(after)});
}

// An empty list records nothing and leaves redo as it was. Two or more actions become one Batch,
// which counts as a single step against the limit.
void UndoManager::add_batch_action(std::vector<UndoAction> actions) {
  if (actions.empty()) return;
  if (actions.size() == 1) {
    // Recorded unwrapped, with the id it was collected under.
    redo_stack.clear();
    undo_stack.push_back(std::move(actions.front()));
    ++next_action_id;
    if (undo_stack.size() > max_history) undo_stack.erase(undo_stack.begin());
    return;
  }
  record(Batch{std::move(actions)});
}

// The returned pointer refers to the step in its new place on the redo stack, and is good only
// until that stack changes. Null means there was nothing to undo.
UndoAction* UndoManager::undo_last_action() {
  if (undo_stack.empty()) return nullptr;
  redo_stack.push_back(std::move(undo_stack.back()));
  undo_stack.pop_back();
  return &redo_stack.back();
}

// Mirrors undo_last_action. No trimming is needed, since the step only returns to the stack it
// came from.
UndoAction* UndoManager::redo_last_action() {
  if (redo_stack.empty()) return nullptr;
  undo_stack.push_back(std::move(redo_stack.back()));
  redo_stack.pop_back();
  return &undo_stack.back();
}

// Joins the last two steps into one when both modify the shape at `index` and the second starts
// where the first ended: A to B followed by B to C becomes A to C. The older step keeps its id and
// its `before`. The redo stack is not touched.
bool UndoManager::merge_last_shape_modifications(std::size_t index) {
  if (undo_stack.size() < 2) return false;
  UndoAction& older = undo_stack[undo_stack.size() - 2];
  UndoAction& newer = undo_stack.back();
  if (!older.is<ShapeModified>() || !newer.is<ShapeModified>()) return false;
  auto& p = older.as<ShapeModified>();
  auto& l = newer.as<ShapeModified>();
  if (p.index != index || l.index != index || !(p.after == l.before)) return false;
  // Must come before the pop, because `l` refers into the step that is about to be removed.
  p.after = std::move(l.after);
  undo_stack.pop_back();
  return true;
}

namespace {

// Shifts the positions stored in one step. Kinds without a branch below are left as they are.
void offset_in(UndoAction& step, float dx, float dy) {
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ShapeAdded> || std::is_same_v<K, ShapeRemoved>) {
          k.shape = k.shape.offset(dx, dy);
        } else if constexpr (std::is_same_v<K, ShapeModified>) {
          k.before = k.before.offset(dx, dy);
          k.after = k.after.offset(dx, dy);
        } else if constexpr (std::is_same_v<K, ShapesRepeated>) {
          for (auto& s : k.shapes) s = s.offset(dx, dy);
        } else if constexpr (std::is_same_v<K, QrRecordReplaced>) {
          // Either side may be empty, so each is checked before its centre is shifted.
          for (auto* record : {&k.before, &k.after}) {
            if (!*record) continue;
            (*record)->center_x += dx;
            (*record)->center_y += dy;
          }
        } else if constexpr (std::is_same_v<K, Batch>) {
          for (auto& inner : k.actions) offset_in(inner, dx, dy);
        }
      },
      step.kind);
}

// The result tells refresh_added_shapes whether to go on to older steps. With first_index 5 and 7
// shapes, an addition at 6 takes the current shape, one at 9 keeps its own but still returns true,
// and one at 4 returns false.
bool refresh_in(UndoAction& step, const std::vector<Shape>& shapes, std::size_t first_index) {
  if (step.is<ShapeAdded>()) {
    auto& added = step.as<ShapeAdded>();
    if (added.index < first_index) return false;
    if (added.index < shapes.size()) added.shape = shapes[added.index];
    return true;
  }
  // The run is in the drawing while its step waits to be undone.
  if (step.is<ShapesRepeated>()) return step.as<ShapesRepeated>().start_index >= first_index;
  if (step.is<Batch>()) {
    bool all = true;
    for (auto& inner : step.as<Batch>().actions) {
      // The loop does not stop at a false, so later members are still refreshed; one false is
      // enough to end the walk after this batch.
      if (!refresh_in(inner, shapes, first_index)) all = false;
    }
    return all;
  }
  return false;
}

void renumber_toolpath(Toolpath& toolpath, const LayerRenumbering& renumbering) {
  // The callback edits the list in place. When it is not set, the layers stay as they are.
  if (renumbering.selected_layers) renumbering.selected_layers(toolpath.vector_selected_layers);
}

void renumber_shape(Shape& shape, const LayerRenumbering& renumbering) {
  if (renumbering.shape_layer) shape.layer_index = renumbering.shape_layer(shape.layer_index);
}

// Whether a shape-modified step changes more than the revision: undoing one
// that does not would leave the drawing looking as it was.
bool shape_change_changes_something(const ShapeModified& m) {
  // With equal revisions a direct comparison is enough and no copy is made. Otherwise `after` is
  // copied and given the revision of `before`: two shapes alike except for revisions 3 and 4 count
  // as unchanged.
  if (m.before.geometry_revision == m.after.geometry_revision) return !(m.before == m.after);
  Shape after = m.after;
  after.geometry_revision = m.before.geometry_revision;
  return !(m.before == after);
}

bool toolpath_update_changes_something(const ToolpathUpdated& u) {
  return u.old_name != u.new_name || u.old_visible != u.new_visible ||
         u.old_tool_is_imperial != u.new_tool_is_imperial || !(u.old_toolpath == u.new_toolpath);
}

// Declared ahead because renumber_list and renumber_in call each other for nested batches.
bool renumber_in(UndoAction& step, const LayerRenumbering& renumbering);

// Renumbers the layers held in each step of `steps`, keeping their order and
// leaving out those to be dropped.
void renumber_list(std::vector<UndoAction>& steps, const LayerRenumbering& renumbering) {
  std::vector<UndoAction> kept;
  kept.reserve(steps.size());
  for (auto& step : steps) {
    if (renumber_in(step, renumbering)) kept.push_back(std::move(step));
  }
  steps = std::move(kept);
}

// Renumbers the layers held in `step`; false when the step is to be dropped.
bool renumber_in(UndoAction& step, const LayerRenumbering& renumbering) {
  return std::visit(
      [&](auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ShapeAdded> || std::is_same_v<K, ShapeRemoved>) {
          renumber_shape(k.shape, renumbering);
          if (k.laser_companion) renumber_toolpath(*k.laser_companion, renumbering);
          return true;
        } else if constexpr (std::is_same_v<K, ShapeModified>) {
          // Has to be worked out before renumbering. If a step moved a shape from layer 2 to layer
          // 3 and both now map to 2, nothing is left to undo and it is dropped; a step that
          // changed nothing to begin with is kept.
          const bool changed_before = shape_change_changes_something(k);
          renumber_shape(k.before, renumbering);
          renumber_shape(k.after, renumbering);
          return !changed_before || shape_change_changes_something(k);
        } else if constexpr (std::is_same_v<K, ShapesRepeated>) {
          for (auto& s : k.shapes) renumber_shape(s, renumbering);
          return true;
        } else if constexpr (std::is_same_v<K, ToolpathInserted> || std::is_same_v<K, ToolpathRemoved>) {
          renumber_toolpath(k.toolpath, renumbering);
          return true;
        } else if constexpr (std::is_same_v<K, ToolpathUpdated>) {
          // The same rule as for shapes: an update that differed only in its selected layers is
          // dropped once both lists come out equal.
          const bool changed_before = toolpath_update_changes_something(k);
          renumber_toolpath(k.old_toolpath, renumbering);
          renumber_toolpath(k.new_toolpath, renumbering);
          return !changed_before || toolpath_update_changes_something(k);
        } else if constexpr (std::is_same_v<K, Batch>) {
          // A batch that was already empty stays, while one whose members have all been dropped
          // goes with them.
          if (k.actions.empty()) return true;
          renumber_list(k.actions, renumbering);
          return !k.actions.empty();
        } else {
          return true;  // guideline steps hold no layer
        }
      },
      step.kind);
}

}  // namespace

// Undone steps hold layer numbers too and may be redone, so both stacks are renumbered. Either may
// get shorter, which invalidates pointers returned earlier by undo or redo.
void UndoManager::renumber_layers(const LayerRenumbering& renumbering) {
  renumber_list(undo_stack, renumbering);
  renumber_list(redo_stack, renumbering);
}

// Covers the redo stack as well, so that a shape brought back by redo lands in the shifted
// position.
void UndoManager::offset_shapes(float dx, float dy) {
  for (auto& step : undo_stack) offset_in(step, dx, dy);
  for (auto& step : redo_stack) offset_in(step, dx, dy);
}

// Walks from the newest step back and stops at the first one that is not an addition at or after
// first_index. Steps older than that keep the shapes they recorded, and the redo stack is not
// visited.
void UndoManager::refresh_added_shapes(const std::vector<Shape>& shapes, std::size_t first_index) {
  for (auto it = undo_stack.rbegin(); it != undo_stack.rend(); ++it) {
    if (!refresh_in(*it, shapes, first_index)) break;
  }
}

}  // namespace core::undo_manager
