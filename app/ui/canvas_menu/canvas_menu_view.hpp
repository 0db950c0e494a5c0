#pragma once
// The menu of a right click on the canvas: clipboard, delete, layer and
// sheet moves, centring, alignment, tracing, new toolpaths, export and the
// text and vector-group entries, each shown where it applies.

#include <cstddef>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_menu/canvas_menu_services.hpp"
#include "app/model/settings/state_manager.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_menu_view {

// The menu's body for one frame, inside an open popup; true while it stays
// open (false when an entry acted or Escape closed it).
bool show_canvas_menu_body(core::project_store::ProjectStore& store, ui_memory::UiMemory& memory, state::UiState& ui,
                           canvas_menu::CanvasMenuServices& services, bool toolpath_panel_open, bool escape_pressed);

}  // namespace app::canvas_menu_view
