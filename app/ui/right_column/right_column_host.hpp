#pragma once
// The right column of the project screen: the toolpath settings panel while
// a toolpath is open, else a panel that takes the whole column (polyline
// creation, fillet, join, trim, guidelines), else the Design and Toolpaths
// tabs or, while something is edited, "← Back" above the panel of the edit.

#include <vector>

#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel {
class RecentToolsBook;
}
namespace app::native_dialogs {
class NativeDialogs;
}

namespace app::right_column_view {

// The panels the column hands its body to. Until each panel's own part
// takes over, the plain versions here stand in: the toolpath panel shows
// its heading and way out around the panel's frame, the rest draw nothing and report no edit.
class ColumnPanels {
 public:
  virtual ~ColumnPanels() = default;
  virtual right_column::ToolpathPanelAnswer show_toolpath_options(widgets::Region& ui,
                                                                  project_screen::FrameState& frame,
                                                                  const std::vector<std::size_t>& selection);
  // The polyline draft panel.
  virtual bool show_polyline_inputs(widgets::Region& ui, project_screen::FrameState& frame);
  // The Fillet Corners panel on the active sheet.
  virtual bool show_fillet_menu(widgets::Region& ui, project_screen::FrameState& frame);
  // The trim tool's hints and its way back.
  virtual void show_trim_sidebar(widgets::Region& ui, project_screen::FrameState& frame);
  // The Drawings view; true when the interface's layer list changed.
  virtual bool show_drawings_tab(widgets::Region& ui, project_screen::FrameState& frame);
  // The toolpath list with its toolbar.
  virtual void show_toolpaths_tab(widgets::Region& ui, project_screen::FrameState& frame);
  // True when the panel edited the project.
  // The shape edit form draws here; the other panels of the edit view
  // draw nothing yet.
  virtual bool show_edit_panel(widgets::Region& ui, project_screen::FrameState& frame, right_column::EditPanel panel,
                               bool selection_changed);

  // The recent tools the toolpath panel offers and records picks in; none
  // while the column runs without the application's settings.
  toolpath_panel::RecentToolsBook* recent_tools = nullptr;
  // The message dialogs the vector library entry reports through; without
  // them the Drawings tab's rows offer no library entry.
  native_dialogs::NativeDialogs* dialogs = nullptr;
};

// Draws the column for this frame into `column`.
void show_right_column_host(widgets::Region& column, project_screen::FrameState& frame, ColumnPanels& panels);

}  // namespace app::right_column_view
