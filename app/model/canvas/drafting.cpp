/*
 * Turns pointer input into new shapes, one frame at a time. Rectangles, circles, ellipses,
 * polygons and stars are sized by a drag whose anchor and active flag live in the interface
 * memory, because a drag spans many frames; the drafts themselves live in the UI state. Polyline
 * and arc clicks go through a shared gate, are snapped, and then fill the draft point by point. A
 * finished arc is the one case here that edits the project, after which the drafts are reset.
 * Sizing also rewrites the form's texts, so fields and draft show the same numbers.
 */
#include "app/model/canvas/drafting.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/model/base/number_text.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas/snapping.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::drafting {

namespace {

using ui_memory::Id;

bool empty_draft(const state::UiState& ui) {
  return (ui.square_draft && ui.square_draft->width < kMinimumDraftSize && ui.square_draft->height < kMinimumDraftSize) ||
         (ui.circle_draft && ui.circle_draft->radius < kMinimumDraftSize) ||
         (ui.ellipse_draft && ui.ellipse_draft->radius_x < kMinimumDraftSize &&
          ui.ellipse_draft->radius_y < kMinimumDraftSize) ||
         (ui.polygon_draft && ui.polygon_draft->radius < kMinimumDraftSize) ||
         (ui.star_draft && ui.star_draft->outer_radius < kMinimumDraftSize);
}

bool any_parametric(const state::UiState& ui) {
  return ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft;
}

// The centre and the reach of the first present parametric draft.
std::optional<std::pair<Point, float>> draft_reach(const state::UiState& ui) {
  // The rectangle's reach is half its diagonal, the circle round its corners: 6 by 8 gives 5. The
  // ellipse uses its larger radius, so hit tests based on the reach also take in some area outside
  // these two shapes.
  if (ui.square_draft)
    return std::pair{Point{ui.square_draft->center_x, ui.square_draft->center_y},
                     std::hypot(ui.square_draft->width, ui.square_draft->height) / 2.0f};
  if (ui.circle_draft) return std::pair{Point{ui.circle_draft->center_x, ui.circle_draft->center_y}, ui.circle_draft->radius};
  if (ui.ellipse_draft)
    return std::pair{Point{ui.ellipse_draft->center_x, ui.ellipse_draft->center_y},
                     std::max(ui.ellipse_draft->radius_x, ui.ellipse_draft->radius_y)};
  if (ui.polygon_draft)
    return std::pair{Point{ui.polygon_draft->center_x, ui.polygon_draft->center_y}, ui.polygon_draft->radius};
  if (ui.star_draft)
    return std::pair{Point{ui.star_draft->center_x, ui.star_draft->center_y}, ui.star_draft->outer_radius};
  return std::nullopt;
}

Point grid_snapped(const core::project_store::Project& project, Point world, float pixels_per_unit) {
  return snap_point_to_grid(project.snap_to_grid, project.unit, world, pixels_per_unit);
}

// Shift is passed on for the rectangle alone. If several drafts exist, the first match in this
// order is the one resized.
void resize_draft(state::UiState& ui, bool shift, std::size_t decimals, Point anchor, Point current) {
  if (ui.square_draft)
    apply_square_from_corners(ui, shift, decimals, anchor, current);
  else if (ui.ellipse_draft)
    apply_ellipse_from_corners(ui, decimals, anchor, current);
  else if (ui.circle_draft || ui.polygon_draft || ui.star_draft)
    apply_center_radius(ui, decimals, anchor, current);
}

// The clicked world point of a drafting tool: inside the canvas (edges
// included), with the primary button clicked and nothing blocking.
std::optional<Point> clicked_world(const CanvasFrameContext& ctx) {
  // A dialog blocks the click even when the pointer is over the canvas.
  if (!ctx.hover || !ctx.primary_clicked || ctx.dialog_open) return std::nullopt;
  const Rect& c = ctx.layout.canvas;
  if (ctx.hover->x < c.left || ctx.hover->x > c.right || ctx.hover->y < c.top || ctx.hover->y > c.bottom)
    return std::nullopt;
  return ctx.transformer.to_world(*ctx.hover);
}

// Adds the arc through edit_project, then drops the arc draft. `layer` comes by value and `arc`
// must not refer into the draft, because the reset below destroys it; callers must not use a
// reference to the draft afterwards.
void add_arc(core::project_store::Project& project, ui_memory::UiMemory& memory, state::UiState& ui,
             const ArcGeometry& arc, std::size_t layer) {
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    core::drawing::Drawing& drawing = project.drawing();
    // The number counts all shapes, not just arcs: in a drawing with four shapes the new one is
    // "Arc 5".
    drawing.add_arc("Arc " + std::to_string(drawing.shapes().size() + 1), arc.center_x, arc.center_y, arc.radius,
                    arc.start_angle, arc.end_angle, arc.clockwise, layer, project.undo_manager());
    return true;
  });
  ui.arc_draft.reset();
  ui.reset_draft_state();
}

