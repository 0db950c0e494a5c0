#pragma once
// The design tab's Drawings view: the vector list of the active sheet (one
// row per group and per ungrouped shape, with its icon, label and count,
// clicked to select, right-clicked for its menu, dragged to reorder), the
// layers section and the sheets section, stacked in the column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/drawings_list/drawings_list.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::native_dialogs {
class NativeDialogs;
}

namespace app::drawings_list_view {

// The row icons, one per shape kind and one for groups.
enum class VectorIcon { group, rectangle, circle, ellipse, polygon, star, polyline, arc, path, text, image, region, model };

// The icon and hover text of a shape's row.
VectorIcon vector_icon_of(const core::drawing::Shape& shape);
std::string_view vector_icon_hover_text(VectorIcon icon);

// Paints the icon into a 14 × 14 item with its hover text.
void vector_row_icon(widgets::Region& ui, VectorIcon icon, std::string hover_text);
// A group row's member count, small and weak.
void vector_row_count(widgets::Region& ui, std::string_view count);

// "Move to layer" for the shapes: a sub-menu inside a menu, else a button
// opening the layer list; absent without shapes or with fewer than two
// layers to offer. A picked layer takes the shapes at once (one undo step);
// true when that happened.
bool move_to_layer_menu_button(project_screen::FrameState& frame, const std::vector<std::size_t>& shapes);

// The vector list; `dialogs` (may be null) serves the vector library entry.
void show_vectors_panel(widgets::Region& ui, project_screen::FrameState& frame,
                        const drawings_list::VectorSidebarAux& aux, native_dialogs::NativeDialogs* dialogs);

// The whole tab. True when the layers section changed the working layer
// names, colours or current layer (the caller writes them into the
// project).
bool show_drawings_tab(widgets::Region& ui, project_screen::FrameState& frame,
                       native_dialogs::NativeDialogs* dialogs = nullptr);

}  // namespace app::drawings_list_view
