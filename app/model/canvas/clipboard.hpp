#pragma once
// Copy, paste, duplicate and delete of the shapes selected on the canvas.
// The copied shapes stay inside the program, in interface memory; the
// system clipboard only receives one line naming what was copied.
//
// Copy, paste and duplicate act on the effective selection:
// "canvas_selected_indices" when it holds anything, else the primary shape
// alone, else nothing. Delete and cut act on the chosen shapes (below) and
// leave nothing selected, whichever way they are reached.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::clipboard {

// Receives the one-line text for the system clipboard.
using SystemClipboard = std::function<void(std::string_view)>;

std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory, std::optional<std::size_t> primary);

// 5 in millimetre projects, 5 / 25.4 in inch projects.
float paste_offset(const core::project_store::Project& project);

// "Quarn shape: <name>" for one shape, "Quarn shapes: <count>" for more.
std::string clipboard_summary(const std::vector<core::drawing::Shape>& shapes);

// The first of base, "base (2)", "base (3)", … not in `taken`.
std::string unused_name(const std::string& base, const std::vector<std::string>& taken);

// Stores the shapes of `indices` that exist (in that order) as the copy and
// puts the summary on the system clipboard. Nothing to copy: nothing
// happens.
void copy_shapes(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                 const std::vector<std::size_t>& indices, const SystemClipboard& system_clipboard);

// `copy_shapes` of the effective selection.
void perform_copy(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                  std::optional<std::size_t> primary, const SystemClipboard& system_clipboard);

// Adds the stored copy to the active drawing, one paste offset further on
// the sheet it was copied from. Raster images are pasted only into laser
// projects; the dialogs say when some or all were left out. The pasted
// shapes are one undo step; they become the selection and the first of them
// the primary shape.
void perform_paste(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                   std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths,
                   native_dialogs::NativeDialogs& dialogs);

// Copies the effective selection within the drawing, each shape once in
// ascending order, one paste offset away, as one undo step; the stored copy
// is not touched.
void perform_duplicate(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                       std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths);

// The shapes delete and cut act on: the canvas selection's indices that
// name a shape; when none does, the primary shape; else the shape open in
// the edit form; else nothing. Ascending, without repeats.
std::vector<std::size_t> chosen_shapes(const ui_memory::UiMemory& memory, const state::UiState& ui,
                                       std::size_t shape_count);

// Removes one shape with its undo step.
using ShapeRemover = std::function<void(std::size_t)>;

// Deletes the shapes of `indices` that exist, highest index first, each
// through `remove`, and folds their undo steps into one, so that one undo
// brings them all back. Then nothing is selected: the canvas selection, the
// primary shape and the selected shape are cleared, the project is marked
// changed and the toolpaths follow. False, and nothing changed, when no
// index names a shape.
bool delete_shapes(ui_memory::UiMemory& memory, core::project_store::Project& project, state::UiState& ui,
                   std::vector<std::size_t> indices, const ShapeRemover& remove);

// Copies the shapes of `indices`, then deletes them, in that order and in
// one call: the copy holds the shapes the user chose, not the ones that
// move into their places.
bool cut_shapes(ui_memory::UiMemory& memory, core::project_store::Project& project, state::UiState& ui,
                const std::vector<std::size_t>& indices, const SystemClipboard& system_clipboard,
                const ShapeRemover& remove);

// The plain remover: the shape goes with its undo step and the toolpaths'
// shape lists follow (`toolpath_sync::delete_drawing_shape_at_index`).
ShapeRemover shape_remover(core::project_store::ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths);

// `delete_shapes` of the chosen shapes: the Delete key's routine.
bool delete_effective_canvas_selection(ui_memory::UiMemory& memory, core::project_store::Project& project,
                                       state::UiState& ui, const ShapeRemover& remove);

// Whether a right click on the canvas offers the context menu: never while
// a dialog blocks the canvas; always with something copied, a canvas
// selection naming an existing shape, or an existing primary shape;
// otherwise not during a polyline draft, and else only when the sheet has
// a shape other than a raster image on a visible layer that is not the
// keep-out layer.
bool context_menu_allowed(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                          std::optional<std::size_t> primary, bool polyline_draft, bool canvas_blocked);

}  // namespace app::canvas::clipboard
