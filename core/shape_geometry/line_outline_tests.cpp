/*
 * Checks which shapes count as open lines, how indices shift once lines are replaced by their
 * outline, and the bands themselves. The bands are compared by number and by area, with areas
 * worked out from rectangles, rings and round ends, so the tests do not depend on the order or
 * position of the polygon points.
 */
#include "core/shape_geometry/line_outline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace core::geometry::line_outline {
namespace line_outline_tests {

using namespace core::drawing;
using core_types::units::Unit;

Shape shape_of(ShapeGeometry g) { return Shape("s", 0, std::move(g)); }

Shape polyline(std::vector<Point> points) {
  Polyline p;
  p.points = std::move(points);
  return shape_of(p);
}

TEST(OpenLines, WhichShapesAreOpenLines) {
  JoinedPath open_joined;
  // The lone segment's ends lie apart in both joined paths, so the differing results show that the
  // closed flag alone decides.
  open_joined.segments = {LineSegment{{0, 0}, {1, 0}}};
  JoinedPath closed_joined = open_joined;
  closed_joined.closed = true;
  struct Case {
    const char* name;
    Shape shape;
    bool open;
  };
  const Case cases[] = {
      {"two-point polyline", polyline({{0, 0}, {1, 1}}), true},
      {"open polyline", polyline({{0, 0}, {1, 0}, {1, 1}}), true},
      {"ends 0.0005 apart", polyline({{0, 0}, {1, 0}, {1, 1}, {0.0005f, 0.0005f}}), false},
      {"ends 0.001 apart", polyline({{0, 0}, {1, 0}, {1, 1}, {0.001f, 0}}), true},
      {"arc", shape_of(Arc{0, 0, 1, 0, 1, false, 0}), true},
      {"open joined path", shape_of(open_joined), true},
      {"closed joined path", shape_of(closed_joined), false},
      {"circle", shape_of(Circle{0, 0, 1}), false},
      {"rectangle", shape_of(Square{0, 0, 1, 1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_open_line(c.shape), c.open) << c.name;

  const std::vector<Shape> shapes{polyline({{0, 0}, {1, 0}}), shape_of(Circle{0, 0, 1}), polyline({{0, 0}, {1, 0}})};
  // Unsorted on purpose: 9 is past the shapes, 1 is a circle and 2 comes twice, which leaves {0,
  // 2}.
  const std::vector<std::size_t> selected{2, 9, 0, 1, 2};
  EXPECT_EQ(open_line_indices(shapes, selected), (std::vector<std::size_t>{0, 2}));
}

TEST(OpenLines, RenumberAfterOutliningTwoOfSeven) {
  const OutlinedLines lines{{2, 5}, 2};
  const std::size_t expected[] = {0, 1, 2, 3, 4, 2, 5};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(lines.renumber(i), expected[i]) << i;
  const std::vector<std::size_t> old{5, 2, 6};
  EXPECT_EQ(lines.renumber_all(old), (std::vector<std::size_t>{2, 5}));
}

// Adding areas is exact only for polygons that do not overlap, as with the two separate bands
// below.
double total_area(const std::vector<PolygonF64>& polygons) {
  double a = 0;
  for (const PolygonF64& p : polygons) a += polygon_area(p);
  return a;
}

TEST(OpenLines, BandsAroundTheLines) {
  const std::vector<std::size_t> both{0, 1};
  // An arc: 1.5 either side with round ends.
  const std::vector<Shape> arc{shape_of(Arc{0, 0, 10, 0, std::numbers::pi_v<float>, true, 0})};
  const std::vector<std::size_t> first{0};
  const std::vector<PolygonF64> band = outline_open_lines_polygons(arc, first, Unit::Millimeter, 3);
  ASSERT_EQ(band.size(), 1u);
  // Radius 10 with 1.5 to either side gives half a ring between 8.5 and 11.5, an area of 30π. The
  // two round ends add one full disc of radius 1.5, about 7.07, and the tolerance of 1.0 allows
  // for curves made of chords.
  const double half_ring = std::numbers::pi * (11.5 * 11.5 - 8.5 * 8.5) / 2;
  EXPECT_NEAR(polygon_area(band[0]), half_ring + std::numbers::pi * 1.5 * 1.5, 1.0);

  const std::vector<Shape> crossing{polyline({{-10, 0}, {10, 0}}), polyline({{0, -10}, {0, 10}})};
  // The bands overlap around the origin, so the union must merge them into one polygon.
  EXPECT_EQ(outline_open_lines_polygons(crossing, both, Unit::Millimeter, 2).size(), 1u);
  const std::vector<Shape> apart{polyline({{0, 0}, {10, 0}}), polyline({{0, 50}, {10, 50}})};
  const std::vector<PolygonF64> two = outline_open_lines_polygons(apart, both, Unit::Inch, 2);
  EXPECT_EQ(two.size(), 2u);
  // Each band is a 10 by 2 rectangle plus two half discs of radius 1, so 20 + π, and about 46.28
  // for both.
  EXPECT_NEAR(total_area(two), 2 * (20 + std::numbers::pi), 0.1);

  // NaN is included because it fails every comparison and would slip past a plain test for width
  // <= 0.
  for (float width : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(outline_open_lines_polygons(apart, both, Unit::Millimeter, width).empty()) << width;
  }
  // A circle is not an open line, so nothing is left to outline although the index and the width
  // are valid.
  const std::vector<Shape> closed{shape_of(Circle{0, 0, 5})};
  EXPECT_TRUE(outline_open_lines_polygons(closed, first, Unit::Millimeter, 2).empty());
}

}  // namespace line_outline_tests
}  // namespace core::geometry::line_outline
