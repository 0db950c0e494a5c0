/*
 * Checks outline sampling through the public functions: chord counts, start points, direction,
 * closing rules and the shapes that give no outline. Tests that expect exact counts first set the
 * precision multiplier with a scope object, because the chord count depends on it. The others
 * compare counts with each other or use shapes without curves. Exact equality is used where the
 * arithmetic is exact, and a small tolerance where sines and cosines round.
 */
#include "core/shape_geometry/outline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geometry/precision.hpp"

namespace core::geometry::outline {
namespace outline_tests {

using namespace core::drawing;

constexpr float kPi = std::numbers::pi_v<float>;

Shape shape_of(ShapeGeometry g) { return Shape("s", 0, std::move(g)); }

TEST(ArcSegmentCount, FullCircles) {
  struct Case {
    float radius;
    std::uint32_t count;
  };
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  // The small radii hit the lower limit and the largest the upper one. For radius 10 the step is
  // 2·acos(0.998), about 0.1265, and 2π over that is 49.7, rounded up to 50.
  for (Case c : {Case{0.0f, 8}, Case{0.1f, 8}, Case{1.0f, 16}, Case{10.0f, 50}, Case{100.0f, 158},
                 Case{1000.0f, 497}, Case{100000.0f, 2048}}) {
    EXPECT_EQ(arc_segment_count(c.radius, 2.0f * kPi), c.count) << c.radius;
  }
  ClipperMultiplierScope inch(kInchClipperMultiplier);
  // One inch is 25.4 mm and the chord count grows with the square root of the radius, so the 16
  // chords of radius 1 become about five times as many.
  EXPECT_EQ(arc_segment_count(1.0f, 2.0f * kPi), 80u);
}

TEST(ShapeOutline, CircleRunsCounterClockwiseFromItsRightmostPoint) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  auto o = shape_outline(shape_of(Circle{3.0f, 4.0f, 10.0f}));
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->closed);
  ASSERT_EQ(o->points.size(), 50u);
  // Exact, because the first sample is at angle 0, where the cosine is 1 and the sine 0.
  EXPECT_EQ(o->points[0], (Point{13.0f, 4.0f}));
  EXPECT_GT(o->points[1].y, 4.0f);
  EXPECT_NE(o->points.back(), o->points.front());

  // A zero radius still gives an outline: the minimum of 8 samples, all on the centre.
  auto dot = shape_outline(shape_of(Circle{3.0f, 4.0f, 0.0f}));
  ASSERT_EQ(dot->points.size(), 8u);
  for (Point p : dot->points) EXPECT_EQ(p, (Point{3.0f, 4.0f}));
}

TEST(ShapeOutline, RectangleCornersIgnoreRadii) {
  Square plain{10.0f, 20.0f, 4.0f, 2.0f};
  Square rounded = plain;
  rounded.corner_radius = {1.0f, 1.0f, 0.5f, 0.5f};
  auto o = shape_outline(shape_of(plain));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->points, (std::vector<Point>{{8, 19}, {12, 19}, {12, 21}, {8, 21}}));
  EXPECT_EQ(shape_outline(shape_of(rounded)), o);

  plain.rotation = 90.0f;
  auto turned = shape_outline(shape_of(plain));
  // The first corner is offset (-2, -1) from the centre (10, 20). A quarter turn counter-clockwise
  // makes that (1, -2), hence (11, 18).
  EXPECT_NEAR(turned->points[0].x, 11.0f, 1e-5f);
  EXPECT_NEAR(turned->points[0].y, 18.0f, 1e-5f);
}

