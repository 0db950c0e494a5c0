/*
 * Records toolpath edits as undo actions and plays toolpath, guideline and batch actions back and
 * forth. Recording reads the toolpath store and the project together, so it has to run while they
 * still hold what the action needs. Undo and redo of toolpaths go the other way: they change the
 * project and then rebuild the store from it. A batch hands its members to the same functions,
 * last first for undo and first to last for redo.
 */
#include "app/model/screen_state/toolpath_undo.hpp"

#include <algorithm>
#include <iterator>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/document/project/ordered_insert.hpp"

namespace app::project_screen::toolpath_undo {

namespace undo = core::undo_manager;

namespace {

// A name without an entry takes the caller's default: visibility is read as true and imperial as
// false throughout this code.
bool flag_or(const core::project_store::ToolpathFlags& flags, const std::string& name, bool fallback) {
  const auto it = flags.find(name);
  return it == flags.end() ? fallback : it->second;
}

template <class Map>
std::optional<std::size_t> position_in(const Map& toolpaths, std::string_view name) {
  const auto it = toolpaths.find(std::string(name));
  if (it == toolpaths.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(toolpaths.begin(), it));
}

// The stored form of a store entry: the same toolpath under its key.
Toolpath stored_form(const Toolpath& toolpath, const std::string& name) {
  Toolpath stored = toolpath;
  stored.name = name;
  return stored;
}

// The two flag entries go with the toolpath; left behind, they would apply to a later toolpath of
// the same name.
void remove_from_project(Project& project, const std::string& name) {
  project.toolpaths().erase(name);  // keeps the order of the others
  project.toolpath_visibility().erase(name);
  project.toolpath_tool_is_imperial().erase(name);
}

void write_store_into_project(ProjectStore& project, const ToolpathStore& store) {
  core::project_store::ToolpathMap stored = toolpath_sync::project_form(store);
  if (project.project.toolpaths() != stored) project.project.toolpaths() = std::move(stored);
}

// Undo and redo change the project first, so the store is rebuilt from it; otherwise the store
// would keep the toolpaths from before.
void after_applied(ProjectStore& project, ToolpathStore& store) {
  toolpath_sync::sync_project_toolpaths(project, store, toolpath_sync::Rebuild::from_project);
}

// Shared by delete and duplicate, which differ in the action's kind alone. The toolpath has to be
// in the project or the store at the time of the call: a delete is recorded before the removal, a
// duplicate after the copy exists. With the name in neither, nothing is recorded.
void record(ProjectStore& project, const ToolpathStore& store, std::string_view name, bool inserted) {
  std::optional<ToolpathSnapshot> snapshot = snapshot_toolpath_for_undo(project, store, name);
  if (!snapshot) return;
  const std::size_t position = order_index_for_key(project, store, name);
  undo::UndoManager& history = project.project.undo_manager();
  if (inserted) {
    history.add_toolpath_inserted_action(std::string(name), std::move(snapshot->toolpath), snapshot->visible,
                                         snapshot->imperial, position);
  } else {
    history.add_toolpath_removed_action(std::string(name), std::move(snapshot->toolpath), snapshot->visible,
                                        snapshot->imperial, position);
  }
}

// A saved toolpath's old name and content together with its new name: the first two find the
// linked copies on other sheets, the last finds what to write to them.
struct LinkedEntry {
  std::string previous_name;
  Toolpath previous_toolpath;
  std::string name;
};

}  // namespace

bool is_toolpath_action(const UndoAction& action) {
  return action.is<undo::ToolpathInserted>() || action.is<undo::ToolpathRemoved>() ||
         action.is<undo::ToolpathUpdated>();
}

std::optional<ToolpathSnapshot> snapshot_toolpath_for_undo(const ProjectStore& project, const ToolpathStore& store,
                                                          std::string_view name) {
  return snapshot_toolpath_for_undo(project.project, store.toolpaths, name);
}

std::optional<ToolpathSnapshot> snapshot_toolpath_for_undo(const Project& p, const toolpath_model::ToolpathMap& store,
                                                          std::string_view name) {
  const std::string key(name);
  ToolpathSnapshot snapshot;
  // The project's form is preferred, and the store's entry is converted only when the project does
  // not hold the name. The flags are read from the project in both cases.
  if (const auto stored = p.toolpaths().find(key); stored != p.toolpaths().end()) {
    snapshot.toolpath = stored->second;
  } else if (const auto held = store.find(key); held != store.end()) {
    snapshot.toolpath = stored_form(toolpath_model::project_toolpath_from_ui(held->second), key);
  } else {
    return std::nullopt;
  }
  snapshot.visible = flag_or(p.toolpath_visibility(), key, true);
  snapshot.imperial = flag_or(p.toolpath_tool_is_imperial(), key, false);
  return snapshot;
}

// The store's order comes first, then the project's. A name in neither gives 0, the same as the
// first place.
std::size_t order_index_for_key(const ProjectStore& project, const ToolpathStore& store, std::string_view name) {
  if (const std::optional<std::size_t> held = position_in(store.toolpaths, name)) return *held;
  return position_in(project.project.toolpaths(), name).value_or(0);
}

void record_saved_toolpath(ProjectStore& project, const ToolpathStore& store,
                           const std::optional<std::string>& previous_name,
                           const std::optional<ToolpathSnapshot>& previous_snapshot, const PanelToolpath& saved) {
  const std::string& key = saved.toolpath.name;
  Toolpath stored = stored_form(saved.toolpath, key);
  const bool visible = flag_or(project.project.toolpath_visibility(), key, true);
  const bool imperial = saved.tool_is_imperial;
  undo::UndoManager& history = project.project.undo_manager();
  // Without both an old name and an old snapshot there is nothing to go back to, so the save is
  // recorded as an insertion and its undo removes the toolpath.
  if (!previous_name || !previous_snapshot) {
    history.add_toolpath_inserted_action(key, std::move(stored), visible, imperial,
                                         order_index_for_key(project, store, key));
    return;
  }
  // The position is looked up under the old name. If a rename has already taken that name out of
  // the store, the project still gives the place, as long as the store has not been written into
  // it.
  history.add_toolpath_updated_action(*previous_name, key, previous_snapshot->toolpath, std::move(stored),
                                      previous_snapshot->visible, visible, previous_snapshot->imperial, imperial,
                                      order_index_for_key(project, store, *previous_name));
}

void commit_toolpath_panel_undo(ProjectStore& project, const ToolpathStore& store, const ToolpathUndoCommit& commit) {
  if (const auto* deleted = std::get_if<ToolpathUndoCommit::Deleted>(&commit.form)) {
    record_toolpath_delete_for_tab(project, store, deleted->name);
    return;
  }
  const auto& saved = std::get<ToolpathUndoCommit::Saved>(commit.form);

  std::vector<LinkedEntry> linked;
  auto note_linked = [&](const std::optional<std::string>& previous_name,
                         const std::optional<ToolpathSnapshot>& previous_snapshot, const PanelToolpath& toolpath) {
    if (saved.update_linked_sheets && previous_name && previous_snapshot) {
      linked.push_back({*previous_name, previous_snapshot->toolpath, toolpath.toolpath.name});
    }
  };
  note_linked(saved.previous_name, saved.previous_snapshot, saved.primary);
  if (saved.pair) note_linked(saved.pair_previous_name, saved.pair_previous_snapshot, *saved.pair);

  // Recording comes before write_store_into_project, while the project still holds the order and
  // names from before the save.
  record_saved_toolpath(project, store, saved.previous_name, saved.previous_snapshot, saved.primary);
  if (saved.pair) record_saved_toolpath(project, store, saved.pair_previous_name, saved.pair_previous_snapshot, *saved.pair);
  for (const PanelToolpath& further : saved.further) {
    record_saved_toolpath(project, store, std::nullopt, std::nullopt, further);
  }

  write_store_into_project(project, store);

  Project& p = project.project;
  for (const LinkedEntry& entry : linked) {
    // The sheets are found by the old name and content, since their copies have not been given the
    // edit yet.
    const std::vector<std::size_t> sheets = p.linked_toolpath_sheets(entry.previous_name, entry.previous_toolpath);
    const auto now = p.toolpaths().find(entry.name);
    if (now == p.toolpaths().end() || sheets.empty()) continue;
    // Copied, so that the argument does not refer into the project that the next call changes.
    const Toolpath edited = now->second;
    p.update_linked_toolpaths(sheets, entry.previous_name, edited,
                              flag_or(p.toolpath_tool_is_imperial(), entry.name, false));
  }
}

void record_toolpath_delete_for_tab(ProjectStore& project, const ToolpathStore& store, std::string_view name) {
  record(project, store, name, false);
}

void record_toolpath_duplicate_for_tab(ProjectStore& project, const ToolpathStore& store, std::string_view name) {
  record(project, store, name, true);
}

void insert_toolpath_into_project(Project& project, const std::string& name, Toolpath toolpath, bool visible,
                                  bool imperial, std::size_t position) {
  auto& toolpaths = project.toolpaths();
  // A name already present keeps its place and the position is ignored; otherwise the toolpath
  // goes back where it stood. With A, B, C and B removed, position 1 is below the size 2 and B
  // lands before C; with C removed, position 2 is not below 2 and C is appended.
  if (auto it = toolpaths.find(name); it != toolpaths.end()) {
    it.value() = std::move(toolpath);
  } else if (position < toolpaths.size()) {
    core::project_store::insert_in_order(toolpaths, position, {name, std::move(toolpath)});
  } else {
    toolpaths.insert({name, std::move(toolpath)});
  }
  project.toolpath_visibility()[name] = visible;
  project.toolpath_tool_is_imperial()[name] = imperial;
}

void apply_toolpath_undo(ProjectStore& project, ToolpathStore& store, const UndoAction& action) {
  Project& p = project.project;
  if (const auto* inserted = std::get_if<undo::ToolpathInserted>(&action.kind)) {
    remove_from_project(p, inserted->name);
  } else if (const auto* removed = std::get_if<undo::ToolpathRemoved>(&action.kind)) {
    insert_toolpath_into_project(p, removed->name, removed->toolpath, removed->visible, removed->tool_is_imperial,
                                 removed->index);
  } else if (const auto* updated = std::get_if<undo::ToolpathUpdated>(&action.kind)) {
    // After a rename the new name has to go, or the project would hold both. With an unchanged
    // name the insertion below replaces the toolpath in place.
    if (updated->new_name != updated->old_name) remove_from_project(p, updated->new_name);
    insert_toolpath_into_project(p, updated->old_name, updated->old_toolpath, updated->old_visible,
                                 updated->old_tool_is_imperial, updated->index);
  } else {
    // Other kinds of action change nothing here, so the store is not rebuilt for them.
    return;
  }
  after_applied(project, store);
}

void apply_toolpath_redo(ProjectStore& project, ToolpathStore& store, const UndoAction& action) {
  Project& p = project.project;
  if (const auto* inserted = std::get_if<undo::ToolpathInserted>(&action.kind)) {
    insert_toolpath_into_project(p, inserted->name, inserted->toolpath, inserted->visible,
                                 inserted->tool_is_imperial, inserted->index);
  } else if (const auto* removed = std::get_if<undo::ToolpathRemoved>(&action.kind)) {
    remove_from_project(p, removed->name);
  } else if (const auto* updated = std::get_if<undo::ToolpathUpdated>(&action.kind)) {
    if (updated->new_name != updated->old_name) remove_from_project(p, updated->old_name);
    insert_toolpath_into_project(p, updated->new_name, updated->new_toolpath, updated->new_visible,
                                 updated->new_tool_is_imperial, updated->index);
  } else {
    return;
  }
  after_applied(project, store);
}

bool is_guideline_action(const UndoAction& action) {
  return action.is<undo::GuidelineAdded>() || action.is<undo::GuidelineRemoved>() ||
         action.is<undo::GuidelineMoved>();
}

// A removal skips an index past the end and an insertion is clamped to it: index 5 in a list of 3
// inserts at 3 and removes nothing.
void apply_guideline_undo(std::vector<core::project_store::Guideline>& guidelines, const UndoAction& action) {
  if (const auto* added = std::get_if<undo::GuidelineAdded>(&action.kind)) {
    if (added->index < guidelines.size()) guidelines.erase(guidelines.begin() + static_cast<std::ptrdiff_t>(added->index));
  } else if (const auto* removed = std::get_if<undo::GuidelineRemoved>(&action.kind)) {
    const std::size_t at = std::min(removed->index, guidelines.size());
    guidelines.insert(guidelines.begin() + static_cast<std::ptrdiff_t>(at), removed->guideline);
  } else if (const auto* moved = std::get_if<undo::GuidelineMoved>(&action.kind)) {
    if (moved->index < guidelines.size()) guidelines[moved->index] = moved->old_guideline;
  }
}

void apply_guideline_redo(std::vector<core::project_store::Guideline>& guidelines, const UndoAction& action) {
  if (const auto* added = std::get_if<undo::GuidelineAdded>(&action.kind)) {
    const std::size_t at = std::min(added->index, guidelines.size());
    guidelines.insert(guidelines.begin() + static_cast<std::ptrdiff_t>(at), added->guideline);
  } else if (const auto* removed = std::get_if<undo::GuidelineRemoved>(&action.kind)) {
    if (removed->index < guidelines.size()) {
      guidelines.erase(guidelines.begin() + static_cast<std::ptrdiff_t>(removed->index));
    }
  } else if (const auto* moved = std::get_if<undo::GuidelineMoved>(&action.kind)) {
    if (moved->index < guidelines.size()) guidelines[moved->index] = moved->new_guideline;
  }
}

void apply_batch_undo(ProjectStore& project, ToolpathStore& store, UndoAction& action) {
  auto* batch = std::get_if<undo::Batch>(&action.kind);
  if (!batch) return;
  // Members are undone last first, because an index counts from the state the earlier members
  // left. If guidelines A and B were both removed at index 0, B goes back at 0 and then A at 0,
  // giving A, B; the forward order would give B, A.
  for (auto member = batch->actions.rbegin(); member != batch->actions.rend(); ++member) {
    if (is_toolpath_action(*member)) {
      apply_toolpath_undo(project, store, *member);
    } else if (is_guideline_action(*member)) {
      apply_guideline_undo(project.project.guidelines(), *member);
    } else {
      // A picture added with its laser toolpath takes the toolpath along.
      if (const auto* added = std::get_if<undo::ShapeAdded>(&member->kind); added && added->laser_companion) {
        remove_from_project(project.project, added->shape.name);
      }
      project.project.drawing().apply_undo(*member);
    }
  }
  // Toolpath members have already rebuilt the store, but removing a companion above has not, so it
  // is rebuilt once more for the whole batch.
  after_applied(project, store);
}

void apply_batch_redo(ProjectStore& project, ToolpathStore& store, UndoAction& action) {
  auto* batch = std::get_if<undo::Batch>(&action.kind);
  if (!batch) return;
  for (UndoAction& member : batch->actions) {
    if (is_toolpath_action(member)) {
      apply_toolpath_redo(project, store, member);
    } else if (is_guideline_action(member)) {
      apply_guideline_redo(project.project.guidelines(), member);
    } else {
      // The shape is put back first, since the companion toolpath refers to it by index.
      project.project.drawing().apply_redo(member);
      // The picture's laser toolpath comes back with it, on the shape.
      if (const auto* added = std::get_if<undo::ShapeAdded>(&member.kind); added && added->laser_companion) {
        // A copy is adjusted, so the action keeps its own companion for another redo.
        Toolpath companion = *added->laser_companion;
        companion.name = added->shape.name;
        companion.shape_indices = {static_cast<std::uint64_t>(added->index)};
        Project& p = project.project;
        // Passing the current size as the position appends the toolpath, unless its name is
        // already there.
        insert_toolpath_into_project(p, added->shape.name, std::move(companion), true, false, p.toolpaths().size());
      }
    }
  }
  after_applied(project, store);
}

}  // namespace app::project_screen::toolpath_undo
