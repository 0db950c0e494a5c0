/*
 * Turns the frame's pointer state into hovering, selecting, dragging and placing guidelines, and
 * into the two points of a measurement. Hit tests work in canvas pixels, so the reach stays the
 * same at any zoom, while edits are made in world units. handle_guideline_interactions finds the
 * nearest guideline, publishes its orientation, selects on a click, then starts, continues or ends
 * a drag whose state lives in UiMemory between frames. Placing and the end of a drag go through
 * edit_project, inside which the undo steps are recorded. Measuring keeps its state in ui.measure
 * and takes the project as const.
 */
#include "app/model/canvas/guidelines_measure.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas/selection_interactions.hpp"
#include "app/model/canvas/snapping.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::guidelines {

namespace {

using core::project_store::Guideline;
using ui_memory::Id;

// Tolerance in world units below which two end coordinates count as equal: x values of 100 and
// 100.0005 still make a vertical guideline.
constexpr float kAxisParallel = 0.001f;

// Hit tests compare this with transform_point results, which are canvas-local, whereas to_world is
// given the hover position as it stands, in window pixels.
std::optional<Point> pointer_local(const CanvasFrameContext& ctx) {
  if (!ctx.hover) return std::nullopt;
  return Point{ctx.hover->x - ctx.transformer.canvas_rect.left, ctx.hover->y - ctx.transformer.canvas_rect.top};
}

// The measured point under the pointer: snapped to shape points when asked,
// and with Shift on an axis through the first point once there is one.
Point measure_point(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                    const core::project_store::Project& project, const state::UiState& ui) {
  // Reads hover unchecked, so callers must already have returned when it is empty.
  Point q = ctx.transformer.to_world(*ctx.hover);
  if (ui.measure.snap_to_points) {
    const SnapResult snap = snap_to_shape_points(project.drawing().shapes(), std::nullopt, q, ctx.pixels_per_unit);
    q = {snap.x, snap.y};
  }
  // Runs after snapping, so the axis wins over a snapped shape point. The larger offset picks the
  // axis and a tie keeps y: from (10, 10), both (30, 14) and (20, 20) end up at y 10.
  if (input.held.shift && ui.measure.mode == 1) {
    const auto& first = ui.measure.first;
    if (std::fabs(q.y - first.y) <= std::fabs(q.x - first.x))
      q.y = first.y;
    else
      q.x = first.x;
  }
  return q;
}

// The selection is held in ui and again in memory slots, and both must change together. Selecting
// a guideline also clears the shape selection.
void select(ui_memory::UiMemory& memory, state::UiState& ui, std::size_t index) {
  ui.selected_guideline = index;
  ui.primary_shape.reset();
  memory.set<std::optional<std::size_t>>(slots::selected_guideline_index, index);
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  selection::deactivate_transform_if_auto_on_deselect(memory);
}

void move_by(Guideline& g, float dx, float dy) {
  g.start_x += dx;
  g.end_x += dx;
  g.start_y += dy;
  g.end_y += dy;
}

}  // namespace

// Vertical is tested first, so a guideline whose ends coincide counts as vertical, and a slanted
// one has ends that differ on both axes.
Orientation orientation_of(const Guideline& g) {
  if (std::fabs(g.start_x - g.end_x) < kAxisParallel) return Orientation::vertical;
  if (std::fabs(g.start_y - g.end_y) < kAxisParallel) return Orientation::horizontal;
  return Orientation::slanted;
}

// Measures to the endless line through the ends, not to the segment, so a pointer beyond either
// end can still be within reach.
float guideline_pixel_distance(const CoordinateTransformer& t, const Guideline& g, Point p) {
  const Point s = t.transform_point({g.start_x, g.start_y});
  const Point e = t.transform_point({g.end_x, g.end_y});
  switch (orientation_of(g)) {
    case Orientation::vertical: return std::fabs(p.x - s.x);
    case Orientation::horizontal: return std::fabs(p.y - s.y);
    case Orientation::slanted: break;
  }
  const float ex = e.x - s.x, ey = e.y - s.y;
  const float length = std::hypot(ex, ey);
  if (length < 1e-6f) return std::hypot(p.x - s.x, p.y - s.y);
  // The cross product over the length is the perpendicular distance. With s (0, 400), e (300, 0)
  // and p (100, 253.5) it is |-40000 + 43950| / 500 = 7.9.
  return std::fabs((p.x - s.x) * ey - (p.y - s.y) * ex) / length;
}

