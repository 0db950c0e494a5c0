/*
 * Runs one canvas frame in three calls that share a CanvasFrameContext. The first settles the zoom
 * state and builds the context, the second pans and passes it through the handler slots, and the
 * third turns what they left there into an overlay plan and a cursor. The calls must keep this
 * order, since each reads fields the one before has filled. Values that outlive the frame go
 * through deps.memory.
 */
#include "app/model/canvas/canvas_frame_steps.hpp"

#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"

namespace app::canvas {

using ui_memory::Id;

namespace {

FitFrame fit_frame(const CanvasLayout& layout, const core::project_store::Project& project) {
  FitFrame f;
  f.canvas = layout.canvas;
  f.material_width = project.width();
  f.material_height = project.height();
  f.base_scale = layout.base_scale;
  f.fitted_width = layout.fit.width();
  f.available_width = layout.tab_area.width();
  f.reference_point = project.reference_point;
  return f;
}

}  // namespace

CanvasFrameContext begin_canvas_frame(const CanvasLayout& layout, CanvasFrameDeps deps, const CanvasFrameInput& in,
                                      const KeepSheetLayout& keep_layout) {
  const core::project_store::Project& project = deps.store.project;
  ZoomState zoom = read_zoom_state(deps.memory);
  const FitFrame frame = fit_frame(layout, project);

  // These steps all work on the local zoom, so they must come before it is copied into ctx. Reset
  // View comes last and so acts on what the whole-material fit left.
  notice_view_generation(deps.memory, deps.store.change_count, zoom, keep_layout);
  if (whole_material_requested(in.input, in.text_field_focused)) {
    const std::vector<core::project_store::SheetRect> rects = project.sheet_layout();
    // With show_all_sheets on but a single sheet, the first field is still false.
    const SheetsLayout sheets{project.show_all_sheets && project.sheet_count() >= 2, rects, project.active_index()};
    fit_whole_material(zoom, frame, sheets);
  }
  serve_reset_view(deps.memory, zoom, frame, [&] { return drawing_bounds(project, deps.toolpaths); });

  CanvasFrameContext ctx;
  ctx.layout = layout;
  ctx.zoom = zoom;
  ctx.available_width = layout.tab_area.width();
  ctx.available_height = layout.tab_area.height();
  ctx.material_width = project.width();
  ctx.material_height = project.height();
  ctx.reference_point = project.reference_point;
  ctx.screen_height = in.screen_height;
  ctx.popup_open = in.popup_open;
  // Set here because the wheel zoom runs before gather_pointer_input has its turn in the handler
  // loop.
  ctx.hover = in.pointer.hover;
  handle_wheel_zoom(ctx, deps.memory, in.input);

  // Needs the zoom as the wheel left it, so it cannot move above handle_wheel_zoom.
  ctx.material_rect = zoomed_material_rect(layout.canvas, layout.fit, ctx.zoom.zoom);
  ctx.transformer = frame_transformer(ctx);
  return ctx;
}

void continue_canvas_frame(CanvasFrameContext& ctx, CanvasFrameDeps deps, const CanvasFrameInput& in,
                           const CanvasHandlers& handlers, const PointerServices& services) {
  handle_pan(ctx, deps.memory, in.pointer);
  // The pan has changed since begin_canvas_frame built the transformer; material_rect excludes the
  // pan and stays valid.
  ctx.transformer = frame_transformer(ctx);
  // A material 300 units wide drawn 600 pixels wide gives 2.
  ctx.pixels_per_unit = ctx.material_rect.width() / ctx.material_width;

  for (std::size_t i = 0; i < kHandlerSlots; ++i) {
    const auto slot = static_cast<HandlerSlot>(i);
    // A caller's handler replaces the built-in step; any other empty slot is skipped.
    if (handlers.slots[i]) {
      handlers.slots[i](ctx);
    } else if (slot == HandlerSlot::gather_pointer_input) {
      gather_pointer_input(ctx, deps.memory, in.pointer, services);
    } else if (slot == HandlerSlot::pointer_side_effects) {
      handle_pointer_side_effects(ctx, deps.memory, deps.ui);
    }
  }
  // Stored after the loop, so memory gets the flag as the handlers left it.
  deps.memory.set(slots::draft_guideline_active, deps.ui.guideline_placing);
}

OverlayPlan plan_overlays(CanvasFrameContext& ctx, CanvasFrameDeps deps,
                          const std::function<bool(std::optional<Point>)>& hovering_host) {
  const core::project_store::Project& project = deps.store.project;
  OverlayPlan plan;
  if (cursor_cross_shown(project.show_cursor_cross, ctx.panel_on_drill_or_pocket, ctx.panel_on_laser, ctx.hover,
                         ctx.layout.tab_area)) {
    plan.cross_at = ctx.hover;
  }
  plan.box_selection = box_selection_rect(deps.memory.get_or<bool>(slots::box_select_active, false),
                                          ctx.primary_down, deps.memory.get<Point>(slots::box_select_screen_start),
                                          ctx.hover);
  if (ctx.fillet_mode_active) {
    // A copy, so the zoom of 1 affects only the corner marks and ctx.transformer keeps the frame's
    // zoom.
    CoordinateTransformer overlay = ctx.transformer;
    overlay.zoom = 1.0f;
    plan.fillet_corner_marks = selected_corner_marks(
        project.drawing().shapes(), deps.memory.get_or<SelectedCorners>(slots::selected_corners, {}), overlay);
  }
  if (!ctx.fillet_tbone) plan.hovered_corner = ctx.hovered_fillet_corner;
  set_interaction_cursors(ctx, deps.memory, hovering_host);
  if (project.show_center_grid) plan.centre_lines = centre_lines(ctx.material_rect, ctx.zoom.pan_offset);
  return plan;
}

}  // namespace app::canvas
