#pragma once
// Applying a finished nest plan to the project: parts move and turn on the
// current sheet, copies are added after the last shape, toolpaths follow
// their shapes (indices, manual tabs, fill islands), parts that go to added
// sheets leave for them through the sheet transfer. The current sheet gets
// one undo step; each added sheet holds its own.

#include <cstdint>

#include "app/model/drawing_ops/nest_prepare.hpp"
#include "core/document/project/project.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

// Turning one shape about a point, as the transform tool does it.
class ShapeTurner {
 public:
  virtual ~ShapeTurner() = default;
  // A copy of the shape turned counter-clockwise by `degrees` about (x, y).
  virtual core::drawing::Shape rotate_about(const core::drawing::Shape& shape, float x, float y,
                                            float degrees) const = 0;
};

// Turns the shape about its own centre and moves that centre round the
// pivot.
class CentreShapeTurner final : public ShapeTurner {
 public:
  core::drawing::Shape rotate_about(const core::drawing::Shape& shape, float x, float y,
                                    float degrees) const override;
};

// The placement's transform of one point: pivot + turn(p − pivot) + offset,
// in 64-bit floats, stored as 32-bit.
core::geometry::PointF32 place_point(const core::nesting::Placement& placement, core::geometry::PointF32 point);

// The shape turned about the placement's pivot (unless the angle is within
// 1e-9 of 0) and then moved by its offset.
core::drawing::Shape place_shape(const core::drawing::Shape& shape, const core::nesting::Placement& placement,
                                 const ShapeTurner& turner);

// Applies the plan to the active sheet and creates its added sheets. The
// plan must have been made for the active sheet's present shapes.
void apply_nest(core::project_store::Project& project, const NestPlan& plan, const ShapeTurner& turner);
void apply_nest(core::project_store::Project& project, const NestPlan& plan);

}  // namespace app::drawing_ops
