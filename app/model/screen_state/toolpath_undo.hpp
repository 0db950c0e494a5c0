#pragma once
// Undo of toolpath edits. Toolpaths are edited in the interface's toolpath
// store, but the history lives in the project's undo manager, whose
// toolpath steps hold stored project toolpaths. This module records saves,
// deletions and duplicates as such steps, and applies them back to the
// project's stored toolpaths and their two per-name maps, rebuilding the
// store from the project afterwards.
//
// A step that puts a toolpath back uses the place it had in the cut order
// when it was recorded, so undoing never reorders the other toolpaths.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::project_screen::toolpath_undo {

using core::project_store::Project;
using core::project_store::ProjectStore;
using core::project_store::Toolpath;
using core::undo_manager::UndoAction;
using toolpath_sync::ToolpathStore;

// A stored toolpath with the two flags the project keeps for its name.
struct ToolpathSnapshot {
  Toolpath toolpath;
  bool visible = true;    // the project's visibility; shown when missing
  bool imperial = false;  // the project's tool-in-inches flag; false when missing
};

// A toolpath as the settings panel saved it: its name is the key.
struct PanelToolpath {
  Toolpath toolpath;
  bool tool_is_imperial = false;
};

// What the toolpath settings panel hands back when it saved or deleted.
struct ToolpathUndoCommit {
  struct Deleted {
    std::string name;
  };
  struct Saved {
    PanelToolpath primary;
    // Further toolpaths of the same save; each is recorded as inserted.
    std::vector<PanelToolpath> further;
    // Both absent when the primary is new.
    std::optional<std::string> previous_name;
    std::optional<ToolpathSnapshot> previous_snapshot;
    // The second toolpath of a paired save.
    std::optional<PanelToolpath> pair{};
    std::optional<std::string> pair_previous_name{};
    std::optional<ToolpathSnapshot> pair_previous_snapshot{};
    // The edit is carried to equal toolpaths on the other sheets too.
    bool update_linked_sheets = false;
  };
  std::variant<Deleted, Saved> form;
};

// The project's stored copy of the toolpath when it has one, else the
// store's entry; none when neither holds the name.
std::optional<ToolpathSnapshot> snapshot_toolpath_for_undo(const ProjectStore& project, const ToolpathStore& store,
                                                          std::string_view name);
std::optional<ToolpathSnapshot> snapshot_toolpath_for_undo(const Project& project,
                                                          const toolpath_model::ToolpathMap& store,
                                                          std::string_view name);

// The name's place in the cut order: in the store, else in the project's
// stored toolpaths, else 0.
std::size_t order_index_for_key(const ProjectStore& project, const ToolpathStore& store, std::string_view name);

// One inserted step (no previous name or snapshot) or one updated step.
void record_saved_toolpath(ProjectStore& project, const ToolpathStore& store,
                           const std::optional<std::string>& previous_name,
                           const std::optional<ToolpathSnapshot>& previous_snapshot, const PanelToolpath& saved);

// Records the panel's commit, then writes the store into the project (and,
// when asked, into the linked toolpaths of the other sheets).
void commit_toolpath_panel_undo(ProjectStore& project, const ToolpathStore& store, const ToolpathUndoCommit& commit);

// A removed step; call it while the project or the store still holds the
// toolpath. Nothing when neither does.
void record_toolpath_delete_for_tab(ProjectStore& project, const ToolpathStore& store, std::string_view name);
// An inserted step for a copy already in the store.
void record_toolpath_duplicate_for_tab(ProjectStore& project, const ToolpathStore& store, std::string_view name);

// Puts the toolpath into the project under `name`: an entry of that name is
// replaced where it stands, a new one goes to `position` (the end when past
// it); both flags are set.
void insert_toolpath_into_project(Project& project, const std::string& name, Toolpath toolpath, bool visible,
                                  bool imperial, std::size_t position);

// Revert or repeat one toolpath step on the project and rebuild the store
// (the caller finishes the edit). Other steps are left alone.
void apply_toolpath_undo(ProjectStore& project, ToolpathStore& store, const UndoAction& action);
void apply_toolpath_redo(ProjectStore& project, ToolpathStore& store, const UndoAction& action);

// Revert or repeat one guideline step on the sheet's guidelines; an index
// past the list changes nothing. Other steps are left alone.
void apply_guideline_undo(std::vector<core::project_store::Guideline>& guidelines, const UndoAction& action);
void apply_guideline_redo(std::vector<core::project_store::Guideline>& guidelines, const UndoAction& action);

// A batch's members, last to first (undo) or first to last (redo): toolpath
// and guideline members as above, the others by the active sheet's drawing;
// a picture added with its laser toolpath takes the toolpath out and back.
// Any other step is dropped unapplied. The batch is left ready to be applied the other
// way (see `Drawing::apply_undo`).
void apply_batch_undo(ProjectStore& project, ToolpathStore& store, UndoAction& action);
void apply_batch_redo(ProjectStore& project, ToolpathStore& store, UndoAction& action);

// Whether the step is one of the three toolpath kinds.
bool is_toolpath_action(const UndoAction& action);
// Whether the step is one of the three guideline kinds.
bool is_guideline_action(const UndoAction& action);

}  // namespace app::project_screen::toolpath_undo
