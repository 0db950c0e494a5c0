#pragma once
// The world box of any shape as placing, aligning, mirroring, repeating,
// nesting, centring, picking and snapping measure it. It differs from the
// shape's own `bounding_box` in three ways: dog-bone and T-bone corners
// grow the box by the circle the cutter overcuts there; arcs are bounded by
// their true extremes within their sweep; text is bounded by its laid-out
// glyph outlines, scaled and turned like the text. Also a text's box in its
// own frame and the world height of its baseline.
//
// Text measures build a font registry of their own on every call; nothing
// is cached between calls.

#include <optional>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/bounds.hpp"

namespace app::drawing_ops {

// Minimum x, minimum y, maximum x, maximum y in world units, y up.
using ShapeBounds = core_types::bounds::BoundingBox2D;

// The world box of one shape; every shape has one (a polyline or joined path
// without points gives (0, 0, 0, 0)). T-bones at acute corners count as
// dog-bones. A point with a NaN coordinate leaves the box as it was.
ShapeBounds get_shape_bounds(const core::drawing::Shape& shape);

// The box of one circular arc: angles in radians, `rotation` in degrees
// added to both. With `clockwise` set the arc runs from the start towards
// increasing angles, otherwise towards decreasing ones; equal angles are the
// single end point.
ShapeBounds calculate_arc_bounds(bool clockwise, float center_x, float center_y, float radius, float start_angle,
                                 float end_angle, float rotation);

// A text's box and pivot in its own frame (origin at its stored centre, x
// along the first baseline, y up, before the turn): the union of its glyph
// outlines (on the curve when curved), scaled about the pivot; the pivot is
// the centre of the flat glyph outlines' box. Text without outlines gives
// (0, 0)–(0, 0) and the pivot (0, 0). The stored centre and rotation are not
// read.
struct TextLocalBox {
  core::geometry::PointF32 min;
  core::geometry::PointF32 max;
  core::geometry::PointF32 pivot;
};
TextLocalBox text_local_aligned_bounds_and_pivot(const core::drawing::Text& text);

// The world y of a text's first baseline, taken at the middle of its flat,
// unscaled, upright-styled outlines and turned with the text; none for any
// other kind.
std::optional<float> text_baseline_world_y(const core::drawing::Shape& shape);

}  // namespace app::drawing_ops
