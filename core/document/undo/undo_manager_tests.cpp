/*
 * Records small shapes, guidelines and toolpaths in an `UndoManager` and reads its public undo and
 * redo lists to see which steps they hold, in what order and under which id. Steps meant for a
 * batch are first recorded in a collecting manager, whose undo list is then passed to
 * `add_batch_action`. Every test builds its own managers, so nothing carries over between tests.
 * Expected ids come from counting: a fresh manager starts at 1, so a step's place in the recording
 * order tells its id.
 */
#include "core/document/undo/undo_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::undo_manager {
namespace undo_manager_tests {

// A circle on layer 0 centred at (x, 0). The name tells shapes apart in the expectations, and `x`
// matters only where a test moves shapes.
Shape named(std::string name, float x = 0) {
  return Shape(std::move(name), 0, core::drawing::Circle{x, 0, 1, false, 0});
}

// 51 steps with indexes 0 to 50 go into a list limited to 50, so the step with index 0 falls out
// at the front. Ids count every recording, dropped steps included, which makes the next one 52.
TEST(UndoManager, KeepsAtMostFiftySteps) {
  UndoManager undo;
  for (int k = 0; k < 51; ++k) undo.add_guideline_added_action(static_cast<std::size_t>(k), Guideline{});
  ASSERT_EQ(undo.undo_stack.size(), 50u);
  EXPECT_EQ(undo.undo_stack.front().as<GuidelineAdded>().index, 1u);  // the first is gone
  EXPECT_EQ(undo.next_action_id, 52u);
  // All 50 remaining steps can be undone; the 51st call finds the list empty and returns null
  // without disturbing the redo list.
  for (int k = 0; k < 50; ++k) EXPECT_NE(undo.undo_last_action(), nullptr);
  EXPECT_EQ(undo.undo_last_action(), nullptr);
  EXPECT_EQ(undo.redo_stack.size(), 50u);
}

// A step that was undone can't be redone once something new is recorded, because the drawing it
// would apply to has taken another course.
TEST(UndoManager, RecordingEmptiesTheRedoList) {
  UndoManager undo;
  undo.add_shape_added_action(0, named("A"), std::nullopt);
  ASSERT_NE(undo.undo_last_action(), nullptr);
  EXPECT_EQ(undo.redo_stack.size(), 1u);
  undo.add_shape_added_action(0, named("B"), std::nullopt);
  EXPECT_TRUE(undo.redo_stack.empty());
  EXPECT_EQ(undo.redo_last_action(), nullptr);
}

TEST(UndoManager, Batches) {
  UndoManager undo;
  undo.add_shape_added_action(0, named("A"), std::nullopt);
  // Leaves one step on the redo list, so that the empty batch below has something it could wrongly
  // clear.
  undo.undo_last_action();
  undo.add_batch_action({});
  EXPECT_EQ(undo.redo_stack.size(), 1u);  // an empty batch records nothing

  auto collect = UndoManager::collecting();
  collect.add_shape_modified_action(0, named("A"), named("B"));
  // The list is passed by value, so `collect` keeps its step and can go on collecting for the
  // second batch below.
  undo.add_batch_action(collect.undo_stack);
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  EXPECT_TRUE(undo.undo_stack.back().is<ShapeModified>());  // unwrapped
  // This manager already gave its id 1 to the step for "A" and would have used 2 next, so an id of
  // 1 here shows that the unwrapped step kept the one from `collect`.
  EXPECT_EQ(undo.undo_stack.back().action_id, 1u);          // the collecting manager's id
  EXPECT_TRUE(undo.redo_stack.empty());

  // `collect` now holds the earlier modification and this addition, two steps, so this time they
  // are wrapped in a Batch.
  collect.add_shape_added_action(1, named("C"), std::nullopt);
  undo.add_batch_action(collect.undo_stack);
  ASSERT_TRUE(undo.undo_stack.back().is<Batch>());
  EXPECT_EQ(undo.undo_stack.back().as<Batch>().actions.size(), 2u);
}

TEST(UndoManager, CollectingManagerHasNoLimit) {
  auto collect = UndoManager::collecting();
  for (int k = 0; k < 60; ++k) collect.add_guideline_removed_action(0, Guideline{});
  EXPECT_EQ(collect.undo_stack.size(), 60u);
}

// Two changes fold only when they are the two newest steps, concern the same shape, and the older
// one's `after` matches the newer one's `before`. Here a -> b and b -> c become a -> c under the
// older step's id 1. Asking for shape 4 does nothing, since the newest change is of shape 3.
TEST(UndoManager, MergesRunsOfChangesToOneShape) {
  UndoManager undo;
  undo.add_shape_modified_action(3, named("a"), named("b"));
  undo.add_shape_modified_action(3, named("b"), named("c"));
  EXPECT_FALSE(undo.merge_last_shape_modifications(4));
  EXPECT_TRUE(undo.merge_last_shape_modifications(3));
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  const auto& merged = undo.undo_stack.back().as<ShapeModified>();
  EXPECT_EQ(merged.before.name, "a");
  EXPECT_EQ(merged.after.name, "c");
  EXPECT_EQ(undo.undo_stack.back().action_id, 1u);

  // A step between the two changes blocks the merge even though it concerns another index: folding
  // across it would change the order in which steps are undone.
  UndoManager broken;
  broken.add_shape_modified_action(3, named("a"), named("b"));
  broken.add_shape_added_action(0, named("x"), std::nullopt);
  broken.add_shape_modified_action(3, named("b"), named("c"));
  EXPECT_FALSE(broken.merge_last_shape_modifications(3));
  // The first change ends at "b" but the next starts from "z", so a merged step would hide a
  // change that neither of them recorded.
  UndoManager gap;
  gap.add_shape_modified_action(3, named("a"), named("b"));
  gap.add_shape_modified_action(3, named("z"), named("c"));
  EXPECT_FALSE(gap.merge_last_shape_modifications(3));
}

// Held shapes must move with the drawing, or undoing and redoing would bring them back at their
// old place. With dx = 5 the centres at 1 and 2 go to 6 and 7, inside a batch and on the redo list
// alike, while the guideline keeps its start at 1.
TEST(UndoManager, OffsetShapesReachesRedoBatchesButNotGuidelines) {
  UndoManager undo;
  auto collect = UndoManager::collecting();
  collect.add_shape_added_action(0, named("a", 1), std::nullopt);
  collect.add_shape_modified_action(0, named("a", 1), named("a", 2));
  undo.add_batch_action(collect.undo_stack);
  Guideline g;
  g.start_x = 1;
  undo.add_guideline_added_action(0, g);
  undo.undo_last_action();
  undo.undo_last_action();  // both on the redo list now

  undo.offset_shapes(5, 0);
  // Undone newest first: the guideline step went to the redo list first.
  const auto& batch = undo.redo_stack.back().as<Batch>();
  EXPECT_EQ(batch.actions[0].as<ShapeAdded>().shape.center().first, 6.0f);
  EXPECT_EQ(batch.actions[1].as<ShapeModified>().before.center().first, 6.0f);
  EXPECT_EQ(batch.actions[1].as<ShapeModified>().after.center().first, 7.0f);
  EXPECT_EQ(undo.redo_stack.front().as<GuidelineAdded>().guideline.start_x, 1.0f);
}

// `finished` is indexed by position in the drawing, so it needs 13 entries for the additions at 10
// to 12. The step at index 9 lies before the first index 10 and keeps "old", although
// `finished[9]` holds a shape too.
TEST(UndoManager, RefreshAddedShapesStopsAtTheFirstOlderStep) {
  UndoManager undo;
  undo.add_shape_added_action(9, named("old"), std::nullopt);
  auto collect = UndoManager::collecting();
  for (std::size_t i = 10; i <= 12; ++i) collect.add_shape_added_action(i, named("raw"), std::nullopt);
  undo.add_batch_action(collect.undo_stack);

  std::vector<Shape> finished(13, named("final"));
  undo.refresh_added_shapes(finished, 10);
  for (const auto& step : undo.undo_stack.back().as<Batch>().actions) {
    EXPECT_EQ(step.as<ShapeAdded>().shape.name, "final");
  }
  EXPECT_EQ(undo.undo_stack.front().as<ShapeAdded>().shape.name, "old");
}

// A run recorded as one step holds none of its shapes while it waits to be
// undone (they are the drawing's): refreshing passes over it to the older
// single additions, and stops at a run that begins before the first index
// as at any other older step.
TEST(UndoManager, RefreshAddedShapesPassesOverRunsFromTheFirstIndex) {
  // From the newest step back with first index 2: the addition at 5 is refreshed, the run starting
  // at 3 is passed over, the addition at 2 is refreshed, and the one at 0 ends the walk.
  UndoManager undo;
  undo.add_shape_added_action(0, named("old0"), std::nullopt);
  undo.add_shape_added_action(2, named("raw2"), std::nullopt);
  undo.add_shapes_repeated_action(3, 2);
  undo.add_shape_added_action(5, named("raw5"), std::nullopt);

  std::vector<Shape> finished;
  for (int k = 0; k < 6; ++k) finished.push_back(named("final" + std::to_string(k)));
  undo.refresh_added_shapes(finished, 2);
  EXPECT_EQ(undo.undo_stack[3].as<ShapeAdded>().shape.name, "final5");
  EXPECT_TRUE(undo.undo_stack[2].as<ShapesRepeated>().shapes.empty());
  EXPECT_EQ(undo.undo_stack[1].as<ShapeAdded>().shape.name, "final2");
  EXPECT_EQ(undo.undo_stack[0].as<ShapeAdded>().shape.name, "old0");

  // The step behind the early run is not reached, whatever its index.
  UndoManager earlier_run;
  // Index 4 is not below the first index 2 and `finished` has an entry for it, so only the run
  // starting at 1 can be what keeps this step from being refreshed.
  earlier_run.add_shape_added_action(4, named("behind"), std::nullopt);
  earlier_run.add_shapes_repeated_action(1, 2);
  earlier_run.add_shape_added_action(3, named("raw3"), std::nullopt);
  earlier_run.refresh_added_shapes(finished, 2);
  EXPECT_EQ(earlier_run.undo_stack[2].as<ShapeAdded>().shape.name, "final3");
  EXPECT_EQ(earlier_run.undo_stack[0].as<ShapeAdded>().shape.name, "behind");
}

// Undo and redo move the step between the lists: what it holds is the same
// storage on the other side, not a copy made for it.
TEST(UndoManager, UndoAndRedoMoveTheStepWithoutCopyingIt) {
  // A polyline keeps its points in a vector, whose buffer address survives a move but not a copy.
  // That makes the address a test of identity, which a circle couldn't offer.
  const auto outline = [](float x) {
    core::drawing::Polyline p;
    p.points = {{x, 0}, {x + 1, 0}, {x + 1, 1}};
    return Shape("p", 0, p);
  };
  const auto points_of = [](const Shape& shape) {
    return std::get<core::drawing::Polyline>(shape.geometry).points.data();
  };
  UndoManager undo;
  undo.add_shape_modified_action(0, outline(0), outline(5));
  undo.add_shape_added_action(1, outline(9), std::nullopt);
  // Both addresses are read after the last recording, so they describe the steps as they stand in
  // the undo list just before the first undo.
  const auto* before = points_of(undo.undo_stack[0].as<ShapeModified>().before);
  const auto* added = points_of(undo.undo_stack[1].as<ShapeAdded>().shape);

  UndoAction* step = undo.undo_last_action();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step, &undo.redo_stack.back()) << "the step as it stands in the redo list";
  EXPECT_EQ(points_of(step->as<ShapeAdded>().shape), added);
  // The pointer is taken anew from each call, because the earlier one holds only until either list
  // changes.
  step = undo.undo_last_action();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(points_of(step->as<ShapeModified>().before), before);
  ASSERT_EQ(undo.redo_stack.size(), 2u);
  EXPECT_TRUE(undo.undo_stack.empty());

