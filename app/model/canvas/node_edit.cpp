/*
 * Turns pointer input into edits of one shape's knots and writes the result back into the drawing.
 * Once a frame update_node_edit_tool picks the shape, syncs the session, maps knots and midpoints
 * to window pixels, then handles press, hold, release and click in that order, so one frame can
 * both end a drag and test a click. The session in the draft state carries knots, hover, drag and
 * the shape from before the gesture across frames. Writes during a drag stay out of the undo
 * history until the release records a single step. The overlay and the pointer query only read
 * that session.
 */
#include "app/model/canvas/node_edit.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas/snapping.hpp"
#include "app/model/node_edit/node_edit_points.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::canvas::node_edit {

using core::drawing::Drawing;
using core::drawing::Shape;
using core::undo_manager::UndoManager;

namespace {

Point to_point(PointF32 p) { return {p.x, p.y}; }
PointF32 to_f32(Point p) { return {p.x, p.y}; }

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A closed ring has one segment more than an open line, from the last knot back to the first: 4
// knots give 4 closed and 3 open. The early return also keeps n - 1 from wrapping around when
// there are no knots.
std::size_t segment_count(const NodeEditSession& session) {
  const std::size_t n = session.knots.size();
  if (n < 2) return 0;
  return session.closed ? n : n - 1;
}

// Writes the shape while a gesture runs: a new geometry revision, and no
// step in the project's history (the step is recorded once at the end).
void write_live(Drawing& drawing, std::size_t index, Shape shape) {
  // The step lands in a throwaway manager that dies with this call, so the caller's undo stack is
  // untouched.
  UndoManager scratch;
  drawing.modify_shape(index, std::move(shape), scratch);
}

// Puts `before` back and installs the drawing's current shape through
// `modify_shape`, which records one step from `before` to it.
bool commit_gesture(Drawing& drawing, std::size_t index, const Shape& before, UndoManager& undo) {
  // The edited shape is copied out before the restore overwrites it. Without the restore the
  // recorded step would start at the last live position, and undo would go back only to there
  // instead of to the start of the drag.
  Shape edited = drawing.shapes()[index];
  write_live(drawing, index, before);
  // The restore is itself a write and renews the stored revision, so the edited copy takes over
  // that number instead of carrying the one from before the restore.
  edited.geometry_revision = drawing.shapes()[index].geometry_revision;
  return drawing.modify_shape(index, std::move(edited), undo);
}

std::vector<Point> to_window(const CoordinateTransformer& transform, const std::vector<PointF32>& world) {
  std::vector<Point> out;
  out.reserve(world.size());
  for (const PointF32& p : world) out.push_back(transform.to_screen(to_point(p)));
  return out;
}

}  // namespace

// --- the session ---------------------------------------------------------------

void sync_session(state::NodeEditDraftState& state, const Drawing& drawing, std::size_t index) {
  const auto& shapes = drawing.shapes();
  if (index >= shapes.size()) {
    state.session.reset();
    return;
  }
  const Shape& shape = shapes[index];
  if (state.session && state.session->shape_index == index) {
    // The drag is tested before the geometry: live writes change the shape while the snapshot
    // stays as it was, so without this return the session would be rebuilt in mid-drag and the
    // drag lost.
    if (state.session->drag) return;
    if (state.session->geometry_snapshot && *state.session->geometry_snapshot == shape.geometry) return;
  }
  // Reached for another shape, or for geometry changed from elsewhere, such as by an undo. The new
  // session starts without drag, hover or modified flag.
  std::optional<NodeEditPoints> points = build_node_edit_points(shape);
  if (!points) {
    state.session.reset();
    return;
  }
  NodeEditSession session;
  session.shape_index = index;
  session.knots = std::move(points->knots);
  session.meta = std::move(points->meta);
  session.closed = points->closed;
  session.smooth = points->smooth;
  session.geometry_snapshot = shape.geometry;
  state.session = std::move(session);
}

