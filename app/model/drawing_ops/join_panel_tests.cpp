/*
 * Checks the join panel's text handling, its list keeping and the full join with GoogleTest. The
 * small functions are called directly, some with tables of inputs, while the join tests fill a
 * store, run the button's work through Panel::join and then look at the shapes, the records in
 * memory and the undo stack. They cover a merge, snapping without a merge, no change at all, and
 * arcs that keep moving until the pass limit.
 */
#include "app/model/drawing_ops/join_panel.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "app/model/drawing_ops/join_open_ends.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"

namespace app::drawing_ops {
namespace join_panel_tests {

using namespace app::drawing_ops::testing;
using core::drawing::JoinedPath;
using core::project_store::ProjectStore;
using core::undo_manager::ShapeModified;
using core_types::units::Unit;
using ui_memory::Id;

struct Panel {
  ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  state::JoinPanel panel;

  // Picks the shapes and presses the button once.
  bool join(std::vector<std::size_t> picks, std::string tolerance = "0.1", Unit unit = Unit::Millimeter) {
    panel.picks.emplace(picks.begin(), picks.end());
    panel.tolerance_text = std::move(tolerance);
    // A non-empty list in memory wins over the picks set above, and this call stores the list it
    // returns. A second join on the same Panel could therefore use the list left by the first, so
    // the tests build a new Panel for each join.
    std::vector<std::size_t> listed = sync_join_list(memory, panel);
    return join_listed_open_ends(store, toolpaths, memory, panel, listed, unit);
  }
  const std::vector<Shape>& shapes() { return store.project.drawing().shapes(); }
  // Works only for a polyline: std::get throws for another geometry. The reference points into the
  // drawing, so read it again after a join.
  const std::vector<Point>& points(std::size_t index) { return std::get<Polyline>(shapes()[index].geometry).points; }
};

TEST(FindRoot, CompressesTheWholePath) {
  std::vector<std::size_t> parents{0, 0, 1, 2, 4};
  EXPECT_EQ(find_root(parents, 3), 0u);
  // Entries 3 and 2 now point straight at 0; entry 1 already did. Entry 4 is a tree of its own and
  // must stay as it was.
  EXPECT_EQ(parents, (std::vector<std::size_t>{0, 0, 0, 0, 4}));
  EXPECT_EQ(find_root(parents, 4), 4u);
}

TEST(ToleranceText, FilteredAsTypedPerUnit) {
  struct Case {
    const char* typed;
    Unit unit;
    const char* kept;
  };
  // A comma is dropped and not read as a decimal point, so "a0,5 b" becomes "05". In "1.2.3" the
  // second point goes but the digit after it stays as a second decimal.
  const Case cases[] = {
      {"1.23456", Unit::Millimeter, "1.234"}, {"1.23456", Unit::Inch, "1.2345"}, {"-2", Unit::Millimeter, "2"},
      {"1.2.3", Unit::Millimeter, "1.23"},    {"a0,5 b", Unit::Inch, "05"},      {"", Unit::Millimeter, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_tolerance_text(c.typed, c.unit), c.kept) << c.typed;
}

TEST(ToleranceText, WhatDoesNotReadAsAPositiveNumberTakesTheUnitsDefault) {
  struct Case {
    const char* text;
    float mm;
    float in;
  };
  // The text is not converted between units, so 0.25 stays 0.25 in both. 1e50 is beyond the range
  // of a 32-bit float and takes the default.
  const Case cases[] = {
      {" 0.25 ", 0.25f, 0.25f}, {"", 0.1f, 0.005f},    {"0", 0.1f, 0.005f},
      {"abc", 0.1f, 0.005f},    {"-1", 0.1f, 0.005f}, {"1e50", 0.1f, 0.005f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tolerance_from_text(c.text, Unit::Millimeter), c.mm) << c.text;
    EXPECT_EQ(tolerance_from_text(c.text, Unit::Inch), c.in) << c.text;
  }
}

TEST(JoinPanel, EndsWithinToleranceSnapAndMergeIntoTheOnlyShapeAndSelection) {
  Panel p;
  put_shapes(p.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{10.05f, 0}, {20, 0}})});
  ASSERT_TRUE(p.join({0, 1}));
  ASSERT_EQ(p.shapes().size(), 1u);
  EXPECT_EQ(p.shapes()[0].name, "Joined Vectors 1");
  const auto& path = std::get<JoinedPath>(p.shapes()[0].geometry);
  // The gap of 0.05 is within 0.1, so both ends move to (10 + 10.05) / 2 = 10.025.
  EXPECT_NEAR(std::get<core::drawing::LineSegment>(path.segments[0]).end.x, 10.025f, 1e-5f);
  EXPECT_EQ(p.panel.picks, (state::ShapeIndexSet{0}));
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::join_selected_indices), std::vector<std::size_t>{0});
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
            std::vector<std::size_t>{0});
  // One step: the change of each polyline, then the merge.
  const auto& history = p.store.project.undo_manager().undo_stack;
  ASSERT_EQ(history.size(), 1u);
  const auto& members = history[0].as<core::undo_manager::Batch>().actions;
  // A lower bound, because only the two modifications at the front are pinned down, not how many
  // actions the merge records.
  ASSERT_GE(members.size(), 3u);
  EXPECT_TRUE(members[0].is<ShapeModified>());
  EXPECT_TRUE(members[1].is<ShapeModified>());
}

