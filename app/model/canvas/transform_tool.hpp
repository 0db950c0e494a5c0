#pragma once
// The transform tool: an oriented box with eight resize handles, a move
// handle and a rotate ring over the canvas selection. Dragging a handle
// moves, resizes or turns the selected shapes; the drawing holds the live
// result while the button is held and the release records one undo step
// for the whole selection.
//
// Layouts and hit tests work in window pixels; boxes in world units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/transform_state.hpp"
#include "core/shapes/shape.hpp"

namespace core::drawing {
class Drawing;
}
namespace core::undo_manager {
class UndoManager;
}

namespace app::canvas::transform_tool {

TransformState read_state(const ui_memory::UiMemory& memory);
void write_state(ui_memory::UiMemory& memory, const TransformState& state);

// An accelerator click selected a shape: switches the tool on, marked as
// started that way, unless it is already on.
void activate_transform_from_accel_click(ui_memory::UiMemory& memory);
// A click cleared the selection: a tool started by an accelerator click
// goes off; one started from the toolbar stays.
void deactivate_transform_if_auto_on_deselect(ui_memory::UiMemory& memory);

// --- layout, hits, cursors ----------------------------------------------------

struct TransformLayout {
  std::array<Point, 4> corners;         // TopLeft, TopRight, BottomLeft, BottomRight
  std::array<Point, 4> corner_handles;  // same order
  std::array<Point, 4> edge_handles;    // Top, Right, Bottom, Left
  Point center;
};

TransformLayout compute_layout(const Obb& box, const CoordinateTransformer& transformer);
TransformHandle hit_test(const TransformLayout& layout, bool rotation_allowed, float x, float y);

enum class TransformCursor : std::uint8_t {
  unchanged,
  resize_nwse,
  resize_nesw,
  resize_vertical,
  resize_horizontal,
  hand_open,
  hand_closed,
  rotate,
};
// From the dragged handle, else the hovered one.
TransformCursor cursor_for(TransformHandle active, TransformHandle hovered);

// --- boxes and rotations -------------------------------------------------------

// An angle in degrees as the tool stores it: the remainder by 360 with its
// sign, 0 within 0.0001 of a whole turn or when not finite.
float normalize_angle(float degrees);

float shape_rotation_deg(const core::drawing::Shape& shape);
void set_shape_rotation_deg(core::drawing::Shape& shape, float degrees);

struct TextBounds {
  WorldVector min;
  WorldVector max;
  WorldVector pivot;
};
// A text's bounds and pivot in its own frame with the given scale factors;
// none for other kinds.
std::optional<TextBounds> text_bounds_of_geometry(const core::drawing::ShapeGeometry& geometry, float scale_x,
                                                  float scale_y);

Obb get_obb(const core::drawing::Shape& shape, bool polyline_oriented, bool use_kept_angle,
            std::optional<WorldVector> pivot, float kept_angle);
// `get_obb` of a text shown with its panel's uncommitted edits.
Obb get_obb_previewed(const core::drawing::Shape& shape, bool polyline_oriented, bool use_kept_angle,
                      std::optional<WorldVector> pivot, float kept_angle,
                      const std::optional<core::drawing::ShapeGeometry>& live_text);

// The box of several shapes without a remembered group box: the union of
// their world bounds; indices past the end are left out.
Obb union_box(std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> members);

core::drawing::Shape rotate_selection_member_about(const core::drawing::Shape& shape, float pivot_x, float pivot_y,
                                                   float degrees);
core::drawing::Shape rotate_polyline_shape_world_about(const core::drawing::Shape& shape, float pivot_x,
                                                       float pivot_y, float degrees);
void rotate_region_components_about(std::vector<core::drawing::RegionComponent>& components, float pivot_x,
                                    float pivot_y, float degrees);
std::vector<core::drawing::JoinedPathSegment> rotate_joined_path_segments(
    const std::vector<core::drawing::JoinedPathSegment>& segments, float pivot_x, float pivot_y, float degrees);

// The applied angle of a rotate drag: with Shift, a multiple of 45 when the
// raw angle is within 5 of it.
float snapped_rotation(float accumulated, bool shift);

// --- resizing --------------------------------------------------------------------

struct ResizeStep {
  TransformHandle handle = TransformHandle::Right;
  Obb start_box;
  WorldVector start_pointer;  // world
  WorldVector pointer;        // world
  bool shift = false;
  bool single_qr = false;
  // The text geometry with live edits of a single text anchor, if any.
  std::optional<core::drawing::ShapeGeometry> live_text;
};

// The members' snapshots resized by the step, in order.
std::vector<core::drawing::Shape> resize_members(
    const ResizeStep& step, std::span<const std::pair<std::size_t, core::drawing::Shape>> snapshots);

// The start box as the step stretches a shape that keeps no proportions.
Obb resized_box(const ResizeStep& step);

// --- the frame -------------------------------------------------------------------

struct TransformFrameInput {
  std::optional<Point> pointer;  // window pixels
  Point pointer_delta;           // this frame's movement, pixels
  bool pressed = false;
  bool held = false;
  bool released = false;
  bool shift = false;
  bool inside = false;  // the pointer is over the drawing area
  bool context_menu_open_at_frame_start = false;
  // Changes whenever the drawing is replaced or edited outside the tool
  // (a sheet switch, an undo); a drag that sees it change is abandoned.
  std::uint64_t document_generation = 0;
};

struct TransformFrameResult {
  bool consumed = false;
  bool changed = false;
  bool repaint = false;
  bool released = false;  // a drag ended this frame
  bool aborted = false;   // a drag was abandoned because the drawing changed
  TransformCursor cursor = TransformCursor::unchanged;
  // What to draw; none when the tool is off or nothing is selected.
  std::optional<TransformLayout> layout;
  bool rotation_allowed = false;
  bool outline = false;  // the box outline is drawn (one square, circle, raster or model)
};

// What the canvas draws of the tool after a frame, kept under
// "transform_tool_overlay" while the tool is on over a selection.
struct TransformOverlay {
  TransformLayout layout;
  bool rotation_allowed = false;
  bool outline = false;
  TransformHandle active = TransformHandle::None;
  TransformHandle hovered = TransformHandle::None;
};
std::optional<TransformOverlay> read_overlay(const ui_memory::UiMemory& memory);

// The rotate mark beside a corner handle: 13 points of a short arc of
// radius 5 about the point 10 pixels beyond the handle, facing away from
// the centre.
std::array<Point, 13> rotate_mark_arc(Point handle, Point center);

// The names the test state file gives the handle rectangles.
std::string_view handle_name(TransformHandle handle);

// One canvas frame of the tool. `live_text_of` gives a text anchor's
// geometry with the text panel's edits (none: the shape's own).
TransformFrameResult update_transform_tool(ui_memory::UiMemory& memory, core::drawing::Drawing& drawing,
                                           std::optional<std::size_t> anchor,
                                           const CoordinateTransformer& transformer,
                                           const TransformFrameInput& input,
                                           core::undo_manager::UndoManager& undo);

// Ends a drag and puts every member back as it was at the press, found by
// the revision the drag last gave it (so a delete or reorder in between
// never writes over another shape). Nothing is recorded.
void abort_transform_drag(TransformState& state, core::drawing::Drawing& drawing);

}  // namespace app::canvas::transform_tool
