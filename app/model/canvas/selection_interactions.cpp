/*
 * Turns one frame of pointer input into changes of the shape selection on the active sheet. A
 * first step loads flags into the frame context; the main step then hit-tests, picks one receiver
 * for a click, runs the transform tool, decides whether a shape drag is on and closes a box
 * selection. What must outlive a frame sits in UiMemory slots and in the UI state's primary shape,
 * while the context carries what this frame has learned. The loading step has to run first, since
 * the main step reads the drag, fillet, trim and panel flags it leaves there.
 */
#include "app/model/canvas/selection_interactions.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/canvas/edit_follow_ups.hpp"
#include "app/model/canvas/guidelines_measure.hpp"
#include "app/model/canvas/selection_state.hpp"
#include "app/model/canvas/shape_selection.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::canvas::selection {

namespace {

using Indices = std::vector<std::size_t>;

// The three slots go together, so a start point left from one box cannot meet the active flag of
// the next.
void end_box(ui_memory::UiMemory& memory) {
  memory.remove(slots::box_select_active);
  memory.remove(slots::box_select_start);
  memory.remove(slots::box_select_screen_start);
}

// The toolpath panel takes clicks and boxes unless it picks by layers or
// one of its own canvas pickers is on.
bool toolpath_panel_takes_picks(const ui_memory::UiMemory& memory) {
  // A missing mode counts as "manual", so an open panel takes picks by default. False can also
  // mean a closed panel, so a caller that cares must test for that itself, as picking_allowed
  // does.
  return memory.get_or(slots::show_toolpath_panel, false) &&
         memory.get_or(slots::vector_selection_mode, "manual") != "layers" &&
         !memory.get_or(slots::tab_placement_active, false) &&
         !memory.get_or(slots::pocket_manual_tune_canvas_active, false) &&
         !memory.get_or(slots::start_point_select_active, false);
}

// An empty result means the tool asks for no cursor, and the caller then keeps the one already in
// the context.
std::optional<CanvasCursor> canvas_cursor_of(transform_tool::TransformCursor cursor) {
  using C = transform_tool::TransformCursor;
  switch (cursor) {
    // The window kit has no diagonal resize or rotate cursors.
    case C::resize_nwse:
    case C::resize_nesw:
      return CanvasCursor::crosshair;
    case C::resize_vertical:
      return CanvasCursor::resize_vertical;
    case C::resize_horizontal:
      return CanvasCursor::resize_horizontal;
    case C::hand_open:
      return CanvasCursor::grab;
    case C::hand_closed:
      return CanvasCursor::grabbing;
    case C::rotate:
      return CanvasCursor::pointing_hand;
    case C::unchanged:
      break;
  }
  return std::nullopt;
}

// One frame of the transform tool on the active sheet; true when it took
// the pointer. Its changes are followed up like any transform change.
bool run_transform_tool(CanvasFrameContext& ctx, CanvasFrameDeps deps, const SelectionFrameInput& in,
                        bool click_taken) {
  // Has to run on frames where the tool was already busy too, so the caller names this call first
  // in its "or"; the other order would skip it.
  core::project_store::Project& project = deps.store.project;
  transform_tool::TransformFrameInput tin;
  tin.pointer = ctx.hover;
  tin.pointer_delta = ctx.pointer_delta;
  // A press the click handling took (it may have switched the tool on)
  // starts no drag.
  tin.pressed = ctx.primary_pressed && !click_taken;
  tin.held = ctx.primary_down;
  tin.released = ctx.primary_released;
  tin.shift = in.shift_held;
  tin.inside = ctx.pointer_inside && !ctx.dialog_open && !ctx.zoom.is_panning;
  tin.context_menu_open_at_frame_start = deps.memory.get_or(slots::context_menu_open_at_frame_start, false);
  // A sheet switch, an undo or a redo changes this.
  const auto& history = project.undo_manager();
  // Folds the sheet index and both stack sizes into one number, with different weights so that a
  // step moving between the stacks shows. Sheet 1 with two undo steps and no redo gives 1000003 +
  // 2018 = 1002021; with one of each it gives 1000003 + 1009 + 1 = 1001013.
  tin.document_generation = project.active_sheet() * 1000003u + history.undo_stack.size() * 1009u +
                            history.redo_stack.size();
  const transform_tool::TransformFrameResult result = transform_tool::update_transform_tool(
      deps.memory, project.drawing(), deps.ui.primary_shape, ctx.transformer, tin, project.undo_manager());
  if (const auto cursor = canvas_cursor_of(result.cursor)) ctx.cursor = cursor;
  if (result.repaint || result.changed) ctx.repaint = true;
  if (result.changed) {
    follow_ups::EditFollowUpServices none;
    // Read again after the update, so the flag tells whether a handle is still held now, not
    // whether one was when the frame began.
    const bool dragging =
        transform_tool::read_state(deps.memory).active_handle != transform_tool::TransformHandle::None;
    follow_ups::after_transform_change(project, deps.ui, deps.memory, dragging,
                                       in.follow_up_services != nullptr ? *in.follow_up_services : none);
  }
  return result.consumed;
}

void activate_transform_from_accel_click(ui_memory::UiMemory& memory) {
  transform_tool::activate_transform_from_accel_click(memory);
}

// Layers past the end of either list count as unlocked and visible, so empty lists block nothing.
// Box selection does not ask this, so a box still picks shapes that a click ignores.
bool layer_blocks_click(const core::project_store::Project& project, std::size_t layer) {
  const bool locked = layer < project.layer_locked.size() && project.layer_locked[layer];
  const bool hidden = layer < project.layer_visibility.size() && !project.layer_visibility[layer];
  return locked || hidden;
}

// Handles a click that no tool or panel has claimed. A plain or Ctrl click replaces the selection
// with the shape's whole vector group, and Shift alone toggles that group. A click on nothing
// leaves the selection as it is; clearing it falls to finish_box on release, once the press has
// opened a box.
void plain_click(CanvasFrameContext& ctx, CanvasFrameDeps deps, const SelectionFrameInput& in,
                 std::optional<std::size_t> hit) {
  const core::drawing::Drawing& drawing = deps.store.project.drawing();
  if (!hit) {
    if (!in.command_held && !in.shift_held) ctx.shape_drag_in_progress = false;
    return;
  }
  const std::size_t i = *hit;
  if (i >= drawing.shapes().size()) return;
  if (layer_blocks_click(deps.store.project, drawing.shapes()[i].layer_index)) return;
  const Indices group = drawing.indices_sharing_vector_group(i);
  if (in.shift_held && !in.command_held) {
    // Toggles on a copy and stores it back at the end. The last index left becomes primary, or
    // none if the toggle emptied the list.
    Indices selection = deps.memory.get_or<Indices>(slots::canvas_selected_indices, {});
    toolpath_sync::toggle_canvas_selection_group(selection, group);
    deps.ui.primary_shape = selection.empty() ? std::nullopt : std::optional<std::size_t>(selection.back());
    deps.memory.set<Indices>(slots::canvas_selected_indices, std::move(selection));
    ctx.shape_drag_in_progress = false;
    return;
  }
  if (deps.ui.primary_shape != i) ctx.shape_drag_in_progress = false;
  deps.ui.primary_shape = i;
  deps.memory.set<Indices>(slots::canvas_selected_indices, group);
  if (in.command_held) activate_transform_from_accel_click(deps.memory);
}

bool over_label(const ui_memory::UiMemory& memory, Point p) {
  const std::vector<Rect> labels = memory.get_or<std::vector<Rect>>(slots::sheets_view_label_rects, {});
  return std::any_of(labels.begin(), labels.end(), [&](const Rect& r) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
  });
}

