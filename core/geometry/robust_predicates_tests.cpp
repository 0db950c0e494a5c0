/*
 * Checks turn signs and point positions on input where rounding would decide the answer. Expected
 * results follow from integer indices or from points one representable step off an edge, so the
 * comparisons use no tolerance. The triangle cases run with and without the closing point, because
 * both forms must agree.
 */
#include "core/geometry/robust_predicates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core::geometry::robust {
namespace robust_predicates_tests {

// Points (0.5 + i·ulp, 0.5 + j·ulp) against the line through (12, 12) and
// (24, 24): the exact determinant is 12·(j − i)·ulp, a case where the plain
// floating-point cross product answers wrongly for many (i, j).
TEST(RobustOrientation, NearlyCollinearPointsGetTheExactSign) {
  // This is the spacing of doubles from 0.5 up to 1, so 0.5 + i·ulp is exact for all the i used
  // and the grid itself adds no rounding.
  const double ulp = std::nextafter(0.5, 1.0) - 0.5;
  const PointF64 q{12, 12}, r{24, 24};
  int wrong_naive = 0;
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      const PointF64 p{0.5 + i * ulp, 0.5 + j * ulp};
      // The sign of j − i: i = 3, j = 5 gives 1, and equal indices put p exactly on the line and
      // give 0.
      const int expected = (j > i) - (j < i);
      ASSERT_EQ(orientation(p, q, r), expected) << i << " " << j;
      // The differences near 11.5 and 23.5 can only be held in steps of 16 and 32 ulp, so much of
      // i and j is lost before the products are formed.
      const double naive = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      if (((naive > 0) - (naive < 0)) != expected) ++wrong_naive;
    }
  }
  EXPECT_GT(wrong_naive, 0);  // the grid really needs the exact stage
}

TEST(RobustOrientation, PlainTurnsAndDegenerateInput) {
  EXPECT_EQ(orientation({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(orientation({0, 0}, {0, 1}, {1, 0}), -1);
  EXPECT_EQ(orientation({0, 0}, {1, 1}, {3, 3}), 0);
  EXPECT_EQ(orientation({1, 1}, {1, 1}, {1, 1}), 0);
  EXPECT_EQ(orientation({0, 0}, {1, 0}, {0, std::numeric_limits<double>::quiet_NaN()}), 0);
}

TEST(RobustPointPosition, TableOfPoints) {
  // A triangle with a slanted edge from (0, 0) to (3, 1), and a square hole.
  const RingF64 tri{{0, 0}, {3, 1}, {0, 3}, {0, 0}};
  // At x = 1.5 the slanted edge is exactly 0.5 high, so these two neighbours of 0.5 are the
  // closest doubles on either side of it.
  const double below = std::nextafter(0.5, 0.0);
  const double above = std::nextafter(0.5, 1.0);
  struct Case {
    const char* name;
    PointF64 p;
    RingPosition expected;
  };
  const Case cases[] = {
      {"on the slanted edge", {1.5, 0.5}, RingPosition::OnBoundary},
      {"an ulp below the slanted edge", {1.5, below}, RingPosition::Outside},
      {"an ulp above the slanted edge", {1.5, above}, RingPosition::Inside},
      {"at a vertex", {3, 1}, RingPosition::OnBoundary},
      {"on the vertical edge", {0, 2}, RingPosition::OnBoundary},
      {"inside", {0.5, 1}, RingPosition::Inside},
      {"left of the ring at a vertex height", {-1, 3}, RingPosition::Outside},
      {"right of the ring at a vertex height", {4, 1}, RingPosition::Outside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_ring_position(c.p, tri), c.expected) << c.name;
    // Here the edge from (0, 3) to (0, 0) exists only through the wrap from last point to first;
    // in the closed ring that wrap is a zero-length edge, which must not count as a crossing.
    RingF64 open(tri.begin(), tri.end() - 1);  // without the closing point
    EXPECT_EQ(point_ring_position(c.p, open), c.expected) << c.name << " (open ring)";
  }
  EXPECT_EQ(point_ring_position({0, 0}, {}), RingPosition::Outside);
  // A two-point ring is one segment walked both ways: it can hold a point but encloses nothing.
  EXPECT_EQ(point_ring_position({1, 1}, {{0, 0}, {2, 2}}), RingPosition::OnBoundary);
  EXPECT_EQ(point_ring_position({1, 0}, {{0, 0}, {2, 2}}), RingPosition::Outside);
}

TEST(RobustPointPosition, PolygonWithHole) {
  // The hole runs clockwise and the exterior counter-clockwise. (3, 5) is strictly inside the
  // exterior, so its OnBoundary comes from the hole's edge alone.
  const PolygonF64 p{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{{3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}}};
  EXPECT_EQ(point_polygon_position({1, 1}, p), RingPosition::Inside);
  EXPECT_EQ(point_polygon_position({5, 5}, p), RingPosition::Outside);
  EXPECT_EQ(point_polygon_position({3, 5}, p), RingPosition::OnBoundary);
  EXPECT_EQ(point_polygon_position({10, 5}, p), RingPosition::OnBoundary);
  EXPECT_EQ(point_polygon_position({11, 5}, p), RingPosition::Outside);
}

}  // namespace robust_predicates_tests
}  // namespace core::geometry::robust
