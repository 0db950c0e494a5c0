/*
 * Checks how nesting jobs are prepared and how tab points find their shape. Most cases put a few
 * simple shapes into a fixture project, call prepare_nest or one of the outline functions, and
 * compare part lists, ring counts or settings with values worked out by hand. The geometric
 * predicates, the sheet rectangle and the tab lookup are called directly with small tables of
 * cases, whose expected values depend on the exact positions and sizes given.
 */
#include "app/model/drawing_ops/nest_prepare.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace nest_prepare_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::rectangle;
using core::drawing::testing::region_shape;
using core::drawing::testing::square;
using core::geometry::PointF32;
using core::geometry::PointF64;
using core_types::units::ReferencePoint;
using core_types::units::Unit;

// A project with a 600 by 400 sheet that holds the given shapes; a shape's place in the list is
// the index the tests use for it.
struct Sheet {
  core::project_store::ProjectStore store;
  explicit Sheet(std::vector<Shape> shapes) {
    store.project.width() = 600.0f;
    store.project.height() = 400.0f;
    testing::put_shapes(store, std::move(shapes));
  }
  core::project_store::Project& project() { return store.project; }
  const std::vector<Shape>& shapes() { return store.project.drawing().shapes(); }
};

// Takes and returns the shape by value so that it can wrap a maker call inside a list.
Shape grouped(Shape shape, std::uint32_t group) {
  shape.vector_group_id = group;
  return shape;
}

Shape on_layer(Shape shape, std::uint64_t layer) {
  shape.layer_index = layer;
  return shape;
}

TEST(NestGrouping, ShapesInsideAnotherTravelWithItAndGroupsStayWhole) {
  // 0: plate with 1 inside it; 2: far square; 3 and 5 share a group though
  // far apart; 4: overlaps the plate's edge, so it is not inside.
  Sheet s({rectangle(0, 0, 40, 20), circle(5, 0, 3), square(100, 100, 10), grouped(square(-100, 100, 5), 7),
           square(20, 0, 6), grouped(square(100, -100, 5), 7)});
  // The picks are listed backwards to show that their order does not reach the result. The group's
  // box runs from -102.5 to 102.5 on both axes and so holds the plate's box, but the plate's
  // anchor is in neither small square, so they stay apart. Shape 4 spans x 17 to 23 and crosses
  // the plate's edge at 20, which fails the box test.
  const NestJob job = prepare_nest(s.project(), {5, 4, 3, 2, 1, 0}, NestOptions{});
  const std::vector<IndexList> expected{{0, 1}, {2}, {3, 5}, {4}};
  EXPECT_EQ(job.parts, expected);
  ASSERT_EQ(job.nest_parts.size(), 4u);
  EXPECT_EQ(job.outlines.size(), 4u);
}

TEST(NestGrouping, AnAnchorOnTheLargerShapesEdgeIsNotOwned) {
  // The triangle's corners all lie on the rectangle's boundary, so its
  // anchor, a corner, is on an edge; a triangle strictly inside is owned.
  struct Case {
    std::vector<core::drawing::Point> triangle;
    std::vector<IndexList> parts;
  };
  // The first triangle has the same 20 by 10 box as the rectangle, so the areas tie, the lower
  // index goes first and the box test passes; only the anchor on the edge keeps them separate. The
  // second has an 18 by 8 box and strictly inner corners.
  const std::vector<Case> cases{
      {{{0, 0}, {20, 0}, {0, 10}, {0, 0}}, {{0}, {1}}},
      {{{1, 1}, {19, 1}, {1, 9}, {1, 1}}, {{0, 1}}},
  };
  for (const Case& c : cases) {
    Sheet s({region_shape({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}), region_shape(c.triangle)});
    EXPECT_EQ(prepare_nest(s.project(), {0, 1}, NestOptions{}).parts, c.parts) << c.triangle[0].x;
  }
}

