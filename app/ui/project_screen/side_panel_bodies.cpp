#include "app/ui/project_screen/side_panel_bodies.hpp"

#include "app/model/toolbar/program_toolbar_services.hpp"
#include "app/ui/toolbar/left_toolbar.hpp"

namespace app::project_screen_view {

// Empty until the right column has its own files.
void show_right_column_body(MyApp&, widgets::Region&) {}

void show_left_toolbar(project_screen::FrameState& frame, widgets::Region& column) {
  // Nesting and the artwork import keep their plain behaviour until those
  // parts take them over; the quick joins join.
  static toolbar::ProgramToolbarServices services;
  toolbar_ui::show_left_toolbar(column, frame, services);
}

}  // namespace app::project_screen_view
