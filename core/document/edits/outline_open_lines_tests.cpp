/*
 * Runs the outline edit on a project of seven shapes and three toolpaths, then checks the shapes,
 * the toolpath lists and the recorded batch. Undoing that one step must give back the shapes and
 * toolpaths of a copy taken before the edit. Input that yields no outline must leave the project
 * equal to its start.
 */
#include "core/document/edits/outline_open_lines.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/document/edits/edit_test_support.hpp"

namespace core::geometry::line_outline {
namespace outline_open_lines_tests {

using namespace core::drawing;
using namespace core::edits::test;

// Seven shapes; 2 and 5 are open lines, the others circles.
Project seven_shapes() {
  Project p;
  for (int i = 0; i < 7; ++i) {
    if (i == 2 || i == 5) {
      // The lines are horizontal at y = 20 and y = 50, too far apart for bands of width 3 to
      // merge.
      p.drawing().add_polyline("line " + std::to_string(i), {{0, 10.0f * i}, {10, 10.0f * i}}, 0, p.undo_manager());
    } else {
      p.drawing().add_circle("circle " + std::to_string(i), 30, float(i), 1, false, 0, 0, p.undo_manager());
    }
  }
  // One toolpath uses a line, one a shape behind both lines and one only shapes in front of them,
  // which gives a cleared, a renumbered and an untouched toolpath.
  p.toolpaths().insert({"line five", on_shapes("line five", {5})});
  p.toolpaths().insert({"after", on_shapes("after", {6})});
  p.toolpaths().insert({"before", on_shapes("before", {0, 1})});
  // Drops the steps of the setup, so the tests can count from an empty history.
  p.undo_manager() = UndoManager();
  return p;
}

TEST(OutlineOpenLines, OutlineTakesTheFirstLinesPlaceAndToolpathsFollow) {
  Project p = seven_shapes();
  const Project before = p;
  // Out of order and with a circle among them: the result must be sorted and hold only the lines.
  const std::vector<std::size_t> selected{5, 2, 0};
  const std::optional<OutlinedLines> result = outline_open_lines(p, selected, 3);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outlined, (std::vector<std::size_t>{2, 5}));
  EXPECT_EQ(result->outline_index, 2u);

  const auto& shapes = p.drawing().shapes();
  ASSERT_EQ(shapes.size(), 6u);
  EXPECT_EQ(shapes[2].name, "line 2 outline");
  const auto* region = std::get_if<Region>(&shapes[2].geometry);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->components.size(), 2u);  // the lines lie 30 apart
  EXPECT_EQ(shapes[3].name, "circle 3");
  EXPECT_EQ(shapes[5].name, "circle 6");

  EXPECT_EQ(p.toolpaths().at("line five").shape_indices, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(p.toolpaths().at("line five").gcode, "");
  EXPECT_EQ(p.toolpaths().at("after").shape_indices, (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(p.toolpaths().at("after").gcode, "G1 X1");
  EXPECT_EQ(p.toolpaths().at("before"), before.toolpaths().at("before"));

  // One step: the modification, two toolpath updates (not "before"), the removal.
  ASSERT_EQ(p.undo_manager().undo_stack.size(), 1u);
  const auto& batch = p.undo_manager().undo_stack[0].as<core::undo_manager::Batch>();
  ASSERT_EQ(batch.actions.size(), 4u);
  EXPECT_TRUE(batch.actions[0].is<core::undo_manager::ShapeModified>());
  EXPECT_EQ(batch.actions[1].as<ToolpathUpdated>().index, 0u);
  EXPECT_EQ(batch.actions[2].as<ToolpathUpdated>().index, 1u);
  EXPECT_EQ(batch.actions[3].as<core::undo_manager::ShapeRemoved>().index, 5u);

  ASSERT_TRUE(undo_step(p));
  EXPECT_EQ(p.drawing().shapes(), before.drawing().shapes());
  EXPECT_EQ(p.toolpaths(), before.toolpaths());
}

TEST(OutlineOpenLines, NothingToOutlineChangesNothing) {
  const Project start = seven_shapes();
  const std::vector<std::size_t> lines{2, 5};
  const std::vector<std::size_t> circles{0, 1, 3};
  // Neither a zero nor a NaN width gives a band, although the selected lines are valid.
  for (float width : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Project p = start;
    EXPECT_FALSE(outline_open_lines(p, lines, width)) << width;
    EXPECT_EQ(p, start);
  }
  Project p = start;
  EXPECT_FALSE(outline_open_lines(p, circles, 3));
  EXPECT_EQ(p, start);
}

}  // namespace outline_open_lines_tests
}  // namespace core::geometry::line_outline
