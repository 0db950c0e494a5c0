#pragma once
// The record one canvas frame builds and hands to every canvas handler, and
// the interface-memory keys the canvas reads and writes. Handlers run in a
// fixed order (canvas_frame_steps.hpp); each sees what the earlier ones
// consumed through this record.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/canvas/shape_selection.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::canvas {

// The cursor shapes the canvas asks for.
enum class CanvasCursor : std::uint8_t {
  crosshair,
  grab,
  grabbing,
  pointing_hand,
  text,
  resize_horizontal,
  resize_vertical,
};

// The pointer as the toolkit saw it this frame.
struct PointerState {
  std::optional<Point> hover;
  Point delta{};  // the pointer's movement this frame, window pixels
  bool primary_down = false;
  bool primary_clicked = false;
  bool secondary_clicked = false;
  bool primary_pressed = false;
  bool primary_released = false;
  bool middle_dragging = false;  // the canvas is dragged with the middle button held
  bool over_canvas = false;      // the toolkit has the canvas under the pointer
};

struct CanvasFrameContext {
  // --- view -------------------------------------------------------------
  CanvasLayout layout;
  ZoomState zoom;            // the working copy, written back under "zoom_state"
  Rect material_rect;        // at the current zoom, centred in the canvas, before the pan
  float available_width = 0.0f;
  float available_height = 0.0f;
  float material_width = 0.0f;
  float material_height = 0.0f;
  float pixels_per_unit = 0.0f;
  float screen_height = 0.0f;  // the usable screen height, for wheel steps in pages
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;
  CoordinateTransformer transformer;

  // --- pointer facts (gather_pointer_input) ---------------------------------
  std::optional<Point> hover;
  Point pointer_delta;     // the pointer's movement this frame, window pixels
  Point pointer_from_fit;  // hover minus the fitted rectangle's top-left corner
  bool primary_down = false;
  bool primary_clicked = false;
  bool secondary_clicked = false;
  bool primary_click_for_selection = false;
  bool primary_pressed = false;
  bool primary_released = false;
  bool pointer_inside = false;

  // --- input blocking (handle_wheel_zoom) -------------------------------------
  bool dialog_open = false;         // read by pan and pointer input
  bool dialog_open_cursors = false;  // read by the cursor rules
  bool popup_open = false;           // a popup or combo list is open this frame

  // --- results of later handlers ----------------------------------------------
  bool context_menu_opened = false;
  bool shape_drag_in_progress = false;
  bool fillet_mode_active = false;
  bool fillet_tbone = false;
  bool trim_present = false;
  bool toolpath_panel_open = false;
  bool panel_on_drill_or_pocket = false;
  bool panel_on_laser = false;
  bool transform_holds_pointer = false;
  bool node_edit_holds_pointer = false;
  bool trim_holds_pointer = false;
  bool text_on_curve_handle_active = false;
  bool pointer_over_selected_shape = false;
  std::vector<std::size_t> selection;
  bool drag_flag = false;
  shape_selection::ShapeHitResult hits;  // this frame's hit test
  std::optional<Point> hovered_fillet_corner;
  std::optional<std::uint8_t> hovered_tbone_side;
  bool drafting_ghosts = false;  // the drafting state the ghosts draw is present
  bool draft_placement_pending = false;  // an empty shape draft waits for its press, or is being sized
  bool draft_took_pointer = false;       // sizing a draft used the pointer this frame
  bool over_draft_ghost = false;         // the pointer is over a sized draft's preview

  // --- what the frame asks of the window ----------------------------------------
  std::optional<CanvasCursor> cursor;  // later settings override earlier ones
  bool repaint = false;
};

// The transformer of the frame from its view values; the pan comes from the
// working zoom state.
CoordinateTransformer frame_transformer(const CanvasFrameContext& ctx);

}  // namespace app::canvas
