/*
 * Exercises the recording and applying of toolpath steps against a small project, comparing cut
 * order, shape indices and the two per-name flags. A test records a step, changes the store and
 * the project by hand where the recording call does not, then goes through the dispatch or calls
 * the batch functions directly. Since applying a step rebuilds the store from the project, several
 * tests compare both sides afterwards. The steps sit in the project's own undo manager, which the
 * tests read and even reorder to reach the case they want.
 */
#include "app/model/screen_state/toolpath_undo.hpp"

#include <gtest/gtest.h>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"

namespace app::project_screen {
namespace toolpath_undo_tests {

using namespace toolpath_undo;
using testing::Frame;
namespace undo = core::undo_manager;

// A project with the toolpaths "A", "B", "C" in that order, the store in
// step with it.
struct ThreeToolpaths : Frame {
  ThreeToolpaths() {
    for (const char* name : {"A", "B", "C"}) project().toolpaths().insert({name, testing::toolpath(name, {0})});
    // The store is built from the project, so the three toolpaths have to be in the project before
    // this call.
    toolpath_sync::sync_project_toolpaths(store, toolpaths);
  }
  std::vector<std::string> project_order() {
    std::vector<std::string> out;
    for (const auto& [name, toolpath] : project().toolpaths()) out.push_back(name);
    return out;
  }
  std::vector<std::string> store_order() {
    std::vector<std::string> out;
    for (const auto& [name, toolpath] : toolpaths.toolpaths) out.push_back(name);
    return out;
  }
  // Goes through the full dispatch rather than the toolpath functions alone, so the finishing of
  // the edit, such as the unsaved mark, is covered too.
  void undo() {
    FrameState frame = state();
    undo_dispatch(frame);
  }
  void redo() {
    FrameState frame = state();
    redo_dispatch(frame);
  }
};

TEST(ToolpathUndo, UndoingADeletionPutsTheToolpathBackInItsPlace) {
  ThreeToolpaths f;
  // Both flags are set to the opposite of what a missing entry means (visible, not imperial), so a
  // step that lost them would show up as a failed check.
  f.project().toolpath_visibility()["B"] = false;
  f.project().toolpath_tool_is_imperial()["B"] = true;
  // Has to run before the erasures below: the place 1, the settings and both flags are read from
  // entries that are about to go.
  record_toolpath_delete_for_tab(f.store, f.toolpaths, "B");
  ASSERT_EQ(f.project().undo_manager().undo_stack.back().as<undo::ToolpathRemoved>().index, 1u);
  // The tab then removes it from the store and the project.
  f.toolpaths.toolpaths.edit().erase("B");
  f.project().toolpaths().erase("B");
  f.project().toolpath_visibility().erase("B");
  f.project().toolpath_tool_is_imperial().erase("B");

  f.undo();
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(f.store_order(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(f.project().toolpath_visibility().at("B"));
  EXPECT_TRUE(f.project().toolpath_tool_is_imperial().at("B"));
  EXPECT_TRUE(f.project().has_unsaved_changes);

  f.redo();
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"A", "C"}));
  // Redoing the deletion must clear the flag entry as well as the toolpath, or the map would keep
  // a flag for a name that no longer exists.
  EXPECT_FALSE(f.project().toolpath_visibility().contains("B"));
}

TEST(ToolpathUndo, APositionOnlyTheProjectKnowsIsStillTheRealOne) {
  ThreeToolpaths f;
  // Only the store loses "C", so its place 2 can come only from the project. "B" is still found in
  // the store at 1, and a name neither side holds gives 0.
  f.toolpaths.toolpaths.edit().erase("C");
  EXPECT_EQ(order_index_for_key(f.store, f.toolpaths, "C"), 2u);
  EXPECT_EQ(order_index_for_key(f.store, f.toolpaths, "B"), 1u);
  EXPECT_EQ(order_index_for_key(f.store, f.toolpaths, "Nowhere"), 0u);
}

TEST(ToolpathUndo, UndoingTheFirstOfThreeInsertionsKeepsTheOthersInOrder) {
  Frame f;
  for (const char* name : {"A", "B", "C"}) {
    f.toolpaths.toolpaths.edit().insert({name, testing::ui_toolpath(name)});
    // Each copy is recorded right after it is appended, so the three steps carry the places 0, 1
    // and 2.
    record_toolpath_duplicate_for_tab(f.store, f.toolpaths, name);
  }
  // Recording a duplicate adds a history step only, so the project is brought level with the store
  // by hand before anything is undone.
  f.project().toolpaths() = toolpath_sync::project_form(f.toolpaths);
  // The first insertion is undone by itself when it is the newest step.
  auto& history = f.project().undo_manager().undo_stack;
  // Turns the history from A, B, C into B, C, A. Undo takes the back of the stack, so the
  // insertion at place 0 is now reverted while the two later ones stay.
  std::rotate(history.begin(), history.begin() + 1, history.end());
  ASSERT_EQ(history.back().as<undo::ToolpathInserted>().name, "A");
  FrameState frame = f.state();
  undo_dispatch(frame);
  EXPECT_EQ(f.project().toolpaths().size(), 2u);
  EXPECT_EQ(f.project().toolpaths().begin()->first, "B");
  EXPECT_EQ(std::next(f.project().toolpaths().begin())->first, "C");
  EXPECT_EQ(toolpath_sync::project_form(f.toolpaths), f.project().toolpaths());
}

TEST(ToolpathUndo, UndoingARenameBringsBackTheOldNameSettingsAndFlags) {
  ThreeToolpaths f;
  f.project().toolpath_visibility()["B"] = false;
  f.project().toolpath_tool_is_imperial()["B"] = true;
  // Taken while the project still holds "B" with its flags; the commit needs this earlier state to
  // build an updated step instead of an inserted one.
  const std::optional<ToolpathSnapshot> before = snapshot_toolpath_for_undo(f.store, f.toolpaths, "B");
  ASSERT_TRUE(before.has_value());

  // The panel stores the renamed, changed toolpath in B's place.
  PanelToolpath renamed{testing::toolpath("B2", {0, 1}), false};
  // A plain insert would append "B2" after "C". Copying entry by entry into a new map lets it take
  // place 1, where "B" stood.
  toolpath_model::ToolpathMap edited;
  for (auto& [name, toolpath] : f.toolpaths.toolpaths) {
    if (name == "B") edited.insert({"B2", testing::ui_toolpath("B2", {0, 1})});
    else edited.insert({name, toolpath});
  }
  f.toolpaths.toolpaths = edited;
  ToolpathUndoCommit commit{ToolpathUndoCommit::Saved{renamed, {}, "B", before}};
  // The commit records the step and also writes the store into the project, so the order can be
  // checked next without a sync by hand.
  commit_toolpath_panel_undo(f.store, f.toolpaths, commit);
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"A", "B2", "C"}));

  f.undo();
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(f.project().toolpaths().at("B"), before->toolpath);
  EXPECT_FALSE(f.project().toolpath_visibility().at("B"));
  EXPECT_TRUE(f.project().toolpath_tool_is_imperial().at("B"));
  // The flags are kept by name, so undoing a rename has to drop those of the new name besides
  // restoring those of the old one.
  EXPECT_FALSE(f.project().toolpath_visibility().contains("B2"));
  EXPECT_FALSE(f.project().toolpath_tool_is_imperial().contains("B2"));

  f.redo();
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"A", "B2", "C"}));
  EXPECT_EQ(f.project().toolpaths().at("B2").shape_indices, (std::vector<std::uint64_t>{0, 1}));
}

