#pragma once
// A small project with the parts of a frame that the interface's edit
// entries take, for tests that run an action, undo it and redo it: the
// shapes and toolpaths they start from are each test's own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_menu::testing {

// A 10 mm square named `name`, centred at (cx, cy).
inline core::drawing::Shape square(std::string name, float cx, float cy = 0.0f) {
  core::drawing::Shape shape = core::drawing::testing::square(cx, cy, 10.0f);
  shape.name = std::move(name);
  return shape;
}

// An outside profile on `shapes`.
inline core::project_store::Toolpath on_shapes(std::vector<std::uint64_t> shapes) {
  core::project_store::Toolpath toolpath;
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  toolpath.params = params;
  toolpath.shape_indices = std::move(shapes);
  return toolpath;
}

// A toolpath that names a shape past the end of its sheet (the project's
// on every sheet, the interface's store on the active one), or "" when none
// does.
inline std::string dangling_reference(core::project_store::Project& project,
                                      const toolpath_sync::ToolpathStore& store) {
  std::string found;
  for (std::size_t sheet = 0; sheet < project.sheet_count(); ++sheet) {
    project.with_sheet(sheet, [&] {
      const std::size_t count = project.drawing().shapes().size();
      for (const auto& [name, toolpath] : project.toolpaths()) {
        for (std::uint64_t index : toolpath.shape_indices) {
          if (index >= count) {
            found += "sheet " + std::to_string(sheet) + " toolpath " + name + " on " + std::to_string(index) + "; ";
          }
        }
      }
    });
  }
  const std::size_t count = project.drawing().shapes().size();
  for (const auto& [name, toolpath] : store.toolpaths) {
    for (std::uint64_t index : toolpath.shape_indices) {
      if (index >= count) found += "store toolpath " + name + " on " + std::to_string(index) + "; ";
    }
  }
  return found;
}

// The frame's parts, with the project services `Services`.
template <class Services>
struct EditBench {
  ui_memory::UiMemory memory;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  state::UiState ui;
  bool toolpath_panel_open = false;
  Services services;
  project_screen::FrameState frame{memory, store, toolpaths, ui, toolpath_panel_open, core::settings::Theme::Dark,
                                   services};

  core::project_store::Project& project() { return store.project; }
  core::drawing::Drawing& drawing() { return project().drawing(); }
  core::undo_manager::UndoManager& history() { return project().undo_manager(); }
  void select(std::vector<std::size_t> indices) {
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, std::move(indices));
  }
  void press(const input::InputSnapshot& keys) { project_screen::run_shortcuts(frame, keys, false); }
  std::string dangling() { return dangling_reference(project(), toolpaths); }
};

}  // namespace app::canvas_menu::testing