std::optional<std::size_t> nearest_guideline(const CoordinateTransformer& t, std::span<const Guideline> guidelines,
                                             Point pointer) {
  std::optional<std::size_t> best;
  // Starting at the reach lets one strict comparison do two jobs: it rejects 8.0 pixels and more,
  // and it keeps the earlier index on a tie.
  float best_distance = kGuidelineReachPixels;
  for (std::size_t i = 0; i < guidelines.size(); ++i) {
    const float d = guideline_pixel_distance(t, guidelines[i], pointer);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

bool guideline_hovered(const CanvasFrameContext& ctx, const core::project_store::Project& project,
                       const state::UiState& ui) {
  const std::optional<Point> p = pointer_local(ctx);
  if (!project.show_guidelines || ui.guideline_placing || !p) return false;
  for (const Guideline& g : project.guidelines()) {
    // A slanted guideline whose ends coincide on screen does not count as hovered, so it is passed
    // over before its distance is taken.
    if (orientation_of(g) == Orientation::slanted) {
      const Point s = ctx.transformer.transform_point({g.start_x, g.start_y});
      const Point e = ctx.transformer.transform_point({g.end_x, g.end_y});
      if (std::hypot(e.x - s.x, e.y - s.y) < 1e-6f) continue;
    }
    if (guideline_pixel_distance(ctx.transformer, g, *p) < kGuidelineReachPixels) return true;
  }
  return false;
}

// Does not check guideline_placing and receives no UiState, so the caller decides when a click
// places and when placing ends.
void place_guideline(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                     core::project_store::Project& project, ui_memory::UiMemory& memory) {
  if (!ctx.hover) return;
  Point w = ctx.transformer.to_world(*ctx.hover);
  w = snap_point_to_grid(project.snap_to_grid, project.unit, w, ctx.pixels_per_unit);
  std::vector<Guideline>& list = project.guidelines();
  Guideline g;
  g.name = "Guideline " + std::to_string(list.size() + 1);
  if (input.held.shift) {
    g.start_x = 0.0f;
    g.end_x = ctx.material_width;
    g.start_y = g.end_y = w.y;
  } else {
    g.start_x = g.end_x = w.x;
    g.start_y = 0.0f;
    g.end_y = ctx.material_height;
  }
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    // Taken before push_back, so it is the position the new guideline is about to get, which the
    // undo step records.
    const std::size_t index = list.size();
    list.push_back(g);
    project.undo_manager().add_guideline_added_action(index, g);
    return true;
  });
}

void measure_click(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                   const core::project_store::Project& project, state::UiState& ui) {
  if (!ctx.hover || ui.measure.mode == 2) return;
  // Computed before mode becomes 1, so on the very first click Shift has no axis to hold the point
  // to.
  const Point q = measure_point(ctx, input, project, ui);
  if (ui.measure.mode == 1 && !ui.measure.second) {
    ui.measure.second = core::geometry::PointF32{q.x, q.y};
    return;
  }
  // With both points already set, this click drops the second and becomes the first point of a new
  // measurement.
  if (ui.measure.mode == 1) {
    ui.measure.second.reset();
    ui.measure.live.reset();
  }
  ui.measure.mode = 1;
  ui.measure.first = {q.x, q.y};
}

void measure_preview(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                     const core::project_store::Project& project, state::UiState& ui) {
  if (ui.measure.mode == 2 || !ctx.pointer_inside || !ctx.hover) return;
  const Point q = measure_point(ctx, input, project, ui);
  ui.measure.live = core::geometry::PointF32{q.x, q.y};
}

