#pragma once
// What reorderable lists show while a row is dragged: the floating rows
// under the pointer, and the handle slot that keeps its place in the row.

#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// The frame both drag previews are drawn in: the non-interactive widget
// fill and stroke, radius 6, a soft shadow, margins 7 × 4 with a 1-point
// stroke.
Frame drag_preview_frame(const theme::Style& style);

// A toolpath row while dragged: the drag handle, a disabled visibility
// switch showing `enabled`, the name. The caller places the region (under
// the pointer, above other layers).
void toolpath_list_row_drag_preview(Region& ui, std::string_view name, bool enabled);
// A plain list row while dragged: the drag handle and the text.
void sidebar_simple_list_row_drag_preview(Region& ui, std::string_view text);

// --- drag-handle slot ----------------------------------------------------------

inline constexpr Vec2 kDragHandleSize{14.0f, 15.3f};

// The drag handle of a reorderable row; while the row is being dragged only
// the handle's space is kept, so the row does not shift.
void drag_handle_slot(Region& ui, bool row_dragged);

}  // namespace app::widgets
