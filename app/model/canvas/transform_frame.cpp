// One canvas frame of the transform tool: the members the box covers, the
// box and its handles, hovering, pressing, the drag steps and the release
// that records the whole selection as one undo step.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/canvas/transform_tool.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/qr_payload.hpp"

namespace app::canvas::transform_tool {

namespace transform_frame {

using core::drawing::Drawing;
using core::drawing::Shape;
using core::undo_manager::UndoManager;
using Snapshots = std::vector<std::pair<std::size_t, Shape>>;

// Window pixels, measured from the press; a distance of exactly this much still counts as inside.
// Only resizing and rotating use it, moving starts at once.
constexpr float kDeadZone = 4.0f;

// Writes a shape exactly as given, revision included, without a step.
void put_exact(Drawing& drawing, std::size_t index, Shape shape) {
  if (index >= drawing.shapes().size()) return;
  // Records a change whose earlier state is the wanted shape and whose later state is the present
  // one, then undoes it. The drawing thus takes the earlier state as it stands, old revision
  // included, and the scratch history is dropped.
  UndoManager scratch = UndoManager::collecting();
  scratch.add_shape_modified_action(index, std::move(shape), drawing.shapes()[index]);
  if (core::undo_manager::UndoAction* step = scratch.undo_last_action()) drawing.apply_undo(*step);
}

// Writes a shape with a new revision and no step; returns the revision it
// carries now.
std::uint64_t write_live(Drawing& drawing, std::size_t index, Shape shape) {
  // The index is not checked here. During a drag it stays in range because drag_still_valid
  // compares the shape count before any step runs.
  shape.geometry_revision = drawing.next_shape_geometry_revision();
  UndoManager scratch = UndoManager::collecting();
  drawing.modify_shape(index, std::move(shape), scratch);
  return drawing.shapes()[index].geometry_revision;
}

// For these kinds the angle of the box comes from kept_angle in the tool's state once the tool has
// turned them, rather than from the shape alone.
bool is_kind_region_or_path(const Shape& shape) {
  return std::holds_alternative<core::drawing::Region>(shape.geometry) ||
         std::holds_alternative<core::drawing::JoinedPath>(shape.geometry);
}

// Two or more distinct valid selected shapes are the members, sorted and without duplicates: {3,
// 1, 3} gives {1, 3}. With fewer, the anchor's whole vector group is taken, and failing that the
// anchor by itself, so the result is never empty. The anchor must be a valid index.
std::vector<std::size_t> members_of(const Drawing& drawing, const std::vector<std::size_t>& selection,
                                    std::size_t anchor) {
  std::vector<std::size_t> members;
  for (const std::size_t index : selection) {
    if (index < drawing.shapes().size()) members.push_back(index);
  }
  if (members.size() >= 2) {
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
  }
  if (members.size() < 2) members = drawing.indices_sharing_vector_group(anchor);
  if (members.empty()) members.push_back(anchor);
  return members;
}

// Whether the drawing is still the one the drag started on, with the same
// shapes: neither the caller's generation nor the shape count changed.
bool drag_still_valid(const TransformState& state, const Drawing& drawing, std::uint64_t generation) {
  // With no drag under way there is nothing that could have become stale.
  if (!state.snapshots) return true;
  return drawing.shapes().size() == state.drag_shape_count && generation == state.drag_generation;
}

// The working set of a single call to update_transform_tool: references to the state, drawing and
// input, plus facts about the anchor worked out once. It must not outlive that call. The step
// methods rely on the snapshots and starting values that start_drag stores in the state.
struct Frame {
  TransformState& state;
  Drawing& drawing;
  const CoordinateTransformer& transformer;
  const TransformFrameInput& in;
  std::size_t anchor = 0;
  bool single_qr = false;
  // The anchor's text with the open editor's edits applied, so that box and resize follow what is
  // on screen; set only when the anchor is a text.
  std::optional<core::drawing::ShapeGeometry> live_text;
  Obb box;

  WorldVector world(Point p) const {
    return {transformer.inverse_transform_x(p.x), transformer.inverse_transform_y(p.y)};
  }