void finish_box(CanvasFrameContext& ctx, CanvasFrameDeps deps) {
  ui_memory::UiMemory& memory = deps.memory;
  if (!memory.get_or(slots::box_select_active, false)) return;
  if (!ctx.primary_released) {
    // Button up with no release reported: the box is dropped and the selection stays as it was.
    if (!ctx.primary_down) end_box(memory);
    return;
  }
  // The start is kept in two spaces. Window pixels measure the pointer's travel whatever the zoom,
  // and world units hold the corner in place on the sheet should the view change before the
  // release.
  const std::optional<Point> screen_start = memory.get<Point>(slots::box_select_screen_start);
  const std::optional<Point> start = memory.get<Point>(slots::box_select_start);
  Indices collected;
  // The straight-line distance must exceed 5 pixels; exactly 5 still counts as a click on empty
  // canvas, and so does a release with no pointer position.
  const bool moved = screen_start && ctx.hover &&
                     std::hypot(ctx.hover->x - screen_start->x, ctx.hover->y - screen_start->y) > 5.0f;
  if (moved && start) {
    const Point end = ctx.transformer.to_world(*ctx.hover);
    const float left = std::min(start->x, end.x), right = std::max(start->x, end.x);
    const float bottom = std::min(start->y, end.y), top = std::max(start->y, end.y);
    collected = shapes_inside_box(deps.store.project.drawing().shapes(), left, bottom, right, top);
  }
  const bool toolpath_picks = toolpath_panel_takes_picks(memory);
  // Covers both a short click and a box that enclosed nothing: the canvas selection is cleared and
  // a transform tool that Ctrl+click had switched on is ended. While the toolpath panel takes
  // picks, the selection is left alone.
  if (collected.empty()) {
    if (!toolpath_picks) {
      deps.ui.primary_shape.reset();
      memory.remove(slots::canvas_selected_indices);
      deactivate_transform_if_auto_on_deselect(memory);
    }
  } else {
    // Indices are collected in ascending order, so the highest becomes primary. It must be read
    // before the list is moved into the slot below.
    deps.ui.primary_shape = collected.back();
    if (toolpath_picks) {
      toolpath_sync::apply_indices_to_toolpath_vector_selection(memory, deps.store.project.drawing(), collected);
    } else {
      memory.set<Indices>(slots::canvas_selected_indices, std::move(collected));
    }
  }
  end_box(memory);
}

}  // namespace