// The drag's start is the knot's own position, not the pointer's, and the Shift constraint
// measures from it. The copy of the shape is what the release later restores before it records the
// step. An index out of range starts nothing.
void begin_corner_drag(NodeEditSession& session, std::size_t knot, const Shape& shape) {
  if (knot >= session.knots.size()) return;
  session.drag = KnotDrag{knot, session.knots[knot]};
  session.shape_before = shape;
}

void begin_mid_edge_drag(NodeEditSession& session, std::size_t segment, const Shape& shape) {
  // The handles are read before the insert, while `segment` still indexes them. The new knot lands
  // at segment + 1, so on a closed ring of 4 knots segment 3 appends it as knot 4, between knot 3
  // and knot 0.
  const std::vector<PointF32> mids = midpoint_handles(session);
  if (segment >= mids.size()) return;
  const PointF32 mid = mids[segment];
  session.knots.insert(session.knots.begin() + static_cast<std::ptrdiff_t>(segment + 1), mid);
  // Needs the knot to be inserted already, with the same `segment`; otherwise fillets would sit on
  // the wrong corners.
  remap_meta_after_insert(session, segment);
  session.drag = KnotDrag{segment + 1, mid};
  session.shape_before = shape;
  session.modified = true;
}

void insert_on_segment(NodeEditSession& session, std::size_t segment, const Shape& shape, PointF32 point) {
  if (segment >= session.knots.size()) return;
  session.knots.insert(session.knots.begin() + static_cast<std::ptrdiff_t>(segment + 1), point);
  remap_meta_after_insert(session, segment);
  session.shape_before = shape;
  session.modified = true;
}

void remap_meta_after_insert(NodeEditSession& session, std::size_t segment) {
  // Builds a new map instead of shifting keys in place, where key 2 moving to 3 would collide with
  // the old 3. For segment 1 the keys 0, 2, 3 become 0, 3, 4 and keep their values.
  const auto shifted = [&](const auto& map) {
    std::remove_cvref_t<decltype(map)> out;
    for (const auto& [key, value] : map) out.emplace(key >= segment + 1 ? key + 1 : key, value);
    return out;
  };
  session.meta.corner_fillets = shifted(session.meta.corner_fillets);
  session.meta.fillet_type = shifted(session.meta.fillet_type);
  if (session.meta.start_point_index && *session.meta.start_point_index >= segment + 1) {
    ++*session.meta.start_point_index;
  }
}

void apply_session_to_shape(Shape& shape, const NodeEditSession& session) {
  std::vector<PointF32> points;
  if (session.smooth) {
    points = session.closed ? catmull_rom_closed(session.knots, kSplineSamplesPerSegment)
                            : catmull_rom_open(session.knots, kSplineSamplesPerSegment);
  } else {
    points = session.knots;
  }
  bool clockwise = session.meta.clockwise;
  if (session.closed) {
    // The ring is closed only if its ends differ, so samples that already end on the first point
    // get no duplicate. Fewer than 3 points stay as they are and count as not clockwise.
    if (points.size() >= 3 && !same_knot_point(points.front(), points.back())) points.push_back(points.front());
    clockwise = false;
    if (points.size() >= 3) {
      double area = 0.0;
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // The shoelace sum relies on the repeated first point for the closing edge, and is taken
        // in double to limit rounding. With y up a negative area is clockwise: (0,0), (0,10),
        // (10,10), (10,0) sums to -200, an area of -100.
        area += static_cast<double>(points[i].x) * points[i + 1].y - static_cast<double>(points[i + 1].x) * points[i].y;
      }
      clockwise = area * 0.5 < 0.0;
    }
  }
  core::drawing::Polyline line;
  line.start_point_index = session.meta.start_point_index;
  line.points = std::move(points);
  line.corner_fillets = session.meta.corner_fillets;
  line.fillet_type = session.meta.fillet_type;
  line.rotation = 0.0f;
  line.clockwise = clockwise;
  line.start_point_mid_edge = session.meta.start_point_mid_edge;
  shape.geometry = std::move(line);
  // The knot count lets a later session recover the few knots from the dense samples. A sharp
  // shape must clear it, or its points would be read as samples of a spline.
  if (session.smooth) shape.node_edit_smooth = session.knots.size();
  else shape.node_edit_smooth.reset();
}

