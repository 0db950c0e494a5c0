#pragma once
// The project screen's work in each frame that draws nothing: the queued
// sheet change, keeping the toolpath store in step with the project, the
// requests other parts left in interface memory (copy, paste, selecting a
// toolpath's shapes), the keyboard shortcuts and the refill of the shape
// fields when the selected shape changes. The window layer calls these
// around the panels it draws, and the tool-state requests
// (screen_state/frame_state.hpp) between them.

#include "app/model/base/input_snapshot.hpp"
#include "app/model/screen_state/frame_state.hpp"

namespace app::project_screen {

// Everything before the side panels: the sheet request, the resync on a
// project change, the toolpath shape request, the Edit menu's copy and
// paste, the shortcuts (unless a dialog is open) and the shape fields.
void before_panels(FrameState& frame, const input::InputSnapshot& input, bool text_field_focused);

// The shape fields follow the selected shape when it changes, unless a
// shape draft is open or a polyline is being drawn.
void refresh_shape_fields(FrameState& frame);

}  // namespace app::project_screen
