/*
 * Feeds the canvas frame's pointer state to the direct editing tools and carries their results
 * back into the frame context, the interface memory and the project. The installed selection
 * handler runs the tools first, clears the pointer presses that node editing or the text handle
 * used, and then calls the selection step it wraps. Inside that run the order matters, since the
 * text handle's claim on the pointer is read by node editing. Edits reported by a tool end in
 * `finish_edit`, which marks the toolpaths as affected.
 */
#include "app/model/canvas/direct_edit_frame.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/fill_tune.hpp"
#include "app/model/canvas/fillet_pick.hpp"
#include "app/model/canvas/node_edit.hpp"
#include "app/model/canvas/tab_placement.hpp"
#include "app/model/canvas/trim_tool.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::canvas::direct_edit {

using ui_memory::Id;

namespace {

// Screen units per project unit across the width: 200 units drawn 1000 wide give 5. The width must
// not be zero.
float horizontal_scale(const CoordinateTransformer& t) {
  return (t.material_rect.right - t.material_rect.left) / t.material_width;
}

// `DirectEditDeps` holds only references, so the copy passed here still changes the caller's
// project and memory.
void mark_changed(DirectEditDeps deps) {
  project_screen::finish_edit(deps.store.project, deps.memory, project_screen::Changed::toolpaths);
}

// The primary shape stands in only when the canvas selection is empty. The indices are not checked
// against the shape count here.
std::vector<std::size_t> effective_selection(const DirectEditDeps& deps) {
  auto selection = deps.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  if (selection.empty() && deps.ui.primary_shape) selection.push_back(*deps.ui.primary_shape);
  return selection;
}

}  // namespace

// Called whether or not the mode is on; `active` tells the fillet code which. `detection` is
// filled by that call, so the hover results may be read only after it.
void run_fillet_mode(CanvasFrameContext& ctx, DirectEditDeps deps) {
  core::project_store::Project& project = deps.store.project;
  fillet_pick::FilletModeInput in;
  in.active = ctx.fillet_mode_active;
  in.tbone = ctx.fillet_tbone;
  in.fillet_type =
      deps.memory.get_or<core::drawing::FilletType>(slots::current_fillet_type, core::drawing::FilletType::Regular);
  // The fillet code works relative to the canvas corner: a pointer at (150, 80) over a canvas
  // starting at (100, 50) becomes (50, 30).
  if (ctx.hover) {
    in.pointer_local = Point{ctx.hover->x - ctx.transformer.canvas_rect.left,
                             ctx.hover->y - ctx.transformer.canvas_rect.top};
  }
  in.primary_clicked = ctx.primary_clicked && ctx.pointer_inside && !ctx.dialog_open;
  in.unit = project.unit;
  fillet_pick::GfxCornerDetection detection;
  // The return value says whether the drawing changed; hovering alone must not mark the project as
  // edited.
  if (fillet_pick::handle_fillet_mode(in, detection, deps.memory, project.drawing(), project.undo_manager(),
                                      ctx.transformer, deps.ui.primary_shape)) {
    project_screen::finish_edit(project, deps.memory, project_screen::Changed::toolpaths);
  }
  if (detection.hovered_corner) ctx.hovered_fillet_corner = detection.hovered_corner->position;
  if (detection.hovered_edge_side) {
    ctx.hovered_tbone_side = static_cast<std::uint8_t>(detection.hovered_edge_side->side);
  }
}