  // The slot is a position in the snapshots, not a shape index. live_revisions runs parallel to
  // them and must be updated with each write, because abort_transform_drag finds the shapes again
  // by these revisions.
  void write(std::size_t slot, Shape shape) {
    const std::size_t index = (*state.snapshots)[slot].first;
    state.live_revisions[slot] = write_live(drawing, index, std::move(shape));
  }

  void restore_all() {
    for (std::size_t i = 0; i < state.snapshots->size(); ++i) {
      const auto& [index, shape] = (*state.snapshots)[i];
      put_exact(drawing, index, shape);
      state.live_revisions[i] = shape.geometry_revision;
    }
    // Without this the group's box would keep the size of the last resize step although the shapes
    // are back at their snapshots.
    state.resized_group_box.reset();
  }

  // Returns whether shapes changed.
  bool move_step() {
    if (!in.pointer) return false;
    const Point now = *in.pointer;
    const Point before{now.x - in.pointer_delta.x, now.y - in.pointer_delta.y};
    const WorldVector a = world(before);
    const WorldVector b = world(now);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    for (std::size_t i = 0; i < state.snapshots->size(); ++i) {
      const std::size_t index = (*state.snapshots)[i].first;
      write(i, drawing.shapes()[index].offset(dx, dy));
    }
    if (state.member_indices.size() >= 2) {
      // A group's pivot and turned box are stored rather than derived from its shapes, so they
      // have to be shifted by the same amount.
      if (state.kept_pivot) state.kept_pivot = WorldVector{state.kept_pivot->x + dx, state.kept_pivot->y + dy};
      if (state.group_box) {
        state.group_box->center_x += dx;
        state.group_box->center_y += dy;
      }
    }
    return true;
  }

  // Computes every member from its snapshot and the box at the press, so rounding does not build
  // up over a long drag and the outcome depends only on where the pointer is now. The caller has
  // checked that the start box, start pointer and pointer are present.
  bool resize_step() {
    ResizeStep step;
    step.handle = state.active_handle;
    step.start_box = *state.drag_start_box;
    // The stored start pointer is in window pixels despite its type, hence the conversion at this
    // point.
    step.start_pointer = world({state.drag_start_pointer->x, state.drag_start_pointer->y});
    step.pointer = world(*in.pointer);
    step.shift = in.shift;
    step.single_qr = single_qr;
    step.live_text = live_text;
    std::vector<Shape> resized = resize_members(step, *state.snapshots);
    for (std::size_t i = 0; i < resized.size(); ++i) write(i, std::move(resized[i]));
    // Only a group that keeps a stored box needs this; without one, the box is the union of the
    // members and follows them by itself.
    if (state.group_box && state.member_indices.size() >= 2) state.resized_group_box = resized_box(step);
    return true;
  }

