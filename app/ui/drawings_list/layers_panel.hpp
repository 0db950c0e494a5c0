#pragma once
// The layers section of the Drawings view: the layer rows (drag handle,
// eye, colour, name, lock, delete), "Add layer", and the keep-out switch
// with the zones' height.

#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawings_list_view {

// True when the working layer names, colours or current layer changed.
bool show_layers_panel(widgets::Region& ui, project_screen::FrameState& frame, float width);

}  // namespace app::drawings_list_view
