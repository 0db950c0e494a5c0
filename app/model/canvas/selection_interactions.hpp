#pragma once
// What the primary pointer does to the shapes of the active sheet, once a
// frame: the hit test, a pending text-wrap pick, the operation panel flags,
// box selection from press to release, and a click handed in a fixed order
// to guideline placing, the measure tool, the open toolpath panel, the open
// operation panel, or plain click selection.
//
// Guideline placing, measuring and the transform tool are reached through
// hooks; an empty hook does nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/canvas_frame_steps.hpp"
#include "app/model/canvas/shape_selection.hpp"

namespace app::canvas::follow_ups {
class EditFollowUpServices;
}

namespace app::canvas::selection {

struct SelectionHooks {
  std::function<void(CanvasFrameContext&)> place_guideline;  // guideline placing is on
  std::function<void(CanvasFrameContext&)> measure_click;    // the measure tool is on
  bool measure_active = false;
  // Called once the frame knows whether the selection is being dragged
  // (ctx.shape_drag_in_progress, before a release clears it) and which
  // shapes it is (ctx.selection): the shape drag and what follows it.
  std::function<void(CanvasFrameContext&)> drag_selection;
};

struct SelectionFrameInput {
  bool command_held = false;  // Ctrl
  bool shift_held = false;
  std::uint64_t frame_number = 0;
  shape_selection::ModelCovers model_covers;
  SelectionHooks hooks;
  // What follows a transform change outside the drawing; none: nothing.
  follow_ups::EditFollowUpServices* follow_up_services = nullptr;
};

// Loads the flags the selection steps need into the frame record: the
// previous frame's drag state, fillet mode, the trim tool, and whether the
// toolpath panel is shown and edits a pocket or drill or a laser toolpath.
void prepare_selection_state(CanvasFrameContext& ctx, CanvasFrameDeps deps);

void handle_selection_interactions(CanvasFrameContext& ctx, CanvasFrameDeps deps, const SelectionFrameInput& in);

// Ends the transform tool when a Ctrl+click had switched it on, since the
// selection it worked on is gone.
void deactivate_transform_if_auto_on_deselect(ui_memory::UiMemory& memory);

// The shapes, in index order, whose bounds lie inside the world box,
// edges included.
std::vector<std::size_t> shapes_inside_box(std::span<const core::drawing::Shape> shapes, float left, float bottom,
                                           float right, float top);

// Both steps in their handler slots.
void install_selection_handlers(CanvasHandlers& handlers, CanvasFrameDeps deps, SelectionFrameInput in);

}  // namespace app::canvas::selection