  bool rotate_step() {
    const WorldVector pivot = state.rotation_pivot.value_or(
        WorldVector{state.drag_start_box->center_x, state.drag_start_box->center_y});
    const WorldVector p = world(*in.pointer);
    const WorldVector v{p.x - pivot.x, p.y - pivot.y};
    // Within half a world unit of the pivot the direction swings wildly for tiny movements.
    // Forgetting the last vector means turning resumes from wherever the pointer leaves this
    // circle, without a jump.
    if (v.x * v.x + v.y * v.y < 0.25f) {
      state.last_pointer_vector.reset();
    } else {
      if (state.last_pointer_vector) {
        const WorldVector u = *state.last_pointer_vector;
        // Signed angle from the last vector to this one, by cross and dot product: from (1, 0) to
        // (0, 1) it is atan2(1, 0), or +90 degrees. Summing these small turns lets the total pass
        // 180 degrees, which a single angle measured from the press could not.
        const float a = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
        if (std::isfinite(a) && std::abs(a) >= 0.00001f) state.accumulated_rotation += a * 57.29578f;
      }
      state.last_pointer_vector = v;
    }
    // Snapping works on a copy of the sum. The raw sum goes on collecting small movements, which
    // would otherwise be lost between two snap positions.
    const float applied = snapped_rotation(state.accumulated_rotation, in.shift);
    state.applied_rotation = applied;
    const Snapshots& shots = *state.snapshots;
    if (shots.size() >= 2) {
      const bool all_lines = std::all_of(shots.begin(), shots.end(), [](const auto& s) {
        return std::holds_alternative<core::drawing::Polyline>(s.second.geometry);
      });
      // Members turn about the shared pivot from their snapshots by the whole angle since the
      // press, not by this frame's share.
      for (std::size_t i = 0; i < shots.size(); ++i) {
        write(i, all_lines ? rotate_polyline_shape_world_about(shots[i].second, pivot.x, pivot.y, applied)
                           : rotate_selection_member_about(shots[i].second, pivot.x, pivot.y, applied));
      }
      return true;
    }
    // From here on one shape is turned. Its snapshot has to be the anchor's, because the starting
    // angle was read from the anchor.
    if (shots.empty() || shots[0].first != anchor || !state.drag_start_rotation) return false;
    // The shape's absolute angle, while applied is only the turn since the press. It can exceed a
    // full turn, as 350 + 20 = 370, so kept_angle takes it normalised.
    const float total = *state.drag_start_rotation + applied;
    Shape copy = shots[0].second;
    namespace d = core::drawing;
    if (std::holds_alternative<d::RasterImage>(copy.geometry)) {
      copy = rotate_selection_member_about(copy, pivot.x, pivot.y, applied);
    } else if (auto* region = std::get_if<d::Region>(&copy.geometry)) {
      rotate_region_components_about(region->components, pivot.x, pivot.y, applied);
      state.region_rotated = true;
      state.kept_angle = normalize_angle(total);
      region->rotation = state.kept_angle;
      const Obb own = get_obb(copy, true, true, pivot, state.kept_angle);
      // The box is measured again at the new angle and the shape shifted until its centre lies on
      // the pivot. With the pivot at (50, 50) and a measured centre of (50.2, 49.9) the shift is
      // (-0.2, 0.1). This stops the shape from wandering as it turns.
      copy = copy.offset(pivot.x - own.center_x, pivot.y - own.center_y);
    } else if (auto* path = std::get_if<d::JoinedPath>(&copy.geometry)) {
      path->segments = rotate_joined_path_segments(path->segments, pivot.x, pivot.y, applied);
      // The path's segments are turned directly and no angle is written to the path here;
      // kept_angle carries it for the box.
      state.region_rotated = true;
      state.kept_angle = normalize_angle(total);
      const Obb own = get_obb(copy, true, true, pivot, state.kept_angle);
      copy = copy.offset(pivot.x - own.center_x, pivot.y - own.center_y);
    } else if (auto* arc = std::get_if<d::Arc>(&copy.geometry)) {
      // The centre of an arc's circle is generally not the centre of its box, so it has to travel
      // round the pivot as well: at 90 degrees an offset of (10, 0) becomes (0, 10). The stored
      // rotation is set afterwards.
      const float c = std::cos(applied * 0.017453292f);
      const float s = std::sin(applied * 0.017453292f);
      const float x = arc->center_x - pivot.x;
      const float y = arc->center_y - pivot.y;
      arc->center_x = pivot.x + (c * x - s * y);
      arc->center_y = pivot.y + (s * x + c * y);
      set_shape_rotation_deg(copy, total);
    } else {
      set_shape_rotation_deg(copy, total);
      // Turning the stored angle of these two kinds can move the middle of their box, so they are
      // brought back onto the pivot as above.
      if (std::holds_alternative<d::Polyline>(copy.geometry) || std::holds_alternative<d::Text>(copy.geometry)) {
        const Obb own = get_obb_previewed(copy, true, state.region_rotated, pivot, state.kept_angle, live_text);
        copy = copy.offset(pivot.x - own.center_x, pivot.y - own.center_y);
      }
    }
    copy.wrap_stored_rotations();
    write(0, std::move(copy));
    return true;
  }

