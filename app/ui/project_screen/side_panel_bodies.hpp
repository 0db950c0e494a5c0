#pragma once
// What the project screen's side panels hold below their collapse buttons:
// the right column (the design and toolpaths tabs, the operation panels,
// the toolpath settings panel) and the left drawing-tools toolbar. Each
// draws into the panel's scroll area.

#include <functional>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::project_screen_view {

// `settings` keeps the recent tools of the toolpath panel; `save_settings`
// writes them when a pick changed them; `dialogs` (may be null) report what
// the Drawings tab's vector library entry did.
void show_right_column_body(project_screen::FrameState& frame, widgets::Region& column,
                            core::settings::AppSettings& settings, const std::function<void()>& save_settings,
                            native_dialogs::NativeDialogs* dialogs = nullptr);
void show_left_toolbar(project_screen::FrameState& frame, widgets::Region& column);

}  // namespace app::project_screen_view