TEST(ToolpathUndo, ASnapshotPrefersTheProjectsCopy) {
  ThreeToolpaths f;
  // Store and project now disagree about "A": {5} against {0}. The snapshot must give {0}, the
  // state the project would go back to, while "D" exists only in the store and is taken from
  // there.
  f.toolpaths.toolpaths.edit().at("A").shape_indices = {5};  // newer, unsaved
  f.toolpaths.toolpaths.edit().insert({"D", testing::ui_toolpath("D", {7})});
  EXPECT_EQ(snapshot_toolpath_for_undo(f.store, f.toolpaths, "A")->toolpath.shape_indices,
            (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(snapshot_toolpath_for_undo(f.store, f.toolpaths, "D")->toolpath.shape_indices,
            (std::vector<std::uint64_t>{7}));
  EXPECT_FALSE(snapshot_toolpath_for_undo(f.store, f.toolpaths, "E").has_value());
}

TEST(ToolpathUndo, ANewDuplicateIsRecordedVisibleInMillimetres) {
  ThreeToolpaths f;
  f.toolpaths.toolpaths.edit().insert({"A copy", testing::ui_toolpath("A copy", {0})});
  record_toolpath_duplicate_for_tab(f.store, f.toolpaths, "A copy");
  // The project has no flag entries for the new name, so the step gets the defaults. Its index is
  // 3 because the copy was appended after A, B and C.
  const auto& inserted = f.project().undo_manager().undo_stack.back().as<undo::ToolpathInserted>();
  EXPECT_EQ(inserted.name, "A copy");
  EXPECT_TRUE(inserted.visible);
  EXPECT_FALSE(inserted.tool_is_imperial);
  EXPECT_EQ(inserted.index, 3u);

  const std::size_t steps = f.project().undo_manager().undo_stack.size();
  // Neither side holds "Unknown", so both calls must leave the history as it is; an empty step
  // would use up one undo without any effect.
  record_toolpath_duplicate_for_tab(f.store, f.toolpaths, "Unknown");
  record_toolpath_delete_for_tab(f.store, f.toolpaths, "Unknown");
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), steps);
}

