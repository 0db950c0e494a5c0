#pragma once
// The Boolean panel's work without its drawing: its two operands, the
// operation the canvas previews, and Apply, which combines the operands into
// one region shape "Merged vectors {n}" and deletes them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::drawing_ops {

// Deletes one shape of the active sheet by index, keeping the toolpaths'
// shape lists in step.
using ShapeDeleter = std::function<void(std::size_t)>;

// The plain deletion, as Delete does it: the shape goes, the toolpaths of
// project and interface drop it and renumber the shapes above it, all in one
// undo step. An index past the shapes does nothing.
void delete_shape_keeping_toolpaths(core::project_store::ProjectStore& store,
                                    toolpath_sync::ToolpathStore& toolpaths, std::size_t index);

// The panel's list: "boolean_selected_indices" ascending without
// duplicates, written back; the pick set is refilled from it.
std::vector<std::size_t> sync_boolean_list(ui_memory::UiMemory& memory, state::BooleanPanel& panel);

// The operation under the pointer becomes the previewed one.
void note_boolean_hover(ui_memory::UiMemory& memory, std::uint8_t operation);

// Combines exactly two listed shapes (the lower index is A) by the
// operation (0 union, 1 A - B, 2 B - A, 3 intersection, 4 exclusive or),
// adds the region named "Merged vectors {n}" on `layer`, then deletes the
// operands, the higher index first, all as one undo step. The project counts
// as changed. The new shape's index, or the sentence that says why nothing
// changed.
core_types::Result<std::size_t> boolean_apply(core::project_store::ProjectStore& store,
                                              std::span<const std::size_t> listed, std::uint8_t operation,
                                              std::uint64_t layer, const ShapeDeleter& delete_shape);

// The panel's Apply: the message goes first; on success the panel closes,
// the canvas selection is emptied and the preview operation removed; on
// failure the message is kept and the panel stays open. True when the
// drawing changed.
bool apply_boolean_panel(ui_memory::UiMemory& memory, state::BooleanPanel& panel,
                         core::project_store::ProjectStore& store, std::uint64_t layer,
                         const ShapeDeleter& delete_shape);

// Cancel: the panel closes, its list, message and preview go.
void cancel_boolean_panel(ui_memory::UiMemory& memory, state::BooleanPanel& panel);

}  // namespace app::drawing_ops
