#pragma once
// The handle that bends curved text: a double-headed arrow across the middle
// of one selected curved text (or of the curved text being placed),
// perpendicular to its baseline. Dragging along it changes the bulge live;
// for a shape the release records the whole drag as one undo step.

#include <cstddef>
#include <optional>
#include <span>

#include "app/model/slots/canvas_view.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::drawing {
class Drawing;
}
namespace core::undo_manager {
class UndoManager;
}
namespace app::ui_memory {
class UiMemory;
}
namespace app::state {
struct TextDraftState;
}

namespace app::canvas::text_curve_handle {

using TextCurveParams = core::fonts::text_layout::TextLayoutParams;
using core::geometry::PointF32;

// Half the arrow's length in world units: 14 mm.
float handle_half_length(core_types::units::Unit unit);

// The bulge rounded to thousandths, halves away from zero.
float round_bulge(float bulge);

struct TextCurveHandleState {
  bool target_is_draft = false;
  std::optional<std::size_t> shape_index;
  std::optional<TextCurveParams> start_params;  // the target's values when the drag began
  PointF32 start_world;
  float start_bulge = 0.0f;
  float start_rotation = 0.0f;
  // The shape when the drag began; put back before the one undo step.
  std::optional<core::drawing::Shape> shape_before;
  bool dragging = false;
  bool hovered = false;
};

struct TextCurveInput {
  std::optional<Point> pointer;  // window pixels
  bool pressed = false;
  bool held = false;
  bool released = false;
};

// What the canvas paints: a dot at the centre and, when the ends are apart,
// a shaft between them with an arrowhead at each end; `lit` while hovered
// or dragged (larger, one pixel wider, lighter, vertical-resize cursor).
struct HandleDrawing {
  Point centre;  // window pixels
  Point end1;
  Point end2;
  bool shaft = false;
  bool lit = false;
  float size = 4.0f;  // dot radius; arrowheads reach 2·size back and size aside
};

struct TextCurveFrame {
  bool dragging = false;
  bool changed = false;  // the drawing changed
  std::optional<HandleDrawing> drawing;
};

// Once a frame. `selection` is the canvas selection (or the primary shape
// alone when that is empty).
TextCurveFrame update_text_curve_handle(ui_memory::UiMemory& memory, const TextCurveInput& input,
                                        const CoordinateTransformer& transform,
                                        std::span<const std::size_t> selection, core::drawing::Drawing& drawing,
                                        core::undo_manager::UndoManager& undo,
                                        std::optional<state::TextDraftState>& draft, core_types::units::Unit unit);

}  // namespace app::canvas::text_curve_handle
