/*
 * Moves the selected shapes with the pointer frame by frame and turns the whole move into one undo
 * step on release. A press stores copies of the selected shapes and a zero movement total in UI
 * memory. Later frames move freely, snap to the grid, or align with other shapes while shift is
 * held. Grid and alignment place the shapes from the start copies plus the total, while free
 * movement adds one frame's step to the live shapes. All three write through the mover, and the
 * release clears the stored drag data.
 */
#include "app/model/canvas/shape_drag.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <variant>

#include "app/model/canvas/frame_overlays.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::canvas::shape_drag {

namespace {

using core::drawing::Drawing;
using core::drawing::Shape;
using core::undo_manager::UndoManager;
using core_types::units::ReferencePoint;
using ui_memory::Id;
using StartCopies = std::map<std::size_t, Shape>;

// A guideline whose ends differ by less than this on one axis counts as parallel to the other
// axis.
constexpr float kAxisParallel = 0.001f;

// Writes a shape into the drawing with a new revision and no undo step.
void write_live(Drawing& drawing, std::size_t index, Shape shape) {
  UndoManager scratch = UndoManager::collecting();
  drawing.modify_shape(index, std::move(shape), scratch);
}

// The single place where a drag writes shapes. It holds references to the drawing and the start
// copies, so both must outlive it. It is built by listing values in field order, so reordering the
// fields breaks that.
struct Mover {
  Drawing& drawing;
  const StartCopies& starts;
  bool releasing = false;
  // Filled only on the release frame; the live frames record nothing here.
  UndoManager steps = UndoManager::collecting();
  DragResult result;

  void move(std::size_t index, Shape moved) {
    // The centre is read first because the shape is moved away below.
    const auto [cx, cy] = moved.center();
    if (!releasing) {
      write_live(drawing, index, std::move(moved));
    } else if (const auto start = starts.find(index); start != starts.end()) {
      // The start shape is put back first, so that the recorded step leads from the shape before
      // the drag to its final place and not from the last live frame.
      write_live(drawing, index, start->second);
      // The live frames gave the shape new revisions; only the geometry
      // tells whether it moved at all.
      moved.geometry_revision = start->second.geometry_revision;
      // A press and release without movement leaves the shape equal to its start, and no step is
      // recorded.
      if (!(moved == start->second)) drawing.modify_shape(index, std::move(moved), steps);
    } else {
      drawing.modify_shape(index, std::move(moved), steps);
    }
    // With several shapes the result keeps the centre of the last one moved. The moved flag is set
    // even when the offset was zero.
    result.x = cx;
    result.y = cy;
    result.moved = true;
  }
};

struct Box {
  float min_x, min_y, max_x, max_y;
};

}  // namespace

// The alignment lines of the shapes that are not dragged, in drawing order.
struct ShapeLines {
  // The number of shapes when the lines were measured; a different number later makes
  // run_alignment measure again.
  std::size_t shape_count = 0;
  AxisTargets lines;
};