TEST(ToolpathUndo, APairSaveIsTwoStepsUndoneOneAtATime) {
  Frame f;
  PanelToolpath inside{testing::toolpath("Inlay pocket", {0}), true};
  PanelToolpath plug{testing::toolpath("Inlay plug", {0}), false};
  f.toolpaths.toolpaths.edit().insert({inside.toolpath.name, testing::ui_toolpath("Inlay pocket", {0})});
  f.toolpaths.toolpaths.edit().insert({plug.toolpath.name, testing::ui_toolpath("Inlay plug", {0})});
  ToolpathUndoCommit::Saved saved;
  saved.primary = inside;
  // No previous names or snapshots are set, so both halves count as new and give two inserted
  // steps, the primary first.
  saved.pair = plug;
  commit_toolpath_panel_undo(f.store, f.toolpaths, ToolpathUndoCommit{saved});
  ASSERT_EQ(f.project().undo_manager().undo_stack.size(), 2u);
  EXPECT_TRUE(f.project().undo_manager().undo_stack.front().as<undo::ToolpathInserted>().tool_is_imperial);
  EXPECT_EQ(f.project().toolpaths().size(), 2u);

  FrameState frame = f.state();
  // One undo takes back only the newest step, the pair's second toolpath; the primary stays in the
  // project and in the rebuilt store.
  undo_dispatch(frame);
  EXPECT_EQ(f.project().toolpaths().size(), 1u);
  EXPECT_TRUE(f.project().toolpaths().contains("Inlay pocket"));
  EXPECT_EQ(toolpath_sync::project_form(f.toolpaths), f.project().toolpaths());
}

TEST(ToolpathUndo, BatchesApplyTheirMembersAndOtherStepsAreDropped) {
  ThreeToolpaths f;
  const core::project_store::Project untouched = f.project();
  // A valid step, but not a batch. The batch functions must ignore it in both directions, which
  // comparing the whole project with the copy proves.
  undo::UndoAction lone{1, undo::ToolpathRemoved{"B", testing::toolpath("B"), true, false, 1}};
  apply_batch_undo(f.store, f.toolpaths, lone);
  apply_batch_redo(f.store, f.toolpaths, lone);
  EXPECT_EQ(f.project(), untouched);

  // A batch that added a shape and a toolpath for it.
  f.project().drawing().add_shape(testing::circle("S", 0.0f), f.project().undo_manager());
  // Borrows the step the drawing recorded for its own shape, so the batch member matches what the
  // drawing can revert. The history is then cleared, leaving the batch as the only holder of the
  // step.
  undo::UndoAction added_shape = f.project().undo_manager().undo_stack.back();
  f.project().undo_manager().undo_stack.clear();
  f.project().toolpaths().insert({"D", testing::toolpath("D", {0})});
  undo::UndoAction batch{
      2, undo::Batch{{added_shape, undo::UndoAction{3, undo::ToolpathInserted{"D", testing::toolpath("D", {0}),
                                                                              true, false, 3}}}}};
  // Members are reverted last to first, so toolpath "D" goes before the shape at index 0 that it
  // refers to.
  apply_batch_undo(f.store, f.toolpaths, batch);
  EXPECT_TRUE(f.project().drawing().shapes().empty());
  EXPECT_FALSE(f.project().toolpaths().contains("D"));
  // Reuses the same batch object, which works only because undoing left its members ready for the
  // other direction. "D" returns to place 3, after "C".
  apply_batch_redo(f.store, f.toolpaths, batch);
  EXPECT_EQ(f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(f.store_order(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(ToolpathUndo, InsertingReplacesAKnownNameWhereItStands) {
  ThreeToolpaths f;
  // "A" is known, so position 2 is ignored and it stays first. "E" at 99 is past the end and is
  // appended, then "F" at 0 goes in front, giving F, A, B, C, E.
  insert_toolpath_into_project(f.project(), "A", testing::toolpath("A", {4}), false, true, 2);
  insert_toolpath_into_project(f.project(), "E", testing::toolpath("E"), true, false, 99);
  insert_toolpath_into_project(f.project(), "F", testing::toolpath("F"), true, false, 0);
  EXPECT_EQ(f.project_order(), (std::vector<std::string>{"F", "A", "B", "C", "E"}));
  EXPECT_EQ(f.project().toolpaths().at("A").shape_indices, (std::vector<std::uint64_t>{4}));
  EXPECT_FALSE(f.project().toolpath_visibility().at("A"));
}

}  // namespace toolpath_undo_tests
}  // namespace app::project_screen
