/*
 * Checks how the panel's texts become numbers and how a selection is copied into a grid. The cases
 * build a small drawing, run one repeat with a fresh undo manager, and then compare names,
 * centres, resolved texts and the length of the undo stack. The source shapes keep their places at
 * the front of the drawing, so copies are read from the index after the last source, row by row.
 * The numbers are small whole floats, so centres can be compared exactly. Limit cases sit right
 * at, just past and far beyond 10000 copies, where sizes could wrap round.
 */
#include "app/model/drawing_ops/grid_repeat.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/variable_text.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace grid_repeat_tests {

using core::drawing::Drawing;
using core::drawing::Shape;
using core::drawing::testing::rectangle;
using core::undo_manager::UndoManager;
using IndexList = std::vector<std::size_t>;

Shape named(Shape shape, std::string name) {
  shape.name = std::move(name);
  return shape;
}

// The shapes are added through a scratch undo manager that is dropped on return, so a test's own
// manager starts empty and its stack length counts only what the repeat recorded.
Drawing drawing_of(std::vector<Shape> shapes) {
  Drawing drawing;
  UndoManager scratch;
  for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  return drawing;
}

Shape text_shape(std::string text, std::string name = "Label") {
  core::drawing::Text g;
  g.text = std::move(text);
  g.font_size = 10.0f;
  return Shape(std::move(name), 0, g);
}

std::pair<float, float> centre_of(const Shape& shape) { return shape.center(); }

// The list has three one-value rows, enough for copy indices 0 to 2. The source takes index 0, so
// at most two copies can be added whatever the grid size.
VariableTextPlan three_rows(bool across_rows) {
  VariableTextPlan plan;
  plan.list = VariableList{{}, {{"a"}, {"b"}, {"c"}}};
  plan.across_rows = across_rows;
  return plan;
}

