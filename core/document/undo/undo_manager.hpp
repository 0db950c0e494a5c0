#pragma once
// The undo and redo history of one sheet. The drawing records a step for each
// shape it adds, removes or changes; editors record guideline and toolpath
// steps; an edit of several steps is collected in a manager without a limit
// and recorded as one batch.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shapes/stored_material_test.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace core::undo_manager {

using core::drawing::Shape;
using core::project_store::Guideline;
using core::project_store::Toolpath;

struct ShapeAdded {
  std::size_t index = 0;
  Shape shape;
  std::optional<Toolpath> laser_companion;
  bool operator==(const ShapeAdded&) const = default;
};

struct ShapeRemoved {
  std::size_t index = 0;
  Shape shape;
  std::optional<Toolpath> laser_companion;
  bool operator==(const ShapeRemoved&) const = default;
};

struct ShapeModified {
  std::size_t index = 0;
  Shape before;
  Shape after;
  bool operator==(const ShapeModified&) const = default;
};

// A run of `count` shapes appended from `start_index` on in one step. While
// the step waits to be undone the run is in the drawing and the step holds
// none of it: undoing moves the run out of the drawing into `shapes`, and
// redoing moves it back, leaving `shapes` empty again. So the shapes of an
// import are stored once, wherever they are.
struct ShapesRepeated {
  std::vector<Shape> shapes;
  std::size_t start_index = 0;
  std::size_t count = 0;
  bool operator==(const ShapesRepeated&) const = default;
};

struct GuidelineAdded {
  std::size_t index = 0;
  Guideline guideline;
  bool operator==(const GuidelineAdded&) const = default;
};

struct GuidelineRemoved {
  std::size_t index = 0;
  Guideline guideline;
  bool operator==(const GuidelineRemoved&) const = default;
};

struct GuidelineMoved {
  std::size_t index = 0;
  Guideline old_guideline;
  Guideline new_guideline;
  bool operator==(const GuidelineMoved&) const = default;
};

struct ToolpathInserted {
  std::string name;
  Toolpath toolpath;
  bool visible = true;
  bool tool_is_imperial = false;
  std::size_t index = 0;
  bool operator==(const ToolpathInserted&) const = default;
};

struct ToolpathRemoved {
  std::string name;
  Toolpath toolpath;
  bool visible = true;
  bool tool_is_imperial = false;
  std::size_t index = 0;
  bool operator==(const ToolpathRemoved&) const = default;
};

struct ToolpathUpdated {
  std::string old_name;
  std::string new_name;
  Toolpath old_toolpath;
  Toolpath new_toolpath;
  bool old_visible = true;
  bool new_visible = true;
  bool old_tool_is_imperial = false;
  bool new_tool_is_imperial = false;
  std::size_t index = 0;
  bool operator==(const ToolpathUpdated&) const = default;
};

// The stored record of a QR code group replaced: `before` comes back on
// undo and `after` on redo (none: the group had no record then).
struct QrRecordReplaced {
  std::uint32_t group_id = 0;
  std::optional<core::qr_code::StoredQrCode> before;
  std::optional<core::qr_code::StoredQrCode> after;
  bool operator==(const QrRecordReplaced&) const = default;
};

// The same for the record of a material-test group.
struct MaterialTestRecordReplaced {
  std::uint32_t group_id = 0;
  std::optional<core::material_test::StoredMaterialTest> before;
  std::optional<core::material_test::StoredMaterialTest> after;
  bool operator==(const MaterialTestRecordReplaced&) const = default;
};

struct UndoAction;

// Steps of one edit, in the order they were made.
struct Batch {
  std::vector<UndoAction> actions;
  bool operator==(const Batch& other) const;
};

using UndoKind = std::variant<ShapeAdded, ShapeRemoved, ShapeModified, ShapesRepeated, GuidelineAdded,
                              GuidelineRemoved, GuidelineMoved, ToolpathInserted, ToolpathRemoved,
                              ToolpathUpdated, QrRecordReplaced, MaterialTestRecordReplaced, Batch>;

// One recorded step: its kind with the payload, and the id the manager gave
// it when it was recorded.
struct UndoAction {
  std::uint64_t action_id = 0;
  UndoKind kind;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  template <class K>
  const K& as() const {
    return std::get<K>(kind);
  }
  template <class K>
  K& as() {
    return std::get<K>(kind);
  }
  bool operator==(const UndoAction&) const = default;
};

