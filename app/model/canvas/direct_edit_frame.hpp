#pragma once
// The direct editing tools in the canvas frame: fillet corner picking in its
// own slot, and, just before the selection step, the text-on-curve handle,
// node editing and the trim tool, which keep the pointer from the selection
// while they use it. Also the canvas pickers' clicks of the toolpath panel
// (holding tabs and fill tuning).

#include <optional>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/canvas_frame_steps.hpp"
#include "app/model/canvas/text_curve_handle.hpp"

namespace app::toolpath_sync {
struct ToolpathStore;
}

namespace app::canvas::direct_edit {

struct DirectEditDeps {
  ui_memory::UiMemory& memory;
  core::project_store::ProjectStore& store;
  toolpath_sync::ToolpathStore& toolpaths;
  state::UiState& ui;
};

// The fillet slot: hover search, hover keys, and the click.
void run_fillet_mode(CanvasFrameContext& ctx, DirectEditDeps deps);

struct DirectEditFrame {
  std::optional<text_curve_handle::HandleDrawing> text_curve;
};

// Before the selection step: the text-on-curve handle, node editing and the
// trim tool, in that order. `command_held` turns joining off for a trim.
DirectEditFrame run_direct_edit_tools(CanvasFrameContext& ctx, DirectEditDeps deps, bool shift_held,
                                      bool command_held);

// The selection step wrapped so that the tools above run first and a click
// they took selects nothing; the fillet slot filled.
void install_direct_edit_handlers(CanvasHandlers& handlers, DirectEditDeps deps, bool shift_held, bool command_held,
                                  DirectEditFrame& out);

// The toolpath panel's canvas pickers.
void install_picker_services(PointerServices& services, DirectEditDeps deps, const CanvasFrameContext& ctx);

}  // namespace app::canvas::direct_edit
