#include "core/document/undo/one_step.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::undo_manager {
namespace one_step_tests {

Shape named(std::string name) { return Shape(std::move(name), 0, core::drawing::Circle{0, 0, 1, false, 0}); }

// A batch among the edit's steps is opened into its members, nothing of
// the edit is lost to the limit, and older steps are trimmed only once the
// edit is one step.
TEST(RecordAsOneStep, FoldsTheEditWhole) {
  UndoManager undo;
  undo.max_history = 2;
  undo.add_guideline_added_action(0, Guideline{});
  undo.add_guideline_added_action(1, Guideline{});
  record_as_one_step(undo, [&] {
    undo.add_shape_added_action(0, named("A"), std::nullopt);
    UndoManager collect = UndoManager::collecting();
    collect.add_shape_removed_action(1, named("B"), std::nullopt);
    collect.add_shape_removed_action(2, named("C"), std::nullopt);
    undo.add_batch_action(collect.undo_stack);
    undo.add_shape_added_action(1, named("D"), std::nullopt);
  });
  ASSERT_EQ(undo.undo_stack.size(), 2u);
  EXPECT_EQ(undo.undo_stack.front().as<GuidelineAdded>().index, 1u);
  ASSERT_TRUE(undo.undo_stack.back().is<Batch>());
  const std::vector<UndoAction>& members = undo.undo_stack.back().as<Batch>().actions;
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].as<ShapeAdded>().shape.name, "A");
  EXPECT_EQ(members[2].as<ShapeRemoved>().shape.name, "C");
  EXPECT_EQ(undo.max_history, 2u);

  record_as_one_step(undo, [] {});
  EXPECT_EQ(undo.undo_stack.size(), 2u) << "an edit that recorded nothing adds no step";
}

}  // namespace one_step_tests
}  // namespace core::undo_manager