// The arc of the draft's two points and a third; none while the draft lacks
// its first two points or the third gives no arc.
std::optional<ArcGeometry> finish_arc(const state::ArcDraftState& draft, Point third) {
  using Mode = state::ArcDraftState::Mode;
  if (draft.mode == Mode::StartEndBulge) {
    // `awaiting_bulge` is set by the click that fixes the end, so that same click cannot also
    // serve as the bulge.
    if (!draft.start || !draft.end || !draft.awaiting_bulge) return std::nullopt;
    return calculate_arc_from_fixed_endpoints({draft.start->x, draft.start->y}, {draft.end->x, draft.end->y}, third);
  }
  // The start sets the radius and the third point gives just an angle, so its distance from the
  // centre does not matter. With centre (0, 0), start (5, 0) and third point (0, 8), the radius is
  // 5 and the end angle a quarter turn. `clockwise` keeps its default of false, which the preview
  // relies on.
  if (!draft.center || !draft.start) return std::nullopt;
  const float cx = draft.center->x, cy = draft.center->y;
  ArcGeometry arc;
  arc.center_x = cx;
  arc.center_y = cy;
  arc.radius = std::hypot(draft.start->x - cx, draft.start->y - cy);
  arc.start_angle = std::atan2(draft.start->y - cy, draft.start->x - cx);
  arc.end_angle = std::atan2(third.y - cy, third.x - cx);
  return arc;
}

}  // namespace

std::string fixed_field_text(float value, std::size_t decimals) {
  return project_screen::format_to_n_decimals(number_text::shortest_text(value), decimals);
}

void apply_center_radius(state::UiState& ui, std::size_t decimals, Point anchor, Point current) {
  // The floor keeps a press without movement from leaving a zero radius. From (10, 10) to (13, 14)
  // the radius is 5.
  const float radius = std::max(std::hypot(current.x - anchor.x, current.y - anchor.y), kMinimumDraftSize);
  if (ui.circle_draft) {
    ui.circle_draft->center_x = anchor.x;
    ui.circle_draft->center_y = anchor.y;
    ui.circle_draft->radius = radius;
  } else if (ui.polygon_draft) {
    ui.polygon_draft->center_x = anchor.x;
    ui.polygon_draft->center_y = anchor.y;
    ui.polygon_draft->radius = radius;
  } else if (ui.star_draft) {
    ui.star_draft->center_x = anchor.x;
    ui.star_draft->center_y = anchor.y;
    // For a star the drag sets the outer radius; its other fields stay as they were.
    ui.star_draft->outer_radius = radius;
  } else {
    // Without a matching draft the form's texts must stay untouched, as they may belong to
    // something else.
    return;
  }
  ui.shape_form.x_text = fixed_field_text(anchor.x, decimals);
  ui.shape_form.y_text = fixed_field_text(anchor.y, decimals);
  ui.shape_form.radius_text = fixed_field_text(radius, decimals);
}

void apply_square_from_corners(state::UiState& ui, bool shift, std::size_t decimals, Point anchor, Point current) {
  if (!ui.square_draft) return;
  float width = std::fabs(current.x - anchor.x);
  float height = std::fabs(current.y - anchor.y);
  // The sides are made equal before the floor, but the centre stays between the two points, so the
  // anchor need not remain a corner. From (0, 0) to (10, 4) the square has side 10 and centre (5,
  // 2), and reaches from -3 to 7 in y.
  if (shift) width = height = std::max(width, height);
  width = std::max(width, kMinimumDraftSize);
  height = std::max(height, kMinimumDraftSize);
  const Point centre{(anchor.x + current.x) / 2.0f, (anchor.y + current.y) / 2.0f};
  ui.square_draft->center_x = centre.x;
  ui.square_draft->center_y = centre.y;
  ui.square_draft->width = width;
  ui.square_draft->height = height;
  ui.shape_form.x_text = fixed_field_text(centre.x, decimals);
  ui.shape_form.y_text = fixed_field_text(centre.y, decimals);
  ui.shape_form.width_text = fixed_field_text(width, decimals);
  ui.shape_form.height_text = fixed_field_text(height, decimals);
}

