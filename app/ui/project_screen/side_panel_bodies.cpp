#include "app/ui/project_screen/side_panel_bodies.hpp"

#include "app/model/toolbar/program_toolbar_services.hpp"
#include "app/ui/right_column/right_column_host.hpp"
#include "app/ui/toolbar/left_toolbar.hpp"

namespace app::project_screen_view {

void show_right_column_body(project_screen::FrameState& frame, widgets::Region& column) {
  static right_column_view::ColumnPanels panels;
  right_column_view::show_right_column_host(column, frame, panels);
}

void show_left_toolbar(project_screen::FrameState& frame, widgets::Region& column) {
  // Nesting and the artwork import keep their plain behaviour until those
  // parts take them over; the quick joins join.
  static toolbar::ProgramToolbarServices services;
  toolbar_ui::show_left_toolbar(column, frame, services);
}

}  // namespace app::project_screen_view
