#pragma once
// The "New toolpath" ("New operation") entry offered on a selection: a
// sub-menu inside another menu, or a button with a drop-down outside one,
// whose rows start a new toolpath of their kind on the selected shapes.

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/ui/toolpaths_tab/toolpath_icons.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpaths_tab_view {

// One clickable row: a 16-point icon and the label, the hovered widget
// colours while hovered.
widgets::Response icon_menu_row(widgets::Region& ui, std::string_view label, toolpath_model::KindIcon icon);

// Draws the entry for one frame; false when nothing is shown for this
// selection. `opened` is set when a row started a new toolpath.
bool new_toolpath_from_selection_menu(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                      const std::vector<std::size_t>& selection, bool& opened);

// The rows alone, for a caller that already opened the sub-menu.
void new_toolpath_menu_rows(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                            const std::vector<std::size_t>& selection, bool& opened);

}  // namespace app::toolpaths_tab_view
