/*
 * Pins the readout's exact text for both units, with absent and non-finite coordinates, and the
 * width from which it is shown.
 */
#include "app/model/canvas/bottom_bar.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace app::canvas {
namespace bottom_bar_tests {

using core_types::units::Unit;

TEST(PointerReadout, ShowsThePositionWithTheUnitsDecimalsOrDashes) {
  struct Case {
    std::optional<Point> position;
    Unit unit;
    const char* expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // At three decimals -0.0001 rounds to zero, and the expected text has no minus sign; the NaN row
  // shows that one bad coordinate leaves the other printed.
  const Case cases[] = {
      {Point{12.5f, 3.25f}, Unit::Millimeter, "X: 12.500 mm  Y: 3.250 mm"},
      {Point{0.5f, 0.125f}, Unit::Inch, "X: 0.5000 in  Y: 0.1250 in"},
      {Point{-0.0001f, -7.0f}, Unit::Millimeter, "X: 0.000 mm  Y: -7.000 mm"},
      {std::nullopt, Unit::Millimeter, "X: --- mm  Y: --- mm"},
      {std::nullopt, Unit::Inch, "X: --- in  Y: --- in"},
      {Point{nan, 1.0f}, Unit::Millimeter, "X: --- mm  Y: 1.000 mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(pointer_readout(c.position, c.unit), c.expected) << c.expected;
}

TEST(PointerReadout, NeedsABarOfAtLeast820Points) {
  EXPECT_FALSE(bar_shows_readout(819.9f));
  EXPECT_TRUE(bar_shows_readout(820.0f));
  // Every ordered comparison with NaN is false, so an undefined width hides the readout.
  EXPECT_FALSE(bar_shows_readout(std::numeric_limits<float>::quiet_NaN()));
}

}  // namespace bottom_bar_tests
}  // namespace app::canvas
