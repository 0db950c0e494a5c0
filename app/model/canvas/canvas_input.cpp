/*
 * Turns the frame's raw wheel and pointer input into the view, the pointer facts and the cursor of
 * the canvas. The steps pass their results on in the CanvasFrameContext and keep in the interface
 * memory what must outlast the frame. The wheel step comes first, since it records whether a
 * dialog is open, which the later steps read; it needs ctx.hover set beforehand. Panning then
 * brings the transformer's offset up to date, so that the pointer facts and side effects map the
 * pointer with this frame's pan. The cursor step uses the facts gathered before it.
 */
#include "app/model/canvas/canvas_input.hpp"

#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::canvas {

using ui_memory::Id;
using ui_memory::UiMemory;

namespace {


// Points per unit of a wheel step. Lines leave the switch to reach the return below it, which also
// serves a value outside the enumeration.
double step_scale(input::WheelUnit unit, double screen_height) {
  switch (unit) {
    case input::WheelUnit::points: return 1.0;
    case input::WheelUnit::pages: return screen_height;
    case input::WheelUnit::lines: break;
  }
  return kPointsPerWheelLine;
}

// Tab placement counts just while the toolpath panel is shown; fill tuning needs no such flag.
// gather_pointer_input tests the same slots to route a click, so the two must change together or
// the crosshair will not match what a click does.
bool picker_active(const UiMemory& memory) {
  return (memory.get_or(slots::show_toolpath_panel, false) && memory.get_or(slots::tab_placement_active, false)) ||
         memory.get_or(slots::pocket_manual_tune_canvas_active, false);
}

}  // namespace

WheelSum sum_wheel(std::span<const input::WheelEvent> steps, double screen_height) {
  WheelSum sum;
  for (const input::WheelEvent& step : steps) {
    // Tested before Shift, so a step with both keys held is left out.
    if (step.modifiers.ctrl) continue;
    const double scale = step_scale(step.unit, screen_height);
    if (step.modifiers.shift) {
      // The step's own sideways part is kept: dx 5 and dy 40 add 45 to dx and nothing to dy.
      sum.dx += (step.dx + step.dy) * scale;
    } else {
      sum.dx += step.dx * scale;
      sum.dy += step.dy * scale;
    }
  }
  return sum;
}

ZoomState read_zoom_state(const UiMemory& memory) { return memory.get_or<ZoomState>(slots::zoom_state, {}); }

void store_zoom_state(UiMemory& memory, const ZoomState& state) { memory.set(slots::zoom_state, state); }

void handle_wheel_zoom(CanvasFrameContext& ctx, UiMemory& memory, const input::InputSnapshot& input) {
  const bool blocked = project_screen::any_modal_dialog_open(memory);
  ctx.dialog_open = blocked;
  ctx.dialog_open_cursors = blocked;
  const WheelSum sum = sum_wheel(input.wheel, ctx.screen_height);
  // The canvas rectangle decides, not the material, so the wheel also works beside the material.
  const bool inside = ctx.hover && ctx.layout.canvas.contains(*ctx.hover);
  if (!blocked && !ctx.popup_open && (sum.dx != 0.0 || sum.dy != 0.0) && inside) {
    // The sideways shift comes before the zoom, which then keeps the already shifted point under
    // the pointer.
    if (sum.dx != 0.0) ctx.zoom.pan_offset.x += static_cast<float>(sum.dx) * ctx.zoom.pan_factor;
    if (sum.dy != 0.0) {
      // The limit depends on the available width and the fitted width, which can change between
      // frames, so it is renewed before the step.
      ctx.zoom.min_zoom = minimum_zoom(ctx.available_width, ctx.layout.fit.width());
      // Just the sign of the sum matters: 50 and 500 points both give one step.
      ctx.zoom.apply_zoom_at_cursor(ctx.hover, ctx.layout.fit, sum.dy > 0.0 ? kZoomInStep : kZoomOutStep);
    }
    ctx.repaint = true;
  }
  // Written back even when nothing moved, so the memory holds the state that the context works
  // with.
  store_zoom_state(memory, ctx.zoom);
}

void handle_pan(CanvasFrameContext& ctx, UiMemory& memory, const PointerState& pointer) {
  if (!ctx.dialog_open && !memory.get_or(slots::context_menu_open_at_frame_start, false)) {
    if (ctx.zoom.update_pan_state(pointer.middle_dragging, pointer.over_canvas, pointer.hover)) ctx.repaint = true;
  }
  // This copies the pan but not the zoom, so the transformer must have been built after the wheel
  // step.
  ctx.transformer.offset = ctx.zoom.pan_offset;
  store_zoom_state(memory, ctx.zoom);
}