void apply_ellipse_from_corners(state::UiState& ui, std::size_t decimals, Point anchor, Point current) {
  if (!ui.ellipse_draft) return;
  // The floor applies to the full extent before halving, so a radius can go down to 0.025.
  const float rx = std::max(std::fabs(current.x - anchor.x), kMinimumDraftSize) / 2.0f;
  const float ry = std::max(std::fabs(current.y - anchor.y), kMinimumDraftSize) / 2.0f;
  const Point centre{(anchor.x + current.x) / 2.0f, (anchor.y + current.y) / 2.0f};
  ui.ellipse_draft->center_x = centre.x;
  ui.ellipse_draft->center_y = centre.y;
  ui.ellipse_draft->radius_x = rx;
  ui.ellipse_draft->radius_y = ry;
  ui.shape_form.x_text = fixed_field_text(centre.x, decimals);
  ui.shape_form.y_text = fixed_field_text(centre.y, decimals);
  // The form shows full extents while the draft holds radii: a drag from (0, 0) to (10, 4) stores
  // 5 and 2 and shows 10 and 4.
  ui.shape_form.width_text = fixed_field_text(2.0f * rx, decimals);
  ui.shape_form.height_text = fixed_field_text(2.0f * ry, decimals);
}

// First works out what the pointer is over, then starts, continues or ends a drag, then places a
// text draft. The findings go into both the result and the frame context.
DraftFrameResult handle_parametric_and_text_draft(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                                  const input::InputSnapshot& input,
                                                  const core::project_store::Project& project, state::UiState& ui) {
  DraftFrameResult out;
  std::optional<Point> world;
  std::optional<Point> snapped;
  if (ctx.hover) {
    world = ctx.transformer.to_world(*ctx.hover);
    // Placement snaps to the grid alone, unlike the polyline and arc tools, which can also snap to
    // existing shapes.
    snapped = grid_snapped(project, *world, ctx.pixels_per_unit);
  }
  out.pointer_world = world;
  out.parametric_draft_present = any_parametric(ui) && !ui.primary_shape;
  // Read once, before any resizing, so the frame in which the drag starts still counts as waiting
  // throughout.
  const bool waiting = empty_draft(ui);

  if (ctx.pointer_inside && world && !ui.primary_shape && !waiting) {
    if (const auto reach = draft_reach(ui)) {
      // The tiny lower bound keeps the size positive.
      const float size = std::max(reach->second, 1.1920929e-7f);
      const float dx = world->x - reach->first.x, dy = world->y - reach->first.y;
      // Comparing squares avoids a root, and the rim counts as inside: with reach 5, a pointer 3
      // across and 4 up is over the draft.
      out.over_draft_ghost = dx * dx + dy * dy <= size * size;
    }
  }

  const bool usable = ctx.pointer_inside && !ctx.dialog_open && !ctx.zoom.is_panning;
  // The flag outlives the frame because the first resize can end the waiting state while the
  // button is still down.
  bool placing = memory.get_or<bool>(slots::draft_canvas_place_active, false);
  const std::size_t decimals = project_screen::length_decimals(project.unit);
  if (waiting) {
    if (usable) {
      out.placement_pending = true;
      // A waiting draft claims the pointer even before the press, so later steps can leave it
      // alone.
      out.took_pointer = true;
      // Without the `!placing` test, another press during a running placement would move the
      // anchor.
      if (ctx.primary_pressed && snapped && !placing) {
        memory.set<std::optional<Point>>(slots::draft_canvas_place_anchor, *snapped);
        memory.set<bool>(slots::draft_canvas_place_active, true);
        placing = true;
      }
    }
  } else if (placing && !any_parametric(ui)) {
    // The draft has gone while its placement was running, so the stored placement is ended before
    // it can act on a later draft.
    drawing_ops::selection_records::end_draft_placement(memory);
    placing = false;
  }

  // Not an else branch of the above: a press that has just set `placing` gets its first resize in
  // the same frame if the button is reported down.
  if (usable && placing) {
    out.placement_pending = true;
    const std::optional<Point> anchor =
        memory.get_or<std::optional<Point>>(slots::draft_canvas_place_anchor, std::nullopt);
    if (snapped) {
      if (ctx.primary_down && anchor) {
        // The size is worked out afresh from the anchor to the current point, so nothing
        // accumulates from frame to frame.
        resize_draft(ui, input.held.shift, decimals, *anchor, *snapped);
        out.took_pointer = true;
        ctx.cursor = CanvasCursor::crosshair;
        ctx.repaint = true;
      } else if (ctx.primary_released) {
        // The release position may differ from the last dragged one, so one more resize comes
        // before the placement is closed.
        if (anchor) resize_draft(ui, input.held.shift, decimals, *anchor, *snapped);
        drawing_ops::selection_records::end_draft_placement(memory);
        ctx.repaint = true;
      }
    } else if (ctx.primary_released) {
      drawing_ops::selection_records::end_draft_placement(memory);
    }
  } else if (placing && ctx.primary_released) {
    // Released outside the canvas or while blocked: the placement ends.
    drawing_ops::selection_records::end_draft_placement(memory);
  }
  // Covers the wait before the press; a running drag sets the cursor itself.
  if (usable && waiting && !placing) ctx.cursor = CanvasCursor::crosshair;

  if (ui.text_draft && !ui.text_draft->anchored && ctx.primary_clicked && !ctx.text_on_curve_handle_active && world) {
    const Point at = grid_snapped(project, *world, ctx.pixels_per_unit);
    ui.text_draft->anchor = {at.x, at.y};
    // Once set, further clicks no longer move the text.
    ui.text_draft->anchored = true;
    ui.text_draft->caret = 0;
    // Must follow the anchor, since the centre is computed from the draft as it stands.
    ui.text_draft->center = drawing_ops::world_center_for_text_draft(*ui.text_draft);
    // Asks for the new text's content field to take the keyboard, so typing can begin at once.
    memory.set<bool>(slots::new_text_focus_requested, true);
    ctx.repaint = true;
  }
  // Copied into the frame context for steps that receive just the context and not the result.
  ctx.draft_placement_pending = out.placement_pending;
  ctx.draft_took_pointer = out.took_pointer;
  ctx.over_draft_ghost = out.over_draft_ghost;
  return out;
}