TEST(NestGrouping, AnchorTestIsExactOnEdgesAndHoles) {
  // A 10 by 10 square with a 2 by 2 hole in the middle, so filled area, outer edge, hole and hole
  // edge can all be probed.
  core::geometry::PolygonF64 frame{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                   {{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}};
  struct Case {
    PointF64 p;
    bool inside;
  };
  // In turn: in the fill, on an outer edge, on an outer corner, in the hole, on the hole's edge,
  // outside, and in the fill at a coordinate that is not a round binary number.
  for (const Case& c : {Case{{1, 1}, true}, Case{{0, 5}, false}, Case{{10, 10}, false}, Case{{5, 5}, false},
                        Case{{4, 5}, false}, Case{{11, 5}, false}, Case{{0.1 + 0.2, 0.3}, true}}) {
    EXPECT_EQ(anchor_in_polygon(c.p, frame), c.inside) << c.p.x << "," << c.p.y;
  }
  // A point exactly on a sloping edge whose float products round.
  core::geometry::PolygonF64 slope{{{0, 0}, {3, 1}, {0, 1}, {0, 0}}, {}};
  // At x 1.5 the edge from (0, 0) to (3, 1) is at y 0.5, so the point has no winding number and
  // counts as outside.
  EXPECT_FALSE(anchor_in_polygon({1.5, 0.5}, slope));
  // A hole of one point equal to the anchor counts as "on".
  core::geometry::PolygonF64 pinhole{frame.exterior, {{{2, 2}}}};
  EXPECT_FALSE(anchor_in_polygon({2, 2}, pinhole));
  // A one-point hole takes away only that point; its neighbour at (3, 2) still lies in the fill.
  EXPECT_TRUE(anchor_in_polygon({3, 2}, pinhole));
}

TEST(NestOutlines, HolesRegroupUnderTheirOuterRing) {
  Sheet s({rectangle(0, 0, 40, 20), circle(0, 0, 6), circle(0, 0, 2),
           testing::polyline("line", {{100, 0}, {110, 5}})});
  // The circle is a shape of its own, yet it becomes a hole because one larger ring surrounds it.
  const std::vector<core::geometry::PolygonF64> plate = part_shape_outline(s.shapes(), {0, 1}, Unit::Millimeter);
  ASSERT_EQ(plate.size(), 1u);
  EXPECT_EQ(plate[0].holes.size(), 1u);

  const std::vector<core::geometry::PolygonF64> with_island =
      part_shape_outline(s.shapes(), {0, 1, 2}, Unit::Millimeter);
  // Outer rings come out in the order of the shapes, so the plate is at 0 and the island, inside
  // two rings, at 1.
  ASSERT_EQ(with_island.size(), 2u);
  EXPECT_EQ(with_island[0].holes.size(), 1u);
  EXPECT_TRUE(with_island[1].holes.empty());

  const std::vector<core::geometry::PolygonF64> line = part_shape_outline(s.shapes(), {3}, Unit::Millimeter);
  ASSERT_EQ(line.size(), 1u);
  // An open line has no fill, so its outline is its bounds box, closed by repeating the first
  // corner.
  const core::geometry::RingF64 box{{100, 0}, {110, 0}, {110, 5}, {100, 5}, {100, 0}};
  EXPECT_EQ(line[0].exterior, box);
}

TEST(NestOutlines, BoxOutlineLeadsWithTheBoundsDiagonal) {
  Sheet s({rectangle(0, 0, 40, 20), testing::polyline("line", {{100, 0}, {110, 5}})});
  const std::vector<core::geometry::PolygonF64> boxes = part_box_outline(s.shapes(), {0, 1}, Unit::Millimeter);
  ASSERT_EQ(boxes.size(), 3u) << "rectangle: diagonal + fill; open line: diagonal only";
  // The rectangle is centred on the origin, so 40 by 20 spans -20 to 20 and -10 to 10. Its fill
  // sits at position 1, which puts the line's diagonal at 2.
  const core::geometry::RingF64 diagonal{{-20, -10}, {20, 10}, {-20, -10}};
  EXPECT_EQ(boxes[0].exterior, diagonal);
  const core::geometry::RingF64 line_diagonal{{100, 0}, {110, 5}, {100, 0}};
  EXPECT_EQ(boxes[2].exterior, line_diagonal);

  NestOptions by_box;
  by_box.true_shape = false;
  // Copies are a count on the one part, not extra entries in the part list.
  by_box.copies = 3;
  const NestJob job = prepare_nest(s.project(), {0}, by_box);
  ASSERT_EQ(job.nest_parts.size(), 1u);
  EXPECT_EQ(job.nest_parts[0].copies, 3u);
  // The bounds diagonal and the rectangle's fill, as opposed to the true outline alone.
  EXPECT_EQ(job.nest_parts[0].polygons.size(), 2u);
  EXPECT_FALSE(job.settings.true_shape);
}

TEST(NestObstacles, KeepClearAndKeepOutDecideWhatThePartsAvoid) {
  // 0: part; 1: other shape; 2: on the keep-out layer (picked as well).
  Sheet s({square(0, 0, 10), square(50, 0, 10), on_layer(square(-50, 0, 10), 1)});
  s.project().layers = {"Layer 1", "Keep out"};
  // The flags are matched by layer index, so the second entry marks layer 1, where shape 2 lies.
  s.project().layer_keep_out = {false, true};
  struct Case {
    bool keep_clear;
    bool keep_out_on;
    std::size_t obstacles;
  };
  // keep_clear adds shape 1 and the keep-out switch adds shape 2, independently of each other, so
  // both together give two obstacles.
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
    s.project().keep_out_enabled = c.keep_out_on;
    NestOptions options;
    options.keep_clear = c.keep_clear;
    // Picking shape 2 must not make it a part, nor hide it from the obstacle pass.
    const NestJob job = prepare_nest(s.project(), {0, 2}, options);
    EXPECT_EQ(job.parts, std::vector<IndexList>{{0}}) << "a keep-out shape is never a part";
    EXPECT_EQ(job.obstacles.size(), c.obstacles) << c.keep_clear << c.keep_out_on;
    // The packer reads its obstacles from the settings, so that copy has to match the job's own
    // list.
    EXPECT_EQ(job.settings.obstacles.size(), c.obstacles);
  }
}

