/*
 * Checks unit grouping, aligning, distributing and centring on small rectangles whose results can
 * be worked out by hand. Each case builds a drawing whose own undo manager starts empty, runs one
 * operation and compares the resulting boxes. The size of the undo stack then shows how many steps
 * the operation made, and an empty stack shows that a refused call recorded nothing.
 */
#include "app/model/drawing_ops/align_selection.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace align_selection_tests {

using core::drawing::Shape;
using core::drawing::testing::rectangle;
using IndexList = std::vector<std::size_t>;

// A rectangle spanning x0..x1 and y0..y1, optionally in a vector group.
Shape box(float x0, float x1, float y0, float y1, std::optional<std::uint32_t> group = std::nullopt) {
  // The maker takes a centre and a size, so box(6, 10, 4, 12) becomes centre (8, 8) with size 4 by
  // 8.
  Shape s = rectangle((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0);
  s.vector_group_id = group;
  return s;
}

struct Sheet {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  explicit Sheet(std::vector<Shape> shapes) {
    // Building the sheet records its steps here, which keeps them out of the manager the tests
    // count.
    core::undo_manager::UndoManager scratch;
    for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  }
  ShapeBounds at(std::size_t i) const { return get_shape_bounds(drawing.shapes()[i]); }
};

TEST(SelectionUnits, GroupsFirstThenSinglesInSelectionOrder) {
  const std::vector<Shape> shapes{box(0, 1, 0, 1), box(2, 3, 0, 1, 7), box(4, 5, 0, 1, 2), box(6, 8, 0, 4, 7),
                                  box(9, 10, 0, 1)};
  // Index 9 is past the end and the second 4 is a repeat, so both are skipped. Group 2 comes
  // before group 7 although shape 3 of group 7 is selected earlier.
  const std::vector<AlignUnit> units = selection_units(shapes, IndexList{4, 3, 0, 9, 1, 2, 4});
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].indices, (IndexList{2}));
  // Members keep the order of the selection inside their group, not the order of their indices.
  EXPECT_EQ(units[1].indices, (IndexList{3, 1}));
  // Mind the argument order: ShapeBounds takes min_x, min_y, max_x, max_y, while box() takes both
  // x values first. Here 2..3 by 0..1 and 6..8 by 0..4 unite to 2..8 by 0..4.
  EXPECT_EQ(units[1].box, (ShapeBounds{2, 0, 8, 4}));
  EXPECT_EQ(units[2].indices, (IndexList{4}));
  EXPECT_EQ(units[3].indices, (IndexList{0}));
}

TEST(AlignSelection, EachModeAgainstTheCommonBox) {
  struct Case {
    int mode;
    ShapeBounds first;
    ShapeBounds second;
  };
  // Boxes 0..2 × 0..2 and 6..10 × 4..12; both move for the centres, in one
  // step.
  const Case cases[] = {
      {0, {0, 0, 2, 2}, {0, 4, 4, 12}},   {1, {4, 0, 6, 2}, {3, 4, 7, 12}}, {2, {8, 0, 10, 2}, {6, 4, 10, 12}},
      {3, {0, 10, 2, 12}, {6, 4, 10, 12}}, {4, {0, 5, 2, 7}, {6, 2, 10, 10}}, {5, {0, 0, 2, 2}, {6, 0, 10, 8}},
  };
  for (const Case& c : cases) {
    // The common box is 0..10 by 0..12. In mode 4 its centre is y = 6, so the first box moves up
    // by 5 to 5..7 and the second down by 2 to 2..10.
    Sheet s({box(0, 2, 0, 2), box(6, 10, 4, 12)});
    ASSERT_TRUE(align_selection(s.drawing, IndexList{0, 1}, c.mode, s.undo)) << c.mode;
    EXPECT_EQ(s.at(0), c.first) << c.mode;
    EXPECT_EQ(s.at(1), c.second) << c.mode;
    EXPECT_EQ(s.undo.undo_stack.size(), 1u) << c.mode;
  }
}

TEST(AlignSelection, AGroupMovesAsOneUnit) {
  Sheet s({box(5, 6, 0, 1, 1), box(8, 9, 3, 4, 1), box(0, 1, 0, 1)});
  ASSERT_TRUE(align_selection(s.drawing, IndexList{0, 1, 2}, 2, s.undo));
  // The group's right edge (9) is already the common one; the single shape moves.
  EXPECT_EQ(s.at(0), (ShapeBounds{5, 0, 6, 1}));
  EXPECT_EQ(s.at(2), (ShapeBounds{8, 0, 9, 1}));
  Sheet t({box(5, 6, 0, 1, 1), box(8, 9, 3, 4, 1), box(0, 1, 0, 1)});
  // The group's box starts at x = 5 and the common left edge is 0, so both members shift by -5 and
  // keep their distance from each other.
  ASSERT_TRUE(align_selection(t.drawing, IndexList{2, 1, 0}, 0, t.undo));
  EXPECT_EQ(t.at(0), (ShapeBounds{0, 0, 1, 1}));
  EXPECT_EQ(t.at(1), (ShapeBounds{3, 3, 4, 4}));
}

