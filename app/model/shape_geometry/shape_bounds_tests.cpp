/*
 * Compares the boxes of shapes with values worked out by hand. Most cases build a geometry, wrap
 * it in a Shape through bounds_of and so pass through the whole of get_shape_bounds, including its
 * handling of acute corners. Arcs are also measured directly, to show that both ways agree. Text
 * has no fixed numbers, as its size depends on the font; those tests take the local box first and
 * derive the expected world box from it.
 */
#include "app/model/shape_geometry/shape_bounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace shape_bounds_tests {

using core::drawing::FilletType;
using core::drawing::Point;
using core::drawing::Shape;
using core::drawing::ShapeGeometry;
using std::numbers::pi_v;

constexpr float kHalfPi = pi_v<float> / 2.0f;

// The sides are checked separately with non-fatal checks, so one wrong box shows all the sides
// that are off.
void expect_box(const ShapeBounds& got, const ShapeBounds& want, const std::string& what, float reach = 1e-4f) {
  EXPECT_NEAR(got.min_x, want.min_x, reach) << what;
  EXPECT_NEAR(got.min_y, want.min_y, reach) << what;
  EXPECT_NEAR(got.max_x, want.max_x, reach) << what;
  EXPECT_NEAR(got.max_y, want.max_y, reach) << what;
}

ShapeBounds bounds_of(ShapeGeometry geometry) { return get_shape_bounds(Shape("s", 0, std::move(geometry))); }

// --- rectangles ---------------------------------------------------------------------

TEST(ShapeBounds, RectangleCornerOvercuts) {
  struct Case {
    const char* name;
    std::size_t corner;
    FilletType type;
    float radius;
    ShapeBounds box;
  };
  const float d = 5.2928934f;  // 5 - 0.70710677 + 1
  // The same sum for the half height: 3 - 0.70710677 + 1.
  const float e = 3.2928934f;
  // The plain box is ±5 by ±3 and corners count clockwise from the top left. The entry T-bone at 1
  // is centred at (4, 3) on the top edge and lifts the top to 4; the exit T-bone there is centred
  // at (5, 2) and pushes the right side to 6. A radius of exactly 0.001 is not above the limit and
  // adds nothing, while 0.01 adds 0.01 * (1 - 0.7071) = 0.0029.
  const Case cases[] = {
      {"regular radius", 0, FilletType::Regular, 1, {-5, -3, 5, 3}},
      {"dog-bone at 1", 1, FilletType::DogBone, 1, {-5, -3, d, e}},
      {"dog-bone at 2", 2, FilletType::DogBone, 1, {-5, -e, d, 3}},
      {"dog-bone of exactly 0.001", 1, FilletType::DogBone, 0.001f, {-5, -3, 5, 3}},
      {"dog-bone of 0.01", 1, FilletType::DogBone, 0.01f, {-5, -3, 5.0029289f, 3.0029289f}},
      {"T-bone exit at 0", 0, FilletType::TBoneExit, 1, {-5, -3, 5, 4}},
      {"T-bone entry at 0", 0, FilletType::TBoneEntry, 1, {-6, -3, 5, 3}},
      {"T-bone entry at 1", 1, FilletType::TBoneEntry, 1, {-5, -3, 5, 4}},
      {"T-bone exit at 1", 1, FilletType::TBoneExit, 1, {-5, -3, 6, 3}},
      {"T-bone entry at 2", 2, FilletType::TBoneEntry, 1, {-5, -3, 6, 3}},
      {"T-bone exit at 2", 2, FilletType::TBoneExit, 1, {-5, -4, 5, 3}},
      {"T-bone entry at 3", 3, FilletType::TBoneEntry, 1, {-5, -4, 5, 3}},
      {"T-bone exit at 3", 3, FilletType::TBoneExit, 1, {-6, -3, 5, 3}},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so just one corner is treated at a time.
    core::drawing::Square square;
    square.width = 10;
    square.height = 6;
    square.corner_radius[c.corner] = c.radius;
    square.fillet_type[c.corner] = c.type;
    expect_box(bounds_of(square), c.box, c.name);
  }
}

TEST(ShapeBounds, TurnedRectangleTurnsItsOvercutToo) {
  core::drawing::Square square;
  square.center_x = 100;
  square.center_y = 50;
  square.width = 10;
  square.height = 6;
  square.rotation = 90;
  // The quarter turn swaps the half sizes: 3 either side of x 100 and 5 either side of y 50.
  expect_box(bounds_of(square), {97, 45, 103, 55}, "plain");
  // Corner 0's exit centre (-4, 3) turns to (-3, -4): the circle reaches x -4.
  square.corner_radius[0] = 1;
  square.fillet_type[0] = FilletType::TBoneExit;
  // Downwards the circle ends at -4 - 1 = -5, which is the plain box's own edge, so only the left
  // side moves, from 97 to 96.
  expect_box(bounds_of(square), {96, 45, 103, 55}, "T-bone exit at 0");
}

