#pragma once
// The rest of the central panel around the canvas: the simulator's load
// dialog and its Simulate tab, the bottom canvas bar of the Draw tab, and
// the project screen's dialogs, each shown only while its flag asks.

#include "app/model/shell/my_app.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::project_screen_view {

void handle_simulator_load_ui(MyApp& app);
void show_simulate_area(MyApp& app, const widgets::Rect& area);
void show_bottom_canvas_bar(MyApp& app, const widgets::Rect& strip);
// Save toolpaths, toolpath summary, QR code (`decimals` for its lengths),
// bitmap trace, vector library, new vector-library category; in that order.
void show_project_dialogs(MyApp& app, std::size_t decimals);

}  // namespace app::project_screen_view
