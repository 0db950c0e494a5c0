#pragma once
// Test support for the edits: toolpaths on given shapes, and undoing the
// newest step of a project on both its drawing and its toolpaths.

#include <string>
#include <utility>
#include <vector>

#include "core/document/project/project.hpp"

namespace core::edits::test {

using core::project_store::Project;
using core::project_store::Toolpath;
using core::undo_manager::Batch;
using core::undo_manager::ToolpathUpdated;
using core::undo_manager::UndoAction;

inline Toolpath on_shapes(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t;
  t.name = std::move(name);
  t.shape_indices = std::move(shapes);
  t.gcode = "G1 X1";
  return t;
}

inline void undo_toolpaths(Project& project, const UndoAction& step) {
  if (step.is<Batch>()) {
    const auto& actions = step.as<Batch>().actions;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) undo_toolpaths(project, *it);
  } else if (step.is<ToolpathUpdated>()) {
    const auto& update = step.as<ToolpathUpdated>();
    project.toolpaths()[update.old_name] = update.old_toolpath;
  }
}

// Undoes the newest step; false when there is none.
inline bool undo_step(Project& project) {
  UndoAction* step = project.undo_manager().undo_last_action();
  if (!step) return false;
  undo_toolpaths(project, *step);
  project.drawing().apply_undo(*step);
  return true;
}

}  // namespace core::edits::test
