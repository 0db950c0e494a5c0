#pragma once
// The canvas's own pointer and wheel steps of a frame: wheel zoom and
// sideways scrolling, middle-button panning, the pointer facts the drafting
// and selection handlers read (with the clicks of the toolpath panel's
// canvas pickers), the pointer's world position for the bottom bar, and the
// cursor the canvas asks for. Each works on the frame's CanvasFrameContext.

#include <functional>
#include <optional>
#include <span>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"

namespace app::state {
struct UiState;
}

namespace app::canvas {

// Wheel steps with no unit of their own count as this many points.
inline constexpr double kPointsPerWheelLine = 50.0;
inline constexpr float kZoomInStep = 1.1f;
inline constexpr float kZoomOutStep = 0.9f;

struct WheelSum {
  double dx = 0.0;
  double dy = 0.0;
};

// The frame's wheel steps added up in points: steps with Control held are
// left out (they belong to other rules); lines count 50 points, pages the
// usable screen height; with Shift held a step's vertical part scrolls
// sideways.
WheelSum sum_wheel(std::span<const input::WheelEvent> steps, double screen_height);

// The zoom state of the interface memory, or the default one.
ZoomState read_zoom_state(const ui_memory::UiMemory& memory);
void store_zoom_state(ui_memory::UiMemory& memory, const ZoomState& state);

// Wheel zoom and sideways scrolling. Stores whether a dialog is open in the
// context; nothing moves while one is, while a popup is open, or while the
// pointer is outside the canvas rectangle. Every frame with vertical wheel
// input zooms by exactly one step (1.1 or 0.9) about the pointer. Writes the
// working copy back under "zoom_state".
void handle_wheel_zoom(CanvasFrameContext& ctx, ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// Middle-button panning (not while a dialog or a context menu is open);
// copies the pan into the transformer and writes the zoom state back.
void handle_pan(CanvasFrameContext& ctx, ui_memory::UiMemory& memory, const PointerState& pointer);

// The services a click on the canvas may go to instead of the selection.
struct PointerServices {
  std::function<void()> clear_keyboard_focus;         // ends the edit of any text field
  std::function<void(Point world)> tab_placement_click;  // the toolpath panel's tab picker
  std::function<void(Point world)> fill_tune_click;      // the pocket panel's fill tuning
};

// This frame's pointer facts, into the context.
void gather_pointer_input(CanvasFrameContext& ctx, const ui_memory::UiMemory& memory, const PointerState& pointer,
                          const PointerServices& services);

// A secondary click drops an empty polyline draft; the pointer's world
// position goes under "cursor_material_pos" while it is over the canvas and
// is removed when it leaves; text placement asks for the text cursor.
void handle_pointer_side_effects(CanvasFrameContext& ctx, ui_memory::UiMemory& memory, state::UiState& ui);

// The cursor of the canvas for this frame, into ctx.cursor; resets
// "guideline_hover_orientation". `hovering_host` answers whether the
// wrap-text tool has a host shape under the world point.
void set_interaction_cursors(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                             const std::function<bool(std::optional<Point> world)>& hovering_host);

}  // namespace app::canvas
