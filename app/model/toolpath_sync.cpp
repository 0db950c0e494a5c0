#include "app/model/toolpath_sync.hpp"

#include "core/gcode/pocket/pocket_cache.hpp"

namespace app::toolpath_sync {

void reset_toolpaths_sync_state(ui_memory::UiMemory&, ToolpathStore& store) { store.toolpaths.clear(); }

void sync_project_toolpaths(const core::project_store::ProjectStore& project, ToolpathStore& store) {
  store.toolpaths = project.project.toolpaths();
}

void clear_toolpath_generation_caches() { core::gcode::pocket::pocket_body_cache().clear(); }

}  // namespace app::toolpath_sync
