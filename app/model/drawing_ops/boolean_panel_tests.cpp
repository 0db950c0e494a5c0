/*
 * Checks the merge of two shapes from the panel's point of view: the refusals, the geometry of the
 * operations, and what happens to names, toolpaths, selection and undo. Most tests use a small
 * fixture that puts four squares in a store, lists some of them in memory and applies the panel
 * with the plain deletion. One test goes through a whole frame instead, so that undo and redo run
 * over the project and the interface copy of the toolpaths together.
 */
#include "app/model/drawing_ops/boolean_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/edits/edit_test_support.hpp"

namespace app::drawing_ops {
namespace boolean_panel_tests {

using core::drawing::Shape;
using testing::named_square;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

// A at index 0 spans x -5..5, B at index 2 spans 1..11; the two others are
// far away and only carry names.
struct Panel {
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  state::BooleanPanel panel;
  // The lambda keeps the address of this fixture, so a Panel has to stay where it was built; a
  // copy would delete shapes from the original's store.
  ShapeDeleter deleter = [this](std::size_t i) { delete_shape_keeping_toolpaths(store, toolpaths, i); };

  explicit Panel(IndexList listed, std::uint8_t operation = 0) {
    testing::put_shapes(store, {named_square("A", 0, 10), named_square("Merged vectors 2", 100, 4),
                                named_square("B", 6, 10), named_square("Merged vectors 10", 200, 4)});
    panel.operation = operation;
    // Engaged picks stand for an open panel, which is what the tests look at after Apply and
    // Cancel.
    panel.picks.emplace();
    memory.set<IndexList>(slots::boolean_selected_indices, std::move(listed));
  }
  bool apply() { return apply_boolean_panel(memory, panel, store, 0, deleter); }
  std::optional<std::string> message() const { return memory.get<std::string>(slots::boolean_error_message); }
};

// The x extent of a region's exterior rings.
std::pair<float, float> x_extent(const Shape& shape) {
  // std::get throws if the shape is not a region, which fails the test. A region without points
  // would return the starting values, with lo above hi.
  const auto& region = std::get<core::drawing::Region>(shape.geometry);
  float lo = 1e9f;
  float hi = -1e9f;
  for (const auto& component : region.components) {
    for (const auto& p : component.exterior) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
  }
  return {lo, hi};
}

// The old message must be replaced by the new reason, and the empty undo stack shows that nothing
// was added and then taken back. The list {2, 2} shrinks to one entry before it is counted, hence
// "currently 1".
TEST(BooleanPanel, RefusalsKeepThePanelOpenAndTheDrawingUnchanged) {
  struct Case {
    const char* what;
    IndexList listed;
    std::uint8_t operation;
    const char* message;
  };
  const Case cases[] = {
      {"three shapes, union", {0, 1, 2}, 0, "Select exactly 2 shapes (currently 3)."},
      {"one shape", {2}, 1, "Select exactly 2 shapes (currently 1)."},
      {"none", {}, 0, "Select exactly 2 shapes (currently 0)."},
      {"repeats count once", {2, 2}, 0, "Select exactly 2 shapes (currently 1)."},
      {"intersect of disjoint shapes", {0, 1}, 3, "Boolean produced no region (empty result or unsupported geometry)."},
  };
  for (const Case& c : cases) {
    Panel p(c.listed, c.operation);
    p.memory.set<std::string>(slots::boolean_error_message, "old");
    EXPECT_FALSE(p.apply()) << c.what;
    EXPECT_EQ(p.message(), std::optional<std::string>(c.message)) << c.what;
    EXPECT_TRUE(p.panel.picks.has_value()) << c.what;
    EXPECT_EQ(testing::shape_names(p.store.project).size(), 4u) << c.what;
    EXPECT_TRUE(p.store.project.undo_manager().undo_stack.empty()) << c.what;
  }
}

TEST(BooleanPanel, EachOperationCombinesAWithBInItsOrder) {
  struct Case {
    std::uint8_t operation;
    float lo;
    float hi;
  };
  // Union -5..11; A - B keeps -5..1; B - A keeps 5..11; intersection 1..5.
  for (const Case& c : {Case{0, -5, 11}, Case{1, -5, 1}, Case{2, 5, 11}, Case{3, 1, 5}}) {
    // The list is given in reverse on purpose for the check: sorting makes index 0 operand A.
    // Taken in the listed order, operation 1 would leave 5..11 instead of -5..1.
    Panel p({2, 0}, c.operation);
    ASSERT_TRUE(p.apply()) << int(c.operation);
    const auto [lo, hi] = x_extent(p.store.project.drawing().shapes().back());
    EXPECT_NEAR(lo, c.lo, 0.02) << int(c.operation);
    EXPECT_NEAR(hi, c.hi, 0.02) << int(c.operation);
  }
}

// The toolpath uses shapes 1 and 3. Deleting 2 turns that into {1, 2}, and deleting 0 then gives
// {0, 1}, so it still points at the same two squares. The new name takes 11, one above the highest
// number in use, and does not fill the gap between 2 and 10.
TEST(BooleanPanel, ApplyReplacesTheOperandsAndRenumbersToolpathsAboveThem) {
  Panel p({0, 2});
  p.store.project.toolpaths().insert_or_assign("far", core::edits::test::on_shapes("far", {1, 3}));
  // Copies the toolpath to the interface side, so the renumbering can be checked in both places.
  toolpath_sync::sync_project_toolpaths(p.store, p.toolpaths);
  p.memory.set<IndexList>(slots::canvas_selected_indices, IndexList{0, 2});
  note_boolean_hover(p.memory, 3);

  ASSERT_TRUE(p.apply());
  EXPECT_EQ(testing::shape_names(p.store.project),
            (std::vector<std::string>{"Merged vectors 2", "Merged vectors 10", "Merged vectors 11"}));
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(p.store.project.drawing().shapes().back().geometry));
  EXPECT_EQ(p.store.project.toolpaths().at("far").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(p.toolpaths.toolpaths.at("far").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  // The selection is set to an empty list, while the panel's own slots are removed altogether.
  EXPECT_EQ(p.memory.get<IndexList>(slots::canvas_selected_indices), IndexList{});
  EXPECT_FALSE(p.panel.picks.has_value());
  EXPECT_FALSE(p.memory.contains(slots::boolean_selected_indices));
  EXPECT_FALSE(p.memory.contains(slots::boolean_preview_op));
  EXPECT_FALSE(p.message().has_value());
  EXPECT_EQ(p.store.change_count, 0u) << "the view stays where the user had it";
}

// Through the frame's own deletion, as the program applies it: one Ctrl+Z
// brings back both operands and every toolpath as it was, with nothing left
// of the merged shape.
TEST(BooleanPanel, OneApplyIsOneUndoStep) {
  project_screen::testing::Frame frame;
  testing::put_shapes(frame.store, {named_square("A", 0, 10), named_square("far", 100, 4), named_square("B", 6, 10)});
  auto& toolpaths = frame.store.project.toolpaths();
  toolpaths.insert_or_assign("on A", core::edits::test::on_shapes("on A", {0}));
  toolpaths.insert_or_assign("on far and B", core::edits::test::on_shapes("on far and B", {1, 2}));
  // A copy, not a reference, since Apply changes the map and the undo is compared with this state.
  const core::project_store::ToolpathMap before = toolpaths;
  toolpath_sync::sync_project_toolpaths(frame.store, frame.toolpaths);
  state::BooleanPanel panel;
  panel.picks.emplace();
  frame.memory.set<IndexList>(slots::boolean_selected_indices, IndexList{0, 2});
  project_screen::FrameState state = frame.state();
  // Each call is a deletion that could record its own step; the single stack entry below shows
  // that both are folded into one with the added region.
  const ShapeDeleter deleter = [&](std::size_t i) { frame.services.delete_drawing_shape_at_index(state, i); };

  ASSERT_TRUE(apply_boolean_panel(frame.memory, panel, frame.store, 0, deleter));
  ASSERT_EQ(frame.store.project.undo_manager().undo_stack.size(), 1u);
  project_screen::undo_dispatch(state);
  EXPECT_EQ(testing::shape_names(frame.store.project), (std::vector<std::string>{"A", "far", "B"}));
  EXPECT_EQ(frame.store.project.toolpaths(), before);
  // Undo has to restore the interface copy as well, not only the project's map.
  EXPECT_EQ(frame.toolpaths.toolpaths.at("on far and B").shape_indices, (std::vector<std::uint64_t>{1, 2}));
  project_screen::redo_dispatch(state);
  EXPECT_EQ(testing::shape_names(frame.store.project), (std::vector<std::string>{"far", "Merged vectors 1"}));
  // Redo repeats the renumbering: {1, 2} loses 2 and then moves down to {0} when shape 0 goes.
  EXPECT_EQ(frame.store.project.toolpaths().at("on far and B").shape_indices, (std::vector<std::uint64_t>{0}));
}

// Syncing the list leaves the previewed operation alone, so it remains after the pointer has moved
// off; Cancel clears it with the list and the message, and leaves the four shapes as they were.
TEST(BooleanPanel, PreviewKeepsTheLastHoveredOperationUntilCancel) {
  Panel p({0, 2});
  note_boolean_hover(p.memory, 3);
  sync_boolean_list(p.memory, p.panel);
  EXPECT_EQ(p.memory.get<std::uint8_t>(slots::boolean_preview_op), std::uint8_t{3});
  p.memory.set<std::string>(slots::boolean_error_message, "old");
  cancel_boolean_panel(p.memory, p.panel);
  EXPECT_FALSE(p.memory.contains(slots::boolean_preview_op));
  EXPECT_FALSE(p.memory.contains(slots::boolean_selected_indices));
  EXPECT_FALSE(p.message().has_value());
  EXPECT_FALSE(p.panel.picks.has_value());
  EXPECT_EQ(testing::shape_names(p.store.project).size(), 4u);
}

TEST(BooleanPanel, DeletingPastTheShapesChangesNothing) {
  Panel p({0, 2});
  // With four shapes, 4 is the first index past the end. It must not leave an empty undo step
  // either.
  delete_shape_keeping_toolpaths(p.store, p.toolpaths, 4);
  EXPECT_EQ(testing::shape_names(p.store.project).size(), 4u);
  EXPECT_TRUE(p.store.project.undo_manager().undo_stack.empty());
}

}  // namespace boolean_panel_tests
}  // namespace app::drawing_ops