void handle_guideline_interactions(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                   const input::InputSnapshot& input, core::project_store::Project& project,
                                   state::UiState& ui) {
  const std::optional<Point> local = pointer_local(ctx);
  if (!project.show_guidelines || ui.guideline_placing || ctx.toolpath_panel_open || !local) return;
  std::vector<Guideline>& list = project.guidelines();
  const std::optional<std::size_t> near = nearest_guideline(ctx.transformer, list, *local);
  const bool moving_shapes = ctx.shape_drag_in_progress || ctx.transform_holds_pointer;
  const bool click_hit_shape = ctx.hits.primary_hit.has_value() || ctx.hits.click_hit.has_value();

  // 0 means no guideline is hovered; the other values are those of Orientation. Shapes under the
  // pointer take precedence, and locked guidelines give no hover.
  int orientation = 0;
  if (!ctx.hits.hover_hit && !moving_shapes && near && !list[*near].locked)
    orientation = static_cast<int>(orientation_of(list[*near]));
  memory.set<int>(slots::guideline_hover_orientation, orientation);

  // A locked guideline can be selected by a click; the lock only keeps the drag below from
  // starting.
  if (near && !moving_shapes && ctx.pointer_inside && ctx.primary_clicked && !click_hit_shape && !ctx.dialog_open)
    select(memory, ui, *near);

  const bool dragging = memory.get_or<bool>(slots::guideline_drag_active, false);
  if (ctx.primary_down && !dragging && !moving_shapes && !click_hit_shape && near && !list[*near].locked) {
    select(memory, ui, *near);
    memory.set<bool>(slots::guideline_drag_active, true);
    // The state before the drag, kept so that the release can tell whether anything moved and can
    // hand undo the old guideline.
    memory.set<Guideline>(slots::guideline_drag_original, list[*near]);
  }

  // The flag is read again because the drag may have started just above, in this same frame. The
  // index is checked against the list before a reference is taken.
  if (!memory.get_or<bool>(slots::guideline_drag_active, false) || !ui.selected_guideline ||
      *ui.selected_guideline >= list.size())
    return;
  Guideline& g = list[*ui.selected_guideline];
  if (!moving_shapes) {
    const Orientation o = orientation_of(g);
    // Replaces the value written above, since a dragged guideline may be out of the pointer's
    // reach or lie under a shape.
    memory.set<int>(slots::guideline_hover_orientation, static_cast<int>(o));
    const float scale = ctx.pixels_per_unit;
    // A zero or non-finite scale gives no movement instead of writing infinite or NaN coordinates
    // into the project.
    const bool usable = std::isfinite(scale) && scale > 0.0f;
    const float mdx = usable ? ctx.pointer_delta.x / scale : 0.0f;
    // Negated because screen y grows downwards and world y upwards.
    const float mdy = usable ? -ctx.pointer_delta.y / scale : 0.0f;
    // A free drag adds pointer deltas, so the offset at which the guideline was grabbed is kept:
    // grabbed at 102 and pulled by 23.5, one at 100 goes to 123.5.
    if (!input.held.shift && !project.snap_to_grid) {
      move_by(g, mdx, mdy);
    } else if (!input.held.shift) {
      // On the grid the guideline follows the pointer's own position, not its delta. A slanted one
      // has no single coordinate to put on a grid line and moves freely.
      const Point p = snap_point_to_grid(true, project.unit, ctx.transformer.to_world(*ctx.hover), scale);
      if (o == Orientation::vertical) {
        g.start_x = g.end_x = p.x;
      } else if (o == Orientation::horizontal) {
        g.start_y = g.end_y = p.y;
      } else {
        move_by(g, mdx, mdy);
      }
    } else {
      const Point w = ctx.transformer.to_world(*ctx.hover);
      const SnapResult snap = snap_to_shape_points_and_lines(project.drawing().shapes(), std::nullopt, w, scale);
      const Point at = snap.found ? Point{snap.x, snap.y} : w;
      if (o == Orientation::vertical) {
        g.start_x = g.end_x = at.x;
      } else if (o == Orientation::horizontal) {
        g.start_y = g.end_y = at.y;
      } else if (snap.found) {
        // Brings the midpoint to the snapped point and keeps the slope: a midpoint of (150, 200)
        // snapping to (160, 190) moves both ends by (10, -10).
        move_by(g, at.x - (g.start_x + g.end_x) / 2.0f, at.y - (g.start_y + g.end_y) / 2.0f);
      } else {
        move_by(g, mdx, mdy);
      }
    }
  }
  // Comes after the move, so movement in the release frame is part of the undo step. It also runs
  // while shapes are moving, so the drag still ends.
  if (ctx.primary_released) {
    const std::optional<Guideline> original = memory.get<Guideline>(slots::guideline_drag_original);
    project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
      if (original && !(*original == g))
        project.undo_manager().add_guideline_moved_action(*ui.selected_guideline, *original, g);
      return true;
    });
    memory.set<bool>(slots::guideline_drag_active, false);
    memory.remove(slots::guideline_drag_original);
  }
}

}  // namespace app::canvas::guidelines