  step = undo.redo_last_action();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step, &undo.undo_stack.back());
  EXPECT_EQ(points_of(step->as<ShapeModified>().before), before);
  step = undo.redo_last_action();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(points_of(step->as<ShapeAdded>().shape), added);
  EXPECT_TRUE(undo.redo_stack.empty());
  EXPECT_EQ(undo.redo_last_action(), nullptr);
}

// A toolpath's body and images are shared by every copy: the history holds
// pointers to the buffers the project holds, not copies of them.
TEST(UndoManager, RecordedToolpathsShareTheBodyAndImages) {
  Toolpath t;
  t.name = "Raster";
  t.gcode = std::string(4096, 'G');
  t.laser_raster_image = core::project_store::PersistedLaserLuma(2, 2, {1, 2, 3, 4});
  t.laser_raster_preview = core::project_store::PersistedLaserLuma(1, 1, {9});
  // Both toolpaths must have both images, since the images are dereferenced without a check.
  const auto shares_all = [](const Toolpath& a, const Toolpath& b) {
    return a.gcode.shares_buffer_with(b.gcode) && a.laser_raster_image->shares_pixels_with(*b.laser_raster_image) &&
           a.laser_raster_preview->shares_pixels_with(*b.laser_raster_preview);
  };

  const Toolpath copy = t;
  EXPECT_TRUE(shares_all(copy, t));

  // Only the tab length differs from `t`, so the two sides of the update step are different
  // toolpaths that still share one body and the same images.
  Toolpath edited = t;
  edited.cnc_tab_length = 4.0f;
  UndoManager undo;
  undo.add_toolpath_updated_action("Raster", "Raster", t, edited, true, true, false, false, 0);
  undo.add_toolpath_removed_action("Raster", edited, true, false, 0);
  // This reference is used again after the undo and redo below. The undo list goes from two steps
  // to one and back to two, which fits the room it already has, so the front step stays where it
  // is.
  const auto& updated = undo.undo_stack.front().as<ToolpathUpdated>();
  EXPECT_TRUE(shares_all(updated.old_toolpath, t));
  EXPECT_TRUE(shares_all(updated.new_toolpath, t));

  // Undo and redo move the step between the lists; the body stays the same.
  const UndoAction* step = undo.undo_last_action();
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(shares_all(step->as<ToolpathRemoved>().toolpath, t));
  EXPECT_TRUE(shares_all(undo.redo_stack.back().as<ToolpathRemoved>().toolpath, t));
  ASSERT_NE(undo.redo_last_action(), nullptr);
  EXPECT_TRUE(shares_all(undo.undo_stack.back().as<ToolpathRemoved>().toolpath, t));

  // A new body given to the edited toolpath leaves the recorded ones alone.
  edited.gcode = std::string("G0 Z5\n");
  EXPECT_TRUE(shares_all(updated.new_toolpath, t));
  EXPECT_EQ(updated.new_toolpath.gcode.size(), 4096u);
}

