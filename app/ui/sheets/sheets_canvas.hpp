#pragma once
// The sheets overview on the canvas: the other sheets as ghosts with their
// outlines and names, the name labels that drag a sheet (and their menu),
// and the double-click on a ghost that makes it the active sheet.

#include <cstdint>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/settings/state_manager.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets_view {

// The labels' interaction areas; run before the canvas's own response so
// that a label takes the pointer first. True when a label was hovered or
// dragged this frame.
bool handle_sheet_labels(const canvas::CanvasFrameContext& ctx, core::project_store::Project& project,
                         ui_memory::UiMemory& memory, bool dialog_open);

// After the canvas's response: a double-click on a ghost asks for a switch,
// else the ghost's tooltip.
void handle_ghost_pointer(const canvas::CanvasFrameContext& ctx, core::project_store::Project& project,
                          ui_memory::UiMemory& memory, bool toolpath_panel_open, bool canvas_hovered,
                          bool label_active);

// The ghosts with their outlines and names, the snap guides and the active
// sheet's name. Each ghost's outlines are kept between frames and built
// again only when `view_generation` (the store's change count) or its
// drawing changed.
void paint_other_sheets(const canvas::CanvasFrameContext& ctx, const core::project_store::Project& project,
                        const state::UiState& ui, ui_memory::UiMemory& memory, bool dark, bool dialog_open,
                        std::uint64_t view_generation);

}  // namespace app::sheets_view
