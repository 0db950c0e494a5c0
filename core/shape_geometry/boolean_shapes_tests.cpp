/*
 * Runs the boolean and offset operations on a small fixed set of shapes and compares areas that
 * can be worked out by hand. The shapes are chosen so that one pair overlaps, one lies far away
 * and one has no fill, and the selections pick from them by index. Results are measured by
 * converting each Region back to polygons and summing their areas. Further tests cover the
 * precision in force around an offset and the rings that the Region conversion drops.
 */
#include "core/shape_geometry/boolean_shapes.hpp"

#include <gtest/gtest.h>

#include "core/geometry/precision.hpp"

namespace core::geometry::boolean {
namespace boolean_shapes_tests {

using core::drawing::Region;
using core::drawing::Shape;
using core::drawing::ShapeGeometry;
using core_types::units::Unit;

Shape square_shape(float cx, float cy, float side) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = side;
  s.height = side;
  return Shape("square", 0, s);
}

// Throws when the geometry is not a Region, which fails the test. The stored points are copied
// into the polygon type that polygon_area takes, holes included.
double region_area(const ShapeGeometry& g) {
  const Region& r = std::get<Region>(g);
  double a = 0;
  for (const auto& c : r.components) {
    PolygonF64 p;
    for (const auto& q : c.exterior) p.exterior.push_back({q.x, q.y});
    for (const auto& h : c.holes) {
      RingF64 ring;
      for (const auto& q : h) ring.push_back({q.x, q.y});
      p.holes.push_back(ring);
    }
    a += polygon_area(p);
  }
  return a;
}

// Shape 0 covers 0 to 10 on both axes and shape 1 covers 8 to 12, so they share a 2 × 2 square of
// area 4. Shape 2 touches neither, and shape 3 is an open arc without a fill. The tests refer to
// these by index, so new shapes belong at the end.
const std::vector<Shape> kShapes{square_shape(5, 5, 10), square_shape(10, 10, 4), square_shape(40, 40, 2),
                                 Shape("arc", 0, core::drawing::Arc{0, 0, 5, 0, 1, false, 0})};

TEST(DrawingBoolean, CodesCombineTheSelection) {
  const std::vector<std::size_t> ab{0, 1};
  auto u = boolean_operation_on_drawing_shapes(kShapes, ab, kShapesUnion, Unit::Millimeter);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(std::get<Region>(*u).components.size(), 1u);
  EXPECT_NEAR(region_area(*u), 100 + 16 - 4, 1e-4);
  EXPECT_EQ(std::get<Region>(*u).rotation, 0.0f);

  auto first_minus = boolean_operation_on_drawing_shapes(kShapes, ab, kShapesFirstMinusRest, Unit::Millimeter);
  ASSERT_TRUE(first_minus.has_value());
  // 100 less the shared 4; the reverse difference below is 16 - 4 = 12.
  EXPECT_NEAR(region_area(*first_minus), 96, 1e-4);
  auto rest_minus = boolean_operation_on_drawing_shapes(kShapes, ab, kShapesRestMinusFirst, Unit::Millimeter);
  ASSERT_TRUE(rest_minus.has_value());
  EXPECT_NEAR(region_area(*rest_minus), 12, 1e-4);
  auto both = boolean_operation_on_drawing_shapes(kShapes, ab, kShapesIntersection, Unit::Millimeter);
  ASSERT_TRUE(both.has_value());
  EXPECT_NEAR(region_area(*both), 4, 1e-4);
  // Code 9 stands for no named operation and must fall through to exclusive-or: 96 + 12 = 108.
  auto x = boolean_operation_on_drawing_shapes(kShapes, ab, 9, Unit::Millimeter);
  ASSERT_TRUE(x.has_value());
  EXPECT_NEAR(region_area(*x), 108, 1e-4);
}

TEST(DrawingBoolean, NothingForBadSelections) {
  const std::vector<std::size_t> one{0};
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, one, kShapesFirstMinusRest, Unit::Millimeter));
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, one, kShapesRestMinusFirst, Unit::Millimeter));
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, {}, kShapesUnion, Unit::Millimeter));
  const std::vector<std::size_t> beyond{0, 9};
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, beyond, kShapesUnion, Unit::Millimeter));
  // The arc has no fill, which cancels the union although shape 0 alone would be usable.
  const std::vector<std::size_t> with_arc{0, 3};
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, with_arc, kShapesUnion, Unit::Millimeter));
  // Both operands are good here, but they do not meet, so the empty intersection itself is
  // reported as nothing.
  const std::vector<std::size_t> apart{0, 2};
  EXPECT_FALSE(boolean_operation_on_drawing_shapes(kShapes, apart, kShapesIntersection, Unit::Millimeter));
}