inline bool Batch::operator==(const Batch& other) const { return actions == other.actions; }

// How a change of the layer list renumbers what refers to a layer by its
// position, so that recorded steps can follow the drawing and toolpaths.
struct LayerRenumbering {
  // The new layer of a shape that was on the given one.
  std::function<std::uint64_t(std::uint64_t)> shape_layer;
  // Rewrites a toolpath's chosen layers; when empty they stay as they are.
  std::function<void(std::vector<std::uint64_t>&)> selected_layers;
};

class UndoManager {
 public:
  static constexpr std::size_t kDefaultMaxHistory = 50;

  // Oldest first; the last step is undone (or redone) first.
  std::vector<UndoAction> undo_stack;
  std::vector<UndoAction> redo_stack;
  std::size_t max_history = kDefaultMaxHistory;
  std::uint64_t next_action_id = 1;

  UndoManager() = default;
  bool operator==(const UndoManager&) const = default;

  // A manager that keeps every step, to collect the steps of one edit before
  // they go to `add_batch_action` of the sheet's manager.
  static UndoManager collecting();

  void add_shape_added_action(std::size_t index, Shape shape, std::optional<Toolpath> laser_companion);
  void add_shape_removed_action(std::size_t index, Shape shape, std::optional<Toolpath> laser_companion);
  void add_shape_modified_action(std::size_t index, Shape before, Shape after);
  // The run must already be in the drawing (see ShapesRepeated).
  void add_shapes_repeated_action(std::size_t start_index, std::size_t count);
  void add_guideline_added_action(std::size_t index, Guideline guideline);
  void add_guideline_removed_action(std::size_t index, Guideline guideline);
  void add_guideline_moved_action(std::size_t index, Guideline old_guideline, Guideline new_guideline);
  void add_toolpath_inserted_action(std::string name, Toolpath toolpath, bool visible, bool tool_is_imperial,
                                    std::size_t index);
  void add_toolpath_removed_action(std::string name, Toolpath toolpath, bool visible, bool tool_is_imperial,
                                   std::size_t index);
  void add_toolpath_updated_action(std::string old_name, std::string new_name, Toolpath old_toolpath,
                                   Toolpath new_toolpath, bool old_visible, bool new_visible,
                                   bool old_tool_is_imperial, bool new_tool_is_imperial, std::size_t index);
  void add_qr_record_replaced_action(std::uint32_t group_id, std::optional<core::qr_code::StoredQrCode> before,
                                     std::optional<core::qr_code::StoredQrCode> after);
  void add_material_test_record_replaced_action(std::uint32_t group_id,
                                                std::optional<core::material_test::StoredMaterialTest> before,
                                                std::optional<core::material_test::StoredMaterialTest> after);
  // Nothing for an empty list (the redo list stays); one step is recorded as
  // it is, with its own id; more become one Batch step.
  void add_batch_action(std::vector<UndoAction> actions);

  // Moves the newest step to the other list, as it is, and returns it there;
  // null when the list is empty. The caller applies the step in place (see
  // `Drawing::apply_undo`); the pointer holds until either list changes.
  UndoAction* undo_last_action();
  UndoAction* redo_last_action();

  bool can_undo() const { return !undo_stack.empty(); }
  bool can_redo() const { return !redo_stack.empty(); }

  // Folds the newest change of shape `index` into the one before it when the
  // two follow on from each other.
  bool merge_last_shape_modifications(std::size_t index);

  // Moves every shape held in either list by (dx, dy).
  void offset_shapes(float dx, float dy);

  // Rewrites the layer of every shape and the chosen layers of every toolpath
  // held in either list. A shape-modified or toolpath-updated step that is
  // left changing nothing (but a shape's revision) is dropped, from inside a
  // batch too, and a batch left empty goes with it: it only concerned a layer
  // that is gone. No
  // other step is dropped, because the older steps count on the shape
  // positions that undoing the newer ones restores.
  void renumber_layers(const LayerRenumbering& renumbering);

  // Puts the finished shapes from `shapes` into the newest steps that
  // recorded them as added, from index `first_index` on. A run recorded as
  // one step holds nothing to refresh: its shapes are the drawing's.
  void refresh_added_shapes(const std::vector<Shape>& shapes, std::size_t first_index);

 private:
  void record(UndoKind kind);
};

}  // namespace core::undo_manager
