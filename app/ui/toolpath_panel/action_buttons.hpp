#pragma once
// The footer of the toolpath settings panel: the one status line, the
// V-carve outline offer, the linked-sheets switch and the Save and Delete
// buttons.

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel {
struct PanelFrameState;
class SaveGeneration;
class JobRegistry;
}  // namespace app::toolpath_panel

namespace app::toolpath_panel_view {

// Saves started here hand their warm-ups to `jobs`. A request to leave the
// panel is settled here, after a question when there are unsaved changes.
void show_action_buttons(widgets::Region& ui, ui_memory::UiMemory& memory, toolpath_panel::PanelFrameState& state,
                         toolpath_model::ToolpathMap& store, toolpath_panel::SaveGeneration& generation,
                         toolpath_panel::JobRegistry& jobs);

}  // namespace app::toolpath_panel_view