void deactivate_transform_if_auto_on_deselect(ui_memory::UiMemory& memory) {
  transform_tool::deactivate_transform_if_auto_on_deselect(memory);
}

std::vector<std::size_t> shapes_inside_box(std::span<const core::drawing::Shape> shapes, float left, float bottom,
                                           float right, float top) {
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const drawing_ops::ShapeBounds b = drawing_ops::get_shape_bounds(shapes[i]);
    // Goes by the shape's bounding box, so a shape that crosses an edge is left out: with left at
    // 31, bounds from 30 to 70 fail on min_x.
    if (b.min_x >= left && b.max_x <= right && b.min_y >= bottom && b.max_y <= top) inside.push_back(i);
  }
  return inside;
}

void prepare_selection_state(CanvasFrameContext& ctx, CanvasFrameDeps deps) {
  const ui_memory::UiMemory& memory = deps.memory;
  // Last frame's flag lets a drag go on without meeting the start conditions again. The steps here
  // change the context's copy and not the slot, so whoever runs the frame has to store it.
  ctx.shape_drag_in_progress = memory.get_or(slots::shape_drag_in_progress, false);
  ctx.fillet_mode_active = memory.get_or(slots::fillet_mode_active, false);
  const auto type =
      memory.get_or<core::drawing::FilletType>(slots::current_fillet_type, core::drawing::FilletType::Regular);
  // Goes by the enumerator's number, so reordering FilletType would change which types set this
  // flag.
  ctx.fillet_tbone = ctx.fillet_mode_active && static_cast<int>(type) >= 2;
  ctx.trim_present = deps.ui.trim.has_value();
  ctx.toolpath_panel_open = memory.get_or(slots::show_toolpath_panel, false);
  ctx.panel_on_drill_or_pocket = false;
  ctx.panel_on_laser = false;
  if (!ctx.toolpath_panel_open) return;
  const std::string mode = memory.get_or(slots::toolpath_panel_mode, std::string());
  const toolpath_model::Toolpath* open = nullptr;
  // A stored name that matches no toolpath leaves the pointer null, and the panel's mode text
  // decides instead.
  if (const auto name = memory.get<std::string>(slots::edit_toolpath_name)) {
    if (const auto it = deps.toolpaths.find(*name); it != deps.toolpaths.end()) open = &it->second;
  }
  if (open != nullptr) {
    ctx.panel_on_drill_or_pocket = open->profile_type == toolpath_model::ProfileType::Pocket || open->is_drill();
    ctx.panel_on_laser = open->is_laser();
  } else {
    ctx.panel_on_drill_or_pocket = mode == "Drill" || mode == "Pocket";
    ctx.panel_on_laser = mode.starts_with("Laser");
  }
}