TEST(ReadRepeatCount, DefaultsAndFloor) {
  struct Case {
    const char* text;
    std::uint64_t expected;
  };
  // A sign other than "+" or a fraction makes the text unreadable, giving 2, while a readable 0 is
  // raised to 1. 4294967296 shows that the count is not cut to 32 bits, and the 23-digit text
  // stops at the largest value instead of wrapping.
  const Case cases[] = {{"3", 3},   {"+4", 4},  {"", 2},   {"abc", 2}, {"-1", 2}, {"0", 1}, {" 5 ", 5},
                        {"2.5", 2}, {"4294967296", 4294967296u}, {"99999999999999999999999", UINT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(read_repeat_count(c.text), c.expected) << c.text;
  EXPECT_EQ(read_repeat_spacing("x", kCentreSpacingDefault), 10.0f);
  // A number too large for a float counts as unreadable and gives the fallback, so no infinite
  // step can reach the grid; a negative spacing is accepted as it stands.
  EXPECT_EQ(read_repeat_spacing("1e999", kVectorSpacingDefault), 5.0f);
  EXPECT_EQ(read_repeat_spacing(" -2.5 ", kVectorSpacingDefault), -2.5f);
}

TEST(DuplicateShapesInGrid, PlacesAndNamesCopiesRowByRow) {
  Drawing drawing = drawing_of({named(rectangle(0, 0, 4, 2), "Logo")});
  UndoManager undo;
  const IndexList selection{0};
  // Two rows of three columns make six cells, less the source's own, so five copies. The y sign of
  // -1 puts row 1 at -20.
  const auto added = duplicate_shapes_in_grid(drawing, selection, 2, 3, true, std::nullopt, undo, 10, 20, 1, -1);
  ASSERT_TRUE(added);
  EXPECT_EQ(added.value(), 5u);
  const std::vector<std::pair<std::string, std::pair<float, float>>> expected = {
      {"Logo_r0_c1", {10, 0}},   {"Logo_r0_c2", {20, 0}},   {"Logo_r1_c0", {0, -20}},
      {"Logo_r1_c1", {10, -20}}, {"Logo_r1_c2", {20, -20}},
  };
  ASSERT_EQ(drawing.shapes().size(), 6u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawing.shapes()[i + 1].name, expected[i].first);
    EXPECT_EQ(centre_of(drawing.shapes()[i + 1]), expected[i].second) << expected[i].first;
  }
}

// With two rows and three columns, numbering across gives cell (r, c) the index 3r + c, so indices
// 1 and 2 are (0,1) and (0,2). Numbering down gives 2c + r, so index 1 is (1,0) and index 2 is
// (0,1).
TEST(DuplicateShapesInGrid, ListLimitFollowsTheNumberingOrder) {
  struct Case {
    bool across_rows;
    std::vector<std::string> names;
  };
  const Case cases[] = {{true, {"Tag_r0_c1", "Tag_r0_c2"}}, {false, {"Tag_r0_c1", "Tag_r1_c0"}}};
  for (const Case& c : cases) {
    Drawing drawing = drawing_of({text_shape("{1}{n}", "Tag")});
    UndoManager undo;
    const IndexList selection{0};
    const auto added =
        duplicate_shapes_in_grid(drawing, selection, 2, 3, true, three_rows(c.across_rows), undo, 10, 10, 1, 1);
    ASSERT_TRUE(added);
    ASSERT_EQ(drawing.shapes().size(), 3u) << c.across_rows;
    EXPECT_EQ(std::get<core::drawing::Text>(drawing.shapes()[0].geometry).text, "a1");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(drawing.shapes()[i + 1].name, c.names[i]) << c.across_rows;
    // Copy index 1 is in the first added cell for both orders: (0,1) across, (1,0) down.
    EXPECT_EQ(std::get<core::drawing::Text>(drawing.shapes()[c.across_rows ? 1 : 2].geometry).text, "b2");
  }
}

TEST(DuplicateShapesInGrid, BetweenVectorsStepsByTheWidestSingleShape) {
  // Two shapes side by side: together 30 wide, the widest alone is 8.
  Drawing drawing = drawing_of({rectangle(0, 0, 8, 2), rectangle(22, 0, 4, 6)});
  UndoManager undo;
  // The selection is given in reverse to show that the copies still follow ascending index order.
  const IndexList selection{1, 0};
  ASSERT_TRUE(duplicate_shapes_in_grid(drawing, selection, 2, 2, false, std::nullopt, undo, 1, 0, -1, 1));
  // Three added cells with two shapes each, plus the two sources, make eight.
  ASSERT_EQ(drawing.shapes().size(), 8u);
  // Cell (0, 1): both sources in index order, moved by −(8 + 1) in x.
  EXPECT_EQ(centre_of(drawing.shapes()[2]), (std::pair<float, float>{-9, 0}));
  // The second source starts at x 22 and moves by the same -9, which keeps the layout inside the
  // selection.
  EXPECT_EQ(centre_of(drawing.shapes()[3]), (std::pair<float, float>{13, 0}));
  // Cell (1, 0): moved up by the tallest, 6.
  EXPECT_EQ(centre_of(drawing.shapes()[4]), (std::pair<float, float>{0, 6}));
}

TEST(DuplicateShapesInGrid, NothingToAdd) {
  Drawing drawing = drawing_of({text_shape("{n}")});
  UndoManager undo;
  // Index 4 lies past the end of a one-shape drawing, so that selection holds nothing to copy.
  const IndexList selection{0}, stale{4};
  VariableTextPlan plan;
  plan.start = 7;
  const auto one_by_one = duplicate_shapes_in_grid(drawing, selection, 1, 1, true, plan, undo, 10, 10, 1, 1);
  ASSERT_TRUE(one_by_one);
  EXPECT_EQ(one_by_one.value(), 0u);
  EXPECT_EQ(drawing.shapes().size(), 1u);
  // The source is still numbered as copy 0: one modified step, no repeat step.
  EXPECT_EQ(std::get<core::drawing::Text>(drawing.shapes()[0].geometry).text, "7");
  EXPECT_EQ(undo.undo_stack.size(), 1u);

  const auto none = duplicate_shapes_in_grid(drawing, stale, 3, 3, true, std::nullopt, undo, 10, 10, 1, 1);
  ASSERT_TRUE(none);
  EXPECT_EQ(drawing.shapes().size(), 1u);
}

// A count of exactly 10000 is allowed: 10001 cells less the source's, or 5000 added cells of two
// shapes. One more row of two shapes gives 10002 and is refused. UINT64_MAX squared wraps to 1 in
// 64 bits, which would pass as a grid with nothing to add, so the product has to saturate.
TEST(DuplicateShapesInGrid, RefusesMoreThanTheCopyLimit) {
  struct Case {
    std::uint64_t rows, columns;
    std::size_t shapes;
    bool refused;
  };
  const Case cases[] = {
      {10000, 10000, 1, true}, {4294967296u, 1, 1, true}, {UINT64_MAX, UINT64_MAX, 1, true},
      {100, 101, 1, true},     {10001, 1, 1, false},      {5001, 1, 2, false},
      {5002, 1, 2, true},
  };
  for (const Case& c : cases) {
    std::vector<Shape> shapes(c.shapes, rectangle(0, 0, 1, 1));
    Drawing drawing = drawing_of(shapes);
    UndoManager undo;
    IndexList selection;
    for (std::size_t i = 0; i < c.shapes; ++i) selection.push_back(i);
    const auto result =
        duplicate_shapes_in_grid(drawing, selection, c.rows, c.columns, true, std::nullopt, undo, 1, 1, 1, 1);
    EXPECT_EQ(!result.ok(), c.refused) << c.rows << " x " << c.columns;
    if (!result.ok()) {
      EXPECT_EQ(result.error().message, "Too many copies (at most 10000).");
      // A refusal must come before any change, so both the drawing and the undo stack are as they
      // were.
      EXPECT_EQ(drawing.shapes().size(), c.shapes);
      EXPECT_TRUE(undo.undo_stack.empty());
    }
  }
}

// With a list the limit counts the copies the list makes, not rows ×
// columns: a tall grid over a short list is no reason to refuse.
TEST(DuplicateShapesInGrid, TheCopyLimitCountsOnlyTheCellsAListFills) {
  struct Case {
    const char* name;
    std::size_t list_rows;
    std::uint64_t rows, columns;
    bool across_rows;
    std::size_t added;  // 0 with `refused`
    bool refused;
  };
  // A list of 10001 entries fills indices 0 to 10000, which is 10000 copies beside the source; one
  // more entry goes over. The largest grid also shows that cells past the list cannot be visited
  // one by one, as that loop would not end.
  const Case cases[] = {
      {"a million rows, three entries", 3, 1000000, 1, true, 2, false},
      {"the largest grid, three entries, down columns", 3, UINT64_MAX, UINT64_MAX, false, 2, false},
      {"entries up to the limit", 10001, 20000, 1, true, 10000, false},
      {"one entry past the limit", 10002, 20000, 1, false, 0, true},
  };
  for (const Case& c : cases) {
    Drawing drawing = drawing_of({text_shape("{1}", "Tag")});
    UndoManager undo;
    VariableTextPlan plan;
    plan.list = VariableList{{}, std::vector<std::vector<std::string>>(c.list_rows, {"x"})};
    plan.across_rows = c.across_rows;
    const IndexList selection{0};
    const auto result = duplicate_shapes_in_grid(drawing, selection, c.rows, c.columns, true, plan, undo, 1, 1, 1, 1);
    ASSERT_EQ(!result.ok(), c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(result.error().message, "Too many copies (at most 10000).") << c.name;
      EXPECT_EQ(drawing.shapes().size(), 1u) << c.name;
      continue;
    }
    EXPECT_EQ(result.value(), c.added) << c.name;
    ASSERT_EQ(drawing.shapes().size(), 1 + c.added) << c.name;
    // In the accepted cases the filled cells run down column 0, either because there is one column
    // or because numbering goes down first. The last copy's row therefore equals the number added.
    EXPECT_EQ(drawing.shapes()[1].name, "Tag_r1_c0") << c.name;
    EXPECT_EQ(drawing.shapes().back().name, "Tag_r" + std::to_string(c.added) + "_c0") << c.name;
  }
}

TEST(DuplicateShapesInGrid, OneUndoStepRemovesEveryCopy) {
  Drawing drawing = drawing_of({rectangle(0, 0, 1, 1), rectangle(5, 5, 1, 1)});
  // This has to be a copy of the vector, as the drawing's own shapes change in the repeat below.
  const std::vector<Shape> before = drawing.shapes();
  UndoManager undo;
  const IndexList selection{0, 1};
  ASSERT_TRUE(duplicate_shapes_in_grid(drawing, selection, 3, 3, true, std::nullopt, undo, 10, 10, 1, 1));
  // Eight added cells of two shapes make 16, plus the two sources.
  EXPECT_EQ(drawing.shapes().size(), 18u);
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  ASSERT_TRUE(drawing.undo_last_action(undo));
  EXPECT_EQ(drawing.shapes(), before);
  EXPECT_FALSE(undo.can_undo());
}

TEST(ApplyGridRepeat, ReadsThePairOfTheModeAndTheDirections) {
  struct Case {
    bool between_centers, right, up;
    std::pair<float, float> first_column, first_row;
  };
  // A 4 × 2 rectangle; centre pair 10/20 ("x" reads 10), vector pair 1/"" (5).
  const Case cases[] = {
      {true, true, true, {10, 0}, {0, 20}},
      {true, false, false, {-10, 0}, {0, -20}},
      {false, true, false, {5, 0}, {0, -7}},
  };
  for (const Case& c : cases) {
    Drawing drawing = drawing_of({rectangle(0, 0, 4, 2)});
    UndoManager undo;
    GridRepeatSettings settings;
    settings.centre_x_spacing = "x";
    settings.centre_y_spacing = "20";
    settings.vector_x_spacing = "1";
    settings.vector_y_spacing = "";
    settings.between_centers = c.between_centers;
    settings.right = c.right;
    settings.up = c.up;
    const IndexList selection{0};
    ASSERT_TRUE(apply_grid_repeat(drawing, selection, settings, std::nullopt, undo));
    // The default counts of 2 by 2 give three copies; position 1 is cell (0,1) and position 2 is
    // cell (1,0).
    ASSERT_EQ(drawing.shapes().size(), 4u);
    EXPECT_EQ(centre_of(drawing.shapes()[1]), c.first_column) << c.between_centers;
    EXPECT_EQ(centre_of(drawing.shapes()[2]), c.first_row) << c.between_centers;
  }

  // The copy limit must also hold when the counts come from the panel's texts, and its message
  // must reach the caller unchanged.
  Drawing drawing = drawing_of({rectangle(0, 0, 4, 2)});
  UndoManager undo;
  GridRepeatSettings huge;
  huge.rows = "10000";
  huge.columns = "10000";
  const IndexList selection{0};
  const auto refused = apply_grid_repeat(drawing, selection, huge, std::nullopt, undo);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Too many copies (at most 10000).");
  EXPECT_EQ(drawing.shapes().size(), 1u);
}

}  // namespace grid_repeat_tests
}  // namespace app::drawing_ops