  // Freezes what the drag is measured from: pointer, box, a copy of each member, and the shape
  // count and generation that drag_still_valid compares. It needs a pointer and must run before
  // any live write, or the snapshots would hold shapes already altered.
  void start_drag(TransformHandle handle) {
    state.active_handle = handle;
    state.drag_start_pointer = WorldVector{in.pointer->x, in.pointer->y};
    state.drag_start_box = box;
    Snapshots shots;
    for (const std::size_t index : state.member_indices) shots.emplace_back(index, drawing.shapes()[index]);
    state.live_revisions.clear();
    // Until the first write, the shapes in the drawing still carry their snapshots' revisions.
    for (const auto& shot : shots) state.live_revisions.push_back(shot.second.geometry_revision);
    state.snapshots = std::move(shots);
    state.drag_shape_count = drawing.shapes().size();
    state.drag_generation = in.document_generation;
    const Shape& anchor_shape = drawing.shapes()[anchor];
    const bool several = state.member_indices.size() >= 2;
    if (handle == TransformHandle::Rotate) {
      if (several) {
        // The first turn of a group stores its box and pivot. Later turns reuse them, so the box
        // stays at its angle instead of falling back to an upright union of the members.
        if (!state.group_box) {
          state.group_box = box;
          state.kept_pivot = WorldVector{box.center_x, box.center_y};
        }
        state.rotation_pivot = state.kept_pivot;
      }
      // This flag and region_rotated outlast the drag; selection_box reads them to go on showing a
      // turned box until the members change or the tool is switched off.
      if (std::holds_alternative<core::drawing::Polyline>(anchor_shape.geometry)) state.polyline_rotated = true;
      if (is_kind_region_or_path(anchor_shape)) {
        state.region_rotated = true;
        state.kept_pivot = WorldVector{box.center_x, box.center_y};
      }
      WorldVector pivot{box.center_x, box.center_y};
      if (!several) {
        state.rotation_pivot = pivot;
      } else if (state.rotation_pivot) {
        pivot = *state.rotation_pivot;
      }
      state.drag_start_rotation = shape_rotation_deg(anchor_shape);
      const WorldVector p = world(*in.pointer);
      // Measured at the press, so the first rotate step adds only what the pointer has moved since
      // then.
      state.last_pointer_vector = WorldVector{p.x - pivot.x, p.y - pivot.y};
      state.accumulated_rotation = 0.0f;
      state.applied_rotation = 0.0f;
    } else if (single_qr && handle != TransformHandle::Move) {
      // The lower bound keeps the size above zero, as the live scale later divides by it.
      state.qr_base_size = std::max({box.half_width, box.half_height, 0.005f});
      state.qr_live_scale = 1.0f;
    }
  }

  // A single shape is measured afresh from its geometry. A group shows its resized box during a
  // resize, otherwise its stored box, and the union of its members while none is stored.
  Obb selection_box() const {
    const Shape& a = drawing.shapes()[anchor];
    if (state.member_indices.size() < 2) {
      const bool line = std::holds_alternative<core::drawing::Polyline>(a.geometry);
      const bool region = is_kind_region_or_path(a);
      std::optional<WorldVector> pivot;
      if (region && state.region_rotated) {
        pivot = state.kept_pivot;
      } else if (std::holds_alternative<core::drawing::Arc>(a.geometry) &&
                 state.active_handle == TransformHandle::Rotate) {
        // While an arc turns, its box is measured about the pivot fixed at the press.
        pivot = state.rotation_pivot;
      }
      return get_obb_previewed(a, !line || state.polyline_rotated, !region || state.region_rotated, pivot,
                               state.kept_angle, live_text);
    }
    if (state.group_box && state.resized_group_box && is_resize_handle(state.active_handle)) {
      return *state.resized_group_box;
    }
    if (state.group_box) {
      Obb out = *state.group_box;
      if (state.kept_pivot) {
        out.center_x = state.kept_pivot->x;
        out.center_y = state.kept_pivot->y;
      }
      // The stored angle is not updated until the release, so the turn in progress is added for
      // display: 30 stored and 15 applied show as 45.
      const float extra = state.active_handle == TransformHandle::Rotate ? state.applied_rotation : 0.0f;
      out.rotation_deg = normalize_angle(out.rotation_deg + extra);
      return out;
    }
    return union_box(drawing.shapes(), state.member_indices);
  }