std::vector<PointF32> midpoint_handles(const NodeEditSession& session) {
  const std::size_t segments = segment_count(session);
  const std::size_t n = session.knots.size();
  std::vector<PointF32> mids;
  mids.reserve(segments);
  // The position in the result is the segment index, which picking and inserting rely on. The
  // modulo matters only for the closing segment of a ring; an open line stops one short of it.
  for (std::size_t i = 0; i < segments; ++i) {
    if (session.smooth) {
      mids.push_back(catmull_rom_segment_point(session.knots, session.closed, i, 0.5f));
    } else {
      const PointF32 a = session.knots[i];
      const PointF32 b = session.knots[(i + 1) % n];
      mids.push_back({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f});
    }
  }
  return mids;
}

// --- picking ---------------------------------------------------------------------

HandleHit hit_test_handles(Point pointer, float radius, std::span<const Point> corners, std::span<const Point> mids) {
  HandleHit hit;
  float best = std::numeric_limits<float>::infinity();
  // Without corners nothing is hit, even if a midpoint lies under the pointer.
  if (corners.empty()) return hit;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const float d = distance(pointer, corners[i]);
    if (d < radius && d < best) {
      best = d;
      hit = {i, HandleKind::corner};
    }
  }
  for (std::size_t i = 0; i < mids.size(); ++i) {
    const float d = distance(pointer, mids[i]);
    // `best` carries over from the corner loop, so a midpoint must beat the nearest corner and
    // loses a tie.
    if (d < radius && d < best) {
      best = d;
      hit = {i, HandleKind::mid_edge};
    }
  }
  return hit;
}

std::optional<std::size_t> hit_test_segment(std::span<const Point> knots, std::span<const Point> mids, bool closed,
                                            bool give_way, Point pointer, float radius) {
  const std::size_t n = knots.size();
  if (n < 2) return std::nullopt;
  if (give_way) {
    for (const Point& p : knots) {
      if (distance(pointer, p) < radius) return std::nullopt;
    }
    for (const Point& p : mids) {
      if (distance(pointer, p) < radius) return std::nullopt;
    }
  }
  std::optional<std::size_t> hit;
  float best = std::numeric_limits<float>::infinity();
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Point a = knots[i];
    const Point b = knots[(i + 1) % n];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Knots on the same pixel give a length near zero, and the division below would yield a
    // meaningless t.
    if (len2 < 1e-8f) continue;
    float t = ((pointer.x - a.x) * dx + (pointer.y - a.y) * dy) / len2;
    // Clamping makes this the distance to the segment and not to its endless line. From (0,0) to
    // (100,0) with the pointer at (25,5), t is 0.25 and the distance 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const float d = distance(pointer, {a.x + t * dx, a.y + t * dy});
    if (d < radius && d < best) {
      best = d;
      hit = i;
    }
  }
  return hit;
}

// --- placing ---------------------------------------------------------------------

PointF32 snap_world(std::span<const Shape> shapes, const SnapChoice& snap, PointF32 world, float pixels_per_unit) {
  // Point snapping goes first and the grid is only the fallback, so a nearby shape point off the
  // grid still wins.
  if (snap.to_points) {
    const SnapResult found = snap_to_shape_points(shapes, std::nullopt, to_point(world), pixels_per_unit);
    if (found.found) return {found.x, found.y};
  }
  if (snap.to_grid) return to_f32(snap_point_to_grid(true, snap.unit, to_point(world), pixels_per_unit));
  return world;
}

