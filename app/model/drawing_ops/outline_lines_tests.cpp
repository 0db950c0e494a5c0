/*
 * Tests the outline helpers on a small drawing of three open lines and one rectangle held in
 * memory. Text goes in as a width slot, shape indices go in as selections, and the checks read
 * back the drawing, the slots and the toolpaths. Outlining takes lines out and puts a region in,
 * so the expected numbers after it are in the new numbering. The V-carve cases cover the path from
 * blocked lines through the narrow-band warning to a request that is carried out and then gone.
 */
#include "app/model/drawing_ops/outline_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/edits/edit_test_support.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace outline_lines_tests {

using core::drawing::Shape;
using core_types::units::Unit;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

// 0 and 2 are open polylines, 1 a rectangle, 3 another open polyline.
struct Lines {
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;

  // The order fixes the indices the tests use. Outlining 0 and 2 puts the outline at 0, keeps the
  // rectangle at 1 and moves line "c" from 3 to 2.
  Lines() {
    testing::put_shapes(store, {testing::polyline("a", {{0, 0}, {10, 0}}), core::drawing::testing::rectangle(50, 50, 4, 4),
                                testing::polyline("b", {{0, 20}, {10, 20}}), testing::polyline("c", {{0, 40}, {10, 40}})});
  }
  const std::vector<Shape>& shapes() const { return store.project.drawing().shapes(); }
};

TEST(OutlineWidth, DefaultsByUnitAndReadsOnlyWidthsAFloatHolds) {
  ui_memory::UiMemory memory;
  EXPECT_EQ(outline_width_text(memory, Unit::Millimeter), "3");
  EXPECT_EQ(outline_width_text(memory, Unit::Inch), "0.125");
  EXPECT_EQ(outline_width(memory, Unit::Inch).width, 0.125);

  struct Case {
    const char* text;
    bool valid;
  };
  // " 6 " passes because blanks around the number are ignored. "1e39" is a fine double but lies
  // above the largest 32-bit float, about 3.4e38, so it counts as invalid.
  for (const Case& c : {Case{" 6 ", true}, Case{"", false}, Case{"0", false}, Case{"-1", false}, Case{"x", false},
                        Case{"1e39", false}}) {
    memory.set<std::string>(slots::outline_lines_width, c.text);
    EXPECT_EQ(outline_width(memory, Unit::Millimeter).valid, c.valid) << c.text;
  }
}

TEST(BlockedLines, KeepsEachOpenLineOnceAndIgnoresClosedShapes) {
  Lines l;
  note_blocked_lines(l.memory, l.shapes(), IndexList{1});
  EXPECT_FALSE(l.memory.contains(slots::vcarve_blocked_open_lines)) << "no open line, nothing written";
  note_blocked_lines(l.memory, l.shapes(), IndexList{2, 1});
  // The second call adds to the first: 2 is already listed, 0 is new and 9 lies past the four
  // shapes, which leaves 0 and 2 in ascending order.
  note_blocked_lines(l.memory, l.shapes(), IndexList{2, 0, 9});
  EXPECT_EQ(l.memory.get<IndexList>(slots::vcarve_blocked_open_lines), (IndexList{0, 2}));

  // A list written earlier can be out of date: here 1 is the rectangle and 7 is past the end.
  l.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{0, 1, 7});
  EXPECT_EQ(blocked_open_lines(l.memory, l.shapes()), IndexList{0}) << "gone and closed shapes drop out";
}

