/*
 * Checks circle, arc, line and fillet geometry against coordinates that can be worked out by hand.
 * The first three tests run tables of cases and print the case's name on failure; the last takes
 * one right-angled corner and two corners that must be refused. Coordinates are compared within a
 * tolerance because the results are 32-bit floats, while counts and yes-or-no answers must match
 * exactly.
 */
#include "core/gcode/profile/shared/intersections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace core::gcode::profile::shared::intersections {
namespace intersections_tests {

TEST(CircleCircleIntersections, CountsAndOrder) {
  struct Case {
    const char* name;
    PointF32 c1;
    float r1;
    PointF32 c2;
    float r2;
    std::vector<PointF32> expected;
  };
  // In the first case the centres are 8 apart and both radii are 5, so the crossings lie half way,
  // at x = 4, and √(25 − 16) = 3 to either side. Touching circles must give one point, not the
  // same point twice.
  const Case cases[] = {
      // The crossing to the left of c1 → c2 comes first.
      {"two crossings", {0, 0}, 5, {8, 0}, 5, {{4, 3}, {4, -3}}},
      {"touching outside", {0, 0}, 1, {2, 0}, 1, {{1, 0}}},
      {"touching inside", {0, 0}, 3, {1, 0}, 2, {{3, 0}}},
      {"apart", {0, 0}, 1, {3, 0}, 1, {}},
      {"one inside the other", {0, 0}, 5, {1, 0}, 1, {}},
      {"same centre", {2, 2}, 1, {2, 2}, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<PointF32> got = circle_circle_intersections(c.c1, c.r1, c.c2, c.r2);
    // This must stop the test on a mismatch: the loop below indexes `expected` with positions of
    // `got` and could read past its end.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].x, c.expected[k].x, 1e-5f) << c.name;
      EXPECT_NEAR(got[k].y, c.expected[k].y, 1e-5f) << c.name;
    }
  }
}

TEST(PointOnShortArc, StrictlyBetweenTheEndsTheShortWay) {
  const PointF32 centre{0, 0};
  struct Case {
    const char* name;
    PointF32 start, end, point;
    bool expected;
  };
  const float e = 5e-5f;  // below the 1e-4 margin
  // Only the direction from the centre counts: (0.1, 0.1) passes at 45° although the ends lie at
  // radius 2. The points at 5e-5 and 3e-4 radians fall on either side of the margin.
  const Case cases[] = {
      {"inside a counter-clockwise quarter", {1, 0}, {0, 1}, {1, 1}, true},
      {"beyond its end", {1, 0}, {0, 1}, {-1, 1}, false},
      {"on the long way round", {1, 0}, {0, 1}, {0, -1}, false},
      {"inside a clockwise quarter", {0, 1}, {1, 0}, {1, 1}, true},
      {"at the start", {1, 0}, {0, 1}, {1, 0}, false},
      {"within the margin of the start", {1, 0}, {0, 1}, {std::cos(e), std::sin(e)}, false},
      {"just past the margin", {1, 0}, {0, 1}, {std::cos(3e-4f), std::sin(3e-4f)}, true},
      {"off the circle, inside the angle", {2, 0}, {0, 2}, {0.1f, 0.1f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(point_on_short_arc(c.start, c.end, centre, c.point), c.expected) << c.name;
}

TEST(CircleLineIntersectionNearest, ClampsJustBeyondTheEnds) {
  struct Case {
    const char* name;
    PointF32 a, b, reference;
    std::optional<PointF32> expected;
  };
  // Circle about the origin of radius 5.
  const Case cases[] = {
      {"nearer of two crossings", {-10, 3}, {10, 3}, {10, 3}, PointF32{4, 3}},
      {"other side", {-10, 3}, {10, 3}, {-10, 3}, PointF32{-4, 3}},
      {"just beyond the end moves onto it", {-10, 3}, {-4.05f, 3}, {-10, 3}, PointF32{-4.05f, 3}},
      {"farther beyond is no crossing", {-10, 3}, {-4.5f, 3}, {-10, 3}, std::nullopt},
      {"misses the circle", {-10, 6}, {10, 6}, {0, 6}, std::nullopt},
      {"no length", {4, 3}, {4, 3}, {4, 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = circle_line_intersection_nearest({0, 0}, 5, c.a, c.b, c.reference);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    // Presence already matched, so an empty result here was expected and has no point to compare.
    if (!got) continue;
    EXPECT_NEAR(got->x, c.expected->x, 1e-4f) << c.name;
    EXPECT_NEAR(got->y, c.expected->y, 1e-4f) << c.name;
  }
}

TEST(InsideConcaveFillet, RightAngleAndStraightCorner) {
  // Inside corner at the origin between edges along +y and +x; the tool path
  // runs 1 inside.
  const auto f = calculate_inside_concave_fillet({0, 10}, {0, 0}, {10, 0}, {1, 10}, {1, 1}, {10, 1}, 2, 1);
  ASSERT_TRUE(f.has_value());
  // The centre lies on the bisector, 2 from the corner, hence √2 in each coordinate. Radius 3 is
  // that 2 plus the path's distance of 1, and the arc meets x = 1 at y = √2 + √(9 − (√2 − 1)²) ≈
  // 4.39.
  EXPECT_NEAR(f->centre.x, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(f->centre.y, std::sqrt(2.0f), 1e-5f);
  EXPECT_FLOAT_EQ(f->radius, 3);
  EXPECT_NEAR(f->first.x, 1, 1e-5f);
  EXPECT_GT(f->first.y, f->centre.y);
  EXPECT_NEAR(f->second.y, 1, 1e-5f);
  EXPECT_GT(f->second.x, f->centre.x);
  EXPECT_FALSE(f->turn);
  // A straight corner has nothing to round, and a first edge without length has no direction.
  EXPECT_FALSE(calculate_inside_concave_fillet({-10, 0}, {0, 0}, {10, 0}, {-10, 1}, {0, 1}, {10, 1}, 2, 1));
  EXPECT_FALSE(calculate_inside_concave_fillet({0, 0}, {0, 0}, {10, 0}, {0, 1}, {1, 1}, {10, 1}, 2, 1));
}

}  // namespace intersections_tests
}  // namespace core::gcode::profile::shared::intersections
