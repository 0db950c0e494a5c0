#pragma once
// The "Trace image" window as the window system draws it; what it does is
// in app/model/trace_dialog.

#include "app/model/menus/artwork_commands.hpp"
#include "app/model/shell/my_app.hpp"

namespace app::menus_view {

// Every frame: nothing while the window is closed.
void show_trace_dialog_if_open(MyApp& app, menus::ArtworkCommands& artwork);

}  // namespace app::menus_view
