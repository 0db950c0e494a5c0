/*
 * Checks the measuring and moving of shapes: boxes, centres, rotation, offsets, polyline and arc
 * points, raster placement, drill points and ring conversion. Most tests walk a table of cases and
 * name the current one with SCOPED_TRACE, so a failure inside a loop can be traced to its row.
 * `one_of_each_kind` feeds the tests whose rule must hold whatever the geometry, while the
 * per-kind tables pin down numbers worked out by hand. Results that pass through sine, cosine or
 * division are mostly compared within a tolerance; exact equality is kept for values that must
 * come through untouched.
 */
#include "core/shapes/shape_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

// Geometry values are built with designated initializers naming only the
// fields a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace core::drawing {
namespace shape_queries_tests {

using core_types::bounds::BoundingBox2D;

constexpr float kPi = std::numbers::pi_v<float>;
// An absolute tolerance. The coordinates here are mostly below 16, where neighbouring 32-bit
// floats lie at most about 0.00000095 apart, so it leaves room for some ten rounding steps. Tests
// that work with larger coordinates pass 1e-4 instead.
constexpr float kTol = 1e-5f;

// The EXPECT form lets both coordinates be reported in one run. A NaN coordinate fails, because
// its difference is never within `tol`.
void expect_near(Point actual, Point expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

void expect_box_near(const BoundingBox2D& actual, const BoundingBox2D& expected, float tol = kTol) {
  EXPECT_NEAR(actual.min_x, expected.min_x, tol);
  EXPECT_NEAR(actual.min_y, expected.min_y, tol);
  EXPECT_NEAR(actual.max_x, expected.max_x, tol);
  EXPECT_NEAR(actual.max_y, expected.max_y, tol);
}

Point center_of(const Shape& s) {
  auto [x, y] = s.center();
  return {x, y};
}

// Builds the mesh model that the shape geometry `Model3d` wraps; the two types share a name and
// differ by namespace. The third size, 5, is arbitrary here, since the expected boxes and centres
// are in x and y only.
mesh::model::Model3d placed_model(float cx, float cy, float sx, float sy, float rotation) {
  mesh::model::Model3d model;
  model.center = {cx, cy};
  model.size = {sx, sy, 5.0f};
  model.rotation = rotation;
  return model;
}

// One shape of every kind, each away from the origin.
std::vector<Shape> one_of_each_kind() {
  JoinedPath path;
  path.segments.push_back(LineSegment{{2, 3}, {6, 3}});
  // Arc angles are in radians while `rotation` is in degrees. From −π/2 the arc starts at (6, 3),
  // the end of the line before it, and runs to (6, 7), so the path is connected.
  path.segments.push_back(ArcSegment{.center_x = 6, .center_y = 5, .radius = 2, .start_angle = -kPi / 2,
                                     .end_angle = kPi / 2, .clockwise = true, .rotation = 0});
  path.closed = false;
  // The exterior and the hole both repeat their first point at the end, the closed form of a
  // stored ring.
  Region region{.components = {RegionComponent{.exterior = {{1, 1}, {5, 1}, {5, 4}, {1, 4}, {1, 1}},
                                               .holes = {{{2, 2}, {3, 2}, {3, 3}, {2, 2}}}}}};
  return {
      Shape("square", 0, Square{.center_x = 3, .center_y = 4, .width = 2, .height = 1, .rotation = 30}),
      Shape("circle", 0, Circle{.center_x = 3, .center_y = 4, .radius = 2}),
      Shape("ellipse", 0, Ellipse{.center_x = 3, .center_y = 4, .radius_x = 3, .radius_y = 1, .rotation = 20}),
      Shape("polygon", 0, Polygon{.center_x = 3, .center_y = 4, .radius = 2, .sides = 5, .rotation = 10}),
      Shape("polyline", 0, Polyline{.points = {{1, 1}, {4, 1}, {4, 3}}, .rotation = 35}),
      Shape("arc", 0, Arc{.center_x = 3, .center_y = 4, .radius = 2, .start_angle = 0.3f, .end_angle = 2.0f,
                          .clockwise = true, .rotation = 15}),
      Shape("path", 0, path),
      Shape("text", 0, Text{.text = "Hi", .font_size = 5, .center_x = 3, .center_y = 4, .rotation = 12}),
      Shape("image", 0, RasterImage{.min_x = 1, .min_y = 2, .width = 4, .height = 2, .rotation = 25}),
      Shape("model", 0, Model3d{placed_model(3, 4, 10, 6, 30)}),
      Shape("region", 0, region),
  };
}

// --- centre, bounds ------------------------------------------------------------

TEST(ShapeBounds, PerKind) {
  struct Case {
    Shape shape;
    BoundingBox2D box;
  };
  // Whether rotation counts depends on the kind. The ellipse with radii 4 and 2 turned by 90°
  // reaches 2 in x and 4 in y, and the 4 × 2 model at (10, 20) turned by 90° spans 9 to 11 and 18
  // to 22, whereas the square and the polygon give the same box at every angle. Geometry without
  // points gives a zero box at the origin, not an inverted or infinite one.
  const Case cases[] = {
      // Rotation and corner radii are not taken into account.
      {Shape("s", 0, Square{.center_x = 10, .center_y = 10, .width = 4, .height = 2, .rotation = 45}),
       {8, 9, 12, 11}},
      {Shape("c", 0, Circle{.center_x = 1, .center_y = -1, .radius = 2}), {-1, -3, 3, 1}},
      // The circle through the corners, whatever the sides.
      {Shape("p", 0, Polygon{.center_x = 0, .center_y = 0, .radius = 3, .sides = 3, .rotation = 17}),
       {-3, -3, 3, 3}},
      {Shape("t", 0, Text{.text = "whatever it says", .font_size = 5}), {-5, -5, 5, 5}},
      {Shape("e", 0, Ellipse{.center_x = 0, .center_y = 0, .radius_x = 4, .radius_y = 2, .rotation = 90}),
       {-2, -4, 2, 4}},
      {Shape("empty polyline", 0, Polyline{}), {0, 0, 0, 0}},
      {Shape("empty path", 0, JoinedPath{}), {0, 0, 0, 0}},
      {Shape("empty region", 0, Region{.rotation = 30}), {0, 0, 0, 0}},
      // A quarter circle from 0 to π/2, counter-clockwise through increasing angles.
      {Shape("a", 0, Arc{.radius = 1, .start_angle = 0, .end_angle = kPi / 2, .clockwise = true}), {0, 0, 1, 1}},
      // Equal angles sweep the whole circle.
      {Shape("a", 0, Arc{.center_x = 5, .radius = 2, .start_angle = 0, .end_angle = 0, .clockwise = true}),
       {3, -2, 7, 2}},
      // The arc's rotation is added to its angles: the quarter from 90° to 180°.
      {Shape("a", 0, Arc{.radius = 1, .start_angle = 0, .end_angle = kPi / 2, .clockwise = true, .rotation = 90}),
       {-1, 0, 0, 1}},
      {Shape("i", 0, RasterImage{.min_x = 1, .min_y = 2, .width = 4, .height = 2}), {1, 2, 5, 4}},
      {Shape("m", 0, Model3d{placed_model(10, 20, 4, 2, 90)}), {9, 18, 11, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    expect_box_near(c.shape.bounding_box(), c.box);
  }
}

TEST(ShapeBounds, RegionAndJoinedPathUseTheirPoints) {
  JoinedPath path;
  path.segments.push_back(LineSegment{{0, 0}, {2, 0}});
  // A half circle bulging to +x beyond its end points.
  path.segments.push_back(ArcSegment{.center_x = 2, .center_y = 1, .radius = 1, .start_angle = -kPi / 2,
                                     .end_angle = kPi / 2, .clockwise = true});
  // The end points alone would give a max x of 2. The arc passes (3, 1) halfway through its sweep,
  // which widens the box to 3.
  expect_box_near(Shape("p", 0, path).bounding_box(), {0, 0, 3, 2});

  // Hole points count like exterior ones: this hole lies outside the exterior and sets min x to −1
  // and max y to 6. The rotation of 45 must not be applied, because a region's points are stored
  // already turned.
  Region region{.components = {RegionComponent{.exterior = {{0, 0}, {4, 0}, {4, 4}},
                                               .holes = {{{-1, 5}, {1, 5}, {0, 6}}}}},
                .rotation = 45};
  expect_box_near(Shape("r", 0, region).bounding_box(), {-1, 0, 4, 6});
}

TEST(ShapeBounds, NotANumberPointsArePassedOver) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // First, in the middle and last, in either coordinate.
  const Polyline line{.points = {{nan, 7}, {1, 2}, {4, nan}, {-3, 5}, {nan, nan}}};
  // A NaN drops only its own coordinate: max y comes from (NaN, 7) and max x from (4, NaN). The
  // line is left unturned because turning needs the vertex average, which a single NaN would make
  // NaN and so spoil every point.
  const BoundingBox2D box = Shape("l", 0, line).bounding_box();
  EXPECT_EQ(box.min_x, -3.0f);
  EXPECT_EQ(box.min_y, 2.0f);
  EXPECT_EQ(box.max_x, 4.0f);
  EXPECT_EQ(box.max_y, 7.0f);
}

TEST(ShapeBounds, PolylineUsesItsTurnedPoints) {
  Polyline line{.points = {{0, 0}, {4, 0}}, .rotation = 90};
  // Turned about (2, 0).
  expect_box_near(Shape("l", 0, line).bounding_box(), {2, -2, 2, 2});
}

TEST(ShapeCenter, PerKind) {
  JoinedPath path;
  path.segments.push_back(LineSegment{{0, 0}, {4, 0}});
  // Ends at angle 0 and π/2 (rotation added): (5, 2) and (4, 3).
  path.segments.push_back(ArcSegment{.center_x = 4, .center_y = 2, .radius = 1, .start_angle = -kPi / 2,
                                     .end_angle = 0, .clockwise = true, .rotation = 90});
  Region region{.components = {RegionComponent{.exterior = {{0, 0}, {10, 0}, {0, 2}}}}};
  struct Case {
    Shape shape;
    Point center;
  };
  // What counts as the centre differs by kind. The path averages both ends of every segment,
  // shared joints counted twice: x is (0 + 4 + 5 + 4) / 4 and y is (0 + 0 + 2 + 3) / 4. The region
  // takes the middle of its box, (5, 1), where its vertex average would be (10/3, 2/3). An arc
  // uses the centre of its circle, not a point on the curve.
  const Case cases[] = {
      {Shape("arc", 0, Arc{.center_x = 3, .center_y = 4, .radius = 9, .start_angle = 1, .end_angle = 2}), {3, 4}},
      // The closing point repeats the first and is left out: the average of three.
      {Shape("closed", 0, Polyline{.points = {{0, 0}, {3, 0}, {0, 3}, {0, 0.0005f}}, .rotation = 40}), {1, 1}},
      {Shape("empty", 0, Polyline{}), {0, 0}},
      {Shape("path", 0, path), {13.0f / 4, 5.0f / 4}},
      {Shape("empty path", 0, JoinedPath{}), {0, 0}},
      {Shape("image", 0, RasterImage{.min_x = 1, .min_y = 2, .width = 4, .height = 2, .rotation = 30}), {3, 3}},
      {Shape("model", 0, Model3d{placed_model(7, 8, 1, 1, 0)}), {7, 8}},
      {Shape("region", 0, region), {5, 1}},
      {Shape("empty region", 0, Region{}), {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    expect_near(center_of(c.shape), c.center);
  }
}

TEST(ShapeCenter, SetCenterMovesEveryKindToThePoint) {
  // Taken by value, since `set_center` changes the shape in place.
  for (Shape shape : one_of_each_kind()) {
    SCOPED_TRACE(shape.name);
    const BoundingBox2D before = shape.bounding_box();
    const Point c = center_of(shape);
    shape.set_center(-20, 30);
    expect_near(center_of(shape), {-20, 30}, 1e-4f);
    // The outline moves with it, unchanged in size.
    const BoundingBox2D after = shape.bounding_box();
    // Every side of the box must shift by the new centre minus the old one. This catches a kind
    // whose centre is updated while some of its points, such as a region's holes, stay behind.
    expect_box_near(after, {before.min_x - c.x - 20, before.min_y - c.y + 30, before.max_x - c.x - 20,
                            before.max_y - c.y + 30},
                    1e-4f);
  }
}

TEST(ShapeCenter, SetCenterOnJoinedPathMovesArcCentresOnly) {
  JoinedPath path;
  path.segments.push_back(ArcSegment{.center_x = 1, .center_y = 1, .radius = 2, .start_angle = 0.5f,
                                     .end_angle = 1.5f, .clockwise = true, .rotation = 10});
  Shape shape("p", 0, path);
  // The centre of this path is the average of the arc's two end points, not (1, 1). The test
  // therefore asks for a move relative to it, by (5, −1), which must take the arc's own centre
  // from (1, 1) to (6, 0).
  const Point c = center_of(shape);
  shape.set_center(c.x + 5, c.y - 1);
  const auto& arc = std::get<ArcSegment>(std::get<JoinedPath>(shape.geometry).segments[0]);
  EXPECT_FLOAT_EQ(arc.center_x, 6);
  EXPECT_FLOAT_EQ(arc.center_y, 0);
  EXPECT_EQ(arc.radius, 2);
  EXPECT_EQ(arc.start_angle, 0.5f);
  EXPECT_EQ(arc.end_angle, 1.5f);
  EXPECT_EQ(arc.rotation, 10);
}

// --- rotate, offset ------------------------------------------------------------

TEST(ShapeRotate, LeavesTheOriginalUnchanged) {
  for (const Shape& shape : one_of_each_kind()) {
    SCOPED_TRACE(shape.name);
    const Shape before = shape;
    Shape turned = shape.rotate(30);
    EXPECT_EQ(shape, before);
    EXPECT_EQ(turned.name, shape.name);
    // `rotate` hands on the revision as it was, so code that relies on the number to notice a
    // change has to advance it separately.
    EXPECT_EQ(turned.geometry_revision, shape.geometry_revision);
  }
}

TEST(ShapeRotate, AddsToTheRotationAndWraps) {
  // 350 + 20 = 370 wraps to 10. 350 − 400 = −50 stays negative instead of becoming 310, so callers
  // must expect rotations below zero.
  Shape square("s", 0, Square{.width = 2, .height = 2, .rotation = 350});
  EXPECT_FLOAT_EQ(std::get<Square>(square.rotate(20).geometry).rotation, 10.0f);
  EXPECT_FLOAT_EQ(std::get<Square>(square.rotate(-400).geometry).rotation, -50.0f);

  Shape model("m", 0, Model3d{placed_model(0, 0, 1, 1, 300)});
  EXPECT_FLOAT_EQ(std::get<Model3d>(model.rotate(70).geometry).model->rotation, 10.0f);

  // A circle has no rotation to add to, and turning it about its own centre changes nothing, so
  // the result equals the input exactly.
  Circle circle{.center_x = 1, .radius = 2};
  EXPECT_EQ(std::get<Circle>(Shape("c", 0, circle).rotate(45).geometry), circle);
}

TEST(ShapeRotate, TurnsRegionPointsAboutItsCentre) {
  Region region{.components = {RegionComponent{.exterior = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}}},
                .rotation = 5};
  Shape turned = Shape("r", 0, region).rotate(90);
  const auto& g = std::get<Region>(turned.geometry);
  // The turn goes into the points and the stored rotation stays at 5. Adding 90 to it as well
  // would record the same turn twice.
  EXPECT_EQ(g.rotation, 5.0f);
  // Centre (2, 1): (0, 0) goes to (3, -1).
  expect_near(g.components[0].exterior[0], {3, -1});
  expect_near(g.components[0].exterior[1], {3, 3});
  expect_box_near(turned.bounding_box(), {1, -1, 3, 3});
}

TEST(ShapeRotate, TurnsJoinedPathSegmentsAboutItsCentre) {
  JoinedPath path;
  path.segments.push_back(LineSegment{{0, 0}, {2, 0}});
  // With radius 0 both ends of the arc fall on (2, 0), which keeps the centre easy to work out by
  // hand.
  path.segments.push_back(ArcSegment{.center_x = 2, .center_y = 0, .radius = 0, .rotation = 300});
  // Centre: ((0 + 2 + 2 + 2) / 4, 0) = (1.5, 0).
  Shape turned = Shape("p", 0, path).rotate(90);
  const auto& g = std::get<JoinedPath>(turned.geometry);
  const auto& line = std::get<LineSegment>(g.segments[0]);
  expect_near(line.start, {1.5f, -1.5f});
  expect_near(line.end, {1.5f, 0.5f});
  const auto& arc = std::get<ArcSegment>(g.segments[1]);
  expect_near({arc.center_x, arc.center_y}, {1.5f, 0.5f});
  // The arc's centre is carried round the path's centre and its own rotation grows by the same
  // angle: 300 + 90 = 390, wrapped to 30. Its start and end angles need no change.
  EXPECT_FLOAT_EQ(arc.rotation, 30.0f);
}

TEST(ShapeRotate, RasterImageFoldsQuarterTurnsIntoThePixels) {
  Shape image("i", 0, RasterImage{.min_x = 0, .min_y = 0, .width = 4, .height = 2, .rotation = 0});
  // The rectangle keeps its centre (2, 1) while its sides swap: 2 wide gives min x = 2 − 1 = 1,
  // and 4 high gives min y = 1 − 2 = −1.
  const RasterImage turned = std::get<RasterImage>(image.rotate(90).geometry);
  EXPECT_EQ(turned.rotation, 0.0f);
  EXPECT_EQ(turned.quarter_turns, 1);
  EXPECT_FLOAT_EQ(turned.width, 2);
  EXPECT_FLOAT_EQ(turned.height, 4);
  EXPECT_FLOAT_EQ(turned.min_x, 1);
  EXPECT_FLOAT_EQ(turned.min_y, -1);

  // 200° is 20° away from the nearest quarter turn, so nothing is folded and the angle is only
  // wrapped: 200 − 360 = −160.
  const RasterImage slight = std::get<RasterImage>(image.rotate(200).geometry);
  EXPECT_FLOAT_EQ(slight.rotation, -160.0f);
  EXPECT_EQ(slight.quarter_turns, 0);
}

TEST(ShapeOffset, MovesEveryKindAndNothingElse) {
  for (const Shape& shape : one_of_each_kind()) {
    SCOPED_TRACE(shape.name);
    Shape moved = shape.offset(3, -2);
    const Point before = center_of(shape);
    expect_near(center_of(moved), {before.x + 3, before.y - 2}, 1e-4f);
    // Moving back gives the same shape again (every coordinate here is exact).
    EXPECT_EQ(moved.offset(-3, 2), shape);
  }
  // The whole arc is compared, so a radius, angle or rotation altered by the move would fail as
  // well as a wrong centre.
  Shape arc("a", 0, Arc{.center_x = 1, .center_y = 1, .radius = 2, .start_angle = 0.5f, .rotation = 10});
  const Arc moved = std::get<Arc>(arc.offset(1, 1).geometry);
  EXPECT_EQ(moved, (Arc{.center_x = 2, .center_y = 2, .radius = 2, .start_angle = 0.5f, .rotation = 10}));
}

// --- polylines ------------------------------------------------------------------

TEST(PolylineWorldPoints, ClosedRingTurnsAboutItsCornerAverage) {
  const std::vector<Point> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  auto world = polyline_world_points(square, 90);
  // The closing point is left out of the average but is still turned and returned, so the ring
  // keeps its five points and stays closed.
  ASSERT_EQ(world.size(), 5u);
  // About (1, 1), not about the average of all five points (0.8, 0.8).
  expect_near(world[0], {2, 0});
  expect_near(world[1], {2, 2});
  expect_near(world[2], {0, 2});
  expect_near(world[3], {0, 0});
  expect_near(world[4], {2, 0});
}

TEST(PolylineWorldPoints, TinyRotationReturnsThePointsUnchanged) {
  const std::vector<Point> points{{0.1f, 0.2f}, {5.3f, 1.7f}, {-2, 8}};
  // Exact equality shows that the turn is skipped and not merely tiny. Going through the pivot
  // would already round: near 100, floats lie about 0.0000076 apart, so 0.1 − 100 + 100 comes back
  // as roughly 0.0999985.
  EXPECT_EQ(polyline_world_points_about(points, 0.0000005f, 100, 100), points);
  EXPECT_EQ(polyline_world_points_about(points, -0.0000005f, 100, 100), points);
  EXPECT_NE(polyline_world_points_about(points, 0.001f, 100, 100), points);
  EXPECT_TRUE(polyline_world_points({}, 45).empty());
}

TEST(PolylineWorldPoints, SetCenterOfATurnedPolyline) {
  Shape shape("l", 0, Polyline{.points = {{0, 0}, {6, 0}, {6, 3}}, .rotation = 33});
  // The vertex average is (18 / 3, 3 / 3), less the old x total: here the points sum to (12, 3),
  // giving (4, 1). Moving it to (10, −4) shifts every stored point by (6, −5), and the rotation
  // plays no part because the turn is about that same average.
  shape.set_center(10, -4);
  expect_near(center_of(shape), {10, -4});
  // The stored points moved by the difference of vertex averages.
  expect_near(std::get<Polyline>(shape.geometry).points[0], {6, -5});
}

TEST(PolylineCentroid, VertexAverage) {
  // The two functions differ only for an empty list: `vertex_average` reports that there is no
  // average, while `polyline_centroid` answers (0, 0), which cannot be told from a real centre at
  // the origin.
  EXPECT_EQ(polyline_centroid({}), (Point{0, 0}));
  EXPECT_FALSE(vertex_average({}).has_value());
  const std::vector<Point> single{{3, 4}};
  EXPECT_EQ(polyline_centroid(single), (Point{3, 4}));
  // Two points that nearly coincide: the last is dropped.
  const std::vector<Point> pair{{1, 1}, {1.0005f, 1}};
  EXPECT_EQ(polyline_centroid(pair), (Point{1, 1}));
  const std::vector<Point> open{{0, 0}, {3, 0}, {3, 3}};
  EXPECT_EQ(polyline_centroid(open), (Point{2, 1}));
}

// --- arcs -----------------------------------------------------------------------

TEST(ArcExtremePoints, QuarterArcEitherWay) {
  // `clockwise` set means that the angle increases from start to end. The result lists the start,
  // the end, then the axis crossings in increasing angle. Crossings at the very ends are included,
  // so 0 and π/2 appear twice here and callers must accept duplicates.
  auto cw = arc_extreme_points(0, 0, 1, 0, kPi / 2, true);
  ASSERT_EQ(cw.size(), 4u);
  expect_near(cw[0], {1, 0});
  expect_near(cw[1], {0, 1});
  expect_near(cw[2], {1, 0});
  expect_near(cw[3], {0, 1});

  // Without `clockwise` the sweep is -3π/2: quarter points at -3π/2, -π, -π/2 and 0.
  auto ccw = arc_extreme_points(0, 0, 1, 0, kPi / 2, false);
  ASSERT_EQ(ccw.size(), 6u);
  expect_near(ccw[0], {1, 0});
  expect_near(ccw[1], {0, 1});
  expect_near(ccw[2], {0, 1});
  expect_near(ccw[3], {-1, 0});
  expect_near(ccw[4], {0, -1});
  expect_near(ccw[5], {1, 0});
}

TEST(ArcExtremePoints, EqualAnglesSweepAFullTurn) {
  // This is the largest result: the two ends plus crossings at 0, π/2, π, 3π/2 and 2π make 7. Both
  // limits of the sweep lie on an axis, which adds one crossing over a full turn that starts
  // elsewhere.
  auto full = arc_extreme_points(0, 0, 1, 0, 0, true);
  ASSERT_EQ(full.size(), 7u);
  expect_near(full[0], {1, 0});
  expect_near(full[1], {1, 0});
  expect_near(full[2], {1, 0});
  expect_near(full[3], {0, 1});
  expect_near(full[4], {-1, 0});
  expect_near(full[5], {0, -1});
  expect_near(full[6], {1, 0});

  // From 1 rad round to 1 + 2π: the quarter points π/2 … 2π.
  auto from_one = arc_extreme_points(0, 0, 1, 1, 1, true);
  ASSERT_EQ(from_one.size(), 6u);
  expect_near(from_one[2], {0, 1});
  expect_near(from_one[5], {1, 0});

  // The other way round from 0 to -2π.
  auto backwards = arc_extreme_points(0, 0, 1, 0, 0, false);
  EXPECT_EQ(backwards.size(), 7u);
}

TEST(ArcExtremePoints, AnglesBeyondOneTurnStayBounded) {
  // At this size adding π/2 leaves a float unchanged, so stepping from start to end by quarter
  // turns would never finish. Only the number of points is checked, as the positions carry no
  // meaning for such angles.
  const float huge = 1e30f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> cases[] = {{huge, huge}, {0, huge}, {-huge, 0}, {inf, 0}, {0, -inf}, {nan, 1}};
  for (auto [start, end] : cases) {
    for (bool clockwise : {true, false}) {
      auto points = arc_extreme_points(0, 0, 1, start, end, clockwise);
      EXPECT_GE(points.size(), 2u);
      EXPECT_LE(points.size(), 7u);
    }
  }
}

// --- raster images --------------------------------------------------------------

TEST(RasterImage, CornersAndBox) {
  auto corners = raster_image_corners(0, 0, 4, 2, 90);
  // About the centre (2, 1): lower left, lower right, upper right, upper left.
  expect_near(corners[0], {3, -1});
  expect_near(corners[1], {3, 3});
  expect_near(corners[2], {1, 3});
  expect_near(corners[3], {1, -1});
  expect_box_near(raster_image_aabb(0, 0, 4, 2, 90), {1, -1, 3, 3});
  // Unturned: exactly the rectangle.
  EXPECT_EQ(raster_image_aabb(0.1f, 0.2f, 4.3f, 2.7f, 0), (BoundingBox2D{0.1f, 0.2f, 0.1f + 4.3f, 0.2f + 2.7f}));
  // Negative zero equals zero and must take the same unturned path. The comparison is exact
  // because going through the centre and back could round the edges.
  EXPECT_EQ(raster_image_aabb(0.1f, 0.2f, 4.3f, 2.7f, -0.0f), (BoundingBox2D{0.1f, 0.2f, 0.1f + 4.3f, 0.2f + 2.7f}));
}

TEST(RasterImage, NormalizeRotation) {
  struct Case {
    float rotation;
    std::uint8_t quarter_turns;
    // Expected:
    float min_x, min_y, width, height;
    std::uint8_t turns;
    float stored;
  };
  // For a 4 × 2 image centred on (2, 1), an odd number of turns gives a 2 × 4 rectangle from (1,
  // −1). Turns add modulo 4: 270° wraps to −90°, so 0 − 1 becomes 3, and 180° on top of 3 gives 5,
  // which becomes 1. The remainder of a folded angle is dropped: 90.005° stores 0, not 0.005, and
  // −0.004° stores 0 with no turn added.
  const Case cases[] = {
      {90.005f, 0, 1, -1, 2, 4, 1, 0},
      {270, 0, 1, -1, 2, 4, 3, 0},  // a = -90
      {-90, 2, 1, -1, 2, 4, 1, 0},
      {180, 3, 0, 0, 4, 2, 1, 0},   // half turn: sizes stay
      {30, 1, 0, 0, 4, 2, 1, 30},   // only wrapped
      {400, 0, 0, 0, 4, 2, 0, 40},  // only wrapped
      {200, 0, 0, 0, 4, 2, 0, -160},
      {-0.004f, 2, 0, 0, 4, 2, 2, 0},
      {360, 1, 0, 0, 4, 2, 1, 0},
      {89.98f, 0, 0, 0, 4, 2, 0, 89.98f},  // 0.02 away from a quarter turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    RasterImage image{.min_x = 0, .min_y = 0, .width = 4, .height = 2, .quarter_turns = c.quarter_turns,
                      .rotation = c.rotation};
    normalize_raster_rotation(image);
    EXPECT_FLOAT_EQ(image.min_x, c.min_x);
    EXPECT_FLOAT_EQ(image.min_y, c.min_y);
    EXPECT_FLOAT_EQ(image.width, c.width);
    EXPECT_FLOAT_EQ(image.height, c.height);
    EXPECT_EQ(image.quarter_turns, c.turns);
    EXPECT_NEAR(image.rotation, c.stored, 1e-4f);
  }
}

TEST(RasterImage, OrientLuma) {
  const std::uint8_t a = 10, b = 20, c = 30, d = 40;
  struct Case {
    std::uint32_t w, h;
    std::vector<std::uint8_t> luma;
    std::uint8_t q;
    bool mirrored;
    OrientedLuma expected;
  };
  // For one turn, output row r and column c read input row height − 1 − c and column r, so [a b /
  // c d] becomes [c a / d b]. Mirroring comes first: with two turns it makes [b a / d c], which
  // reversed is [c d / a b]. Input that is too short or empty keeps its width and height
  // unswapped, even when a turn is asked for.
  const Case cases[] = {
      // A 2×1 image turned once is 1 wide and 2 high: column 0 reads a, b.
      {2, 1, {a, b}, 1, false, {1, 2, {a, b}}},
      {2, 1, {a, b}, 0, true, {2, 1, {b, a}}},
      {2, 1, {a, b}, 3, false, {1, 2, {b, a}}},
      {2, 1, {a, b}, 5, false, {1, 2, {a, b}}},  // taken modulo 4
      // 2×2 [a b / c d]
      {2, 2, {a, b, c, d}, 1, false, {2, 2, {c, a, d, b}}},
      {2, 2, {a, b, c, d}, 2, false, {2, 2, {d, c, b, a}}},
      {2, 2, {a, b, c, d}, 2, true, {2, 2, {c, d, a, b}}},
      {2, 2, {a, b, c, d}, 0, false, {2, 2, {a, b, c, d}}},
      // Too few bytes, or an empty size: unchanged.
      {2, 2, {a, b, c}, 1, true, {2, 2, {a, b, c}}},
      {0, 3, {a}, 1, false, {0, 3, {a}}},
  };
  for (const Case& k : cases) {
    // `q` is cast to int because an 8-bit unsigned value would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " q" << int(k.q) << " m" << k.mirrored);
    EXPECT_EQ(orient_raster_luma(k.w, k.h, k.luma, k.q, k.mirrored), k.expected);
  }
}

// --- drill point ------------------------------------------------------------------

TEST(ShapeDrillXy, PerKind) {
  JoinedPath path;
  path.segments.push_back(LineSegment{{0, 0}, {2, 0}});
  // The bulge of the half circle reaches x = 3 but is not counted.
  path.segments.push_back(ArcSegment{.center_x = 2, .center_y = 1, .radius = 1, .start_angle = -kPi / 2,
                                     .end_angle = kPi / 2, .clockwise = true});
  Region region{.components = {RegionComponent{.exterior = {{0, 0}, {3, 0}, {0, 3}, {0, 0}}}}};
  Region thin{.components = {RegionComponent{.exterior = {{0, 0}, {3, 0}}}}};
  struct Case {
    Shape shape;
    std::optional<Point> point;
  };
  // The path gives (1, 1), the middle of the box around its segment ends; averaging those ends
  // would give (1.5, 0.5), and counting the bulge would move x to 1.5. The region gives the
  // centroid of its triangle, (1, 1), and not the box middle (1.5, 1.5) that its centre would be.
  const Case cases[] = {
      {Shape("square", 0, Square{.center_x = 1, .center_y = 2, .rotation = 45}), Point{1, 2}},
      {Shape("polyline", 0, Polyline{.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, .rotation = 45}), Point{2, 2}},
      {Shape("empty polyline", 0, Polyline{}), std::nullopt},
      {Shape("path", 0, path), Point{1, 1}},
      {Shape("empty path", 0, JoinedPath{}), std::nullopt},
      {Shape("image", 0, RasterImage{.min_x = 1, .min_y = 1, .width = 2, .height = 4}), Point{2, 3}},
      {Shape("model", 0, Model3d{placed_model(5, 6, 1, 1, 0)}), Point{5, 6}},
      {Shape("region", 0, region), Point{1, 1}},
      {Shape("thin region", 0, thin), std::nullopt},
      {Shape("empty region", 0, Region{}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    auto point = shape_drill_xy(c.shape);
    // A fatal check, because the next line reads `*c.point` whenever `point` is set. It ends the
    // whole test, so later rows do not run after a mismatch.
    ASSERT_EQ(point.has_value(), c.point.has_value());
    if (point) expect_near(*point, *c.point);
  }
}

// --- rings ------------------------------------------------------------------------

TEST(Rings, ClosedRingToLinestring) {
  using geometry::RingF64;
  // Three points whose last repeats the first hold only two distinct corners and enclose nothing,
  // so they are refused just like a list of two.
  EXPECT_FALSE(closed_ring_to_linestring(std::vector<Point>{{0, 0}, {1, 0}, {0, 0}}).has_value());
  EXPECT_FALSE(closed_ring_to_linestring(std::vector<Point>{{0, 0}, {1, 0}}).has_value());
  EXPECT_EQ(closed_ring_to_linestring(std::vector<Point>{{0, 0}, {1, 0}, {1, 1}}),
            (RingF64{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  // Already closed: unchanged, values widened exactly.
  EXPECT_EQ(closed_ring_to_linestring(std::vector<Point>{{0.1f, 0}, {1, 0}, {1, 1}, {0.1f, 0}}),
            (RingF64{{double(0.1f), 0}, {1, 0}, {1, 1}, {double(0.1f), 0}}));
  // Nearly closed is not closed here.
  EXPECT_EQ(closed_ring_to_linestring(std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1e-7f}})->size(), 5u);
}

TEST(Rings, LinestringToClosedRing) {
  using geometry::RingF64;
  EXPECT_FALSE(linestring_to_closed_ring(RingF64{{0, 0}, {1, 0}}).has_value());
  // The 1e-8 gap is within the 0.000001 tolerance, so the ends count as equal and only two corners
  // remain. The opposite conversion compares exactly and would keep such a ring.
  EXPECT_FALSE(linestring_to_closed_ring(RingF64{{0, 0}, {1, 0}, {0, 1e-8}}).has_value());
  EXPECT_EQ(linestring_to_closed_ring(RingF64{{0, 0}, {1, 0}, {1, 1}}), (Ring{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  // Ends within 0.000001: the last point becomes exactly the first.
  EXPECT_EQ(linestring_to_closed_ring(RingF64{{0, 0}, {1, 0}, {1, 1}, {1e-7, -1e-7}}),
            (Ring{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  // A gap of 0.00001 is beyond the tolerance, so the last point is kept as a corner of its own and
  // the first is appended after it, giving five points.
  EXPECT_EQ(linestring_to_closed_ring(RingF64{{0, 0}, {1, 0}, {1, 1}, {1e-5, 0}}),
            (Ring{{0, 0}, {1, 0}, {1, 1}, {1e-5f, 0}, {0, 0}}));
}

TEST(Rings, RegionComponentToPolygon) {
  // The exterior is given open to show that `to_polygon` closes it. The first hole has three
  // points but only two distinct corners.
  RegionComponent component{.exterior = {{0, 0}, {4, 0}, {4, 4}},
                            .holes = {{{1, 1}, {2, 1}, {1, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}}};
  auto polygon = component.to_polygon();
  ASSERT_TRUE(polygon.has_value());
  EXPECT_EQ(polygon->exterior, (geometry::RingF64{{0, 0}, {4, 0}, {4, 4}, {0, 0}}));
  // The degenerate first hole is left out.
  ASSERT_EQ(polygon->holes.size(), 1u);
  EXPECT_EQ(polygon->holes[0], (geometry::RingF64{{1, 1}, {2, 1}, {2, 2}, {1, 1}}));

  // A hole that cannot form a ring is merely dropped, but an exterior that cannot leaves no
  // polygon at all, even though a usable hole remains.
  component.exterior = {{0, 0}, {4, 0}, {0, 0}};
  EXPECT_FALSE(component.to_polygon().has_value());
}

}  // namespace shape_queries_tests
}  // namespace core::drawing