// `revision` lets a test make two shapes that differ in nothing but their geometry revision.
Shape on_layer(std::uint64_t layer, float x = 0, std::uint64_t revision = 0) {
  Shape shape("s", layer, core::drawing::Circle{x, 0, 1, false, 0});
  shape.geometry_revision = revision;
  return shape;
}

Toolpath choosing(std::vector<std::uint64_t> layers) {
  Toolpath t;
  t.vector_selected_layers = std::move(layers);
  return t;
}

// The renumbering that deleting layer 2 makes: shapes on it go to layer 0,
// the ones above move down; the layer leaves toolpath choices.
LayerRenumbering deleting_layer_2() {
  // A layer of 1 stays 1, 2 becomes 0 and 3 becomes 2. For chosen layers, {2, 3} becomes {2} and
  // {1, 3} becomes {1, 2}; the gone layer is left out there rather than replaced by 0.
  return {[](std::uint64_t layer) -> std::uint64_t { return layer == 2 ? 0 : layer > 2 ? layer - 1 : layer; },
          [](std::vector<std::uint64_t>& chosen) {
            std::vector<std::uint64_t> kept;
            for (std::uint64_t layer : chosen) {
              if (layer != 2) kept.push_back(layer > 2 ? layer - 1 : layer);
            }
            chosen = kept;
          }};
}

