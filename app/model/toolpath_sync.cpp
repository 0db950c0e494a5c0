#include "app/model/toolpath_sync.hpp"

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"

namespace app::toolpath_sync {

void reset_toolpaths_sync_state(ui_memory::UiMemory&, ToolpathStore& store) { store.toolpaths.clear(); }

namespace {

toolpath_model::ToolpathMap rebuilt_from(const core::project_store::Project& p) {
  toolpath_model::ToolpathMap rebuilt;
  rebuilt.reserve(p.toolpaths().size());
  for (const auto& [name, stored] : p.toolpaths()) {
    rebuilt.insert({name, toolpath_model::sidebar_toolpath_from_project(name, stored, p)});
  }
  return rebuilt;
}

}  // namespace

void sync_project_toolpaths(const core::project_store::ProjectStore& project, ToolpathStore& store) {
  const core::project_store::Project& p = project.project;
  store.toolpaths = rebuilt_from(p);
  // The bodies the project file holds are found by the first request.
  for (const auto& [name, toolpath] : store.toolpaths) generation_service::seed_raw_gcode_cache_from_toolpath(toolpath, p);
}

core::project_store::ToolpathMap project_form(const ToolpathStore& store) {
  core::project_store::ToolpathMap out;
  out.reserve(store.toolpaths.size());
  for (const auto& [name, toolpath] : store.toolpaths) {
    core::project_store::Toolpath stored = toolpath_model::project_toolpath_from_ui(toolpath);
    stored.name = name;
    out.insert({name, std::move(stored)});
  }
  return out;
}

bool has_unsaved_toolpaths(const core::project_store::ProjectStore& project, const ToolpathStore& store) {
  // Compared in the interface's form: writing the store back normalises
  // fields a kind does not store, so the project's form of an unedited
  // store need not equal the stored text field for field.
  return store.toolpaths != rebuilt_from(project.project);
}

void save_toolpaths_to_project(core::project_store::ProjectStore& project, const ToolpathStore& store) {
  if (!has_unsaved_toolpaths(project, store)) return;
  core::project_store::Project& p = project.project;
  p.toolpaths() = project_form(store);
  for (core::project_store::ToolpathFlags* flags : {&p.toolpath_visibility(), &p.toolpath_tool_is_imperial()}) {
    std::erase_if(*flags, [&](const auto& entry) { return !store.toolpaths.contains(entry.first); });
  }
  p.has_unsaved_changes = true;
}

void clear_toolpath_generation_caches() {
  generation_service::clear_caches();
  core::gcode::pocket::pocket_body_cache().clear();
}

}  // namespace app::toolpath_sync
