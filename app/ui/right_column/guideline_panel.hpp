#pragma once
// The right column's guidelines panel: the placing hint while the guideline
// tool is on, the lock-all row and one row per guideline to lock, unlock or
// delete it.

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::right_column_view {

void show_guideline_properties_panel(widgets::Region& ui, ui_memory::UiMemory& memory, state::UiState& ui_state,
                                     core::project_store::Project& project);

}  // namespace app::right_column_view