TEST(VcarveOffer, WarnsWhenTheBandIsNarrowerThanTheVAtDepth) {
  struct Case {
    const char* what;
    VcarveToolCheck tool;
    OutlineWidth width;
    bool warns;
  };
  // At 90 degrees and depth 3 the limit is 2 × 3 × tan(45°) = 6. A width of 5 is below it and
  // warns, while a width equal to it does not. In the angle 0.001 case the formula would give
  // about 0.00005, well above the width 1e-9, so it is the excluded end of the angle range that
  // keeps it silent.
  const VcarveToolCheck vbit{true, 90.0, 3.0};
  const Case cases[] = {
      {"width 5 under m = 6", vbit, {true, 5.0}, true},
      {"width 6 reaches the floor", vbit, {true, 6.0}, false},
      {"invalid width", vbit, {false, 0.0}, false},
      {"not a V-bit", {false, 90.0, 3.0}, {true, 1.0}, false},
      {"angle 180", {true, 180.0, 3.0}, {true, 1.0}, false},
      {"angle 0.001", {true, 0.001, 3.0}, {true, 1e-9}, false},
      {"depth 0", {true, 90.0, 0.0}, {true, 1.0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(narrow_line_limit(c.tool, c.width).has_value(), c.warns) << c.what;
  EXPECT_EQ(narrow_line_warning(*narrow_line_limit(vbit, {true, 5.0}), "mm"),
            "⚠ Lines under 6.00 mm wide don't reach the pocket floor. The plug's ridges come to a sharp edge and "
            "can snap.");
}

TEST(VcarveOffer, CountsTakeTheSingularForOneLine) {
  EXPECT_EQ(blocked_lines_label(1), "1 line can't be carved as drawn. Outline them to give them a width:");
  EXPECT_EQ(blocked_lines_label(2), "2 lines can't be carved as drawn. Outline them to give them a width:");
  EXPECT_EQ(outline_button_label(1), "Outline line");
  EXPECT_EQ(outline_button_label(2), "Outline 2 lines");
}

TEST(OutlinePanel, ApplyOutlinesOnlyTheLinesSelectsTheOutlineAndCloses) {
  Lines l;
  l.memory.set<bool>(slots::outline_lines_panel_open, true);
  l.memory.set<IndexList>(slots::canvas_selected_indices, IndexList{0, 1, 2});
  // The panel is handed lines already filtered from the selection, so the selected rectangle drops
  // out here.
  const IndexList lines = core::geometry::line_outline::open_line_indices(l.shapes(), IndexList{0, 1, 2});
  ASSERT_EQ(lines, (IndexList{0, 2}));
  ASSERT_TRUE(apply_outline_panel(l.memory, l.store, l.toolpaths, lines, 3.0));
  // Four shapes less two lines plus one outline.
  ASSERT_EQ(l.shapes().size(), 3u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(l.shapes()[0].geometry));
  EXPECT_EQ(l.memory.get<IndexList>(slots::canvas_selected_indices), IndexList{0});
  EXPECT_FALSE(l.memory.contains(slots::outline_lines_panel_open));
  EXPECT_EQ(l.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_EQ(l.store.change_count, 0u) << "the view stays where the user had it";
}

TEST(OutlinePanel, NothingToOutlineLeavesThePanelOpen) {
  Lines l;
  l.memory.set<bool>(slots::outline_lines_panel_open, true);
  // Two ways to fail: a closed shape leaves nothing to outline, and a width of 1e300 does not fit
  // a 32-bit float. Neither may touch the drawing or close the panel.
  EXPECT_FALSE(apply_outline_panel(l.memory, l.store, l.toolpaths, IndexList{1}, 3.0));
  EXPECT_FALSE(apply_outline_panel(l.memory, l.store, l.toolpaths, IndexList{0}, 1e300));
  EXPECT_TRUE(l.memory.contains(slots::outline_lines_panel_open));
  EXPECT_EQ(l.shapes().size(), 4u);
  EXPECT_EQ(l.store.change_count, 0u);
}

TEST(OutlineAndSelect, CarriesOnlyThePresentSelectionsToTheNewNumbers) {
  Lines l;
  l.memory.set<IndexList>(slots::selected_indices, IndexList{1, 2, 3});
  l.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{2, 3});
  ASSERT_EQ(outline_and_select(l.memory, l.store, l.toolpaths, IndexList{2, 3}, 2.0), std::optional<std::size_t>(2));
  // Both outlined lines were selected and become the one outline at 2, listed once; the rectangle
  // keeps its 1.
  EXPECT_EQ(l.memory.get<IndexList>(slots::selected_indices), (IndexList{1, 2}));
  // The canvas selection was absent before, and carrying the numbers over must not create it.
  EXPECT_FALSE(l.memory.contains(slots::canvas_selected_indices));
  EXPECT_FALSE(l.memory.contains(slots::vcarve_blocked_open_lines));
}

TEST(PendingOutline, TheRequestReplacesTheLinesInBothSelections) {
  Lines l;
  l.store.project.toolpaths().insert_or_assign("carve", core::edits::test::on_shapes("carve", {1, 2, 3}));
  // Brings the interface's toolpaths in step with the project first, so that "carve" is on both
  // sides when the request runs.
  toolpath_sync::sync_project_toolpaths(l.store, l.toolpaths);
  l.memory.set<IndexList>(slots::selected_indices, IndexList{1, 2, 3});
  l.memory.set<IndexList>(slots::canvas_selected_indices, IndexList{1, 2, 3});
  l.memory.set<IndexList>(slots::vcarve_blocked_open_lines, IndexList{2, 3});
  l.memory.set<int>(slots::vcarve_unsupported_selection.id(), 1);
  l.memory.set<PendingOutline>(slots::pending_outline_lines, PendingOutline{{2, 3}, 3.0});

  apply_pending_outline(l.memory, l.store, l.toolpaths);
  EXPECT_FALSE(l.memory.contains(slots::pending_outline_lines));
  // Unlike `outline_and_select`, which would keep the rectangle and give 1 and 2, the request
  // leaves the outline selected alone.
  EXPECT_EQ(l.memory.get<IndexList>(slots::selected_indices), IndexList{2});
  EXPECT_EQ(l.memory.get<IndexList>(slots::canvas_selected_indices), IndexList{2});
  EXPECT_FALSE(l.memory.contains(slots::vcarve_blocked_open_lines));
  EXPECT_FALSE(l.memory.contains(slots::vcarve_unsupported_selection));
  // The toolpath itself keeps the rectangle: 1, 2, 3 becomes 1, 2, with the two lines merged into
  // the outline.
  EXPECT_EQ(l.toolpaths.toolpaths.at("carve").shape_indices, (std::vector<std::uint64_t>{1, 2}))
      << "the interface's toolpaths follow the outline";

  // The slot is gone after the first call, so this one finds no request and the shape count stays
  // at 4 - 2 + 1 = 3.
  apply_pending_outline(l.memory, l.store, l.toolpaths);
  EXPECT_EQ(l.shapes().size(), 3u) << "a request is carried out once";
}

}  // namespace outline_lines_tests
}  // namespace app::drawing_ops
