/*
 * Passes the canvas rectangle on to canvas_ui, and draws nothing while the app has no frame
 * environment.
 */
#include "app/ui/project_screen/canvas_area.hpp"

#include "app/ui/canvas/canvas_area.hpp"

namespace app::project_screen_view {

void show_canvas_area(MyApp& app, const widgets::Rect& area) {
  if (const FrameEnvironment* env = app.frame_environment()) canvas_ui::show_canvas_area(app, *env, area);
}

}  // namespace app::project_screen_view
