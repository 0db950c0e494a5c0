#pragma once
// The toolpaths tab as the window draws it: the toolbar in its header (new
// toolpath buttons and the setup and output actions), the list of
// toolpaths in cut order with drag-to-reorder, visibility switches and row
// menus, and the requests the rows posted applied after the list. What
// the rows and buttons mean is in app/model/toolpaths_tab.
//
// Controls are noted for the test state file: the toolbar buttons as
// "toolpaths_toolbar_{kind}", the rows as "toolpath_row_{name}".

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpaths_tab_view {

// The new-toolpath buttons of the machine kind, left to right: "Line" and
// "Fill" in a laser project, seven kinds in a CNC project.
void show_new_toolpath_row(widgets::Region& ui, ui_memory::UiMemory& memory, bool is_laser,
                           std::optional<std::size_t>& edited_shape, bool& panel_open);

// Save, summary, (CNC: tool database), material, home position, (CNC:
// reference point).
void show_action_row(widgets::Region& ui, ui_memory::UiMemory& memory, bool is_laser,
                     const core::project_store::Project& project);

// One frame of the tab: header, list, then the posted reorder and row
// action, then the material size request.
void show_toolpaths_tab(widgets::Region& ui, project_screen::FrameState& frame);

}  // namespace app::toolpaths_tab_view