// --- polygons and polylines -----------------------------------------------------------

TEST(ShapeBounds, PolygonCornersAndOvercuts) {
  // The polygon radius runs to a corner, so a 10 x 10 square needs half its diagonal, 7.07.
  const float h = 5.0f * std::sqrt(2.0f);
  core::drawing::Polygon square;  // an axis-aligned 10 x 10 square, corner 0 top left
  square.radius = h;
  square.sides = 4;
  // Corner 0 starts on top, and 45 degrees counter-clockwise bring it to the top left at (-5, 5).
  square.rotation = 45;
  expect_box(bounds_of(square), {-5, -5, 5, 5}, "plain");

  // A dog-bone circle at a polygon corner has the radius r / sin(half the
  // corner angle) and passes through the corner.
  core::drawing::Polygon bone = square;
  bone.corner_fillets[0] = 1;
  bone.fillet_type[0] = FilletType::DogBone;
  // With r = 1 the circle's radius is 1 / sin 45 = 1.414 and its centre (-4, 4), so it reaches
  // -5.414 on the left and 5.414 at the top.
  expect_box(bounds_of(bone), {-5 - (std::sqrt(2.0f) - 1), -5, 5, 5 + (std::sqrt(2.0f) - 1)}, "dog-bone at 0");

  core::drawing::Polygon exit = square;
  exit.corner_fillets[3] = 1;  // bottom left; the next corner is 0, straight above
  exit.fillet_type[3] = FilletType::TBoneExit;
  // The circle is centred at (-5, -4), one unit up from corner 3, and reaches x -6. This works
  // only if the last corner finds corner 0 as its next.
  expect_box(bounds_of(exit), {-6, -5, 5, 5}, "T-bone exit at 3 wraps to corner 0");

  core::drawing::Polygon ignored = square;
  ignored.corner_fillets[4] = 1;  // no such corner
  ignored.fillet_type[4] = FilletType::DogBone;
  ignored.corner_fillets[1] = 1;  // no type: regular
  expect_box(bounds_of(ignored), {-5, -5, 5, 5}, "out-of-range index and regular corner");

  // These counts are raised to three. A triangle of radius 10 has its tip at y 10, its base at -10
  // / 2 = -5 and half the base is 10 * cos 30 = 8.66.
  for (const std::uint64_t sides : {0u, 1u, 2u}) {
    core::drawing::Polygon few;
    few.radius = 10;
    few.sides = sides;
    expect_box(bounds_of(few), {-8.660254f, -5, 8.660254f, 10}, "triangle from " + std::to_string(sides) + " sides");
  }
}

TEST(ShapeBounds, TriangleTBoneCountsAsDogBone) {
  core::drawing::Polygon triangle;
  triangle.radius = 10;
  triangle.sides = 3;
  triangle.corner_fillets[0] = 1;
  // The tip's angle is 60 degrees, which is acute. The edge down to (8.66, -5) drops 0.866 per
  // unit, so a T-bone centre would lie at y 9.134 and its circle would top out 1 higher.
  triangle.fillet_type[0] = FilletType::TBoneExit;
  // As a T-bone the circle would reach y 10.134; the dog-bone circle of
  // radius 2 centred at (0, 8) stays inside the triangle's box.
  expect_box(bounds_of(triangle), {-8.660254f, -5, 8.660254f, 10}, "acute T-bone");
}