namespace {

// Gives the material's rectangle in world units with the reference point at the origin and y
// growing upwards. For TopLeft and a material of 100 by 50, x runs from 0 to 100 and y from -50 to
// 0.
Box material_box(ReferencePoint reference, float w, float h) {
  Box b{0.0f, 0.0f, w, h};
  switch (reference) {
    case ReferencePoint::TopLeft: b = {0.0f, -h, w, 0.0f}; break;
    case ReferencePoint::TopRight: b = {-w, -h, 0.0f, 0.0f}; break;
    case ReferencePoint::BottomLeft: b = {0.0f, 0.0f, w, h}; break;
    case ReferencePoint::BottomRight: b = {-w, 0.0f, 0.0f, h}; break;
    case ReferencePoint::Center: b = {-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f}; break;
  }
  return b;
}

bool contains(const std::vector<std::size_t>& list, std::size_t value) {
  for (std::size_t v : list)
    if (v == value) return true;
  return false;
}

// The first (line, candidate) pair within `threshold`; a later pair wins only
// when nearer by more than 1e-9. The correction to add, and the candidate.
struct Match {
  float correction = 0.0f;
  float candidate = 0.0f;
};
// With a line at 10, candidates 10.4 and 9.7 and a threshold of 0.5, the first match is 0.4 away
// and the second replaces it at 0.3, giving a correction of about -0.3.
std::optional<Match> best_match(const std::vector<float>& lines, std::span<const float> shape_candidates,
                                std::span<const float> other_candidates, float threshold) {
  std::optional<Match> best;
  double best_distance = 0.0;
  const auto consider = [&](float line, float candidate) {
    const double d = std::fabs(double(candidate) - line);
    // Written as a negation so that a NaN distance is rejected too.
    if (!(d <= threshold)) return;
    if (!best || d < best_distance - 1e-9) {
      best = Match{candidate - line, candidate};
      best_distance = d;
    }
  };
  for (float line : lines) {
    // Shape lines come before guidelines and the material, so at equal distance from the same
    // moved line the shape wins.
    for (float candidate : shape_candidates) consider(line, candidate);
    for (float candidate : other_candidates) consider(line, candidate);
  }
  return best;
}

// Screen pixels per world unit, averaged over both axes. The absolute value allows for a flipped
// axis, and the lower bound keeps a rectangle of no size from causing a division by zero in the
// alignment threshold.
float mean_scale(const CoordinateTransformer& t) {
  const float sx = std::max(std::fabs((t.material_rect.right - t.material_rect.left) / t.material_width), 1e-6f);
  const float sy = std::max(std::fabs((t.material_rect.bottom - t.material_rect.top) / t.material_height), 1e-6f);
  return (sx + sy) / 2.0f;
}

// Halves go away from zero, so the grid behaves the same on both sides of the origin: 2.5 becomes
// 3 and -2.5 becomes -3.
float round_half_away(float v) { return std::round(v); }

void run_free(const CanvasFrameContext& ctx, const StartCopies& starts, Point movement, Mover& mover) {
  const std::vector<Shape>& shapes = mover.drawing.shapes();
  for (std::size_t index : ctx.selection) {
    // A shape without a start copy was selected by a press the drag never
    // saw (a popup was open); it has nothing to return to, so it stays.
    if (index >= shapes.size() || !starts.contains(index)) continue;
    // The new position is worked out from the live shape before the mover runs, so on release it
    // is complete before the start copy is written back.
    mover.move(index, shapes[index].offset(movement.x, movement.y));
  }
}

// Only the centre of the first selected shape is put on the grid. The others get the same offset,
// which keeps their distances to each other.
void run_grid(const CanvasFrameContext& ctx, const StartCopies& starts, Point accumulated, core_types::units::Unit unit,
              Mover& mover) {
  // The selection must not be empty when its first entry is read below.
  if (starts.empty() || ctx.selection.empty()) return;
  const auto anchor = starts.find(ctx.selection.front());
  if (anchor == starts.end()) return;
  const auto [cx, cy] = anchor->second.center();
  const float spacing = grid_spacing(unit, ctx.pixels_per_unit);
  // The spacing is a divisor below; the negated test also stops NaN.
  if (!(spacing > 0.0f) || !std::isfinite(spacing)) return;
  // With spacing 10, a start centre at 12 and a total movement of 6, 18 / 10 rounds to 2, so the
  // target is 20 and the offset is 8.
  const float tx = round_half_away((cx + accumulated.x) / spacing) * spacing;
  const float ty = round_half_away((cy + accumulated.y) / spacing) * spacing;
  const float dx = tx - cx, dy = ty - cy;
  const std::size_t count = mover.drawing.shapes().size();
  for (std::size_t index : ctx.selection) {
    const auto start = starts.find(index);
    if (index >= count || start == starts.end()) continue;
    mover.move(index, start->second.offset(dx, dy));
  }
}

// Finds one offset for the whole selection from the lines of its first shape: x is corrected
// first, then y, then a slanted guideline may pull the result further.
void run_alignment(const CanvasFrameContext& ctx, ui_memory::UiMemory& memory, const StartCopies& starts,
                   Point accumulated, const DragDocument& doc, Mover& mover) {
  if (starts.empty() || ctx.selection.empty()) return;
  const auto anchor_it = starts.find(ctx.selection.front());
  if (anchor_it == starts.end()) return;
  const Shape& anchor = anchor_it->second;

  // The other shapes stand still while the selection moves, so their lines
  // are measured once a drag (text measures are slow) and kept with it.
  const std::vector<Shape>& shapes = doc.drawing.shapes();
  using Kept = std::shared_ptr<const ShapeLines>;
  // A shared pointer is kept in memory, so reading it each frame does not copy the lists of lines.
  Kept kept = memory.get_or<Kept>(slots::other_shape_lines, nullptr);
  if (!kept || kept->shape_count != shapes.size()) {
    auto fresh = std::make_shared<ShapeLines>();
    fresh->shape_count = shapes.size();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      // Dragged shapes are left out, or the selection would snap to its own lines.
      if (contains(ctx.selection, i)) continue;
      AxisTargets lines = collect_shift_snap_axis_targets(shapes[i]);
      fresh->lines.x.insert(fresh->lines.x.end(), lines.x.begin(), lines.x.end());
      fresh->lines.y.insert(fresh->lines.y.end(), lines.y.begin(), lines.y.end());
    }
    kept = std::move(fresh);
    memory.set<Kept>(slots::other_shape_lines, kept);
  }
  // Then the axis-parallel guidelines and the material.
  AxisTargets candidates;
  if (doc.show_guidelines) {
    for (const auto& g : doc.guidelines) {
      if (std::fabs(g.start_x - g.end_x) < kAxisParallel)
        candidates.x.push_back(g.start_x);
      else if (std::fabs(g.start_y - g.end_y) < kAxisParallel)
        candidates.y.push_back(g.start_y);
    }
  }
  // The material offers its edges and its middle on both axes, whether or not guidelines are
  // shown.
  const Box material = material_box(ctx.reference_point, ctx.material_width, ctx.material_height);
  candidates.x.insert(candidates.x.end(), {material.min_x, material.max_x, (material.min_x + material.max_x) / 2.0f});
  candidates.y.insert(candidates.y.end(), {material.min_y, material.max_y, (material.min_y + material.max_y) / 2.0f});