TEST(JoinPanel, EndsFurtherThanTheToleranceOrAlreadyMetChangeNothing) {
  struct Case {
    const char* name;
    float second_start;
  };
  // A gap of 0.15 forms no group. Ends that both lie at 10 do form one, but its average is 10
  // again, so the first pass reports no change and the join returns before the merge: touching
  // ends alone do not start one.
  for (const Case c : {Case{"0.15 apart", 10.15f}, Case{"already meeting", 10.0f}}) {
    Panel p;
    put_shapes(p.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{c.second_start, 0}, {20, 0}})});
    const std::vector<Shape> before = p.shapes();
    EXPECT_FALSE(p.join({0, 1})) << c.name;
    EXPECT_EQ(p.shapes(), before) << c.name;
    EXPECT_TRUE(p.store.project.undo_manager().undo_stack.empty()) << c.name;
  }
}

TEST(JoinPanel, TJunctionMovesAllThreeEndsToTheirAverage) {
  Panel p;
  // The ends lie 0.06 and about 0.095 apart, all within 0.1, so they form one group. Its average
  // is x = (0 + 0.06 + 0.03) / 3 = 0.03 and y = 0.09 / 3 = 0.03.
  put_shapes(p.store, {polyline("a", {{-10, 0}, {0, 0}}), polyline("b", {{0.06f, 0}, {10, 0}}),
                       polyline("c", {{0.03f, 0.09f}, {0, 10}})});
  ASSERT_TRUE(p.join({0, 1, 2}));
  // Three segments meeting in one point make no chain: nothing merged.
  ASSERT_EQ(p.shapes().size(), 3u);
  for (const Point moved : {p.points(0).back(), p.points(1).front(), p.points(2).front()}) {
    EXPECT_NEAR(moved.x, 0.03f, 1e-6f);
    EXPECT_NEAR(moved.y, 0.03f, 1e-6f);
  }
  // The far end has no partner within the tolerance, so it gets no target and must not move.
  EXPECT_EQ(p.points(2).back(), (Point{0, 10}));
}