DirectEditFrame run_direct_edit_tools(CanvasFrameContext& ctx, DirectEditDeps deps, bool shift_held,
                                      bool command_held) {
  DirectEditFrame out;
  core::project_store::Project& project = deps.store.project;
  // Panning counts as well as dialogs and the canvas edge, so that dragging the view starts no
  // edit.
  const bool may_act = ctx.pointer_inside && !ctx.dialog_open && !ctx.zoom.is_panning;

  // The text-on-curve handle.
  const std::vector<std::size_t> selection = effective_selection(deps);
  text_curve_handle::TextCurveInput text_in;
  text_in.pointer = ctx.hover;
  // Only the press is held to `may_act`. Held and released pass through as they are, so a drag
  // begun on the canvas can still be followed and ended outside it.
  text_in.pressed = ctx.primary_pressed && may_act;
  text_in.held = ctx.primary_down;
  text_in.released = ctx.primary_released;
  const text_curve_handle::TextCurveFrame text =
      text_curve_handle::update_text_curve_handle(deps.memory, text_in, ctx.transformer, selection, project.drawing(),
                                                  project.undo_manager(), deps.ui.text_draft, project.unit);
  out.text_curve = text.drawing;
  // Set before node editing runs, because its press and click below are dropped while this handle
  // is active.
  ctx.text_on_curve_handle_active = text.dragging || (text.drawing && text.drawing->lit);
  if (text.changed) mark_changed(deps);
  if (ctx.text_on_curve_handle_active) ctx.cursor = CanvasCursor::resize_vertical;

  // Node editing.
  if (deps.ui.node_edit) {
    node_edit::NodeEditInput in;
    in.pointer = ctx.hover;
    in.pointer_inside = ctx.pointer_inside && !ctx.dialog_open;
    in.pressed = ctx.primary_pressed && !ctx.text_on_curve_handle_active;
    in.held = ctx.primary_down;
    in.released = ctx.primary_released;
    in.clicked = ctx.primary_clicked && !ctx.text_on_curve_handle_active;
    in.shift_held = shift_held;
    const node_edit::SnapChoice snap{project.snap_to_points, project.snap_to_grid, project.unit};
    const node_edit::NodeEditFrame frame = node_edit::update_node_edit_tool(
        in, deps.ui.node_edit, project.drawing(), deps.ui.primary_shape, selection, ctx.transformer, snap,
        project.undo_manager(), horizontal_scale(ctx.transformer));
    // Joins what this frame's update reported with what the draft says after it, so either one
    // keeps the pointer from the selection.
    ctx.node_edit_holds_pointer = frame.busy || node_edit::node_edit_holds_pointer(deps.ui.node_edit);
    if (frame.grab_cursor) ctx.cursor = CanvasCursor::grab;
    if (frame.changed) mark_changed(deps);
  }

  // The trim tool.
  if (deps.ui.trim) {
    trim_tool::TrimInput in;
    in.pointer = ctx.hover;
    in.may_act = may_act;
    in.clicked = ctx.primary_clicked;
    in.join = !command_held;
    const trim_tool::TrimFrame frame =
        trim_tool::update_trim_tool(in, deps.ui.trim, deps.store, deps.toolpaths, ctx.transformer);
    ctx.trim_holds_pointer = frame.busy;
    if (frame.busy) ctx.cursor = frame.pointing_hand ? CanvasCursor::pointing_hand : CanvasCursor::crosshair;
    if (frame.changed) {
      mark_changed(deps);
      // The trim can change the list of shapes, so the selection is replaced by the indices it
      // returns. An empty list is stored too, but `back()` needs an element, so the primary shape
      // then stays as it was.
      if (frame.selection) {
        deps.memory.set(slots::canvas_selected_indices, *frame.selection);
        if (!frame.selection->empty()) deps.ui.primary_shape = frame.selection->back();
      }
    }
  }
  return out;
}

// Call this after the selection handler is in its slot: it is picked up here, and one stored later
// would replace the wrapper. The key states are copied, so they are those of the moment of
// installing. `out` is kept by reference and must outlive the handlers.
void install_direct_edit_handlers(CanvasHandlers& handlers, DirectEditDeps deps, bool shift_held, bool command_held,
                                  DirectEditFrame& out) {
  handlers[HandlerSlot::fillet_mode] = [deps](CanvasFrameContext& ctx) { run_fillet_mode(ctx, deps); };
  // Copied before the slot is overwritten, so that the wrapper calls the earlier handler and not
  // itself. It may be empty, which is checked before the call.
  CanvasHandler selection = handlers[HandlerSlot::selection_interactions];
  handlers[HandlerSlot::selection_interactions] = [deps, selection, shift_held, command_held,
                                                   &out](CanvasFrameContext& ctx) {
    out = run_direct_edit_tools(ctx, deps, shift_held, command_held);
    if (ctx.node_edit_holds_pointer || ctx.text_on_curve_handle_active) {
      // The tool used the pointer: no selection, box or shape drag from it.
      ctx.primary_click_for_selection = false;
      ctx.primary_pressed = false;
      ctx.primary_down = false;
    }
    if (selection) selection(ctx);
  };
}

void install_picker_services(PointerServices& services, DirectEditDeps deps, const CanvasFrameContext& ctx) {
  // Project units per screen unit: a scale of 5 gives 0.2. The lower bound avoids a division by
  // zero and caps the result at about 1e6. The value is fixed here, so a later zoom needs the
  // services installed again.
  const float pixel = 1.0f / std::max(horizontal_scale(ctx.transformer), 1e-6f);
  services.tab_placement_click = [deps, pixel](Point world) {
    tab_placement::handle_tab_placement_click(deps.memory, deps.store.project, deps.toolpaths, world.x, world.y,
                                              pixel);
  };
  services.fill_tune_click = [deps](Point world) {
    fill_tune::handle_fill_tune_click(deps.memory, deps.store.project, deps.toolpaths, world.x, world.y);
  };
}

}  // namespace app::canvas::direct_edit
