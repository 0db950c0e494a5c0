#pragma once
// The right sidebar's "Join Open Ends" panel: the shapes picked on the
// canvas, the tolerance, and the button that snaps their open ends together
// and merges them into one joined path.

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// Draws the panel for this frame. "← Back" closes it (the pick set and its
// records go). True in the frame in which the drawing changed.
bool show_join_open_menu(widgets::Region& ui, state::JoinPanel& panel, core::project_store::ProjectStore& project,
                         toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory,
                         core_types::units::Unit unit);

}  // namespace app::drawing_ops