std::optional<ArcGeometry> calculate_arc_from_fixed_endpoints(Point start, Point end, Point bulge) {
  // The differences are taken in double because short chords far from the origin would lose digits
  // in float.
  const double ex = double(end.x) - start.x, ey = double(end.y) - start.y;
  const double d = std::hypot(ex, ey);
  if (d < 1e-6) return std::nullopt;
  const double mx = (double(start.x) + end.x) / 2.0, my = (double(start.y) + end.y) / 2.0;
  // The unit normal of the chord, pointing to the left of the direction from start to end.
  const double nx = -ey / d, ny = ex / d;
  // The signed distance of the bulge point from the chord line; where it lies along the chord has
  // no effect.
  const double f = (bulge.x - mx) * nx + (bulge.y - my) * ny;
  // Limits the arc to a half circle: on a chord of 8, a bulge point 9 away counts as 4.
  const double s = std::clamp(f, -d / 2.0, d / 2.0);
  // As the sagitta nears zero the radius grows without bound. Because of the clamp above, a chord
  // shorter than 0.2 gives no arc for any bulge point.
  if (std::fabs(s) < 0.1) return std::nullopt;
  const double half = d / 2.0;
  // Radius from half chord and sagitta. For start (0, 0), end (8, 0) and bulge (4, 2), it is (16 +
  // 4) / 4 = 5.
  const double r = (half * half + s * s) / (2.0 * std::fabs(s));
  const double sign = s < 0.0 ? -1.0 : 1.0;
  // The centre lies on the far side of the chord from the bulge, r - |s| away: (4, -3) in the same
  // example. For a half circle that distance is zero and the centre is the chord's middle.
  const double cx = mx - sign * (r - std::fabs(s)) * nx;
  const double cy = my - sign * (r - std::fabs(s)) * ny;
  ArcGeometry arc;
  arc.center_x = static_cast<float>(cx);
  arc.center_y = static_cast<float>(cy);
  arc.radius = static_cast<float>(r);
  arc.start_angle = static_cast<float>(std::atan2(start.y - cy, start.x - cx));
  arc.end_angle = static_cast<float>(std::atan2(end.y - cy, end.x - cx));
  // Set so that the sweep passes the bulge side: in the example it is false, and the angles fall
  // from about 2.50 to 0.64 through the top of the circle at (4, 2).
  arc.clockwise = s < 0.0;
  return arc;
}

