#pragma once
// The toolpath settings panel in the right column: each frame the panel's
// entry settles its memory, selection, kind and title around the body, and
// closes it when Back or Escape asks.

#include <cstddef>
#include <vector>

#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel_view {

// The panel's heading row: "← Back" (which asks for the close and for the
// selection to be dropped) above the title.
void show_panel_heading(widgets::Region& ui, toolpath_panel::PanelFrame& frame);

// The settings groups of the frame's kind in the scroll body; `book` holds
// the recent tools (none: the panel offers none).
void show_settings_sections(widgets::Region& ui, ui_memory::UiMemory& memory, toolpath_panel::PanelFrameState& state,
                            toolpath_panel::ToolpathMap& store, toolpath_panel::RecentToolsBook* book,
                            toolpath_panel::FrameServices& services);

// The panel's body: the heading row, the frame record, the scroll body with
// the settings groups above the footer, then the live updates and the
// write-back.
void show_panel_body(widgets::Region& ui, ui_memory::UiMemory& memory, toolpath_panel::PanelFrame& frame,
                     toolpath_panel::ToolpathMap& store, const core::project_store::Project& project,
                     toolpath_panel::RecentToolsBook* book = nullptr);

// One frame of the panel in `ui`, for the shapes the column hands over.
right_column::ToolpathPanelAnswer show_toolpath_options(widgets::Region& ui, project_screen::FrameState& frame,
                                                        const std::vector<std::size_t>& selection,
                                                        toolpath_panel::EntryServices& services,
                                                        toolpath_panel::RecentToolsBook* book = nullptr);

}  // namespace app::toolpath_panel_view
