#include "core/gcode/passes/plunge_height.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace core::gcode::plunge_height {
namespace plunge_height_tests {

struct Case {
  const char* name;
  const char* in;
  const char* out;
};

TEST(PlungeHeight, PlungesFromAboveGetARapidToTheHeight) {
  const Case cases[] = {
      {"plunge", "G0 Z10\nG1 Z-1 F300\n", "G0 Z10\nG0 Z2.000\nG1 Z-1 F300\n"},
      {"modal feed gets its own G1", "G1 Z10 F300\n  Z-1 F300\n", "G1 Z10 F300\nG0 Z2.000\nG1 Z-1 F300\n"},
      {"modal rapid copied", "G0 Z10\nZ-1 F300\n", "G0 Z10\nZ-1 F300\n"},
      {"ends just below the height", "G0 Z10\nG1 Z1.5 F300\n", "G0 Z10\nG0 Z2.000\nG1 Z1.5 F300\n"},
      {"starts within 0.0001 of the height", "G0 Z2.00005\nG1 Z-1 F300\n", "G0 Z2.00005\nG1 Z-1 F300\n"},
      {"ends within 0.0001 of the height", "G0 Z10\nG1 Z1.99995 F300\n", "G0 Z10\nG1 Z1.99995 F300\n"},
      {"starts below the height", "G0 Z1\nG1 Z-1 F300\n", "G0 Z1\nG1 Z-1 F300\n"},
      {"ramp never rewritten", "G0 Z10\nG1 X5 Z-1 F300\n", "G0 Z10\nG1 X5 Z-1 F300\n"},
      {"no Z known yet", "G0 X1 Y1\nG1 Z-1 F300\n", "G0 X1 Y1\nG1 Z-1 F300\n"},
      {"comments and line endings kept", "G0 Z10 (safe; G91 O1)\r\nG1 Z-1 F300 ; G54\r\nG2 X1 Y0 I1 J0",
       "G0 Z10 (safe; G91 O1)\r\nG0 Z2.000\nG1 Z-1 F300 ; G54\r\nG2 X1 Y0 I1 J0"},
      {"each plunge", "G0 Z5\nG1 Z-1 F9\nG0 Z5\nG0 X9\nG1 Z-1\n",
       "G0 Z5\nG0 Z2.000\nG1 Z-1 F9\nG0 Z5\nG0 X9\nG0 Z2.000\nG1 Z-1\n"},
      {"after G53 only once a Z is seen", "G0 Z10\nG53 Z0\nG1 Z-1 F3\nG0 Z10\nG1 Z-1 F3\n",
       "G0 Z10\nG53 Z0\nG1 Z-1 F3\nG0 Z10\nG0 Z2.000\nG1 Z-1 F3\n"},
      {"packed words and percent", "%\nG0Z10\ng1z-1f300\n%", "%\nG0Z10\nG0 Z2.000\ng1z-1f300\n%"},
      {"spaces inside numbers", "G0 Z1 0\nG1 Z - 1 F300\n", "G0 Z1 0\nG0 Z2.000\nG1 Z - 1 F300\n"},
      {"modal words beside", "G21 G90 G17 G94\nM3 S1000\nG0 Z10\nG1 G64 Z-1 F300\n",
       "G21 G90 G17 G94\nM3 S1000\nG0 Z10\nG0 Z2.000\nG1 G64 Z-1 F300\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rapid_to_plunge_height(c.in, 3, 2.0f), c.out) << c.name;
}

TEST(PlungeHeight, AnythingOutsideTheSubsetLeavesTheBodyUnchanged) {
  const char* tails[] = {
      "G91\n",          "G54\n",         "O100\n",         "M3 Z5\n",       "G1 Z-1 E5\n",
      "D1\n",           "G28 X0\n",      "G95\n",          "G1.5 Z1\n",     "G1 X#1\n",
      "G1 Z\n",         "G1 Z1-2\n",     "X5 G91\n",       "/G1 Z-1\n",     "G1 X1 M5\n",
  };
  for (const char* tail : tails) {
    const std::string body = std::string("G0 Z10\nG1 Z-1 F300\n") + tail;
    EXPECT_EQ(rapid_to_plunge_height(body, 3, 2.0f), body) << tail;
  }
  // Before any motion word, axis and other words cannot be placed.
  EXPECT_EQ(rapid_to_plunge_height("Z10\nG1 Z-1 F300\n", 3, 2.0f), "Z10\nG1 Z-1 F300\n");
  EXPECT_EQ(rapid_to_plunge_height("G0 Z10\nG90.1\nG1 Z-1\n", 3, 2.0f), "G0 Z10\nG90.1\nG0 Z2.000\nG1 Z-1\n");
}

TEST(PlungeHeight, UnusableHeightsLeaveTheBodyUnchanged) {
  const char* body = "G0 Z10\nG1 Z-1 F300\n";
  for (float h : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(rapid_to_plunge_height(body, 3, h), body) << h;
  }
  EXPECT_EQ(rapid_to_plunge_height(body, 65536, 2.0f), body);
  EXPECT_EQ(rapid_to_plunge_height(body, 0, 2.4f), "G0 Z10\nG0 Z2\nG1 Z-1 F300\n");
}

}  // namespace plunge_height_tests
}  // namespace core::gcode::plunge_height
