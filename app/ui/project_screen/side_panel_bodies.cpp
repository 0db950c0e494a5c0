#include "app/ui/project_screen/side_panel_bodies.hpp"

namespace app::project_screen_view {

// Both are empty until the right column and the toolbar have their own
// files.
void show_right_column_body(MyApp&, widgets::Region&) {}
void show_left_toolbar(MyApp&, widgets::Region&) {}

}  // namespace app::project_screen_view