void gather_pointer_input(CanvasFrameContext& ctx, const UiMemory& memory, const PointerState& pointer,
                          const PointerServices& services) {
  const bool menu_open = memory.get_or(slots::context_menu_open_at_frame_start, false);
  ctx.hover = pointer.hover;
  ctx.pointer_delta = pointer.delta;
  ctx.secondary_clicked = pointer.secondary_clicked;
  // An open menu hides the primary button's held state, click and press from the canvas. The
  // release and the secondary click still come through.
  ctx.primary_down = menu_open ? false : pointer.primary_down;
  ctx.primary_clicked = menu_open ? false : pointer.primary_clicked;
  ctx.primary_pressed = menu_open ? false : pointer.primary_pressed;
  ctx.primary_released = pointer.primary_released;

  if (!ctx.hover) {
    ctx.pointer_inside = false;
    // Being set does not mean that the click was on the canvas; a reader must check pointer_inside
    // as well. The same holds for the early return further down.
    ctx.primary_click_for_selection = ctx.primary_clicked;
    return;
  }
  ctx.pointer_from_fit = {ctx.hover->x - ctx.layout.fit.left, ctx.hover->y - ctx.layout.fit.top};
  ctx.pointer_inside = ctx.layout.canvas.contains(*ctx.hover);
  ctx.primary_click_for_selection = ctx.primary_clicked;
  if (!ctx.pointer_inside || !(ctx.primary_clicked || ctx.primary_pressed) || ctx.dialog_open) return;

  // Runs for a press as well as a click, and before the pickers, so a field's edit ends before the
  // click acts on the canvas.
  if (services.clear_keyboard_focus) services.clear_keyboard_focus();
  if (!ctx.primary_clicked) return;
  const Point world = ctx.transformer.to_world(*ctx.hover);
  if (memory.get_or(slots::show_toolpath_panel, false) && memory.get_or(slots::tab_placement_active, false)) {
    if (services.tab_placement_click) services.tab_placement_click(world);
    // The click is withheld from the selection even when no service is installed. With both
    // pickers active, tab placement gets it.
    ctx.primary_click_for_selection = false;
  } else if (memory.get_or(slots::pocket_manual_tune_canvas_active, false)) {
    if (services.fill_tune_click) services.fill_tune_click(world);
    ctx.primary_click_for_selection = false;
  }
}

void handle_pointer_side_effects(CanvasFrameContext& ctx, UiMemory& memory, state::UiState& ui) {
  if (ctx.secondary_clicked && ctx.pointer_inside && !ctx.dialog_open && !ctx.context_menu_opened) {
    // A draft that already has points is kept.
    if (ui.polyline_points && ui.polyline_points->empty()) ui.polyline_points.reset();
  }
  if (!ctx.pointer_inside) {
    memory.remove(slots::cursor_material_pos);
    return;
  }
  if (ctx.hover) memory.set(slots::cursor_material_pos, ctx.transformer.to_world(*ctx.hover));
  // With a picker active the text cursor is not asked for; the cursor step sets the crosshair.
  if (ui.text_draft && !picker_active(memory)) ctx.cursor = CanvasCursor::text;
  // The click that places a drafted text is the draft step's
  // (drafting::handle_parametric_and_text_draft).
}

// Assigns the cursor in rising order of priority, the last assignment winning. When no rule
// applies, ctx.cursor keeps what an earlier step put there, such as the text cursor.
void set_interaction_cursors(CanvasFrameContext& ctx, UiMemory& memory,
                             const std::function<bool(std::optional<Point> world)>& hovering_host) {
  const bool picker = picker_active(memory);
  const bool inside = ctx.pointer_inside;
  const bool dialog = ctx.dialog_open_cursors;
  // A tool that holds the pointer switches off this first group; the picker, host and drafting
  // rules at the end still apply.
  if (!ctx.transform_holds_pointer && !ctx.node_edit_holds_pointer && !ctx.trim_holds_pointer) {
    const int orientation = memory.get_or<int>(slots::guideline_hover_orientation, 0);
    if (picker && inside && !dialog) {
      ctx.cursor = CanvasCursor::crosshair;
    } else if (!ctx.fillet_mode_active) {
      // A guideline under the pointer comes before the text handle, and that before the selected
      // shapes.
      if (orientation != 0 && inside) {
        if (orientation == 1) ctx.cursor = CanvasCursor::resize_horizontal;
        else if (orientation == 2) ctx.cursor = CanvasCursor::resize_vertical;
        else ctx.cursor = CanvasCursor::grab;
      } else if (ctx.text_on_curve_handle_active) {
        // This needs neither the pointer inside the canvas nor a closed dialog.
        ctx.cursor = CanvasCursor::resize_vertical;
      } else if (inside && !ctx.selection.empty()) {
        if (ctx.pointer_over_selected_shape) ctx.cursor = CanvasCursor::grab;
        // Tested apart from the hover above, so the closed hand wins and stays when the pointer
        // runs ahead of the dragged shape.
        if (ctx.shape_drag_in_progress) ctx.cursor = CanvasCursor::grabbing;
      }
    } else if (!ctx.fillet_tbone) {
      if (ctx.hovered_fillet_corner) ctx.cursor = CanvasCursor::crosshair;
    } else if (ctx.hovered_tbone_side) {
      ctx.cursor = CanvasCursor::pointing_hand;
    }
  }

  // With a picker active the crosshair wins over the rules above; either
  // way the rest waits for the pointer inside and no dialog.
  if (inside && !dialog) {
    if (picker) ctx.cursor = CanvasCursor::crosshair;
    std::optional<Point> world;
    if (ctx.hover) world = ctx.transformer.to_world(*ctx.hover);
    if (hovering_host && hovering_host(world)) ctx.cursor = CanvasCursor::pointing_hand;
    if (ctx.drafting_ghosts) ctx.cursor = CanvasCursor::crosshair;
  }
  // Cleared after use, so a guideline must report itself again for the next frame; an old value
  // would hold the resize cursor.
  memory.set(slots::guideline_hover_orientation, 0);
}

// Takes a copy of the context's values. A later change of zoom or layout does not reach it, so the
// context must be filled first.
CoordinateTransformer frame_transformer(const CanvasFrameContext& ctx) {
  CoordinateTransformer t;
  t.canvas_rect = ctx.layout.canvas;
  t.fit_rect = ctx.layout.fit;
  t.material_rect = ctx.material_rect;
  t.material_width = ctx.material_width;
  t.material_height = ctx.material_height;
  t.zoom = ctx.zoom.zoom;
  t.offset = ctx.zoom.pan_offset;
  t.reference_point = ctx.reference_point;
  return t;
}

}  // namespace app::canvas
