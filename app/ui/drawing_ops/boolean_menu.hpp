#pragma once
// The right sidebar's "Boolean" panel: two shapes, four operation buttons
// with painted icons, and Apply, which puts the combined region in place of
// the two shapes. The operation under the pointer is left for the canvas to
// preview.

#include <cstdint>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/boolean_panel.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// The icon of an operation in `rect`: two circles of radius 0.27 × the
// shorter side, 0.65 radius left (A) and right (B) of the middle, solid or
// dashed by the operation, the overlap outlined for an intersection; any
// code but 1 to 3 draws the union's two solid circles.
void draw_op_icon(widgets::Painter& painter, const widgets::Rect& rect, std::uint8_t operation,
                  widgets::Color32 color);

// Draws the panel while its pick set is present (nothing, and false,
// otherwise). The operands are deleted through `delete_shape`; when it is
// empty, `delete_shape_keeping_toolpaths` on `toolpaths` does it. New
// shapes go to `layer`. True in the frame in which the drawing changed.
bool show_boolean_menu(widgets::Region& ui, state::BooleanPanel& panel, core::project_store::ProjectStore& store,
                       toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory, std::uint64_t layer,
                       const ShapeDeleter& delete_shape = {});

}  // namespace app::drawing_ops