TEST(AlignSelection, OneUnitOrNothingToMoveChangesNothing) {
  Sheet s({box(5, 6, 0, 1, 1), box(8, 9, 3, 4, 1), box(0, 1, 0, 1)});
  // Two shapes of one group are a single unit, which has nothing to align with.
  EXPECT_FALSE(align_selection(s.drawing, IndexList{0, 1}, 0, s.undo));
  // Index 7 does not exist, so again one unit is left.
  EXPECT_FALSE(align_selection(s.drawing, IndexList{2, 7}, 0, s.undo));
  EXPECT_FALSE(align_selection(s.drawing, IndexList{0, 2}, 5, s.undo));  // bottoms already level
  EXPECT_TRUE(s.undo.undo_stack.empty());
}

TEST(DistributeSelection, EqualGapsWithTheOutermostInPlace) {
  // Listed out of order on purpose: by centre the order is shape 1, 2, 0. The widths total 5 over
  // a span of 12, so each gap is 3.5 and the middle shape starts at 2 + 3.5 = 5.5.
  Sheet s({box(10, 12, 0, 1), box(0, 2, 5, 6), box(5, 6, 9, 9.5f)});
  ASSERT_TRUE(distribute_selection(s.drawing, IndexList{0, 1, 2}, 0, s.undo));
  EXPECT_EQ(s.at(0), (ShapeBounds{10, 0, 12, 1}));
  EXPECT_EQ(s.at(1), (ShapeBounds{0, 5, 2, 6}));
  EXPECT_EQ(s.at(2), (ShapeBounds{5.5f, 9, 6.5f, 9.5f}));
  EXPECT_EQ(s.undo.undo_stack.size(), 1u);

  Sheet v({box(0, 1, 0, 2), box(3, 4, 5, 6), box(0, 1, 10, 12), box(0, 1, 20, 21)});
  ASSERT_TRUE(distribute_selection(v.drawing, IndexList{0, 1, 2, 3}, 1, v.undo));
  // Extents 2 + 1 + 2 + 1 over 0..21: gaps of 5.
  EXPECT_EQ(v.at(1), (ShapeBounds{3, 7, 4, 8}));
  EXPECT_EQ(v.at(2), (ShapeBounds{0, 13, 1, 15}));
}

TEST(DistributeSelection, TwoUnitsDoNothing) {
  // Three shapes but only two units, since the last two share group 4.
  Sheet s({box(0, 1, 0, 1), box(5, 6, 0, 1, 4), box(9, 10, 0, 1, 4)});
  EXPECT_FALSE(distribute_selection(s.drawing, IndexList{0, 1, 2}, 0, s.undo));
  EXPECT_TRUE(s.undo.undo_stack.empty());
}

TEST(CenterSelection, OnAPointTogether) {
  Sheet s({box(0, 2, 0, 2), box(4, 6, 2, 4), box(50, 51, 50, 51)});
  // The repeat and index 8 are ignored. The common box 0..6 by 0..4 has its centre at (3, 2), so
  // both shapes shift by 7 and -12.
  ASSERT_TRUE(center_shapes_on_point(s.drawing, IndexList{1, 0, 1, 8}, 10, -10, s.undo));
  EXPECT_EQ(s.at(0), (ShapeBounds{7, -12, 9, -10}));
  EXPECT_EQ(s.at(1), (ShapeBounds{11, -10, 13, -8}));
  // Two steps, one for each moved shape, unlike aligning and distributing.
  EXPECT_EQ(s.undo.undo_stack.size(), 2u);
  // Already there: no step.
  EXPECT_FALSE(center_shapes_on_point(s.drawing, IndexList{0, 1}, 10, -10, s.undo));
  EXPECT_FALSE(center_shapes_on_point(s.drawing, IndexList{9}, 10, -10, s.undo));
  EXPECT_EQ(s.undo.undo_stack.size(), 2u);
}

TEST(CenterSelection, OnTheParent) {
  struct Case {
    const char* name;
    IndexList selected;
    // Empty when the call must return false and leave all shapes as they were.
    std::optional<std::size_t> moved;
  };
  const Case cases[] = {
      {"smaller moves", {0, 1}, 1},
      {"equal areas: the higher index", {2, 0}, 2},
      {"three shapes", {0, 1, 2}, std::nullopt},
      {"one shape", {1, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    Sheet s({box(0, 10, 0, 10), box(20, 22, 0, 2), box(30, 40, 30, 40)});
    const std::vector<Shape> before = s.drawing.shapes();
    EXPECT_EQ(center_shape_on_parent_selection(s.drawing, c.selected, s.undo), c.moved.has_value()) << c.name;
    for (std::size_t i = 0; i < before.size(); ++i) {
      // An empty optional equals no index, so in the refused cases every shape takes the branch
      // that expects no change.
      if (c.moved == i) {
        const ShapeBounds b = s.at(i);
        const ShapeBounds parent = s.at(0);  // the large square stays in both cases
        EXPECT_FLOAT_EQ((b.min_x + b.max_x) / 2, (parent.min_x + parent.max_x) / 2) << c.name;
        EXPECT_FLOAT_EQ((b.min_y + b.max_y) / 2, (parent.min_y + parent.max_y) / 2) << c.name;
      } else {
        // Compares the whole shape and not just its box, so a change to any other compared
        // property would show as well.
        EXPECT_EQ(s.drawing.shapes()[i], before[i]) << c.name << " " << i;
      }
    }
  }
}

}  // namespace align_selection_tests
}  // namespace app::drawing_ops
