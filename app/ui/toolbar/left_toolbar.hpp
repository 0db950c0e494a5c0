#pragma once
// The left toolbar, drawn once a frame into the left panel's scroll area:
// the groups "Draw", "Copy & Repeat" and "Tools" in framed boxes, their
// 30-point buttons with painted glyphs, a pointing hand and a tooltip
// while hovered, and the click of each button handed to the toolbar's
// rules. Every button notes its rectangle as "project_tool_<name>" for
// the test state file.

#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolbar_ui {

void show_left_toolbar(widgets::Region& region, project_screen::FrameState& frame,
                       toolbar::ToolbarServices& services);

}  // namespace app::toolbar_ui