TEST(ShapeBounds, PolylineOvercutsOnlyAtInteriorVertices) {
  using core::drawing::Polyline;
  // Builds a polyline whose single treated corner has radius 1; the index may be one that the
  // points do not have.
  auto line = [](std::vector<Point> points, std::uint64_t index, FilletType type) {
    Polyline p;
    p.points = std::move(points);
    p.corner_fillets[index] = 1;
    p.fillet_type[index] = type;
    return p;
  };
  // The path comes from the left and leaves upwards at (10, 0). An entry circle is centred at (9,
  // 0) and reaches y -1, an exit circle at (10, 1) and reaches x 11.
  const std::vector<Point> open{{0, 0}, {10, 0}, {10, 10}};
  // The first and last points coincide, yet both count as ends of an open chain, so an overcut
  // keyed to either leaves the box at 0 to 10.
  const std::vector<Point> closed{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  struct Case {
    const char* name;
    Polyline line;
    ShapeBounds box;
  };
  const Case cases[] = {
      {"exit at the middle vertex", line(open, 1, FilletType::TBoneExit), {0, 0, 11, 10}},
      {"entry at the middle vertex", line(open, 1, FilletType::TBoneEntry), {0, -1, 10, 10}},
      {"first vertex", line(open, 0, FilletType::TBoneEntry), {0, 0, 10, 10}},
      {"last vertex", line(open, 2, FilletType::TBoneExit), {0, 0, 10, 10}},
      {"first of a closed ring", line(closed, 0, FilletType::TBoneEntry), {0, 0, 10, 10}},
      {"last of a closed ring", line(closed, 4, FilletType::TBoneExit), {0, 0, 10, 10}},
      {"beyond the last", line(closed, 9, FilletType::DogBone), {0, 0, 10, 10}},
      {"no points", Polyline{}, {0, 0, 0, 0}},
      {"a NaN point is left out", Polyline{{{std::nanf(""), std::nanf("")}, {1, 2}, {3, -4}}}, {1, -4, 3, 2}},
  };
  for (const Case& c : cases) expect_box(bounds_of(c.line), c.box, c.name);

  Polyline turned;
  turned.points = {{0, 0}, {10, 0}};
  turned.rotation = 90;  // about the middle (5, 0)
  // The points turn to (5, -5) and (5, 5), a box without width.
  expect_box(bounds_of(turned), {5, -5, 5, 5}, "turned about its centroid");
}

// --- round shapes ---------------------------------------------------------------------

TEST(ShapeBounds, CircleAndTurnedEllipse) {
  expect_box(bounds_of(core::drawing::Circle{1, 2, 3}), {-2, -1, 4, 5}, "circle");
  core::drawing::Ellipse ellipse;
  ellipse.center_x = 1;
  ellipse.radius_x = 4;
  ellipse.radius_y = 2;
  ellipse.rotation = 90;
  // A quarter turn swaps the radii, giving 1 ± 2 in x and 0 ± 4 in y.
  expect_box(bounds_of(ellipse), {-1, -4, 3, 4}, "ellipse turned a quarter");
}

TEST(ArcBounds, SweepDirectionAndExtremes) {
  struct Case {
    const char* name;
    bool clockwise;
    float start;
    float end;
    // In degrees, while `start` and `end` are radians, as in the function under test.
    float rotation;
    ShapeBounds box;  // about (10, 20), radius 5
  };
  // With `clockwise` set the angle increases. From 0 to 90 degrees that is one quarter, whose
  // extremes are its own ends; the other way round it passes 270 and 180 and fills the box up to
  // all four sides.
  const Case cases[] = {
      {"quarter, increasing", true, 0, kHalfPi, 0, {10, 20, 15, 25}},
      {"three quarters, decreasing", false, 0, kHalfPi, 0, {5, 15, 15, 25}},
      {"equal angles: the end point", true, 1, 1, 0, {10 + 5 * std::cos(1.0f), 20 + 5 * std::sin(1.0f),
                                                      10 + 5 * std::cos(1.0f), 20 + 5 * std::sin(1.0f)}},
      {"equal angles, decreasing", false, 0, 0, 0, {15, 20, 15, 20}},
      {"quarter turned a quarter", true, 0, kHalfPi, 90, {5, 20, 10, 25}},
      {"crossing zero, increasing", true, -kHalfPi, kHalfPi, 0, {10, 15, 15, 25}},
      {"crossing zero, decreasing", false, kHalfPi, -kHalfPi, 0, {10, 15, 15, 25}},
  };
  for (const Case& c : cases) {
    expect_box(calculate_arc_bounds(c.clockwise, 10, 20, 5, c.start, c.end, c.rotation), c.box, c.name);
    // Repeats the case through an Arc shape, which catches an argument handed over in the wrong
    // order.
    core::drawing::Arc arc{10, 20, 5, c.start, c.end, c.clockwise, c.rotation};
    expect_box(bounds_of(arc), c.box, std::string(c.name) + " (shape)");
  }
}

TEST(ShapeBounds, JoinedPathIsTheUnionOfItsSegments) {
  core::drawing::JoinedPath path;
  path.segments.push_back(core::drawing::LineSegment{{-3, 0}, {10, 0}});
  core::drawing::ArcSegment arc;
  arc.center_x = 10;
  arc.center_y = 5;
  arc.radius = 5;
  arc.start_angle = -kHalfPi;
  arc.end_angle = kHalfPi;
  arc.clockwise = true;
  path.segments.push_back(arc);
  // The arc runs from (10, 0) to (10, 10) by way of (15, 5). The right side of 15 comes from that
  // crossing and from neither end point, the left side of -3 from the line.
  expect_box(bounds_of(path), {-3, 0, 15, 10}, "line and half circle");
  expect_box(bounds_of(core::drawing::JoinedPath{}), {0, 0, 0, 0}, "no segments");
}

// --- text -------------------------------------------------------------------------------

class TextBounds : public core::fonts::test::FontFixture {};

// The centre lies away from the origin, so a local box mistaken for a world box, or a centre added
// twice, shows up.
core::drawing::Text hello(float rotation) {
  core::drawing::Text text;
  text.text = "Hello";
  text.font_type = core::fonts::OpenSansRegular{};
  text.font_size = 10;
  text.line_height = 1;
  text.center_x = 40;
  text.center_y = 30;
  text.rotation = rotation;
  return text;
}

TEST_F(TextBounds, UprightTextIsItsLocalBoxMovedToTheCentre) {
  const TextLocalBox local = text_local_aligned_bounds_and_pivot(hello(0));
  // Makes sure that glyphs were really laid out; two empty boxes would agree below without proving
  // anything.
  ASSERT_GT(local.max.x - local.min.x, 10.0f);
  ASSERT_GT(local.max.y - local.min.y, 5.0f);
  expect_box(bounds_of(hello(0)), {local.min.x + 40, local.min.y + 30, local.max.x + 40, local.max.y + 30}, "upright");
  // The stored centre and turn do not change the local box.
  const TextLocalBox moved = text_local_aligned_bounds_and_pivot(hello(33));
  expect_box({moved.min.x, moved.min.y, moved.max.x, moved.max.y}, {local.min.x, local.min.y, local.max.x, local.max.y},
             "local box of a turned text");
}

TEST_F(TextBounds, TurnedTextTurnsAboutItsPivot) {
  const TextLocalBox local = text_local_aligned_bounds_and_pivot(hello(0));
  const Point p = local.pivot;
  ASSERT_GT(p.x, 1.0f);  // far enough from the centre to tell the two apart
  // A quarter turn about p: (x, y) goes to (p.x - (y - p.y), p.y + (x - p.x)).
  const ShapeBounds want{p.x - (local.max.y - p.y) + 40, p.y + (local.min.x - p.x) + 30,
                         p.x - (local.min.y - p.y) + 40, p.y + (local.max.x - p.x) + 30};
  expect_box(bounds_of(hello(90)), want, "a quarter turn", 1e-3f);
}

TEST_F(TextBounds, EmptyTextIsItsCentre) {
  core::drawing::Text text = hello(30);
  text.text = "";
  // Without outlines the local box and the pivot are all zero, so the turn of 30 degrees has
  // nothing to move.
  expect_box(bounds_of(text), {40, 30, 40, 30}, "no outlines");
}

TEST_F(TextBounds, BaselineHeight) {
  EXPECT_FALSE(text_baseline_world_y(Shape("c", 0, core::drawing::Circle{0, 0, 1})));
  struct Case {
    const char* name;
    std::string text;
    float rotation;
  };
  // Upright text has its first baseline at the stored centre's height, so all three expect 30
  // however many lines follow. The empty string draws no outlines and takes the path that measures
  // lines instead.
  for (const Case& c : {Case{"one line", "Hello", 0}, Case{"two lines", "Hello\nworld", 0}, Case{"nothing", "", 0}}) {
    core::drawing::Text text = hello(c.rotation);
    text.text = c.text;
    const auto y = text_baseline_world_y(Shape("t", 0, text));
    ASSERT_TRUE(y) << c.name;
    EXPECT_NEAR(*y, 30, 1e-4) << c.name;
  }
  // Turned a quarter about the middle of its outlines' box, the baseline's
  // middle rises to that middle's height.
  const TextLocalBox local = text_local_aligned_bounds_and_pivot(hello(0));
  const auto turned = text_baseline_world_y(Shape("t", 0, hello(90)));
  ASSERT_TRUE(turned);
  // At 90 degrees the baseline's own height no longer counts and the middle of the outlines' box
  // remains, which is the pivot's y above the stored centre.
  EXPECT_NEAR(*turned, 30 + local.pivot.y, 1e-3);
}

// --- other kinds -------------------------------------------------------------------------

TEST(ShapeBounds, RasterImageAndRegion) {
  core::drawing::RasterImage image;
  image.min_x = 2;
  image.min_y = 3;
  image.width = 4;
  image.height = 2;
  image.rotation = 90;  // about its centre (4, 4)
  // The 4 x 2 image spans half sizes 2 and 1; the turn swaps them to 4 ± 1 in x and 4 ± 2 in y.
  expect_box(bounds_of(image), {3, 2, 5, 6}, "turned image");

  core::drawing::Region region;
  // Region has no branch of its own in get_shape_bounds, so this covers the fallback to the
  // shape's bounding_box.
  region.components.push_back({{{0, 0}, {4, 0}, {4, 3}}, {}});
  expect_box(bounds_of(region), {0, 0, 4, 3}, "region");
}

}  // namespace shape_bounds_tests
}  // namespace app::drawing_ops
