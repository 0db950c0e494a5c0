#include "app/ui/project_screen/central_parts.hpp"

#include "app/ui/canvas/canvas_area.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::project_screen_view {

// Empty until the simulator's load dialog and the dialogs have their own
// files.
void handle_simulator_load_ui(MyApp&) {}

void show_simulate_area(MyApp& app, const widgets::Rect&) { canvas_ui::show_simulate_tab(app); }

void show_bottom_canvas_bar(MyApp& app, const widgets::Rect& strip) {
  widgets::Region bar(strip, widgets::Direction::top_down, theme::current_style());
  canvas_ui::show_bottom_canvas_bar(bar, app.memory(), app.state.store.project, strip.width());
}

void show_project_dialogs(MyApp&, std::size_t) {}

}  // namespace app::project_screen_view