  // A resized QR code is drawn anew at its new size, so that its modules
  // stay square; its stored record follows, as part of the same step.
  void rebuild_resized_qr_codes(UndoManager& steps) {
    for (const auto& [index, snapshot] : *state.snapshots) {
      // Both the snapshot and the present shape must be QR codes with a stored record; anything
      // else keeps its resized geometry.
      if (!core::qr_code::is_qr_code_shape(snapshot, drawing.qr_code_groups)) continue;
      if (index >= drawing.shapes().size()) continue;
      const Shape& current = drawing.shapes()[index];
      if (!current.vector_group_id || !core::qr_code::is_qr_code_shape(current, drawing.qr_code_groups)) continue;
      const auto record = drawing.qr_code_groups.find(*current.vector_group_id);
      if (record == drawing.qr_code_groups.end()) continue;
      const auto old_box = snapshot.bounding_box();
      const auto new_box = current.bounding_box();
      const float old_side = std::max(old_box.width(), old_box.height());
      const float new_side = std::max(new_box.width(), new_box.height());
      // The stored size grows in the ratio of the longer sides: from 20 to 30 is a factor of 1.5,
      // so a record of 25 becomes 37.5. The lower bounds avoid a division by zero and keep the new
      // size at 1 or more.
      const float factor = std::max(new_side / std::max(old_side, 0.000001f), 0.000001f);
      const float size = std::max(factor * record->second.total_size_mm, 1.0f);
      const float cx = (new_box.min_x + new_box.max_x) / 2.0f;
      const float cy = (new_box.min_y + new_box.max_y) / 2.0f;
      const auto* region = std::get_if<core::drawing::Region>(&current.geometry);
      const float rotation = region != nullptr ? region->rotation : 0.0f;
      auto rebuilt = core::qr_code::rebuild_qr_region_geometry(record->second, cx, cy, size, rotation);
      // If the code cannot be rebuilt, the stretched shape and the old record are both left as
      // they are.
      if (!rebuilt) continue;
      Shape redrawn = current;
      redrawn.geometry = std::move(rebuilt.value());
      for (std::size_t i = 0; i < state.snapshots->size(); ++i) {
        // Goes through write so that live_revisions follows the redrawn shape.
        if ((*state.snapshots)[i].first == index) write(i, std::move(redrawn));
      }
      // The old record is copied before it is altered, since the undo action needs both sides.
      core::qr_code::StoredQrCode before = record->second;
      record->second.total_size_mm = size;
      record->second.center_x = cx;
      record->second.center_y = cy;
      steps.add_qr_record_replaced_action(record->first, std::move(before), record->second);
    }
  }

  // A QR code moved or turned without a resize keeps its size; its stored
  // centre follows its shapes' box, as part of the same step, so that an
  // undo puts the record back with the shapes.
  void recentre_moved_qr_codes(UndoManager& steps) {
    const std::vector<Shape>& shapes = drawing.shapes();
    std::vector<std::uint32_t> done;
    for (const auto& [index, snapshot] : *state.snapshots) {
      if (index >= shapes.size()) continue;
      const Shape& current = shapes[index];
      if (!current.vector_group_id || !core::qr_code::is_qr_code_shape(current, drawing.qr_code_groups)) continue;
      const std::uint32_t id = *current.vector_group_id;
      // Several members may belong to one code; its record is handled once for the whole group.
      if (std::find(done.begin(), done.end(), id) != done.end()) continue;
      done.push_back(id);
      const auto record = drawing.qr_code_groups.find(id);
      if (record == drawing.qr_code_groups.end()) continue;
      float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
      // The box covers every shape of the group in the drawing, not just those being dragged.
      // Shapes without a group compare unequal to the id and are passed over.
      for (const Shape& member : shapes) {
        if (member.vector_group_id != id) continue;
        const auto box = member.bounding_box();
        min_x = std::min(min_x, box.min_x);
        min_y = std::min(min_y, box.min_y);
        max_x = std::max(max_x, box.max_x);
        max_y = std::max(max_y, box.max_y);
      }
      // Written as a negation so that a box with no extent, an empty one and a NaN are all
      // skipped.
      if (!(std::max(max_x - min_x, max_y - min_y) > 0.0f)) continue;
      const float cx = (min_x + max_x) / 2.0f;
      const float cy = (min_y + max_y) / 2.0f;
      // An unmoved code adds nothing, so it does not cause an undo step by itself.
      if (record->second.center_x == cx && record->second.center_y == cy) continue;
      core::qr_code::StoredQrCode before = record->second;
      record->second.center_x = cx;
      record->second.center_y = cy;
      steps.add_qr_record_replaced_action(record->first, std::move(before), record->second);
    }
  }