// The order of the steps carries meaning. The click goes out before the transform tool runs, since
// a click that was taken must not also be a press for the tool. The shape drag is decided after
// the tool, since a pointer the tool holds must start no drag.
void handle_selection_interactions(CanvasFrameContext& ctx, CanvasFrameDeps deps, const SelectionFrameInput& in) {
  ui_memory::UiMemory& memory = deps.memory;
  state::UiState& ui = deps.ui;
  core::project_store::Project& project = deps.store.project;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  const bool panning = ctx.zoom.is_panning;
  const bool blocked = ctx.dialog_open;

  // 1. Hit test.
  std::optional<Point> local;
  if (ctx.hover)
    local = Point{ctx.hover->x - ctx.transformer.canvas_rect.left, ctx.hover->y - ctx.transformer.canvas_rect.top};
  std::shared_ptr<shape_selection::ShapeHitIndex> index = memory.get_or(slots::shape_hit_index, nullptr);
  if (!index) {
    index = std::make_shared<shape_selection::ShapeHitIndex>();
    memory.set(slots::shape_hit_index, index);
  }
  if (!panning && local) index->update(shapes, deps.store.change_count, project.drawing().shapes_stamp());
  // A huge drawing's index is made over several frames; until then the
  // pointer hovers over nothing, and only a click visits every shape.
  const bool hover_waits = !index->ready_for(shapes.size()) && !ctx.primary_click_for_selection;
  ctx.hits = panning || hover_waits ? shape_selection::ShapeHitResult{}
                     : shape_selection::detect_shape_selection(
                           shapes, ctx.transformer,
                           local ? std::optional<shape_selection::Point>({local->x, local->y}) : std::nullopt,
                           ctx.primary_click_for_selection, ui.primary_shape, project.thickness(), in.model_covers,
                           index.get());
  const std::optional<std::size_t> hit = ctx.hits.primary_hit ? ctx.hits.primary_hit : ctx.hits.click_hit;

  // 2. A text panel waiting for a wrap host takes the click.
  bool wrap_took_click = false;
  // The slot holds a frame number, and the request is good for that frame and the next. Armed at
  // 10, frames 10 and 11 give ages 0 and 1 and pass, while 12 gives 2 and fails. An armed number
  // ahead of the current one gives 0 instead of wrapping the unsigned subtraction.
  if (const auto armed = memory.get<std::uint64_t>(slots::text_wrap_picking)) {
    const std::uint64_t age = in.frame_number > *armed ? in.frame_number - *armed : 0;
    if (age < 2 && hit && hit != ui.primary_shape && *hit < shapes.size() &&
        !std::holds_alternative<core::drawing::Text>(shapes[*hit].geometry) &&
        !std::holds_alternative<core::drawing::RasterImage>(shapes[*hit].geometry)) {
      // The flag set next bars the click dispatch, so choosing a host does not change the
      // selection.
      memory.set<std::optional<std::size_t>>(slots::text_wrap_host, *hit);
      wrap_took_click = true;
    }
  }

  // 3. Panel flags.
  write_panel_flags(memory, ui);
  const std::optional<OperationPanel> panel = open_operation_panel(ui);

  // 4. Gates.
  // The transform tool owns the pointer while it drags a handle or a
  // handle is under the pointer (as the last frame found).
  const transform_tool::TransformState transform = memory.get_or(slots::transform_tool_state, {});
  const bool transform_busy =
      transform.active && (transform.active_handle != transform_tool::TransformHandle::None ||
                           transform.hovered_handle != transform_tool::TransformHandle::None);
  const bool picking_allowed = !ctx.toolpath_panel_open || toolpath_panel_takes_picks(memory);
  const bool drafting = ui.text_draft || ui.polyline_points || ui.arc_draft ||
                        drawing_ops::qr_draft_waits_for_position(ui.qr_code_draft);

  // 5. Box selection start; a draft being sized takes the press.
  const bool draft_holds_pointer = ctx.draft_placement_pending || ctx.draft_took_pointer;
  if (ctx.primary_pressed && ctx.pointer_inside && !drafting && !draft_holds_pointer && !ctx.trim_present &&
      !ctx.fillet_mode_active && !panel && !transform_busy && !blocked && !panning && picking_allowed && ctx.hover &&
      !over_label(memory, *ctx.hover) && !ctx.hits.hover_hit && !ctx.over_draft_ghost &&
      !guidelines::guideline_hovered(ctx, project, ui)) {
    memory.set<Point>(slots::box_select_start, ctx.transformer.to_world(*ctx.hover));
    memory.set<Point>(slots::box_select_screen_start, *ctx.hover);
    memory.set<bool>(slots::box_select_active, true);
  }

  // 6. Click dispatch.
  bool click_taken = false;
  if (ctx.primary_click_for_selection && ctx.pointer_inside && !drafting && !draft_holds_pointer &&
      !ctx.trim_present && !ctx.fillet_mode_active && !blocked && !wrap_took_click && !transform_busy) {
    // Set even when the receiver finds no shape under the pointer, so the transform tool sees no
    // press from this click.
    click_taken = true;
    // While one of these pickers is on, the click passes over the toolpath panel and goes to the
    // branches after it.
    const bool panel_pickers = memory.get_or(slots::tab_placement_active, false) || memory.get_or(slots::pocket_manual_tune_canvas_active, false);
    // The mode alone picks the branch: with guideline placing on and no hook set, the click ends
    // here and is not handed down the chain.
    if (ui.guideline_placing) {
      if (in.hooks.place_guideline) in.hooks.place_guideline(ctx);
    } else if (in.hooks.measure_active) {
      if (in.hooks.measure_click) in.hooks.measure_click(ctx);
    } else if (ctx.toolpath_panel_open && !panel_pickers) {
      if (hit) apply_toolpath_pick(memory, project.drawing(), deps.toolpaths, *hit);
    } else if (panel) {
      if (hit) apply_operation_pick(*panel, memory, ui, *hit);
    } else {
      plain_click(ctx, deps, in, hit);
    }
  }

  // 7. The transform tool.
  const bool transform_busy_after = run_transform_tool(ctx, deps, in, click_taken) || transform_busy;

  // 11. The selection a drag works on, and whether the pointer is over it.
  Indices drag_selection = memory.get_or<Indices>(slots::canvas_selected_indices, {});
  // With no list stored, the primary shape alone is what a drag moves. The list was read after the
  // click dispatch, so a press that selects a shape can also start dragging it in the same frame.
  if (drag_selection.empty() && ui.primary_shape) drag_selection = {*ui.primary_shape};
  ctx.pointer_over_selected_shape =
      ctx.hits.near_primary || (ctx.hits.hover_hit && std::find(drag_selection.begin(), drag_selection.end(),
                                                                *ctx.hits.hover_hit) != drag_selection.end());
  if (ctx.primary_down && !ctx.shape_drag_in_progress && !panning && !ctx.trim_present && !ctx.fillet_mode_active &&
      ctx.pointer_inside &&
      !transform_busy_after && !blocked && !ctx.toolpath_panel_open && !drag_selection.empty() &&
      ctx.pointer_over_selected_shape && !panel && !(ui.square_draft || ui.circle_draft || ui.ellipse_draft ||
                                                     ui.polygon_draft || ui.star_draft) &&
      !memory.get_or(slots::box_select_active, false)) {
    ctx.shape_drag_in_progress = true;
  }
  // Leaving the canvas with the button held ends the drag. With the button up the flag survives,
  // so the hook still learns of the drag on a release outside.
  if (ctx.shape_drag_in_progress && ctx.primary_down && !ctx.pointer_inside) ctx.shape_drag_in_progress = false;
  // The drag state read back from the last frame also counts the transform
  // tool's drags; those are the tool's, not a shape drag.
  if (transform_busy_after) ctx.shape_drag_in_progress = false;
  ctx.selection = drag_selection;
  // The ghost drag and the guidelines leave the pointer to the tool.
  ctx.transform_holds_pointer = transform_busy_after;
  if (in.hooks.drag_selection) in.hooks.drag_selection(ctx);
  if (ctx.primary_released) ctx.shape_drag_in_progress = false;

  // 13. A primary shape ends the guideline selection.
  if (ui.primary_shape) {
    ui.selected_guideline.reset();
    memory.remove(slots::selected_guideline_index);
  }

  // 14. Box selection end.
  finish_box(ctx, deps);
}

void install_selection_handlers(CanvasHandlers& handlers, CanvasFrameDeps deps, SelectionFrameInput in) {
  handlers[HandlerSlot::prepare_selection_state] = [deps](CanvasFrameContext& ctx) {
    prepare_selection_state(ctx, deps);
  };
  // The input is a snapshot: keys, frame number and hooks stay as they were at installation, so
  // fresh values need a fresh install. The deps and the services pointer refer to the caller's
  // objects, which must outlive the handlers.
  handlers[HandlerSlot::selection_interactions] = [deps, in = std::move(in)](CanvasFrameContext& ctx) {
    handle_selection_interactions(ctx, deps, in);
  };
}

}  // namespace app::canvas::selection
