#pragma once
// The test whether the panel's values differ from what is stored. Laser
// operations and profiles compare with the toolpath as the edit's first
// frame showed it (the frame's save baseline), so values the panel already
// applied live to the stored toolpath still count as unsaved until Save;
// the other kinds compare with the working toolpath.

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::ui_memory {
class UiMemory;
}

namespace app::toolpath_panel {

struct PanelFrameState;

// Whether the panel's values differ from what is stored, by the frame's
// kind. `store` gives the stored V-carve of the edited name; the frame's
// working toolpath already carries the stored tab positions. The vector
// selection is compared by the footer.
bool settings_differ(const PanelFrameState& state, const ui_memory::UiMemory& memory,
                     const toolpath_model::ToolpathMap& store);

}  // namespace app::toolpath_panel
