#pragma once
// The node-edit tool: corner handles on the knots of the selected shape and
// midpoint handles on its segments. Dragging a corner moves its knot,
// dragging a midpoint inserts a knot there and moves it, and a click on a
// segment away from the handles inserts a knot under the pointer. The shape
// follows the pointer live and each gesture becomes one undo step; an
// edited shape is always written back as a polyline, a smooth one sampled
// densely with its knot count kept in `node_edit_smooth`.
//
// Positions called "window" are the toolkit's pixels (y down); "world" are
// project units (y up).

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app/model/node_edit/node_edit_session.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core_types/units.hpp"

namespace core::drawing {
class Drawing;
}
namespace core::undo_manager {
class UndoManager;
}
namespace app::state {
struct NodeEditDraftState;
}

namespace app::canvas::node_edit {

// Handles and segments are picked strictly within this many pixels.
inline constexpr float kNodeEditPickPixels = 12.0f;

// --- the session ---------------------------------------------------------------

// Keeps the session of shape `index` while it drags or while the shape's
// geometry is still the one it wrote; otherwise builds a fresh one, or
// drops it for an index out of range or a shape that has no knots.
void sync_session(state::NodeEditDraftState& state, const core::drawing::Drawing& drawing, std::size_t index);

void begin_corner_drag(NodeEditSession& session, std::size_t knot, const core::drawing::Shape& shape);
// Inserts the midpoint handle of `segment` as a knot and drags it.
void begin_mid_edge_drag(NodeEditSession& session, std::size_t segment, const core::drawing::Shape& shape);
// Inserts `point` after knot `segment`, without a drag.
void insert_on_segment(NodeEditSession& session, std::size_t segment, const core::drawing::Shape& shape,
                       PointF32 point);

// After a knot was inserted behind knot `segment`: corner keys and the start
// index past it move up by one.
void remap_meta_after_insert(NodeEditSession& session, std::size_t segment);

// Writes the session into `shape` as a polyline of world points (rotation
// 0). A closed ring is closed by repeating its first point and takes the
// winding of its signed area; an open one keeps the meta's winding. Name,
// layer, group and revision stay.
void apply_session_to_shape(core::drawing::Shape& shape, const NodeEditSession& session);

// The midpoint handle of every segment, world: the spline's point at 0.5
// for a smooth session, else the middle of the straight segment.
std::vector<PointF32> midpoint_handles(const NodeEditSession& session);

// --- picking ---------------------------------------------------------------------

// The nearest corner handle strictly within `radius` (the first of equally
// near ones), replaced by a midpoint handle only when one is strictly
// nearer.
HandleHit hit_test_handles(Point pointer, float radius, std::span<const Point> corners, std::span<const Point> mids);

// The nearest segment strictly within `radius`; none when `give_way` and a
// handle lies strictly within it. Degenerate segments are never hit.
std::optional<std::size_t> hit_test_segment(std::span<const Point> knots, std::span<const Point> mids, bool closed,
                                            bool give_way, Point pointer, float radius);

// --- placing ---------------------------------------------------------------------

struct SnapChoice {
  bool to_points = false;
  bool to_grid = false;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
};

// A shape point when one is near and point snapping is on; otherwise the
// grid point when grid snapping is on; otherwise the point itself.
PointF32 snap_world(std::span<const core::drawing::Shape> shapes, const SnapChoice& snap, PointF32 world,
                    float pixels_per_unit);

// The pointer in world units, snapped; with Shift during a drag, kept on the
// horizontal or vertical line through the drag's start (horizontal when the
// vertical offset is not larger).
PointF32 screen_to_world_snapped(const CoordinateTransformer& transform, Point pointer,
                                 std::span<const core::drawing::Shape> shapes, const SnapChoice& snap,
                                 const NodeEditSession& session, bool shift_held, float pixels_per_unit);

// The pointer projected on the screen segment from a to b, in world units.
PointF32 project_world_on_segment(const CoordinateTransformer& transform, Point pointer, PointF32 a, PointF32 b);

// --- the tool, once a frame ------------------------------------------------------

struct NodeEditInput {
  std::optional<Point> pointer{};  // window pixels
  bool pointer_inside = false;     // over the canvas
  bool pressed = false;
  bool held = false;
  bool released = false;
  bool clicked = false;
  bool shift_held = false;
  bool menu_open_at_frame_start = false;
};

struct NodeEditFrame {
  bool busy = false;     // the tool owned the pointer
  bool changed = false;  // the drawing changed
  bool grab_cursor = false;
};

NodeEditFrame update_node_edit_tool(const NodeEditInput& input, std::optional<state::NodeEditDraftState>& state,
                                    core::drawing::Drawing& drawing, std::optional<std::size_t> primary_shape,
                                    std::span<const std::size_t> canvas_selection,
                                    const CoordinateTransformer& transform, const SnapChoice& snap,
                                    core::undo_manager::UndoManager& undo, float pixels_per_unit);

// Whether the tool keeps the pointer from the other canvas handlers: a
// session that drags or has a handle under the pointer.
bool node_edit_holds_pointer(const std::optional<state::NodeEditDraftState>& state);

// --- the overlay -------------------------------------------------------------------

struct NodeHandleMark {
  Rect rect;  // window pixels
  bool accent = false;   // filled with the accent colour, else the handle fill
  bool outlined = false;  // a 1-pixel accent outline (corner handles)
  float rounding = 0.0f;
};

// Midpoint handles first, then the corner handles; nothing without a
// session of at least 2 knots.
std::vector<NodeHandleMark> node_edit_overlay(const std::optional<state::NodeEditDraftState>& state,
                                              const CoordinateTransformer& transform);

}  // namespace app::canvas::node_edit
