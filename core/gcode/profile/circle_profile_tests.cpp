// Circles and arcs cut as arc moves.

#include "core/gcode/profile/circle_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/arc_profile.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile {
namespace circle_profile_tests {

using gcode::GCodeConfig;
using test_support::Move;
using test_support::Vec;
using tool_compensation::ProfileType;

// The cutter of 4 makes the side offset 2, and three decimals set the rounding that the tolerances
// below allow for.
GCodeConfig config(ProfileType side) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.cutter_diameter = 4;
  c.profile_type = side;
  return c;
}

using core::gcode::testing::lines_of;

// Every arc of the text, read back at the written precision, has the same
// radius at both ends.
void expect_round_arcs(const std::string& text, Vec start, const std::string& what) {
  // The start must be passed in because the arc text has no move to it, and the first centre
  // depends on it.
  for (const Move& m : test_support::trace(text, start)) {
    if (!m.is_arc()) continue;
    // Each written number can be off by 0.0005, so the two radii agree only to within a few
    // thousandths.
    EXPECT_NEAR(test_support::norm(m.to - m.centre), m.radius(), 0.002) << what;
  }
}

TEST(CircleProfile, SixClockwiseArcsFromTheTop) {
  const std::string text = circle_profile::generate_circle_clockwise(50, 50, config(ProfileType::OnLine), 0, 10);
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 6u);
  // The first arc ends 60° clockwise from the top: x = 50 + 10·cos 30° = 58.660 and y = 50 +
  // 10·sin 30° = 55.
  EXPECT_EQ(lines[0], "G2 X58.660 Y55.000 I0.000 J-10.000 F1000");
  // Nineteen characters cover the command, X and Y, which shows that the last arc closes at the
  // top.
  EXPECT_EQ(lines[5].substr(0, 19), "G2 X50.000 Y60.000 ");
  for (const auto& l : lines) EXPECT_EQ(l.substr(0, 2), "G2");
  expect_round_arcs(text, Vec{50, 60}, "on-line clockwise");
  // Start index 8 is one whole turn past 0 and must give identical text.
  EXPECT_EQ(circle_profile::generate_circle_clockwise(50, 50, config(ProfileType::OnLine), 8, 10), text);
}

TEST(CircleProfile, CutSideMovesTheRadius) {
  struct Case {
    ProfileType side;
    const char* first;
  };
  const Case cases[] = {
      {ProfileType::Inside, "G2 X56.928 Y54.000 I0.000 J-8.000 F1000"},
      {ProfileType::Pocket, "G2 X56.928 Y54.000 I0.000 J-8.000 F1000"},
      {ProfileType::Outside, "G2 X60.392 Y56.000 I0.000 J-12.000 F1000"},
  };
  // The first line is enough to show the radius: J is its negative, and the end point scales with
  // it, as in 50 + 8·0.866 = 56.928 for Inside.
  for (const Case& c : cases) {
    const std::string text = circle_profile::generate_circle_clockwise(50, 50, config(c.side), 0, 10);
    EXPECT_EQ(lines_of(text)[0], c.first) << tool_compensation::to_str(c.side);
  }
}

TEST(CircleProfile, CounterClockwiseFromTheRightRunsThroughTheTop) {
  const std::string text =
      circle_profile::generate_circle_counterclockwise(0, 0, config(ProfileType::OnLine), 2, 10);
  // Start index 2 is the rightmost point, (10, 0) here. A counter-clockwise step of 60° from there
  // ends at (5, 8.660).
  const auto moves = test_support::trace(text, Vec{10, 0});
  ASSERT_EQ(moves.size(), 6u);
  EXPECT_EQ(moves[0].g, 3);
  EXPECT_GT(moves[0].to.y, 0.0);  // upwards first
  EXPECT_NEAR(moves[0].to.x, 5.0, 1e-3);
  EXPECT_NEAR(moves[5].to.x, 10.0, 1e-3);
  EXPECT_NEAR(moves[5].to.y, 0.0, 1e-3);
  expect_round_arcs(text, Vec{10, 0}, "counter-clockwise");
}

TEST(ArcProfile, TwoHalvesOfTheSweep) {
  struct Case {
    const char* name;
    bool clockwise;
    float start, end, rotation;
    Vec want_start, want_mid, want_end;
  };
  const float pi = 3.14159265f;
  // For the long way round, the sweep of a quarter turn loses a full turn and becomes -270°, so
  // its middle lies at -135°. A clockwise full turn loses exactly its own sweep, leaving all three
  // points together. The rotated quarter runs from 90° through 135° to 180°.
  const Case cases[] = {
      {"counter-clockwise quarter", false, 0, pi / 2, 0, {10, 0}, {7.071, 7.071}, {0, 10}},
      {"clockwise the long way", true, 0, pi / 2, 0, {10, 0}, {-7.071, -7.071}, {0, 10}},
      {"zero sweep", false, 1, 1, 0, {5.403, 8.415}, {5.403, 8.415}, {5.403, 8.415}},
      {"full turn counter-clockwise", false, 0, 2 * pi, 0, {10, 0}, {-10, 0}, {10, 0}},
      {"full turn clockwise is none", true, 0, 6.2831855f, 0, {10, 0}, {10, 0}, {10, 0}},
      {"rotated a quarter", false, 0, pi / 2, 90, {0, 10}, {-7.071, 7.071}, {-10, 0}},
  };
  for (const Case& c : cases) {
    const auto cut = arc_profile::generate_arc_with_start_position(c.clockwise, config(ProfileType::OnLine), 0, 0, 10,
                                                                   c.start, c.end, c.rotation);
    EXPECT_NEAR(cut.start.x, c.want_start.x, 1e-3) << c.name;
    EXPECT_NEAR(cut.start.y, c.want_start.y, 1e-3) << c.name;
    const auto moves = test_support::trace(cut.text, Vec{cut.start.x, cut.start.y});
    // The count is asserted first because both moves are indexed below.
    ASSERT_EQ(moves.size(), 2u) << c.name;
    EXPECT_EQ(moves[0].g, c.clockwise ? 2 : 3) << c.name;
    // The ends are read back from rounded text, so they get a wider tolerance than the start,
    // which is returned unrounded.
    EXPECT_NEAR(moves[0].to.x, c.want_mid.x, 2e-3) << c.name;
    EXPECT_NEAR(moves[0].to.y, c.want_mid.y, 2e-3) << c.name;
    EXPECT_NEAR(moves[1].to.x, c.want_end.x, 2e-3) << c.name;
    EXPECT_NEAR(moves[1].to.y, c.want_end.y, 2e-3) << c.name;
    expect_round_arcs(cut.text, Vec{cut.start.x, cut.start.y}, c.name);
  }
}

}  // namespace circle_profile_tests
}  // namespace core::gcode::profile
