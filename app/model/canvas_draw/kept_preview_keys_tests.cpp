/*
 * Checks that the kept preview keys agree with keys worked out from scratch, and that they are not
 * remade without need. A small project is built afresh for each case, its keys are read once
 * through the keeper, something is then changed or left alone, and the keys are read again. Two
 * signals are compared: the name-to-key map against a direct call of the key maker, and whether
 * the last read remade the set. The order matters, since a keeper that was not primed before the
 * change has nothing stale to hand back.
 */
#include "app/model/canvas_draw/kept_preview_keys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_draw {
namespace kept_preview_keys_tests {

namespace ps = core::project_store;
using core_types::units::Unit;
using toolpath_model::Toolpath;
using Keys = std::map<std::string, std::uint64_t>;

// Three squares; a profile of the first two, and a pocket pair whose
// finishing pass takes its rest diameter from the roughing pass's tool as
// the project stores it.
struct Project {
  ps::ProjectStore project;
  toolpath_sync::ToolpathStore store;
  std::string roughing;
  std::string finishing;

  // Shapes 0, 1 and 2 are made with first arguments 10, 40 and 70. The profile lists 0 and 1 and
  // both pocket passes list 2, so a change to any of the three reaches a toolpath.
  Project() {
    ps::Project& p = project.project;
    for (int i = 0; i < 3; ++i) {
      p.drawing().add_shape(core::drawing::testing::square(10.0f + 30.0f * static_cast<float>(i), 10.0f, 20.0f),
                            p.undo_manager());
    }
    Toolpath profile = Toolpath::new_for_unit("Profile", Unit::Millimeter);
    profile.shape_indices = {0, 1};
    std::tie(roughing, finishing) = toolpath_model::pocket_pair_names("Pocket");
    Toolpath rough = Toolpath::new_for_unit(roughing, Unit::Millimeter);
    rough.profile_type = toolpath_model::ProfileType::Pocket;
    rough.pocket_area_clear = false;
    rough.tool.diameter = 6.0f;
    rough.shape_indices = {2};
    // Copied after the roughing pass is filled in, so both passes share shape 2 and the pocket
    // settings and differ in name and tool diameter, 6 against 3.
    Toolpath finish = rough;
    finish.name = finishing;
    finish.tool.diameter = 3.0f;
    auto& map = store.toolpaths.edit();
    for (const Toolpath& t : {profile, rough, finish}) map.insert_or_assign(t.name, t);
    // The project must hold the toolpaths too: some changes below edit its stored parameters by
    // name, and at() would throw if nothing had been saved.
    toolpath_sync::save_toolpaths_to_project(project, store);
  }
  // Goes round the keeper, which makes it the yardstick for what the keeper returns.
  Keys fresh() const { return toolpath_preview_keys(store.toolpaths, project.project); }
  ps::Project& p() { return project.project; }
};

// Every kind of change to what the keys are made from, made after the keys
// were kept: the kept keys are then exactly the keys made afresh, and the
// change did move them.
TEST(KeptPreviewKeys, AfterEveryKindOfChangeTheKeysAreThoseMadeAfresh) {
  struct Change {
    const char* name;
    std::function<void(Project&)> make;
  };
  const std::vector<Change> changes = {
      {"a setting", [](Project& f) { f.store.toolpaths.edit().at("Profile").finish_depth = -4.0f; }},
      {"the tool", [](Project& f) { f.store.toolpaths.edit().at("Profile").tool.diameter = 5.0f; }},
      {"the shapes cut", [](Project& f) { f.store.toolpaths.edit().at("Profile").shape_indices = {1}; }},
      {"a toolpath added",
       [](Project& f) {
         Toolpath drill = Toolpath::new_drill_for_unit("Drill", Unit::Millimeter);
         drill.shape_indices = {0};
         f.store.toolpaths.edit().insert_or_assign("Drill", drill);
       }},
      {"a toolpath deleted from the list",
       [](Project& f) {
         bool open = false;
         ui_memory::UiMemory memory;
         toolpaths_tab::delete_toolpath(f.project, f.store, memory, "Profile", open);
       }},
      {"a toolpath duplicated",
       [](Project& f) {
         ui_memory::UiMemory memory;
         // A failed ASSERT here returns from the lambda, not from the test, so the loop body
         // carries on with its own checks.
         ASSERT_TRUE(toolpaths_tab::duplicate_toolpath(f.project, f.store, memory, "Profile"));
       }},
      {"the store rebuilt from a changed project",
       [](Project& f) {
         // Edits the project's stored copy, not the store; the sync on the next line is what
         // carries the new depth across.
         std::get<ps::CncParams>(f.p().toolpaths().at("Profile").params).finish_depth = -7.0f;
         toolpath_sync::sync_project_toolpaths(f.project, f.store);
       }},
      {"the store emptied for a new project",
       [](Project& f) {
         ui_memory::UiMemory memory;
         toolpath_sync::reset_toolpaths_sync_state(memory, f.store);
       }},
      {"the store given another's toolpaths",
       [](Project& f) {
         toolpath_sync::ToolpathStore other;
         other.toolpaths.edit().insert_or_assign("Profile", Toolpath::new_for_unit("Profile", Unit::Inch));
         f.store = other;
       }},
      {"the store moved away",
       [](Project& f) { toolpath_sync::ToolpathStore taken = std::move(f.store); }},
      {"a shape deleted", [](Project& f) { toolpath_sync::delete_drawing_shape_at_index(f.project, 0, f.store); }},
      {"a shape changed",
       [](Project& f) {
         // Shape 1 is cut by the profile, so its new outline has to reach that key although the
         // store is not edited.
         f.p().drawing().modify_shape(1, core::drawing::testing::square(40.0f, 12.0f, 25.0f), f.p().undo_manager());
       }},
      {"a shape the store still names gone from the drawing",
       [](Project& f) { f.p().drawing().remove_shape(2, f.p().undo_manager()); }},
      {"the unit", [](Project& f) { f.p().unit = Unit::Inch; }},
      {"the safe height", [](Project& f) { f.p().safe_z = 12.0f; }},
      {"home x", [](Project& f) { f.p().home_x = 3.0f; }},
      {"home y", [](Project& f) { f.p().home_y = 4.0f; }},
      {"home z", [](Project& f) { f.p().home_z = 30.0f; }},
      {"the pocket partner's stored tool",
       [](Project& f) { std::get<ps::CncParams>(f.p().toolpaths().at(f.roughing).params).tool.diameter = 8.0f; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // A new project and keeper for each change, so that changes do not pile up and one cannot hide
    // another's failure.
    Project f;
    KeptPreviewKeys kept;
    // Copied into a map of its own, because the set behind the returned pointer may be released
    // when the keeper makes the next one.
    const Keys before = kept.keys(f.store.toolpaths, f.p())->by_name();
    ASSERT_EQ(before, f.fresh());
    // A second read with nothing changed shows the keeper is really keeping. If it remade the keys
    // on each call, the comparison after the change would pass without proving anything.
    kept.keys(f.store.toolpaths, f.p());
    ASSERT_FALSE(kept.made_afresh());
    change.make(f);
    const Keys after = f.fresh();
    // Without this guard, a change that moved no key would let stale keys pass the comparison
    // below.
    ASSERT_NE(after, before) << "the change should move the keys";
    EXPECT_EQ(kept.keys(f.store.toolpaths, f.p())->by_name(), after);
  }
}

// Reading the toolpaths, copying them or drawing the frame again leaves the
// keys as they were kept.
TEST(KeptPreviewKeys, WhatChangesNothingKeepsTheKeys) {
  Project f;
  KeptPreviewKeys kept;
  // Holds the pointer itself rather than the reference that keys() returns. A reference would
  // follow the keeper's member and compare equal to itself even after a remake.
  const SharedPreviewKeys first = kept.keys(f.store.toolpaths, f.p());
  EXPECT_TRUE(kept.made_afresh());
  const toolpath_sync::ToolpathStore copy = f.store;
  EXPECT_EQ(copy.toolpaths.stamp(), f.store.toolpaths.stamp());
  EXPECT_TRUE(f.store.toolpaths.contains("Profile"));
  // Saves the same toolpaths once more, so the project is written to while what the keys read from
  // it stays equal.
  toolpath_sync::save_toolpaths_to_project(f.project, f.store);
  // The scene is handed the very set it was handed before.
  EXPECT_EQ(kept.keys(copy.toolpaths, f.p()), first);
  EXPECT_FALSE(kept.made_afresh());
  // Another store of the same names starts with a stamp of its own.
  toolpath_sync::ToolpathStore other;
  // The contents are equal, so the keys would be too; the differing stamp alone forces the remake.
  for (const auto& [name, t] : f.store.toolpaths) other.toolpaths.edit().insert_or_assign(name, t);
  kept.keys(other.toolpaths, f.p());
  EXPECT_TRUE(kept.made_afresh());
}

// Shapes no toolpath cuts are not read: changing or adding one keeps the
// keys, which are still those made afresh.
TEST(KeptPreviewKeys, ShapesNoToolpathCutsLeaveTheKeys) {
  Project f;
  // This fourth square gets index 3, which no toolpath lists.
  f.p().drawing().add_shape(core::drawing::testing::square(100.0f, 10.0f, 20.0f), f.p().undo_manager());
  KeptPreviewKeys kept;
  kept.keys(f.store.toolpaths, f.p());
  f.p().drawing().modify_shape(3, core::drawing::testing::square(110.0f, 12.0f, 25.0f), f.p().undo_manager());
  f.p().drawing().add_shape(core::drawing::testing::square(150.0f, 10.0f, 5.0f), f.p().undo_manager());
  // Being kept is not enough: the comparison also shows that the kept keys are still right after
  // both edits.
  EXPECT_EQ(kept.keys(f.store.toolpaths, f.p())->by_name(), f.fresh());
  EXPECT_FALSE(kept.made_afresh());
}

}  // namespace kept_preview_keys_tests
}  // namespace app::canvas_draw
