/*
 * Checks the shape snapping functions on hand-built shapes whose snap points can be worked out on
 * paper. The point tests look first at the snap radius, the scale and ties, then at the exact
 * candidate list for different geometry kinds. The line tests add straight edges, which count only
 * when no candidate point is near enough. Results are compared exactly where the numbers come out
 * exact in floats, and within a tolerance where an angle is involved.
 */
#include "app/model/canvas/snapping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::canvas {
namespace snapping_tests {

namespace drawing = core::drawing;

// All shapes share one name and second argument, so the cases differ in geometry alone.
drawing::Shape shape(drawing::ShapeGeometry geometry) { return drawing::Shape("s", 0, std::move(geometry)); }

// The tolerance absorbs float rounding: a quarter turn computed from pi leaves a cosine that is
// tiny but not zero. `what` names the failing case, which a shared helper would otherwise hide.
void expect_near(Point a, Point b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
}

// The pointer is about 0.32 units from (5, 0), inside the radius of 10 px / 10 px per unit = 1
// unit. The next candidate, the top of the circle at (0, 5), is more than 6 units away.
TEST(ShapeSnap, APointerNearACircleSnapsToItsRightmostPoint) {
  const std::vector<drawing::Shape> shapes{shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 5})};
  const SnapResult r = snap_to_shape_points(shapes, std::nullopt, {4.9f, 0.3f}, 10.0f);
  EXPECT_EQ(r, (SnapResult{5, 0, true}));
}

TEST(ShapeSnap, NothingWithinTenPixelsReturnsThePointUnfound) {
  const std::vector<drawing::Shape> shapes{shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 5})};
  // At 10 px per unit the radius is 1 unit: (6, 0) is exactly 1 from (5, 0).
  EXPECT_EQ(snap_to_shape_points(shapes, std::nullopt, {6.0f, 0.0f}, 10.0f), (SnapResult{6, 0, false}));
  // 0.99 units away is just inside the radius, so together with the case above this pins the
  // strict comparison.
  EXPECT_EQ(snap_to_shape_points(shapes, std::nullopt, {5.99f, 0.0f}, 10.0f), (SnapResult{5, 0, true}));
  // No scale, no snap.
  EXPECT_EQ(snap_to_shape_points(shapes, std::nullopt, {5.0f, 0.0f}, std::nanf("")), (SnapResult{5, 0, false}));
  // The pointer sits exactly on a candidate, so the scale alone decides the outcome. Dividing 10
  // pixels by a scale of 0 would give an infinite radius and let any candidate match.
  EXPECT_EQ(snap_to_shape_points_and_lines(shapes, std::nullopt, {5.0f, 0.0f}, 0.0f), (SnapResult{5, 0, false}));
}

// All coordinates here are exact in binary, so both distances are truly equal and rounding cannot
// pick the winner.
TEST(ShapeSnap, OfEquallyNearCandidatesTheEarlierShapeSuppliesTheResult) {
  // (1, 0) of the first circle and (2, 0) of the second lie 0.5 from the
  // pointer; whichever shape comes first in the list wins.
  const drawing::Shape left = shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 1});
  const drawing::Shape right = shape(drawing::Circle{.center_x = 3, .center_y = 0, .radius = 1});
  const std::vector<drawing::Shape> left_first{left, right};
  const std::vector<drawing::Shape> right_first{right, left};
  EXPECT_EQ(snap_to_shape_points(left_first, std::nullopt, {1.5f, 0.0f}, 10.0f), (SnapResult{1, 0, true}));
  EXPECT_EQ(snap_to_shape_points(right_first, std::nullopt, {1.5f, 0.0f}, 10.0f), (SnapResult{2, 0, true}));
}

