#include "app/model/toolpath_sync.hpp"

#include "core/gcode/pocket/pocket_cache.hpp"

namespace app::toolpath_sync {

void reset_toolpaths_sync_state(ui_memory::UiMemory&, ToolpathStore& store) { store.toolpaths.clear(); }

void sync_project_toolpaths(const core::project_store::ProjectStore& project, ToolpathStore& store) {
  store.toolpaths = project.project.toolpaths();
}

bool has_unsaved_toolpaths(const core::project_store::ProjectStore& project, const ToolpathStore& store) {
  return store.toolpaths != project.project.toolpaths();
}

void save_toolpaths_to_project(core::project_store::ProjectStore& project, const ToolpathStore& store) {
  if (!has_unsaved_toolpaths(project, store)) return;
  core::project_store::Project& p = project.project;
  p.toolpaths() = store.toolpaths;
  for (core::project_store::ToolpathFlags* flags : {&p.toolpath_visibility(), &p.toolpath_tool_is_imperial()}) {
    std::erase_if(*flags, [&](const auto& entry) { return !store.toolpaths.contains(entry.first); });
  }
  p.has_unsaved_changes = true;
}

void clear_toolpath_generation_caches() { core::gcode::pocket::pocket_body_cache().clear(); }

}  // namespace app::toolpath_sync