TEST(ShapeOutline, PolygonOfTwoSidesIsATriangle) {
  core::drawing::Polygon p;
  p.center_x = 1.0f;
  p.center_y = 2.0f;
  p.radius = 3.0f;
  p.sides = 2;
  auto o = shape_outline(shape_of(p));
  ASSERT_TRUE(o);
  ASSERT_EQ(o->points.size(), 3u);
  // Corner 0 straight above the centre, the next one clockwise (lower right).
  EXPECT_NEAR(o->points[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(o->points[0].y, 5.0f, 1e-6f);
  // Corner 1 lies at 90° - 120° = -30°, which is about (3.6, 0.5).
  EXPECT_GT(o->points[1].x, 1.0f);
  EXPECT_LT(o->points[1].y, 2.0f);
}

TEST(ShapeOutline, PolylineClosingRule) {
  struct Case {
    Ring points;
    // Empty when the points must give no outline; `closed` is then not checked.
    std::optional<std::size_t> size;
    bool closed;
  };
  // Four points ending on the first lose one and close. Three such points would leave two and give
  // nothing, while a coincident pair stays an open line.
  const Case cases[] = {
      {{{0, 0}, {4, 0}, {4, 3}, {0, 0}}, 3, true},
      {{{0, 0}, {4, 0}, {0, 0}}, std::nullopt, false},
      {{{0, 0}, {4, 0}}, 2, false},
      {{{0, 0}, {0, 0}}, 2, false},
      {{{0, 0}, {4, 0}, {4, 3}}, 3, false},
      {{{0, 0}}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Polyline line;
    line.points = c.points;
    auto o = shape_outline(shape_of(line));
    ASSERT_EQ(o.has_value(), c.size.has_value()) << c.points.size();
    if (!o) continue;
    EXPECT_EQ(o->points.size(), *c.size);
    EXPECT_EQ(o->closed, c.closed);
  }
}

TEST(ShapeOutline, ArcSweepFollowsTheClockwiseFlag) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  core::drawing::Arc arc{0.0f, 0.0f, 10.0f, 0.0f, kPi / 2.0f, true, 0.0f};
  auto quarter = shape_outline(shape_of(arc));
  ASSERT_TRUE(quarter);
  EXPECT_FALSE(quarter->closed);
  EXPECT_NEAR(quarter->points.back().y, 10.0f, 1e-4f);
  EXPECT_GT(quarter->points[1].y, 0.0f);
  // The same two angles now take the long way round, through negative y, and end at the same
  // point.
  arc.clockwise = false;
  auto three_quarters = shape_outline(shape_of(arc));
  EXPECT_LT(three_quarters->points[1].y, 0.0f);
  EXPECT_NEAR(three_quarters->points.back().x, 0.0f, 1e-4f);
  EXPECT_NEAR(three_quarters->points.back().y, 10.0f, 1e-4f);
  // A quarter turn takes 13 chords at this radius and three quarters take 38, so 14 points against
  // 39.
  EXPECT_GT(three_quarters->points.size(), quarter->points.size());
}

TEST(ShapeOutline, JoinedPathDoesNotRepeatTheJoin) {
  JoinedPath path;
  path.segments.push_back(LineSegment{{-10, 0}, {10, 0}});
  path.segments.push_back(ArcSegment{0.0f, 0.0f, 10.0f, 0.0f, kPi, true, 0.0f});
  auto o = shape_outline(shape_of(path));
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->closed);
  EXPECT_EQ(o->points[0], (Point{-10, 0}));
  EXPECT_EQ(o->points[1], (Point{10, 0}));
  // Index 2 is already the first arc sample past the join; a repeated (10, 0) would have y equal
  // to 0.
  EXPECT_GT(o->points[2].y, 0.0f);
  path.closed = true;
  auto closed = shape_outline(shape_of(path));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->closed);
  EXPECT_EQ(closed->points.size(), o->points.size() - 1);  // the arc ends on the start
}

TEST(ShapeOutline, RegionGivesItsFirstExteriorOnly) {
  Region region;
  // The ring is stored with its first point repeated, which the outline drops, and the hole must
  // not show up in the result.
  region.components.push_back({{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 1}}}});
  region.components.push_back({{{9, 9}, {10, 9}, {10, 10}, {9, 9}}, {}});
  auto o = shape_outline(shape_of(region));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->points, (std::vector<Point>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  EXPECT_FALSE(shape_outline(shape_of(Region{})));
  EXPECT_FALSE(shape_outline(shape_of(Text{})));
}

TEST(SampleDirectedArc, Directions) {
  ClipperMultiplierScope mm(kMillimeterClipperMultiplier);
  const Point from{1, 0}, to{0, 1};
  auto ccw = sample_directed_arc(ArcDirection::CounterClockwise, 0, 0, 1, from, to);
  auto cw = sample_directed_arc(ArcDirection::Clockwise, 0, 0, 1, from, to);
  auto shorter = sample_directed_arc(ArcDirection::Shorter, 0, 0, 1, from, to);
  // Tells whether some sample lies within 0.2 of the unit-circle point at the given angle, and so
  // which side the arc ran through.
  auto passes = [](const std::vector<Point>& pts, float degrees) {
    const float a = degrees * kPi / 180.0f;
    for (Point p : pts) {
      if (std::hypot(p.x - std::cos(a), p.y - std::sin(a)) < 0.2f) return true;
    }
    return false;
  };
  // The quarter turn is cut into 8 chords of 11.25°, so 45° falls on a sample while 225° is far
  // from the arc.
  EXPECT_TRUE(passes(ccw, 45) && !passes(ccw, 225));
  EXPECT_TRUE(passes(cw, 225) && !passes(cw, 45));
  // Exact equality holds because a difference of 90° is left unchanged by both modes, so the same
  // arithmetic runs.
  EXPECT_EQ(shorter, ccw);
  for (const auto* pts : {&ccw, &cw}) {
    EXPECT_EQ(pts->front(), from);
    EXPECT_NEAR(pts->back().x, 0.0f, 1e-6f);
    EXPECT_NEAR(pts->back().y, 1.0f, 1e-6f);
  }
  // Equal angles give a zero sweep, not a full circle; the minimum of 8 chords then makes 9
  // identical samples.
  auto same = sample_directed_arc(ArcDirection::Clockwise, 0, 0, 1, from, from);
  ASSERT_EQ(same.size(), 9u);
  for (Point p : same) EXPECT_EQ(p, from);
}

}  // namespace outline_tests
}  // namespace core::geometry::outline
