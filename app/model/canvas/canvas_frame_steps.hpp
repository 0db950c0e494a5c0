#pragma once
// The Draw tab's canvas frame, step by step, without the toolkit: the
// window layer lays out the area, opens the child area and senses the
// pointer, and calls these in order:
//
//   layout_canvas                 (canvas_view.hpp) the canvas and the fit;
//                                 none: draw the empty canvas and stop
//   begin_canvas_frame            zoom state, view generation, F, Reset
//                                 View, the frame record, wheel zoom
//   continue_canvas_frame         middle-button pan, the transformer, the
//                                 handlers in their fixed order, the drag
//                                 state
//   plan_overlays                 what to paint over the canvas, with the
//                                 cursor the canvas asks for
//
// The handlers of the drafting and selection tools plug into the slots of
// CanvasHandlers; the canvas's own pointer steps hold two of them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/canvas_input.hpp"
#include "app/model/canvas/canvas_overlays.hpp"
#include "app/model/canvas/view_fitting.hpp"
#include "core/document/project/project.hpp"

namespace app::state {
struct UiState;
}

namespace app::canvas {

// The handlers of one frame, called in this order after the pan.
enum class HandlerSlot : std::uint8_t {
  early_polyline_click,
  letterbox_and_draft_ghosts,
  gather_pointer_input,
  pointer_side_effects,
  parametric_and_text_draft,
  prepare_selection_state,
  fillet_mode,
  arc_draft_clicks,
  selection_interactions,
};
inline constexpr std::size_t kHandlerSlots = 9;

using CanvasHandler = std::function<void(CanvasFrameContext&)>;

struct CanvasHandlers {
  // An empty slot does nothing; the two pointer slots are filled by the
  // frame itself unless a caller puts its own there.
  std::array<CanvasHandler, kHandlerSlots> slots;
  CanvasHandler& operator[](HandlerSlot slot) { return slots[static_cast<std::size_t>(slot)]; }
  const CanvasHandler& operator[](HandlerSlot slot) const { return slots[static_cast<std::size_t>(slot)]; }
};

// What the frame works on.
struct CanvasFrameDeps {
  ui_memory::UiMemory& memory;
  core::project_store::ProjectStore& store;
  const toolpath_model::ToolpathMap& toolpaths;
  state::UiState& ui;
};

// What the window layer saw this frame.
struct CanvasFrameInput {
  const input::InputSnapshot& input;
  PointerState pointer;
  bool text_field_focused = false;  // a text field had the keyboard
  bool popup_open = false;
  float screen_height = 0.0f;
};

// Steps 5 to 10: the zoom state from memory, the view generation, F, Reset
// View, the frame record and the wheel zoom.
CanvasFrameContext begin_canvas_frame(const CanvasLayout& layout, CanvasFrameDeps deps, const CanvasFrameInput& in,
                                      const KeepSheetLayout& keep_layout = {});

// Steps 11 to 15: pan, the transformer, every handler in order, the drag
// state. `services` serve the canvas pickers' clicks.
void continue_canvas_frame(CanvasFrameContext& ctx, CanvasFrameDeps deps, const CanvasFrameInput& in,
                           const CanvasHandlers& handlers, const PointerServices& services);

// What the overlays paint, in order.
struct OverlayPlan {
  std::optional<Point> cross_at;  // the cursor cross through this point, across the tab area
  std::optional<Rect> box_selection;
  std::vector<Point> fillet_corner_marks;
  std::optional<Point> hovered_corner;
  std::optional<CentreLines> centre_lines;
};

// Step 18: the overlays' decisions, and the interaction cursor into
// ctx.cursor. `hovering_host` is the wrap-text tool's host test.
OverlayPlan plan_overlays(CanvasFrameContext& ctx, CanvasFrameDeps deps,
                          const std::function<bool(std::optional<Point>)>& hovering_host = {});

}  // namespace app::canvas
