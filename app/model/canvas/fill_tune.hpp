#pragma once
// Clicks that switch the islands of a pocket (or laser fill) on and off
// while manual fill tuning is on in the toolpath settings panel. The fill
// kernel works out the change; this stores it on the toolpath.

namespace core::project_store {
class Project;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}
namespace app::ui_memory {
class UiMemory;
}

namespace app::canvas::fill_tune {

// True when the click belongs to fill tuning (tuning on, the panel open and
// a toolpath named), whether or not anything changed; then it selects no
// shape. A change replaces the toolpath's shapes and island switches and
// makes the new shapes the panel's and the canvas's selection.
bool handle_fill_tune_click(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                            toolpath_sync::ToolpathStore& store, float x, float y);

}  // namespace app::canvas::fill_tune
