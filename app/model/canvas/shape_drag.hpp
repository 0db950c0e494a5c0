#pragma once
// Moving the selected shapes while the primary button is held after a press
// on the selection. Three modes, chosen afresh every frame:
//
//   free       no Shift, grid snapping off: the selection follows the pointer;
//   grid       no Shift, grid snapping on: the first selected shape's centre
//              lands on the ruler grid;
//   alignment  Shift held: the first selected shape's edges and centre lines
//              snap to those of the other shapes, of axis-parallel guidelines
//              and of the material, and its centre onto slanted guidelines;
//              the matched lines are kept as guides for the overlay.
//
// While the button is held the moved shapes are written into the drawing
// every frame without undo steps; on release the shapes are put back as
// they were at the press and every moved shape is installed again with one
// undo step for the whole move (with the stored records of the QR codes
// moved), so that one Undo returns the selection to where the drag began.

#include <optional>
#include <span>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core_types/units.hpp"

namespace app::canvas::shape_drag {

// Alignment is reached within this many screen pixels.
inline constexpr float kAlignmentPixels = 12.0f;

// The lines one shape aligns by: X the left edge, the right edge and the
// middle of its bounds (a text adds its stored centre); Y the lower edge,
// the upper edge and the middle (a text adds its stored centre and then its
// baseline when it has one).
struct AxisTargets {
  std::vector<float> x;
  std::vector<float> y;
};
AxisTargets collect_shift_snap_axis_targets(const core::drawing::Shape& shape);

// What the drag works on besides the frame.
struct DragDocument {
  core::drawing::Drawing& drawing;
  core::undo_manager::UndoManager& undo;
  bool snap_to_grid = false;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  std::span<const core::project_store::Guideline> guidelines;
  bool show_guidelines = true;
};

// The centre of the last shape moved this frame, after the move.
struct DragResult {
  std::optional<float> x;
  std::optional<float> y;
  bool moved = false;
};

// One frame of a shape drag. From the frame it reads the selection, the
// transformer and scale, the material, the button edges and whether the
// drag may proceed (`shape_drag_in_progress`); the pointer's movement this
// frame is `pointer_delta`. Shift comes from the snapshot's held modifiers.
DragResult process_shape_dragging(const CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                  const input::InputSnapshot& input, DragDocument doc);

// Records once a frame whether shapes are moving (a shape drag or a
// transform handle drag), for the selection steps and the overlays.
void save_drag_state(ui_memory::UiMemory& memory, bool shapes_moving);

}  // namespace app::canvas::shape_drag
