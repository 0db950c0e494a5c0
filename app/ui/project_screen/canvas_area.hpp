#pragma once
// The Draw tab's canvas: the project screen gives it the rectangle between
// the tab bar and the bottom canvas bar, every frame the Draw tab shows.

#include "app/model/shell/my_app.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::project_screen_view {

// Draws the canvas into `area` (screen coordinates).
void show_canvas_area(MyApp& app, const widgets::Rect& area);

}  // namespace app::project_screen_view