TEST(NestSheet, RectangleFollowsTheReferencePoint) {
  struct Case {
    ReferencePoint reference;
    SheetRectangle rect;
  };
  // Comparing doubles for equality is sound here because 100, 40 and their halves are exact in
  // binary.
  for (const Case& c : {Case{ReferencePoint::TopLeft, {0, -40, 100, 0}}, Case{ReferencePoint::TopRight, {-100, -40, 0, 0}},
                        Case{ReferencePoint::Center, {-50, -20, 50, 20}},
                        Case{ReferencePoint::BottomLeft, {0, 0, 100, 40}},
                        Case{ReferencePoint::BottomRight, {-100, 0, 0, 40}}}) {
    EXPECT_EQ(nest_sheet_rectangle(100, 40, c.reference), c.rect) << static_cast<int>(c.reference);
  }
  Sheet s({square(0, 0, 10)});
  s.project().reference_point = ReferencePoint::BottomRight;
  NestOptions options;
  options.margin = 10;
  options.gap = 7.5f;
  options.rotation = 3;
  options.start_corner = 2;
  options.new_sheets = true;
  const NestJob job = prepare_nest(s.project(), {0}, options);
  // With the origin at the bottom right, the fixture's sheet spans x -600 to 0 and y 0 to 400.
  EXPECT_EQ(job.settings.sheet_min_x, -600);
  EXPECT_EQ(job.settings.sheet_max_y, 400);
  EXPECT_EQ(job.settings.margin, 10);
  EXPECT_EQ(job.settings.gap, 7.5);
  // The plain numbers 3 and 2 from the options must land on the matching enum values of the
  // packer.
  EXPECT_EQ(job.settings.rotation, core::nesting::Rotation::AnyAngle);
  EXPECT_EQ(job.settings.start_corner, core::nesting::StartCorner::TopLeft);
  EXPECT_TRUE(job.new_sheets);
}