std::vector<std::uint64_t> ids(const std::vector<UndoAction>& steps) {
  std::vector<std::uint64_t> out;
  for (const auto& step : steps) out.push_back(step.action_id);
  return out;
}

// The number in each step's comment is its id, and the surviving ids tell which steps were
// dropped. Batches take one id of this manager however many steps they hold.
TEST(UndoManager, RenumberingLayersDropsOnlyStepsLeftChangingNothing) {
  UndoManager undo;
  undo.add_shape_added_action(0, on_layer(3), choosing({2, 3}));  // 1: kept, on 2, companion on 2
  undo.add_shape_modified_action(0, on_layer(3), on_layer(2));    // 2: kept, 2 -> 0
  // The revisions 4 and 5 still differ after both sides land on layer 0, but a differing revision
  // alone doesn't save the step.
  undo.add_shape_modified_action(1, on_layer(2, 0, 4), on_layer(0, 0, 5));  // 3: 0 -> 0, dropped
  auto only_gone = UndoManager::collecting();
  only_gone.add_shape_modified_action(1, on_layer(2), on_layer(0));
  only_gone.add_shape_modified_action(2, on_layer(2), on_layer(0));
  undo.add_batch_action(only_gone.undo_stack);  // 4: both inner steps dropped, so the batch goes
  auto mixed = UndoManager::collecting();
  mixed.add_shape_modified_action(1, on_layer(2), on_layer(0));
  mixed.add_shape_added_action(3, on_layer(4), std::nullopt);
  undo.add_batch_action(mixed.undo_stack);  // 5: kept with its second step only
  // {0} and {0, 2} both become {0}, so this update is dropped; the next one becomes {1} and {1, 2}
  // and still changes something.
  undo.add_toolpath_updated_action("t", "t", choosing({0}), choosing({0, 2}), true, true, false, false, 0);  // 6
  undo.add_toolpath_updated_action("t", "t", choosing({1}), choosing({1, 3}), true, true, false, false, 0);  // 7
  undo.add_guideline_added_action(0, Guideline{});                 // 8
  // Both sides differ in revision only, before the renumbering as well as after it, and the step
  // is expected to stay, unlike step 3, whose layers did differ.
  undo.add_shape_modified_action(4, on_layer(2, 0, 1), on_layer(2, 0, 2));  // 9: changed nothing before either
  // Written straight into the redo list, since recording a step would empty it. The ids 20 and 21
  // can't be confused with the recorded 1 to 9, and the run holds its shapes as an undone run
  // does.
  undo.redo_stack.push_back({20, ShapeModified{1, on_layer(2, 1), on_layer(0, 1)}});
  undo.redo_stack.push_back({21, ShapesRepeated{{on_layer(2), on_layer(5)}, 0, 2}});

  undo.renumber_layers(deleting_layer_2());

  ASSERT_EQ(ids(undo.undo_stack), (std::vector<std::uint64_t>{1, 2, 5, 7, 8, 9}));
  const auto& added = undo.undo_stack[0].as<ShapeAdded>();
  EXPECT_EQ(added.shape.layer_index, 2u);
  EXPECT_EQ(added.laser_companion->vector_selected_layers, std::vector<std::uint64_t>{2});
  EXPECT_EQ(undo.undo_stack[1].as<ShapeModified>().before.layer_index, 2u);
  EXPECT_EQ(undo.undo_stack[1].as<ShapeModified>().after.layer_index, 0u);
  const auto& left = undo.undo_stack[2].as<Batch>().actions;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].as<ShapeAdded>().shape.layer_index, 3u);
  EXPECT_EQ(undo.undo_stack[3].as<ToolpathUpdated>().new_toolpath.vector_selected_layers,
            (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(undo.undo_stack[5].as<ShapeModified>().after.layer_index, 0u);

  ASSERT_EQ(ids(undo.redo_stack), std::vector<std::uint64_t>{21});
  const auto& repeated = undo.redo_stack[0].as<ShapesRepeated>().shapes;
  EXPECT_EQ(repeated[0].layer_index, 0u);
  EXPECT_EQ(repeated[1].layer_index, 4u);
  // Nine steps were recorded, and neither the renumbering nor the direct entries in the redo list
  // use up an id.
  EXPECT_EQ(undo.next_action_id, 10u);
}

}  // namespace undo_manager_tests
}  // namespace core::undo_manager