  // The snap distance is set in pixels and converted to world units, so it feels the same at every
  // zoom level.
  const float threshold = kAlignmentPixels / mean_scale(ctx.transformer);
  DragAlignmentGuides guides;

  float off_x = accumulated.x;
  const AxisTargets moved_x = collect_shift_snap_axis_targets(anchor.offset(accumulated.x, accumulated.y));
  if (const auto m = best_match(moved_x.x, kept->lines.x, candidates.x, threshold)) {
    off_x += m->correction;
    guides.vertical_x = m->candidate;
  }
  float off_y = accumulated.y;
  // The y lines are measured with the x correction already applied.
  const AxisTargets moved_y = collect_shift_snap_axis_targets(anchor.offset(off_x, accumulated.y));
  if (const auto m = best_match(moved_y.y, kept->lines.y, candidates.y, threshold)) {
    off_y += m->correction;
    guides.horizontal_y = m->candidate;
  }

  // Slanted guidelines act on the middle of the first shape's bounds, which is pulled to the
  // nearest point on the nearest such line.
  if (doc.show_guidelines) {
    const drawing_ops::ShapeBounds b = drawing_ops::get_shape_bounds(anchor.offset(off_x, off_y));
    const double cx = (double(b.min_x) + b.max_x) / 2.0, cy = (double(b.min_y) + b.max_y) / 2.0;
    // Distances are compared as squares, which needs no square root. Starting at the squared
    // threshold rules out lines that are too far away.
    double best = double(threshold) * threshold;
    std::optional<std::pair<double, double>> pull;
    for (const auto& g : doc.guidelines) {
      if (std::fabs(g.start_x - g.end_x) < kAxisParallel || std::fabs(g.start_y - g.end_y) < kAxisParallel) continue;
      const double ex = double(g.end_x) - g.start_x, ey = double(g.end_y) - g.start_y;
      const double length2 = ex * ex + ey * ey;
      double fx = g.start_x, fy = g.start_y;
      if (length2 >= 1e-12) {
        // The position along the line is not limited to 0 to 1, so the guideline acts beyond its
        // ends. For a line from (0, 0) to (10, 10) and a centre at (6, 4), t is 100 / 200 = 0.5,
        // the foot is (5, 5) and the pull is (-1, 1).
        const double t = ((cx - g.start_x) * ex + (cy - g.start_y) * ey) / length2;
        fx = g.start_x + t * ex;
        fy = g.start_y + t * ey;
      }
      const double vx = fx - cx, vy = fy - cy;
      const double d2 = vx * vx + vy * vy;
      // The lower limit leaves out a line the centre already lies on, where there is nothing to
      // pull.
      if (d2 < best && d2 > 1e-10) {
        best = d2;
        pull = {vx, vy};
      }
    }
    if (pull) {
      // The pull is added to the axis corrections and does not replace them.
      off_x += static_cast<float>(pull->first);
      off_y += static_cast<float>(pull->second);
    }
  }

  // The slot is removed when neither axis matched, so guides from an earlier frame don't linger. A
  // slanted pull sets no guide.
  if (guides.vertical_x || guides.horizontal_y)
    memory.set(slots::shape_drag_alignment_guides, guides);
  else
    memory.remove(slots::shape_drag_alignment_guides);

  const std::size_t count = shapes.size();
  for (std::size_t index : ctx.selection) {
    const auto start = starts.find(index);
    if (index >= count || start == starts.end()) continue;
    mover.move(index, start->second.offset(off_x, off_y));
  }
}

}  // namespace

AxisTargets collect_shift_snap_axis_targets(const Shape& shape) {
  const drawing_ops::ShapeBounds b = drawing_ops::get_shape_bounds(shape);
  AxisTargets out;
  out.x = {b.min_x, b.max_x, (b.min_x + b.max_x) / 2.0f};
  out.y = {b.min_y, b.max_y, (b.min_y + b.max_y) / 2.0f};
  if (const auto* text = std::get_if<core::drawing::Text>(&shape.geometry)) {
    out.x.push_back(text->center_x);
    out.y.push_back(text->center_y);
    if (const auto baseline = drawing_ops::text_baseline_world_y(shape)) out.y.push_back(*baseline);
  }
  return out;
}

