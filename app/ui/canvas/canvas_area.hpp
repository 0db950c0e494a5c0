#pragma once
// The Draw tab's canvas and the bar below it, drawn into the current
// window. The view maths and every decision live in app/model/canvas; this
// file reads the pointer from the toolkit, calls those steps in order and
// paints what they decide.

#include "app/model/base/ui_memory.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_ui {

// The strip the Draw tab keeps for the bottom canvas bar.
inline constexpr float kBottomBarHeight = 46.0f;

// The canvas over `area` (screen points): rulers band, view, input
// handlers and overlays. A material size that is not finite and above 0
// shows the empty canvas and leaves the view as it was.
void show_canvas_area(MyApp& app, const FrameEnvironment& env, const widgets::Rect& area);

// "Snap to Grid", "Reset View", the pointer's position on the material and
// the project kind badge, in a framed row; `available_width` is the width
// the bar had before its frame (the readout needs 820 points of it).
void show_bottom_canvas_bar(widgets::Region& region, ui_memory::UiMemory& memory,
                            core::project_store::Project& project, float available_width);

}  // namespace app::canvas_ui
