#pragma once
// Picking shape corners for fillets on the canvas: every frame of fillet
// mode the corner (or, for T-bones, the corner's edge) under the pointer is
// found and published; a click applies the typed radius to that corner at
// once, or, with no usable radius, toggles the corner in the selection the
// fillet panel applies later. The clicked shape becomes the selection.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/model/slots/canvas_view.hpp"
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

namespace app::canvas::fillet_pick {

using core::drawing::FilletType;

enum class CornerShapeClass : std::uint8_t { Rectangle = 0, Polygon = 1, Polyline = 2, Oval = 3 };
enum class CornerPointKind : std::uint8_t { Vertex = 0, EdgeMidpoint = 1 };
// Exit: the edge from the corner to the next one; Entry: the edge arriving
// from the previous one.
enum class EdgeSide : std::uint8_t { Exit = 0, Entry = 1 };

struct HoveredCornerInfo {
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  Point position;  // window pixels
  CornerShapeClass shape_class = CornerShapeClass::Rectangle;
  CornerPointKind point_kind = CornerPointKind::Vertex;
  bool operator==(const HoveredCornerInfo&) const = default;
};

struct HoveredEdgeSideInfo {
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  Point position;  // the nearest point of the edge, window pixels
  CornerShapeClass shape_class = CornerShapeClass::Rectangle;
  EdgeSide side = EdgeSide::Exit;
  bool operator==(const HoveredEdgeSideInfo&) const = default;
};

// One frame's hover search. Pointers are canvas-local pixels.
struct GfxCornerDetection {
  std::optional<HoveredCornerInfo> hovered_corner;
  std::optional<HoveredEdgeSideInfo> hovered_edge_side;
  float corner_tolerance = 12.0f;
  float edge_tolerance = 20.0f;

  // The nearest corner or edge midpoint strictly within the corner
  // tolerance; of equally near ones the first met (lower shape, vertices
  // before midpoints, lower index).
  void update_hovered_corner(std::span<const core::drawing::Shape> shapes, const CoordinateTransformer& transform,
                             float pointer_x, float pointer_y);
  // The nearest corner edge strictly within the edge tolerance whose nearest
  // point lies within twice the tolerance of that corner.
  void update_hovered_edge_side(std::span<const core::drawing::Shape> shapes, const CoordinateTransformer& transform,
                                float pointer_x, float pointer_y);

  // Eight points on the circle, clockwise on screen from straight above.
  static std::array<Point, 8> get_circle_points(float center_x, float center_y, float radius);
};

struct FilletModeInput {
  bool active = false;  // fillet mode is on
  bool tbone = false;   // the current type is a T-bone
  FilletType fillet_type = FilletType::Regular;
  std::optional<Point> pointer_local;  // canvas pixels
  bool primary_clicked = false;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
};

// The frame's step: searches, publishes the hover keys, and acts on a click.
// Returns whether the drawing changed.
bool handle_fillet_mode(const FilletModeInput& in, GfxCornerDetection& detection, ui_memory::UiMemory& memory,
                        core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo,
                        const CoordinateTransformer& transform, std::optional<std::size_t>& primary_shape);

}  // namespace app::canvas::fillet_pick
