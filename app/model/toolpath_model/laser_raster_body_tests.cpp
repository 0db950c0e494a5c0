#include "app/model/toolpath_model/laser_raster_body.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace laser_raster_body_tests {

using app::importers::remap_laser_raster_body_to_bounds;

TEST(RasterBodyRemap, RewritesAxisWords) {
  const std::array<float, 4> old{0, 0, 100, 50};
  struct Case {
    const char* name;
    std::string body;
    std::array<float, 4> to;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"moved", "G1 X10.0 Y5 S200", {2, -1, 102, 49}, "G1 X12.000 Y4.000 S200\n"},
      {"spaces joined, CR dropped", "G1   X10\tY5\r\n\nM5", {2, -1, 102, 49}, "G1 X12.000 Y4.000\n\nM5\n"},
      {"bare X and comments kept", "X\n(SIM_LASER_LINE=1)\nXabc Y1", {2, -1, 102, 49}, "X\n(SIM_LASER_LINE=1)\nXabc Y0.000\n"},
      {"lower case upper cased", "x1 y1", {1, 1, 101, 51}, "X2.000 Y2.000\n"},
      {"scaled about the corner", "G1 X50 Y10", {0, 0, 200, 50}, "G1 X100.000 Y10.000\n"},
      {"scaled and moved", "X10 Y10", {10, 10, 210, 110}, "X30.000 Y30.000\n"},
      {"not finite stays", "Xnan Yinf X1e400", {1, 0, 101, 50}, "Xnan Yinf X1e400\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(remap_laser_raster_body_to_bounds(c.body, old, c.to), c.expected) << c.name;
  // Unmoved: the body as it is, untouched.
  EXPECT_EQ(remap_laser_raster_body_to_bounds("G1  X1\r\n", old, old), "G1  X1\r\n");
}

}  // namespace laser_raster_body_tests
