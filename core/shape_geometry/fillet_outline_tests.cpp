/*
 * Checks the baked outlines through filleted_shape_outline, from the shape kinds down to single
 * arc centres. Most rectangle cases start from one helper and vary corner 0, so the expected
 * numbers can be worked out by hand; the polyline cases cover closing, open ends and the change of
 * an acute T-bone.
 */
#include "core/shape_geometry/fillet_outline.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/precision.hpp"
#include "core/shape_geometry/outline.hpp"

namespace core::geometry::fillet_outline {
namespace fillet_outline_tests {

using namespace core::drawing;

// A 20 by 10 rectangle about the origin; corner 0 is the top left one, at (-10, 5).
Shape rectangle(float radius0) {
  Square sq{0.0f, 0.0f, 20.0f, 10.0f};
  sq.corner_radius[0] = radius0;
  return Shape("r", 0, sq);
}

TEST(FilletedOutline, RectangleWithoutRadiiHasNone) {
  EXPECT_FALSE(filleted_shape_outline(rectangle(0.0f)));
  // Exactly the limit still counts as no radius, since the comparison is strict.
  EXPECT_FALSE(filleted_shape_outline(rectangle(0.0001f)));
  EXPECT_FALSE(filleted_shape_outline(Shape("c", 0, Circle{0, 0, 5})));
}

TEST(FilletedOutline, RoundedTopLeftCorner) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  auto o = filleted_shape_outline(rectangle(5.0f));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->closed);
  ASSERT_EQ(o->arcs.size(), 1u);
  const FilletArc& arc = o->arcs[0];
  // The centre lies 5 inwards from both sides that meet at (-10, 5), hence (-5, 0).
  EXPECT_NEAR(arc.center_x, -5.0f, 1e-5f);
  EXPECT_NEAR(arc.center_y, 0.0f, 1e-5f);
  EXPECT_EQ(arc.radius, 5.0f);
  // From the left edge to the top edge, tangent to both.
  EXPECT_NEAR(arc.start.x, -10.0f, 1e-5f);
  EXPECT_NEAR(arc.start.y, 0.0f, 1e-5f);
  EXPECT_NEAR(arc.end.x, -5.0f, 1e-5f);
  EXPECT_NEAR(arc.end.y, 5.0f, 1e-5f);
  // The other three corners stay sharp, after the arc's samples.
  const std::vector<Point> tail(o->points.end() - 3, o->points.end());
  EXPECT_EQ(tail, (std::vector<Point>{{10, 5}, {10, -5}, {-10, -5}}));
  // What is left before the three sharp corners are arc samples, each 5 from the centre (-5, 0).
  for (auto it = o->points.begin(); it != o->points.end() - 3; ++it) {
    EXPECT_NEAR(std::hypot(it->x + 5.0f, it->y), 5.0f, 1e-4f);
  }

  auto tiny = filleted_shape_outline(rectangle(0.00011f));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->arcs.size(), 1u);
}

TEST(FilletedOutline, InternalCornerIsCentredOnTheCorner) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  Shape shape = rectangle(2.0f);
  std::get<Square>(shape.geometry).internal_corners[0] = true;
  auto o = filleted_shape_outline(shape);
  ASSERT_TRUE(o && o->arcs.size() == 1);
  // An internal corner takes the vertex itself as centre, so exact equality holds here.
  EXPECT_EQ(o->arcs[0].center_x, -10.0f);
  EXPECT_EQ(o->arcs[0].center_y, 5.0f);
  EXPECT_EQ(o->arcs[0].direction, 2);
  // On a dog-bone corner the flag does nothing.
  std::get<Square>(shape.geometry).fillet_type[0] = FilletType::DogBone;
  // The dog-bone case in treat returns before the internal flag is looked at, so the centre moves
  // off the vertex.
  auto dog = filleted_shape_outline(shape);
  ASSERT_TRUE(dog && dog->arcs.size() == 1);
  EXPECT_NE(dog->arcs[0].center_x, -10.0f);
}

TEST(FilletedOutline, TooLargeRadiusLeavesTheCornerSharp) {
  // A radius of 50 does not fit sides of 20 and 10, so the treatment is refused. The result is
  // still an outline and not nullopt, because the radius itself passes the limit.
  auto o = filleted_shape_outline(rectangle(50.0f));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->arcs.empty());
  EXPECT_EQ(o->points, (std::vector<Point>{{-10, 5}, {10, 5}, {10, -5}, {-10, -5}}));
}

TEST(FilletedOutline, PolygonWithZeroRadiiKeepsItsVertices) {
  core::drawing::Polygon pg;
  pg.radius = 5.0f;
  pg.sides = 5;
  // One entry, even of zero, makes the map non-empty; without it the result would be nullopt.
  pg.corner_fillets[0] = 0.0f;
  auto o = filleted_shape_outline(Shape("p", 0, pg));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->arcs.empty());
  EXPECT_EQ(o->points, core::geometry::outline::regular_polygon_vertices(pg));
}

TEST(FilletedOutline, ClosedPolylineBakesItsFirstPointOpenNeverItsEnds) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  Polyline line;
  line.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // Closed, the list has four vertices once the repeated point is dropped, and both 0 and 3 have
  // two neighbours. With that point removed beforehand, the same two keys name the ends of an open
  // line and stay sharp.
  line.corner_fillets = {{0, 1.0f}, {3, 1.0f}};
  auto closed = filleted_shape_outline(Shape("l", 0, line));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->closed);
  EXPECT_EQ(closed->arcs.size(), 2u);
  line.points.pop_back();
  auto open = filleted_shape_outline(Shape("l", 0, line));
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->closed);
  EXPECT_EQ(open->arcs.size(), 0u);
  EXPECT_EQ(open->points.size(), 4u);
}

TEST(FilletedOutline, AcuteTboneIsBakedAsADogbone) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  Polyline line;
  line.points = {{0, 0}, {10, 0}, {0, 5}};
  line.corner_fillets = {{1, 0.5f}};
  line.fillet_type = {{1, FilletType::TBoneEntry}};
  auto o = filleted_shape_outline(Shape("l", 0, line));
  ASSERT_TRUE(o);
  // A T-bone is refused at a corner of about 27°; the dog-bone relief is
  // baked, its centre on the bisector at its radius from the corner.
  ASSERT_EQ(o->arcs.size(), 1u);
  const FilletArc& arc = o->arcs[0];
  // The arc passes through the corner itself: its centre is one radius away from (10, 0).
  EXPECT_NEAR(std::hypot(arc.center_x - 10.0f, arc.center_y), arc.radius, 1e-4f);
  const float u2x = -10.0f / std::hypot(10.0f, 5.0f), u2y = 5.0f / std::hypot(10.0f, 5.0f);
  // The mean of the unit vectors along both edges, (-1, 0) and u2, points along the bisector. The
  // cross product below is zero when the centre's offset from the corner is parallel to it.
  const float bx = (-1.0f + u2x) / 2.0f, by = u2y / 2.0f;
  EXPECT_NEAR((arc.center_x - 10.0f) * by - arc.center_y * bx, 0.0f, 1e-4f);
}

}  // namespace fillet_outline_tests
}  // namespace core::geometry::fillet_outline
