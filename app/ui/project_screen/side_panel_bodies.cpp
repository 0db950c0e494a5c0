/*
 * Joins the side panels to the views that fill them, supplying the services those views need. The
 * view state and the toolbar services are static and so last between frames.
 */
#include "app/ui/project_screen/side_panel_bodies.hpp"

#include "app/model/toolbar/program_toolbar_services.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "app/ui/right_column/right_column_host.hpp"
#include "app/ui/toolbar/left_toolbar.hpp"

namespace app::project_screen_view {

void show_right_column_body(project_screen::FrameState& frame, widgets::Region& column,
                            core::settings::AppSettings& settings, const std::function<void()>& save_settings,
                            native_dialogs::NativeDialogs* dialogs) {
  static right_column_view::ColumnPanels panels;
  toolpath_panel::SettingsRecentTools recent(settings, save_settings);
  // `recent` lives only for this call while `panels` outlives it, so both borrowed pointers are
  // set before drawing and cleared after it; otherwise the next call would start with a dangling
  // one.
  panels.recent_tools = &recent;
  panels.dialogs = dialogs;
  right_column_view::show_right_column_host(column, frame, panels);
  panels.recent_tools = nullptr;
  panels.dialogs = nullptr;
}

void show_left_toolbar(project_screen::FrameState& frame, widgets::Region& column) {
  // Nesting and the artwork import keep their plain behaviour until those
  // parts take them over; the quick joins join.
  static toolbar::ProgramToolbarServices services;
  toolbar_ui::show_left_toolbar(column, frame, services);
}

}  // namespace app::project_screen_view