// A CNC toolpath with the given tool diameter. The order of the shape list matters, since
// tab_owner settles ties by it.
core::project_store::Toolpath cnc_on(std::vector<std::uint64_t> shapes, float diameter) {
  core::project_store::Toolpath t;
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  params.tool.diameter = diameter;
  t.params = params;
  t.shape_indices = std::move(shapes);
  return t;
}

TEST(TabOwner, NearestShapeWithinReachOfTheTool) {
  // Squares of side 20: 0 spans x −10…10, 1 spans 14…34, 2 spans 90…110.
  const std::vector<Shape> shapes{square(0, 0, 20), square(24, 0, 20), square(100, 0, 20)};
  struct Case {
    const char* what;
    core::project_store::Toolpath toolpath;
    Unit unit;
    PointF32 point;
    std::optional<std::size_t> owner;
  };
  // The laser case expects the base reach of 2.0 mm with nothing added for a tool.
  core::project_store::Toolpath laser;
  laser.params = core::project_store::LaserParams{};
  laser.shape_indices = {0};
  core::project_store::Toolpath nan_tool = cnc_on({0}, std::nanf(""));
  // A 6 mm tool gives a reach of 2 + 6 = 8 mm. Shape 0 ends at x 10 and shape 1 starts at 14, so x
  // 13 is 3 from one and 1 from the other, while x 12 is 2 from both and ties. In the case with
  // shape 2 alone, the point is 1 from shape 0, but that is not on the toolpath, and shape 2 is
  // 101 away. With a zero tool in inches, 0.07 is within 0.08 and 0.1 is not.
  const std::vector<Case> cases{
      {"1.5 mm away", cnc_on({0, 1}, 6), Unit::Millimeter, {-11.5f, 0}, 0},
      {"9 mm away, reach 8", cnc_on({0, 1}, 6), Unit::Millimeter, {-19, 0}, std::nullopt},
      {"8 mm away, on the reach", cnc_on({0, 1}, 6), Unit::Millimeter, {-18, 0}, 0},
      {"nearest of two", cnc_on({0, 1}, 6), Unit::Millimeter, {13, 0}, 1},
      {"tie: first listed wins", cnc_on({1, 0}, 6), Unit::Millimeter, {12, 0}, 1},
      {"tie the other way round", cnc_on({0, 1}, 6), Unit::Millimeter, {12, 0}, 0},
      {"not a shape of the toolpath", cnc_on({2}, 6), Unit::Millimeter, {-11, 0}, std::nullopt},
      {"index past the end is skipped", cnc_on({9, 0}, 6), Unit::Millimeter, {-11, 0}, 0},
      {"laser reach 2.0", laser, Unit::Millimeter, {-11.9f, 0}, 0},
      {"laser beyond 2.0", laser, Unit::Millimeter, {-12.5f, 0}, std::nullopt},
      {"inch reach 0.08", cnc_on({0}, 0), Unit::Inch, {-10.07f, 0}, 0},
      {"inch beyond 0.08", cnc_on({0}, 0), Unit::Inch, {-10.1f, 0}, std::nullopt},
      {"NaN tool adds nothing", nan_tool, Unit::Millimeter, {-12.5f, 0}, std::nullopt},
      {"negative tool adds nothing", cnc_on({0}, -5), Unit::Millimeter, {-11.5f, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tab_owner(shapes, c.toolpath, c.unit, c.point), c.owner) << c.what;
  }
}

TEST(TabOwner, ShapesWithoutOutlineMeasureToTheirBox) {
  // A shape whose outline is none (an open polyline of one point gives
  // none) is measured to its bounds box.
  const std::vector<Shape> shapes{testing::polyline("dot", {{5, 5}})};
  // The box of a single point is that point, so x 6.5 is 1.5 away and within the reach of 2, while
  // x 8 is 3 away and too far.
  const std::optional<std::size_t> owner = tab_owner(shapes, cnc_on({0}, 0), Unit::Millimeter, {6.5f, 5});
  EXPECT_EQ(owner, 0u);
  EXPECT_EQ(tab_owner(shapes, cnc_on({0}, 0), Unit::Millimeter, {8, 5}), std::nullopt);
}

}  // namespace nest_prepare_tests
}  // namespace app::drawing_ops