void handle_early_polyline_click(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                 const input::InputSnapshot& input, const core::project_store::Project& project,
                                 state::UiState& ui) {
  // A click made while the menu was open at the start of the frame belongs to the menu and adds no
  // vertex.
  if (memory.get_or<bool>(slots::context_menu_open_at_frame_start, false)) return;
  if (!ui.polyline_points) return;
  std::optional<Point> w = clicked_world(ctx);
  if (!w) return;
  std::vector<core::geometry::PointF32>& points = *ui.polyline_points;
  SnapResult snap;
  if (project.snap_to_points) {
    std::vector<Point> own;
    own.reserve(points.size());
    // Earlier vertices serve as snap targets too. A click that lands on one appends it again, as
    // nothing here filters duplicates.
    for (const auto& p : points) own.push_back({p.x, p.y});
    snap = snap_to_shape_points(project.drawing().shapes(), std::span<const Point>(own), *w, ctx.pixels_per_unit);
  }
  if (snap.found)
    w = Point{snap.x, snap.y};
  else
    w = grid_snapped(project, *w, ctx.pixels_per_unit);
  // Comes after snapping, as in the preview, so the segment stays level or upright even if that
  // leaves the snap target. The first vertex has no neighbour to align with.
  if (!points.empty() && input.held.shift) {
    const auto& last = points.back();
    if (std::fabs(w->y - last.y) <= std::fabs(w->x - last.x))
      w->y = last.y;
    else
      w->x = last.x;
  }
  // Kept outside the block above because appending may reallocate the vector and would invalidate
  // `last`.
  points.push_back({w->x, w->y});
}

void handle_arc_draft_clicks(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                             core::project_store::Project& project, state::UiState& ui) {
  using Mode = state::ArcDraftState::Mode;
  if (ui.arc_draft) {
    if (std::optional<Point> w = clicked_world(ctx)) {
      SnapResult snap;
      if (project.snap_to_points)
        snap = snap_to_shape_points_and_lines(project.drawing().shapes(), std::nullopt, *w, ctx.pixels_per_unit);
      // A hit on a shape's point or line wins; the grid is the fallback.
      w = snap.found ? Point{snap.x, snap.y} : grid_snapped(project, *w, ctx.pixels_per_unit);
      const core::geometry::PointF32 p{w->x, w->y};
      state::ArcDraftState& draft = *ui.arc_draft;
      // Each click fills the first point still absent, so one click advances the draft by one
      // stage. If the last point gives no arc, the draft stays as it is and the next click tries
      // again.
      if (draft.mode == Mode::StartEndBulge) {
        if (!draft.start) {
          draft.start = p;
        } else if (!draft.end) {
          draft.end = p;
          draft.awaiting_bulge = true;
        } else if (const auto arc = finish_arc(draft, *w)) {
          // `draft` refers into the object that add_arc resets, so it must not be used after this
          // call.
          add_arc(project, memory, ui, *arc, draft.layer);
        }
      } else if (!draft.center) {
        draft.center = p;
      } else if (!draft.start) {
        draft.start = p;
      } else if (const auto arc = finish_arc(draft, *w)) {
        add_arc(project, memory, ui, *arc, draft.layer);
      }
    }
  }
  // Taken even when no draft is open. If the click above has just finished the arc, the draft is
  // gone and the typed point has no effect.
  const std::optional<core::geometry::PointF32> typed = memory.take(slots::arc_create_from_sidebar);
  if (typed && ui.arc_draft) {
    // The typed point is used exactly as entered, without snapping.
    if (const auto arc = finish_arc(*ui.arc_draft, {typed->x, typed->y})) {
      add_arc(project, memory, ui, *arc, ui.arc_draft->layer);
      // Cleared after success alone, so a point that gave no arc stays in the input for
      // correction.
      memory.remove(slots::arc_input_x);
      memory.remove(slots::arc_input_y);
    }
  }
}

}  // namespace app::canvas::drafting