// Runs once a frame. A press prepares the drag and then goes on into the same frame's movement; an
// empty result means nothing was dragged.
DragResult process_shape_dragging(const CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                  const input::InputSnapshot& input, DragDocument doc) {
  const bool released = ctx.primary_released;
  // A press made while a popup was open at the start of the frame does not start a drag.
  const bool popup_at_start = memory.get_or<bool>(slots::context_menu_open_at_frame_start, false);
  const bool pressed = !popup_at_start && ctx.primary_pressed;
  if (ctx.selection.empty()) return {};
  const bool may_proceed = ctx.shape_drag_in_progress;

  if (pressed) {
    if (!may_proceed) return {};
    StartCopies starts;
    const std::vector<Shape>& shapes = doc.drawing.shapes();
    for (std::size_t index : ctx.selection)
      if (index < shapes.size()) starts.insert_or_assign(index, shapes[index]);
    // The copies are taken before anything moves, as the snapped positions and the undo step both
    // start from them.
    memory.set(slots::original_drag_shapes, std::move(starts));
    memory.set(slots::snap_accum_delta, Point{});
    // Lines kept from an earlier drag may have been measured with another selection left out.
    memory.remove(slots::other_shape_lines);
  }
  // The release frame has to pass even though the button is no longer down, or the move would
  // never be recorded.
  if (!may_proceed || !(ctx.primary_down || released)) return {};

  Point movement;
  // Without a pointer position over the canvas the movement stays zero, but a release is still
  // handled.
  if (ctx.hover) {
    const Point p = *ctx.hover;
    // Both pointer positions are converted and then subtracted, which cancels the canvas origin
    // and leaves only the scale and direction of the axes.
    const Point before{p.x - ctx.pointer_delta.x, p.y - ctx.pointer_delta.y};
    const Point now_world = ctx.transformer.to_world(p);
    const Point before_world = ctx.transformer.to_world(before);
    movement = {now_world.x - before_world.x, now_world.y - before_world.y};
    // A value that is not finite would otherwise stay in the running total and spoil each later
    // frame of the drag.
    if (!std::isfinite(movement.x) || !std::isfinite(movement.y)) movement = {};
  }

  // A local copy, so the mover's reference stays valid when the slots are removed below.
  const StartCopies starts = memory.get_or<StartCopies>(slots::original_drag_shapes, {});
  Mover mover{doc.drawing, starts, released, UndoManager::collecting(), {}};
  // Shift is read each frame, so the mode can change in the middle of a drag.
  if (!input.held.shift) {
    memory.remove(slots::shape_drag_alignment_guides);
    if (doc.snap_to_grid) {
      Point accumulated = memory.get_or<Point>(slots::snap_accum_delta, Point{});
      accumulated = {accumulated.x + movement.x, accumulated.y + movement.y};
      // The total is stored because the snapped position is worked out afresh from the start each
      // frame. Small movements add up until they reach the next grid line instead of being rounded
      // away.
      memory.set(slots::snap_accum_delta, accumulated);
      run_grid(ctx, starts, accumulated, doc.unit, mover);
    } else {
      run_free(ctx, starts, movement, mover);
    }
  } else {
    Point accumulated = memory.get_or<Point>(slots::snap_accum_delta, Point{});
    accumulated = {accumulated.x + movement.x, accumulated.y + movement.y};
    memory.set(slots::snap_accum_delta, accumulated);
    run_alignment(ctx, memory, starts, accumulated, doc, mover);
  }

  if (released) {
    // A moved QR code's stored record follows its shapes within the same
    // step, so that Undo puts the record back with them.
    if (!mover.steps.undo_stack.empty())
      drawing_ops::sync_qr_code_groups_after_shape_drag(doc.drawing, ctx.selection, mover.steps);
    // The whole move is one step, however many shapes it moved, so that a
    // long history limit never splits it.
    doc.undo.add_batch_action(std::move(mover.steps.undo_stack));
    // Removed on release so that no later frame can move shapes from these old copies.
    memory.remove(slots::original_drag_shapes);
    memory.remove(slots::snap_accum_delta);
    memory.remove(slots::other_shape_lines);
    memory.remove(slots::shape_drag_alignment_guides);
  }
  return mover.result;
}

// The release above clears the other drag slots but not this flag, so the caller has to pass false
// once the shapes stop moving.
void save_drag_state(ui_memory::UiMemory& memory, bool shapes_moving) {
  memory.set<bool>(slots::shape_drag_in_progress, shapes_moving);
}

}  // namespace app::canvas::shape_drag
