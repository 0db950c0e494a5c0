#pragma once
// The interface's copy of the open project's toolpaths, held by the
// application state; toolpath_sync/toolpath_sync.hpp keeps it in step with the
// project.

#include "app/model/toolpath_model/stored_toolpaths.hpp"

namespace app::toolpath_sync {

// The toolpaths the interface works on, by name, in cut order, in the
// interface's own form. Only the interface thread touches it; generation
// threads get copies. Changes go through `toolpaths.edit()`, which restamps
// the map, so that the canvas can keep what it works out from them.
struct ToolpathStore {
  toolpath_model::StoredToolpaths toolpaths;
};

}  // namespace app::toolpath_sync