PointF32 screen_to_world_snapped(const CoordinateTransformer& transform, Point pointer, std::span<const Shape> shapes,
                                 const SnapChoice& snap, const NodeEditSession& session, bool shift_held,
                                 float pixels_per_unit) {
  PointF32 p = snap_world(shapes, snap, to_f32(transform.to_world(pointer)), pixels_per_unit);
  if (shift_held && session.drag) {
    // The constraint comes after snapping, so the held coordinate is exactly the start's even when
    // that is off the grid. From (10,10), a snapped (13,11) becomes (13,10).
    const PointF32 s = session.drag->start;
    if (std::abs(p.y - s.y) <= std::abs(p.x - s.x)) p.y = s.y;
    else p.x = s.x;
  }
  return p;
}

// Projects in window pixels, the space in which the segment was picked, and maps the result back.
// The clamp keeps it between a and b; a segment of no length on screen gives a.
PointF32 project_world_on_segment(const CoordinateTransformer& transform, Point pointer, PointF32 a, PointF32 b) {
  const Point sa = transform.to_screen(to_point(a));
  const Point sb = transform.to_screen(to_point(b));
  const float dx = sb.x - sa.x;
  const float dy = sb.y - sa.y;
  const float len2 = dx * dx + dy * dy;
  if (len2 < 1e-8f) return a;
  const float t = std::clamp(((pointer.x - sa.x) * dx + (pointer.y - sa.y) * dy) / len2, 0.0f, 1.0f);
  return to_f32(transform.to_world({sa.x + t * dx, sa.y + t * dy}));
}

// --- the tool, once a frame ------------------------------------------------------

NodeEditFrame update_node_edit_tool(const NodeEditInput& raw, std::optional<state::NodeEditDraftState>& state,
                                    Drawing& drawing, std::optional<std::size_t> primary_shape,
                                    std::span<const std::size_t> canvas_selection,
                                    const CoordinateTransformer& transform, const SnapChoice& snap, UndoManager& undo,
                                    float pixels_per_unit) {
  NodeEditFrame out;
  if (!state) return out;
  std::optional<std::size_t> index = primary_shape;
  if (!index && !canvas_selection.empty()) index = canvas_selection.front();
  if (!index || *index >= drawing.shapes().size()) {
    state->session.reset();
    return out;
  }
  sync_session(*state, drawing, *index);
  if (!state->session) return out;
  // Bound only after sync_session, which can replace or drop the session.
  NodeEditSession& session = *state->session;

  NodeEditInput in = raw;
  // `released` passes through both filters, so a drag still ends when a menu is open or the
  // pointer has left the canvas.
  if (in.menu_open_at_frame_start) in.pressed = in.held = in.clicked = false;
  if (!in.pointer_inside) in.pressed = in.clicked = false;

  // Taken before this frame's gestures. When a release and a click arrive together, a knot the
  // press inserted is already among them, so the click gives way to it and no second knot is
  // added.
  const std::vector<Point> knots_px = to_window(transform, session.knots);
  const std::vector<PointF32> mids_world = midpoint_handles(session);
  const std::vector<Point> mids_px = to_window(transform, mids_world);

  if (in.pointer_inside && !session.drag) {
    session.hover = in.pointer ? hit_test_handles(*in.pointer, kNodeEditPickPixels, knots_px, mids_px) : HandleHit{};
  }

  if (in.pressed && in.pointer && !session.knots.empty()) {
    const HandleHit hit = hit_test_handles(*in.pointer, kNodeEditPickPixels, knots_px, mids_px);
    const Shape& shape = drawing.shapes()[*index];
    if (hit.kind == HandleKind::corner) {
      begin_corner_drag(session, hit.index, shape);
      out.busy = true;
    } else if (hit.kind == HandleKind::mid_edge) {
      begin_mid_edge_drag(session, hit.index, shape);
      out.busy = true;
    }
  }

  // Also runs in the frame of the press if the button counts as held, so a press alone already
  // moves the knot to the pointer. Starting from the stored shape keeps its name, layer and group.
  if (in.held && in.pointer_inside && session.drag && in.pointer) {
    const PointF32 p = screen_to_world_snapped(transform, *in.pointer, drawing.shapes(), snap, session,
                                               in.shift_held, pixels_per_unit);
    session.knots[session.drag->knot] = p;
    session.modified = true;
    Shape edited = drawing.shapes()[*index];
    apply_session_to_shape(edited, session);
    write_live(drawing, *index, std::move(edited));
    out.busy = true;
    out.changed = true;
  }

  if (in.released && session.drag) {
    if (session.modified && session.shape_before) {
      commit_gesture(drawing, *index, *session.shape_before, undo);
      out.changed = true;
    }
    session.drag.reset();
    session.shape_before.reset();
    out.busy = true;
  }

  if (in.clicked && !session.drag && in.pointer) {
    // The picked sides are straight lines between knots, also for a smooth session, whose curve
    // bulges away from them.
    const std::optional<std::size_t> segment =
        hit_test_segment(knots_px, mids_px, session.closed, true, *in.pointer, kNodeEditPickPixels);
    if (segment && *segment < mids_world.size()) {
      const std::size_t n = session.knots.size();
      const PointF32 point =
          session.smooth ? mids_world[*segment]
                         : snap_world(drawing.shapes(), snap,
                                      project_world_on_segment(transform, *in.pointer, session.knots[*segment],
                                                               session.knots[(*segment + 1) % n]),
                                      pixels_per_unit);
      const Shape before = drawing.shapes()[*index];
      insert_on_segment(session, *segment, before, point);
      Shape edited = before;
      apply_session_to_shape(edited, session);
      drawing.modify_shape(*index, std::move(edited), undo);
      // The step was recorded directly from `before`, so no gesture is left that would need the
      // saved shape.
      session.shape_before.reset();
      out.busy = true;
      out.changed = true;
    }
  }

  if (session.drag || session.hover.kind != HandleKind::none) {
    out.grab_cursor = true;
    out.busy = true;
  }

  // Adopts the geometry this tool just wrote, so the next sync_session keeps the session and its
  // knots instead of rebuilding them. During a drag this is left out, as the drag itself keeps the
  // session.
  if (!session.drag) {
    const core::drawing::ShapeGeometry& now = drawing.shapes()[*index].geometry;
    if (!session.geometry_snapshot || !(*session.geometry_snapshot == now)) session.geometry_snapshot = now;
  }
  return out;
}

