#include "core/gcode/profile/shared/intersections.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace core::gcode::profile::shared::intersections {
namespace {

TEST(CircleCircleIntersections, CountsAndOrder) {
  struct Case {
    const char* name;
    PointF32 c1;
    float r1;
    PointF32 c2;
    float r2;
    std::vector<PointF32> expected;
  };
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

}  // namespace
}  // namespace core::gcode::profile::shared::intersections
