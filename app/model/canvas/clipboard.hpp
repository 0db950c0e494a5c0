#pragma once
// Copy, paste, duplicate and delete of the shapes selected on the canvas.
// The copied shapes stay inside the program, in interface memory; the
// system clipboard only receives one line naming what was copied.
//
// Every operation acts on the effective selection: "canvas_selected_indices"
// when it holds anything, else the primary shape alone, else nothing.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_sync.hpp"
#include "app/model/ui_memory.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::clipboard {

namespace keys {
inline constexpr std::string_view copied_shapes = "copied_shapes";              // std::vector<Shape>
inline constexpr std::string_view copied_shapes_sheet = "copied_shapes_sheet";  // std::size_t
inline constexpr std::string_view canvas_selected_indices = "canvas_selected_indices";
}  // namespace keys

// Receives the one-line text for the system clipboard.
using SystemClipboard = std::function<void(std::string_view)>;

std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory, std::optional<std::size_t> primary);

// 5 in millimetre projects, 5 / 25.4 in inch projects.
float paste_offset(const core::project_store::Project& project);

// "Quarn shape: <name>" for one shape, "Quarn shapes: <count>" for more.
std::string clipboard_summary(const std::vector<core::drawing::Shape>& shapes);

// The first of base, "base (2)", "base (3)", … not in `taken`.
std::string unused_name(const std::string& base, const std::vector<std::string>& taken);

// Stores the effective selection's shapes (in selection order) as the copy
// and puts the summary on the system clipboard. Nothing to copy: nothing
// happens.
void perform_copy(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                  std::optional<std::size_t> primary, const SystemClipboard& system_clipboard);

// Adds the stored copy to the active drawing, one paste offset further on
// the sheet it was copied from. Raster images are pasted only into laser
// projects; the dialogs say when some or all were left out. The pasted
// shapes become the selection and the first of them the primary shape.
void perform_paste(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                   std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths,
                   native_dialogs::NativeDialogs& dialogs);

// Copies the effective selection within the drawing, each shape once in
// ascending order, one paste offset away; the stored copy is not touched.
void perform_duplicate(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                       std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths);

// Deletes the effective selection, highest index first.
void delete_effective_canvas_selection(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                                       std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths);

// Whether a right click on the canvas offers the context menu: never while
// a dialog blocks the canvas; always with something copied, a canvas
// selection naming an existing shape, or an existing primary shape;
// otherwise not during a polyline draft, and else only when the sheet has
// a shape other than a raster image on a visible layer that is not the
// keep-out layer.
bool context_menu_allowed(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                          std::optional<std::size_t> primary, bool polyline_draft, bool canvas_blocked);

}  // namespace app::canvas::clipboard