// The order is part of the contract, because a tie goes to the candidate found first.
TEST(ShapeSnap, CandidatePointsPerKindInTheirOrder) {
  struct Case {
    const char* name;
    drawing::ShapeGeometry geometry;
    std::vector<Point> expected;
  };
  // The cosine and sine of 45°; the middle of the turned arc lies at 135°, which is (-h, h).
  const float h = std::numbers::sqrt2_v<float> / 2.0f;
  // A quarter turn maps (x, y) to (-y, x), so the rectangle's first corner (-2, -1) becomes (1,
  // -2). In the joined path (2, 0) is expected twice, as the end of the line and as the start of
  // the arc: duplicates are kept.
  const Case cases[] = {
      {"circle: centre, then right, up, left, down",
       drawing::Circle{.center_x = 1, .center_y = 2, .radius = 3},
       {{1, 2}, {4, 2}, {1, 5}, {-2, 2}, {1, -1}}},
      {"rectangle turned 90°: centre, corners, midpoints",
       drawing::Square{.center_x = 0, .center_y = 0, .width = 4, .height = 2, .rotation = 90},
       {{0, 0}, {1, -2}, {1, 2}, {-1, 2}, {-1, -2}, {1, 0}, {0, 2}, {-1, 0}, {0, -2}}},
      {"ellipse turned 90°: centre, then the x axis ends, then the y axis ends",
       drawing::Ellipse{.center_x = 0, .center_y = 0, .radius_x = 4, .radius_y = 2, .rotation = 90},
       {{0, 0}, {0, 4}, {0, -4}, {-2, 0}, {2, 0}}},
      {"polyline of three points: points then two midpoints",
       drawing::Polyline{.points = {{0, 0}, {10, 0}, {10, 10}}},
       {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {10, 5}}},
      {"arc from 0 to 90° turned 90°: centre, 90°, 180°, 135°",
       drawing::Arc{.center_x = 0, .center_y = 0, .radius = 1, .start_angle = 0,
                    .end_angle = std::numbers::pi_v<float> / 2, .rotation = 90},
       {{0, 0}, {0, 1}, {-1, 0}, {-h, h}}},
      {"text: its anchor only", drawing::Text{.text = "A", .center_x = 7, .center_y = 8}, {{7, 8}}},
      {"raster image: its rectangle's nine points",
       drawing::RasterImage{.min_x = 0, .min_y = 0, .width = 2, .height = 2},
       {{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}},
      {"joined path: line ends, then the arc's start, end and centre",
       drawing::JoinedPath{.segments = {drawing::LineSegment{{0, 0}, {2, 0}},
                                        drawing::ArcSegment{.center_x = 2, .center_y = 1, .radius = 1,
                                                            .start_angle = -std::numbers::pi_v<float> / 2,
                                                            .end_angle = 0}}},
       {{0, 0}, {2, 0}, {2, 0}, {3, 1}, {2, 1}}},
      {"region: exterior then its midpoints (no closing pair)",
       drawing::Region{.components = {drawing::RegionComponent{.exterior = {{0, 0}, {4, 0}, {4, 4}}}}},
       {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {4, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<drawing::Shape> shapes{shape(c.geometry)};
    const std::vector<Point> got = shape_snap_points(shapes, std::nullopt);
    // The sizes must agree before the loop below indexes both lists; a mismatch ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) expect_near(got[i], c.expected[i], c.name);
  }
}

TEST(ShapeSnap, ExtraPointsFollowTheShapesWithTheirMidpoints) {
  const std::vector<Point> extra{{0, 0}, {10, 0}};
  const std::vector<Point> got = shape_snap_points({}, std::span<const Point>(extra));
  EXPECT_EQ(got, (std::vector<Point>{{0, 0}, {10, 0}, {5, 0}}));
  // An empty span is not the same argument as no span, and must also yield no points or midpoints.
  EXPECT_TRUE(shape_snap_points({}, std::span<const Point>()).empty());
}

TEST(LineSnap, NearTheMiddleOfARectangleSideThePerpendicularFootIsReturned) {
  // A 100 × 40 rectangle; its top side runs from (-50, 20) to (50, 20).
  const std::vector<drawing::Shape> shapes{
      shape(drawing::Square{.center_x = 0, .center_y = 0, .width = 100, .height = 40})};
  // 1 px per unit: 10 units of radius. (25, 23) is far from the nine points.
  EXPECT_EQ(snap_to_shape_points(shapes, std::nullopt, {25, 23}, 1.0f).found, false);
  // The foot (25, 20) is 3 units away, while the nearest of the nine points is about 25 away. In
  // the next case the midpoint (0, 20) is about 3.6 from (3, 22) and wins although the side itself
  // is only 2 away.
  EXPECT_EQ(snap_to_shape_points_and_lines(shapes, std::nullopt, {25, 23}, 1.0f), (SnapResult{25, 20, true}));
  // Near a point the point wins over the line.
  EXPECT_EQ(snap_to_shape_points_and_lines(shapes, std::nullopt, {3, 22}, 1.0f), (SnapResult{0, 20, true}));
}

// (35.5, 35.5) is about 50.2 from the centre, so only 0.2 off the outline, yet some 38 units from
// the nearest candidate point. A circle contributes no edge, so nothing is found.
TEST(LineSnap, CirclesGiveNoEdgesAndAZeroLengthSegmentCountsAsItsStart) {
  const std::vector<drawing::Shape> circle{shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 50})};
  EXPECT_FALSE(snap_to_shape_points_and_lines(circle, std::nullopt, {35.5f, 35.5f}, 1.0f).found);

  const std::vector<drawing::Shape> polyline{
      shape(drawing::Polyline{.points = {{0, 0}, {0, 0}, {100, 0}}})};
  // The first segment runs from (0, 0) to itself and has no direction to project on. The pointer
  // (60, 4) is about 10.8 from the midpoint (50, 0), outside the radius of 10, so the result has
  // to come from the second segment.
  const std::vector<SnapSegment> segments = shape_snap_segments(polyline);
  ASSERT_EQ(segments.size(), 2u);  // no closing segment
  EXPECT_EQ(snap_to_shape_points_and_lines(polyline, std::nullopt, {60, 4}, 1.0f), (SnapResult{60, 0, true}));
}

}  // namespace snapping_tests
}  // namespace app::canvas