  // Puts the snapshots back and records what changed as one undo step.
  bool commit(UndoManager& undo, bool rebuild_qr) {
    UndoManager steps = UndoManager::collecting();
    // The QR work comes first because it may write new geometry, which the loop below then picks
    // up as the final shape.
    if (rebuild_qr) {
      rebuild_resized_qr_codes(steps);
    } else {
      recentre_moved_qr_codes(steps);
    }
    bool changed = !steps.undo_stack.empty();
    for (const auto& [index, snapshot] : *state.snapshots) {
      if (index >= drawing.shapes().size()) continue;
      // Copied before the snapshot overwrites it. Putting the snapshot back first makes the
      // recorded change run from the press to the release, with none of the live steps between.
      Shape current = drawing.shapes()[index];
      put_exact(drawing, index, snapshot);
      // The call stands to the left of the or, so it runs for every member even after one has
      // changed.
      changed = drawing.modify_shape(index, std::move(current), steps) || changed;
    }
    undo.add_batch_action(std::move(steps.undo_stack));
    return changed;
  }
};

}  // namespace transform_frame

// Undoes a drag without a history step and clears it. Shapes are looked up by the revision of
// their last live write, not by index, since shapes may have been added or removed meanwhile. One
// whose revision is no longer found was changed or deleted elsewhere and is left alone.
void abort_transform_drag(TransformState& state, core::drawing::Drawing& drawing) {
  using namespace transform_frame;
  if (state.snapshots) {
    for (std::size_t i = 0; i < state.snapshots->size() && i < state.live_revisions.size(); ++i) {
      const std::uint64_t revision = state.live_revisions[i];
      const auto& shapes = drawing.shapes();
      const auto found = std::find_if(shapes.begin(), shapes.end(),
                                      [revision](const Shape& s) { return s.geometry_revision == revision; });
      if (found != shapes.end()) {
        put_exact(drawing, static_cast<std::size_t>(found - shapes.begin()), (*state.snapshots)[i].second);
      }
    }
  }
  state.clear_drag();
}

// Works on a copy of the stored state, which is written back on each way out. The order matters: a
// stale drag is dropped first, then anchor and members are settled, the box is measured, and only
// then are press, hold and release handled, each using what came before.
TransformFrameResult update_transform_tool(ui_memory::UiMemory& memory, core::drawing::Drawing& drawing,
                                           std::optional<std::size_t> given_anchor,
                                           const CoordinateTransformer& transformer,
                                           const TransformFrameInput& in, core::undo_manager::UndoManager& undo) {
  using namespace transform_frame;
  TransformFrameResult result;
  TransformState state = read_state(memory);
  // Forgets the members and the turned box kept for them. The fields of a running drag are not
  // touched.
  auto reset_memory = [&state] {
    state.anchor_index.reset();
    state.member_indices.clear();
    state.polyline_rotated = false;
    state.region_rotated = false;
    state.kept_angle = 0.0f;
    state.kept_pivot.reset();
    state.group_box.reset();
  };
  // Removed up front, so that the early returns leave no old overlay behind.
  memory.remove(slots::transform_tool_overlay);
  if (!state.active) {
    reset_memory();
    write_state(memory, state);
    return result;
  }

  // A drag whose shapes were changed or replaced under it is abandoned.
  if (state.snapshots && !drag_still_valid(state, drawing, in.document_generation)) {
    abort_transform_drag(state, drawing);
    result.aborted = true;
  }

  const auto selection = memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  const std::size_t count = drawing.shapes().size();
  std::optional<std::size_t> anchor;
  // The given anchor wins if it is valid, otherwise the last selected shape: with 3 shapes, a
  // given 5 and a selection of {0, 2}, the anchor is 2.
  if (given_anchor && *given_anchor < count) {
    anchor = given_anchor;
  } else if (!selection.empty() && selection.back() < count) {
    anchor = selection.back();
  }
  if (!anchor) {
    state.clear_drag();
    state.hovered_handle = TransformHandle::None;
    reset_memory();
    state.qr_base_size.reset();
    state.qr_live_scale.reset();
    write_state(memory, state);
    return result;
  }

  const std::vector<std::size_t> members = members_of(drawing, selection, *anchor);
  // A kept angle, pivot or box describes one particular set of shapes, so a different set starts
  // afresh. Sorting in members_of means that the order in which shapes were selected does not
  // count as a change.
  if (members != state.member_indices) {
    state.anchor_index = anchor;
    state.member_indices = members;
    state.polyline_rotated = false;
    state.region_rotated = false;
    state.kept_angle = 0.0f;
    state.group_box.reset();
    state.kept_pivot.reset();
    state.qr_base_size.reset();
    state.qr_live_scale.reset();
  }

  Frame frame{state, drawing, transformer, in, 0, false, std::nullopt, Obb{}};
  frame.anchor = *anchor;
  const Shape& anchor_shape = drawing.shapes()[*anchor];
  frame.single_qr =
      members.size() == 1 && core::qr_code::is_qr_code_shape(anchor_shape, drawing.qr_code_groups);
  // A group may always be turned, even if it holds circles or 3D models; alone, those two kinds
  // may not.
  result.rotation_allowed = members.size() >= 2 || (!std::holds_alternative<core::drawing::Circle>(anchor_shape.geometry) &&
                                                        !std::holds_alternative<core::drawing::Model3d>(anchor_shape.geometry));
  if (std::holds_alternative<core::drawing::Text>(anchor_shape.geometry)) {
    frame.live_text = drawing_ops::edit_text_live::geometry_with_live_edits(memory, *anchor, anchor_shape.geometry);
  }
  frame.box = frame.selection_box();
  TransformLayout layout = compute_layout(frame.box, transformer);
  if (members.size() == 1) {
    result.outline = std::visit(
        [](const auto& g) {
          using G = std::decay_t<decltype(g)>;
          return std::is_same_v<G, core::drawing::Square> || std::is_same_v<G, core::drawing::Circle> ||
                 std::is_same_v<G, core::drawing::RasterImage> || std::is_same_v<G, core::drawing::Model3d>;
        },
        anchor_shape.geometry);
  }

  // A menu open when the frame began holds back the press and the drag steps, but not the release
  // below.
  const bool pressed = in.pressed && !in.context_menu_open_at_frame_start;
  const bool held = in.held && !in.context_menu_open_at_frame_start;
  if (in.pointer && in.inside) {
    // The hovered handle is frozen during a drag, so passing over another one does not change it.
    if (state.active_handle == TransformHandle::None) {
      state.hovered_handle = hit_test(layout, result.rotation_allowed, in.pointer->x, in.pointer->y);
    }
    if (pressed && state.active_handle == TransformHandle::None) {
      const TransformHandle hit = hit_test(layout, result.rotation_allowed, in.pointer->x, in.pointer->y);
      if (hit != TransformHandle::None) {
        frame.start_drag(hit);
        result.consumed = true;
      }
    }
  }

  // There is no test for being inside the canvas here, so a drag continues when the pointer leaves
  // it. The press above needs that test.
  if (held && state.active_handle != TransformHandle::None) {
    result.consumed = true;
    if (state.snapshots && state.drag_start_pointer && state.drag_start_box && in.pointer) {
      if (state.active_handle == TransformHandle::Move) {
        result.changed = frame.move_step() || result.changed;
      } else {
        const float dx = in.pointer->x - state.drag_start_pointer->x;
        const float dy = in.pointer->y - state.drag_start_pointer->y;
        // Offsets of 3 and 2 pixels are a distance of 3.6 and put the shapes back as they were at
        // the press, so returning to the start cancels a resize live. Beyond the zone the full
        // distance from the press counts, not just the part past 4.
        if (std::hypot(dx, dy) <= kDeadZone) {
          frame.restore_all();
        } else if (state.active_handle == TransformHandle::Rotate) {
          result.changed = frame.rotate_step() || result.changed;
        } else {
          result.changed = frame.resize_step() || result.changed;
          if (frame.single_qr && state.qr_base_size && *state.qr_base_size > 0.000001f) {
            // The box is measured again because the resize step has just rewritten the shape. A
            // base of 10 and a half size now of 15 give a live scale of 1.5.
            const Obb now = frame.selection_box();
            state.qr_live_scale =
                std::max(std::max({now.half_width, now.half_height, 0.005f}) / *state.qr_base_size, 0.000001f);
          }
        }
      }
      result.repaint = true;
    }
  }

  if (in.released && state.active_handle != TransformHandle::None) {
    if (members.size() >= 2 && state.active_handle == TransformHandle::Rotate && state.group_box) {
      // The finished turn becomes part of the stored box; this has to happen before clear_drag
      // below.
      state.group_box->rotation_deg = normalize_angle(state.group_box->rotation_deg + state.applied_rotation);
    }
    // A resized group keeps its turned box, stretched as its shapes were.
    if (members.size() >= 2 && is_resize_handle(state.active_handle) && state.group_box &&
        state.resized_group_box) {
      state.group_box = *state.resized_group_box;
      state.kept_pivot = WorldVector{state.resized_group_box->center_x, state.resized_group_box->center_y};
    }
    if (state.snapshots) {
      // Decided while the active handle is still known; a move or turn takes the recentring path
      // in commit instead.
      const bool rebuild_qr = is_resize_handle(state.active_handle) &&
                              core::qr_code::is_qr_code_shape(drawing.shapes()[*anchor], drawing.qr_code_groups);
      result.changed = frame.commit(undo, rebuild_qr) || result.changed;
      // The selection becomes the full member list, so dragging one shape of a vector group leaves
      // the whole group selected.
      memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, members);
    }
    state.clear_drag();
    result.consumed = true;
    result.released = true;
  }

  result.cursor = cursor_for(state.active_handle, state.hovered_handle);
  if (state.hovered_handle != TransformHandle::None) result.consumed = true;
  // Several shapes: the box follows this frame's drag.
  if (members.size() >= 2) layout = compute_layout(frame.selection_box(), transformer);
  result.layout = layout;
  memory.set<TransformOverlay>(slots::transform_tool_overlay,
                               TransformOverlay{layout, result.rotation_allowed, result.outline, state.active_handle,
                                                state.hovered_handle});
  write_state(memory, state);
  return result;
}

}  // namespace app::canvas::transform_tool

namespace app::project_screen {

// The frame's plain way to end the tool: a drag ends with the shapes put
// back as they were at its press.
void ProjectServices::switch_off_transform_tool(FrameState& frame) {
  namespace tt = canvas::transform_tool;
  // Marking the tool inactive also makes the next update_transform_tool call forget the kept box
  // and members. The state is written last, so that the cleared drag is stored with it.
  tt::TransformState state = tt::read_state(frame.memory);
  state.active = false;
  state.auto_activated = false;
  tt::abort_transform_drag(state, frame.project().drawing());
  tt::write_state(frame.memory, state);
}

}  // namespace app::project_screen