// Answers from the hover and drag the last update left behind, so it is only as fresh as that
// call.
bool node_edit_holds_pointer(const std::optional<state::NodeEditDraftState>& state) {
  if (!state || !state->session) return false;
  return state->session->drag.has_value() || state->session->hover.kind != HandleKind::none;
}

// --- the overlay -------------------------------------------------------------------

std::vector<NodeHandleMark> node_edit_overlay(const std::optional<state::NodeEditDraftState>& state,
                                              const CoordinateTransformer& transform) {
  std::vector<NodeHandleMark> marks;
  if (!state || !state->session || state->session->knots.size() < 2) return marks;
  const NodeEditSession& session = *state->session;
  const std::vector<Point> mids = to_window(transform, midpoint_handles(session));
  const std::vector<Point> knots = to_window(transform, session.knots);
  marks.reserve(mids.size() + knots.size());
  for (std::size_t i = 0; i < mids.size(); ++i) {
    const Point c = mids[i];
    const bool hot = session.hover == HandleHit{i, HandleKind::mid_edge};
    marks.push_back({{c.x - 3.0f, c.y - 3.0f, c.x + 3.0f, c.y + 3.0f}, hot, false, 1.0f});
  }
  for (std::size_t i = 0; i < knots.size(); ++i) {
    const Point c = knots[i];
    // Hover is not refreshed during a drag, and after a press on a midpoint it still holds that
    // midpoint handle, so the dragged knot is matched by its own index.
    const bool hot = session.hover == HandleHit{i, HandleKind::corner} || (session.drag && session.drag->knot == i);
    marks.push_back({{c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f}, hot, true, 0.0f});
  }
  return marks;
}

}  // namespace app::canvas::node_edit
