#pragma once
// The interface's copy of the open project's toolpaths and the steps that
// keep it in step with the project: emptied whenever a project is opened or
// made, rebuilt from the project's stored toolpaths.

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/ui_memory.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_sync {

// The toolpaths the interface works on, by name, in cut order, in the
// interface's own form. Only the interface thread touches it; generation
// threads get copies.
struct ToolpathStore {
  toolpath_model::ToolpathMap toolpaths;
};

// After a project was opened or made: the store is emptied, so nothing of
// the previous project can be written into the new one.
void reset_toolpaths_sync_state(ui_memory::UiMemory& memory, ToolpathStore& store);

// Rebuilds the store from the active sheet's stored toolpaths, in order,
// each converted to the interface's form under its key; the body each
// carries is put where generation looks for it.
void sync_project_toolpaths(const core::project_store::ProjectStore& project, ToolpathStore& store);

// True when the store holds other toolpaths than the active sheet's stored
// ones, or the same in another order.
bool has_unsaved_toolpaths(const core::project_store::ProjectStore& project, const ToolpathStore& store);

// When the store differs from the active sheet's stored toolpaths, they are
// replaced by the store's, in its order; the visibility and tool-unit flags
// of names no longer present go with them, and the project is marked
// changed, so that what was written in is saved or asked about later.
void save_toolpaths_to_project(core::project_store::ProjectStore& project, const ToolpathStore& store);

// The store in the project's form: each toolpath converted under its key,
// in the store's order.
core::project_store::ToolpathMap project_form(const ToolpathStore& store);

// Forgets every generated toolpath body, plan and answer kept for reuse.
void clear_toolpath_generation_caches();

}  // namespace app::toolpath_sync
