/*
 * Compares the sweep with worked values for both ways of travel and both readings of a zero
 * difference.
 */
#include "core/geometry/arc_sweep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core::geometry {
namespace arc_sweep_tests {

TEST(ArcSweep, RunsTheWayOfTravelAndZeroFollowsTheRule) {
  using enum ArcTravel;
  using enum ZeroSweep;
  const float turn = kArcFullTurn;
  struct Case {
    float difference;
    ArcTravel travel;
    ZeroSweep zero;
    float sweep;
  };
  // An increasing arc with a difference of −1 gets a turn added and sweeps about 5.283. Negative
  // zero compares equal to zero, so it follows the same rule.
  const Case cases[] = {
      {1.0f, Increasing, Point, 1.0f},          {-1.0f, Increasing, Point, -1.0f + turn},
      {1.0f, Decreasing, Point, 1.0f - turn},   {-1.0f, Decreasing, Point, -1.0f},
      {0.0f, Increasing, Point, 0.0f},          {-0.0f, Decreasing, Point, 0.0f},
      {0.0f, Increasing, FullTurn, turn},       {-0.0f, Decreasing, FullTurn, -turn},
      {1.0f, Increasing, FullTurn, 1.0f},       {-1.0f, Decreasing, FullTurn, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arc_sweep(c.difference, c.travel, c.zero), c.sweep)
        << c.difference << " " << static_cast<int>(c.travel) << " " << static_cast<int>(c.zero);
  }
  // A value that is not a number equals nothing, itself included, so it cannot be a row of the
  // table.
  EXPECT_TRUE(std::isnan(arc_sweep(std::numeric_limits<float>::quiet_NaN(), Increasing, FullTurn)));
}

}  // namespace arc_sweep_tests
}  // namespace core::geometry