TEST(JoinPanel, NearlyClosedPolylineAloneIsClosedWithoutMerging) {
  Panel p;
  // Both ends belong to the same shape and are 0.02 apart, so they form a group by themselves and
  // meet at x = 0.01.
  put_shapes(p.store, {polyline("a", {{0, 0}, {10, 0}, {10, 10}, {0.02f, 0}})});
  ASSERT_TRUE(p.join({0}));
  ASSERT_EQ(p.shapes().size(), 1u);
  EXPECT_EQ(p.shapes()[0].name, "a");
  EXPECT_EQ(p.points(0).front(), (Point{0.01f, 0}));
  EXPECT_EQ(p.points(0).back(), (Point{0.01f, 0}));
  EXPECT_EQ(p.panel.picks, (state::ShapeIndexSet{0}));
  // The canvas selection is written only after a merge, so its absence shows that none took place.
  EXPECT_FALSE(p.memory.contains(slots::canvas_selected_indices));
}

TEST(JoinPanel, ArcsThatNeverSettleStopAfterTwentyPasses) {
  // Radii 1 and 1.04 about one centre: each pass moves both arcs whole by
  // 0.02 along x, as their chords (2 and 2.08) never match.
  std::vector<Shape> start{arc("a", 0, 0, 1, 0, std::numbers::pi_v<float>),
                           arc("b", 0, 0, 1.04f, std::numbers::pi_v<float>, 2 * std::numbers::pi_v<float>)};
  const std::vector<std::size_t> listed{0, 1};
  std::vector<Shape> by_hand = start;
  // Uses the same tolerance that the text "0.1" gives in Panel::join, so the shapes here can be
  // compared exactly with the join's result.
  for (int pass = 0; pass < 20; ++pass) ASSERT_TRUE(snap_ends_pass(by_hand, listed, 0.1f)) << pass;
  std::vector<Shape> one_more = by_hand;
  // A further pass would still change the shapes, which proves that the join below stops at its
  // cap and not because the arcs came to rest.
  EXPECT_TRUE(snap_ends_pass(one_more, listed, 0.1f));

  Panel p;
  put_shapes(p.store, start);
  ASSERT_TRUE(p.join({0, 1}));
  const auto& history = p.store.project.undo_manager().undo_stack;
  ASSERT_EQ(history.size(), 1u);
  const auto& members = history[0].as<core::undo_manager::Batch>().actions;
  ASSERT_GE(members.size(), 2u);
  // The recorded shapes equal those after 20 passes by hand; one pass more or fewer would leave
  // the centres 0.02 off. The total drift is 20 × 0.02 = 0.4.
  EXPECT_EQ(members[0].as<ShapeModified>().after.geometry, by_hand[0].geometry);
  EXPECT_EQ(members[1].as<ShapeModified>().after.geometry, by_hand[1].geometry);
  EXPECT_NEAR(std::get<Arc>(by_hand[0].geometry).center_x, 0.4f, 1e-3f);
}

TEST(JoinPanel, ListFollowsTheMemoryOrThePickSetAndBackClosesIt) {
  Panel p;
  p.panel.picks.emplace(state::ShapeIndexSet{4, 2});
  // Memory holds no list yet, so the picks supply it. This call also stores {2, 4}, which the next
  // line overwrites.
  EXPECT_EQ(sync_join_list(p.memory, p.panel), (std::vector<std::size_t>{2, 4}));
  p.memory.set<std::vector<std::size_t>>(slots::join_selected_indices, {7, 1, 7});
  // The stored list now wins over the picks {2, 4}, and the duplicate 7 is dropped.
  EXPECT_EQ(sync_join_list(p.memory, p.panel), (std::vector<std::size_t>{1, 7}));
  EXPECT_EQ(p.panel.picks, (state::ShapeIndexSet{1, 7}));
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::join_selected_indices), (std::vector<std::size_t>{1, 7}));

  // Set first so that the check for its removal below has something to detect.
  p.memory.set<std::string>(slots::join_status_message, "x");
  close_join_panel(p.memory, p.panel);
  EXPECT_FALSE(p.panel.picks);
  EXPECT_FALSE(p.memory.contains(slots::join_selected_indices));
  EXPECT_FALSE(p.memory.contains(slots::join_status_message));
}

}  // namespace join_panel_tests
}  // namespace app::drawing_ops