TEST(DrawingOffset, DirectionsAndSelectionOrder) {
  // Index 9 is beyond the shapes and 3 is the arc; both are skipped, leaving shape 2 and then
  // shape 0 with two results each.
  const std::vector<std::size_t> sel{2, 9, 3, 0};
  auto both = offset_operation_on_drawing_shapes(kShapes, sel, kOffsetBoth, true, Unit::Millimeter, 0.5);
  ASSERT_EQ(both.size(), 4u);
  // Mitred corners keep the squares square, so the sides 2 and 10 become 3 and 11 outward, 1 and 9
  // inward, and the areas are exact squares.
  EXPECT_NEAR(region_area(both[0]), 9, 1e-4);  // shape 2 grown
  EXPECT_NEAR(region_area(both[1]), 1, 1e-4);  // shape 2 shrunk
  EXPECT_NEAR(region_area(both[2]), 121, 1e-4);
  EXPECT_NEAR(region_area(both[3]), 81, 1e-4);

  EXPECT_EQ(offset_operation_on_drawing_shapes(kShapes, sel, kOffsetInward, true, Unit::Millimeter, 0.5).size(), 2u);
  // Shrunk to nothing: no region.
  EXPECT_TRUE(offset_operation_on_drawing_shapes(kShapes, sel, kOffsetInward, true, Unit::Millimeter, 3).size() == 1u);
  EXPECT_TRUE(offset_operation_on_drawing_shapes(kShapes, sel, kOffsetOutward, true, Unit::Millimeter, 0).empty());
  EXPECT_TRUE(offset_operation_on_drawing_shapes(kShapes, {}, kOffsetOutward, true, Unit::Millimeter, 1).empty());
}

TEST(DrawingOffset, RunsAtTheUnitsPrecisionAndRestoresIt) {
  double seen = 0;
  std::vector<Shape> shapes{square_shape(0, 0, 1)};
  const std::vector<std::size_t> sel{0};
  // The outer multiplier is a value that can be recognised afterwards. The offset switches to the
  // precision for inches and must put 55 back before it returns, so the multiplier is read while
  // this scope is still open.
  with_clipper_multiplier(55.0, [&] {
    auto out = offset_operation_on_drawing_shapes(shapes, sel, kOffsetOutward, true, Unit::Inch, 0.1);
    ASSERT_EQ(out.size(), 1u);
    // The side grows from 1 to 1.2, and 1.2 × 1.2 = 1.44.
    EXPECT_NEAR(region_area(out[0]), 1.44, 5e-3);
    seen = clipper_multiplier();
  });
  EXPECT_EQ(seen, 55.0);
}

TEST(RegionFromPolygons, SkipsRingsThatDoNotClose) {
  EXPECT_FALSE(shape_geometry_region_from_polygons({}).has_value());
  // The ring goes out and straight back, with only two distinct points, so it encloses nothing.
  EXPECT_FALSE(shape_geometry_region_from_polygons({PolygonF64{{{0, 0}, {1, 0}, {0, 0}}, {}}}).has_value());
  // The first hole has two points and is dropped; the triangular one is kept, and so is the
  // component.
  auto g = shape_geometry_region_from_polygons(
      {PolygonF64{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{{1, 1}, {2, 1}}, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}}}});
  ASSERT_TRUE(g.has_value());
  const Region& r = std::get<Region>(*g);
  ASSERT_EQ(r.components.size(), 1u);
  EXPECT_EQ(r.components[0].holes.size(), 1u);
}

}  // namespace boolean_shapes_tests
}  // namespace core::geometry::boolean
