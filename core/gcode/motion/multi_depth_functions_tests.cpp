// Passes repeated at every depth level for closed contours and open paths.

#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core_types/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace core::gcode::multi_depth_functions {
namespace multi_depth_functions_tests {

using gcode::GCodeConfig;
using ramp::RampMode;

// Plunge mode by default, so an entry shows up as a single "G1 Z… F300" line that the expected
// texts can spell out. The cutter diameter of 3 gives links a required clearance of 1.495.
GCodeConfig config(float finish, float step, RampMode mode = RampMode::Plunge) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.plunge_rate = 300;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.cutter_diameter = 3;
  c.finish_depth = finish;
  c.step_down = step;
  c.ramp_mode = mode;
  return c;
}

using core::gcode::testing::lines_of;

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character after a match, so overlapping matches would count as well.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(DepthLevels, StepsDownToTheTarget) {
  struct Case {
    float finish, step;
    std::vector<float> want;
  };
  // The sign of the depth makes no difference, and 3.05 by 1 ends with a short level. A step of
  // zero or below, or one as large as the depth or larger, leaves a single level at the target.
  const Case cases[] = {
      {3, 1, {-1, -2, -3}},
      {-3, 1, {-1, -2, -3}},
      {3.05f, 1, {-1, -2, -3, -3.05f}},
      {3, 0, {-3}},
      {3, -1, {-3}},
      {3, 3, {-3}},
      {3, 5, {-3}},
      {0, 1, {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(depth_levels(c.finish, c.step), c.want) << c.finish << " by " << c.step;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An infinite step has no usable multiples and falls back to the single target level.
  EXPECT_EQ(depth_levels(3, std::numeric_limits<float>::infinity()), std::vector<float>{-3});
  const auto no_depth = depth_levels(nan, 1);
  ASSERT_EQ(no_depth.size(), 1u);
  // NaN is not equal to itself, so comparing the vectors would fail even for the right result.
  EXPECT_TRUE(std::isnan(no_depth[0]));
}

TEST(ClosedWriter, PlungeWithoutLeadsRepeatsThePassBelowEachLevel) {
  const std::string pass = "G1 X10.000 Y0.000 F1000\nG1 X0.000 Y0.000 F1000";  // no final line feed
  int calls = 0;
  const std::string body = generate_multi_depth_gcode(config(3, 1), PointF32{0, 0}, [&] {
    ++calls;
    return pass;
  });
  EXPECT_EQ(body, "G1 Z-1.000 F300\n" + pass + "\nG1 Z-2.000 F300\n" + pass + "\nG1 Z-3.000 F300\n" + pass);
  // One call per level: neither the lead nor the ramp attempt asked for a pass of its own.
  EXPECT_EQ(calls, 3);
  // The closed writer adds no rapids; getting above the start is left to whoever uses the body.
  EXPECT_EQ(count(body, "G0"), 0);
}

TEST(ClosedWriter, RampedDescentIsTakenOutsidePlungeMode) {
  const std::string pass = "G1 X10.000 Y0.000\nG1 X10.000 Y10.000\nG1 X0.000 Y10.000\nG1 X0.000 Y0.000\n";
  const std::string body = generate_multi_depth_gcode(config(2, 1, RampMode::Ramp), PointF32{0, 0}, [&] { return pass; });
  // A plain plunge to the first level would show as exactly this text, so its absence means the
  // ramped writer took over. The next check makes sure the final depth is still reached.
  EXPECT_EQ(body.find("G1 Z-1.000 F300"), std::string::npos) << body;
  EXPECT_NE(body.find("Z-2.000"), std::string::npos) << body;
}

TEST(ClosedWriter, LeadsAreTriedFirstAndNeedALength) {
  const std::string pass =
      "G1 X20.000 Y0.000\nG1 X20.000 Y20.000\nG1 X0.000 Y20.000\nG1 X0.000 Y0.000\nG1 X10.000 Y0.000\n";
  // The start (10, 0) is the middle of the bottom edge of a 20 by 20 square, which leaves room for
  // leads of length 5 at 45 degrees.
  GCodeConfig c = config(2, 1);
  c.lead_in_enabled = true;
  c.lead_out_enabled = true;
  c.lead_angle_deg = 45;
  const std::string plain = generate_multi_depth_gcode(c, PointF32{10, 0}, [&] { return pass; });
  // Switching the leads on is not enough: without a length above 1e-6 the writer goes on to the
  // plain levels.
  EXPECT_EQ(plain, "G1 Z-1.000 F300\n" + pass + "G1 Z-2.000 F300\n" + pass);  // no lead length
  c.lead_length = 5;
  const std::string led = generate_multi_depth_gcode(c, PointF32{10, 0}, [&] { return pass; });
  EXPECT_NE(led, plain);
  EXPECT_GE(count(led, "G0 Z5.000"), 2) << led;  // each level left through the lead-out
}

TEST(StripRedundantLeadIn, DropsOnlyAFirstMoveToThePoint) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t dropped;  // characters removed from the front
  };
  // The counts include the line feed: "G0 X10 Y5" and its end make 10. In the second case the
  // blank lines add 1 and 3 to the 18 of the move, giving 22. An X of 10.0006 misses by 0.0006,
  // just over the tolerance of 0.0005.
  const Case cases[] = {
      {"rapid to the point", "G0 X10 Y5\nG1 X20 Y5\n", 10},
      {"blank lines before it go too", "\n  \nG0 X10.000 Y5.000\nG1 X20 Y5\n", 22},
      {"feed move within tolerance", "G01 X10.0004 Y4.9996 F100\nG1 X20 Y5\n", 26},
      {"comment first", "(start)\nG0 X10 Y5\n", 0},
      {"X only", "G0 X10\nG1 X20 Y5\n", 0},
      {"X too far", "G0 X10.0006 Y5\nG1 X20 Y5\n", 0},
      {"arc first", "G2 X10 Y5 I1 J0\n", 0},
      {"lower-case word read as a controller reads it", "G0 x10 Y5\n", 10},
  };
  for (const Case& c : cases) {
    const std::string_view text = c.text;
    const std::string_view got = strip_redundant_lead_in(text, 10, 5, 0.0005f);
    // Comparing the data pointers shows that the result is a view into the original text and not a
    // copy.
    EXPECT_EQ(got.data(), text.data() + c.dropped) << c.name;
    EXPECT_EQ(got.size(), text.size() - c.dropped) << c.name;
  }
}

TEST(LinkStaysInPocket, KeepsTheClearanceFromHoles) {
  PolygonF64 region;
  // The rings repeat their first point, which the distance test needs to see the closing edge.
  region.exterior = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  region.holes.push_back({{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}});
  // A move along y = 38.6 passes 1.4 under the hole; along y = 38.5, 1.5;
  // along y = 38.52, 1.48: the cutter would take 0.02 off the hole's wall.
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 38.6f}, PointF32{90, 38.6f}, 3));
  // Half the diameter less 0.005 is 1.495. The move 1.5 below the hole passes, the one at 1.48
  // does not.
  EXPECT_TRUE(link_stays_in_pocket(&region, PointF32{10, 38.5f}, PointF32{90, 38.5f}, 3));
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 38.52f}, PointF32{90, 38.52f}, 3));
  // Near the exterior.
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 1}, PointF32{30, 1}, 3));
  // Across the hole.
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 50}, PointF32{90, 50}, 3));
  // A cutter of 0.08 keeps its clearance too; one of 0.008: only crossings
  // count.
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 39.99f}, PointF32{90, 39.99f}, 0.08f));
  // Here the clearance is 0.004 − 0.005, below zero, so distances are ignored and a move 0.001
  // from the hole is allowed. The cutter of 0.08 before it still needs 0.035 and has only 0.01.
  EXPECT_TRUE(link_stays_in_pocket(&region, PointF32{10, 39.999f}, PointF32{90, 39.999f}, 0.008f));
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{10, 50}, PointF32{90, 50}, 0.008f));
  // This move crosses no edge of the hole and is refused only because its ends are tested for
  // lying inside.
  EXPECT_FALSE(link_stays_in_pocket(&region, PointF32{45, 50}, PointF32{50, 50}, 0.008f));  // inside the hole
  EXPECT_TRUE(link_stays_in_pocket(nullptr, PointF32{10, 50}, PointF32{90, 50}, 3));
}

TEST(OpenPath, EveryLevelReenteredFromSafeHeight) {
  // The pass opens with its own rapid to the start. The writer strips it, so that move appears
  // once per level in the expected text and not twice.
  const std::string pass = "G0 X0.000 Y0.000\nG1 X10.000 Y0.000 F1000\n";
  const std::string body = generate_multi_depth_gcode_for_open_path(config(3, 1), pass, 0, 0);
  const std::string level_tail = "G1 X10.000 Y0.000 F1000\n";
  // Between levels the closing retract of one and the opening move of the next both appear, hence
  // the paired "G0 Z5.000".
  EXPECT_EQ(body, "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\n" + level_tail +
                      "G0 Z5.000\nG0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-2.000 F300\n" + level_tail +
                      "G0 Z5.000\nG0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-3.000 F300\n" + level_tail);
  EXPECT_EQ(generate_multi_depth_gcode_for_open_path_with_lead_in(config(3, 1), pass, false, 0, 0), body);
}

TEST(OpenPath, RampedEntryUsesTheRoomOfTheFirstMove) {
  const std::string body =
      generate_multi_depth_gcode_for_open_path(config(1, 1, RampMode::Ramp), "G1 X20.000 Y0.000 F1000\n", 0, 0);
  // The entry goes down to −1 while moving to X10, halfway along the first move of 20, where
  // plunge mode would go straight down at the start.
  EXPECT_NE(body.find("G1 X10.000 Y0.000 Z-1.000 F300"), std::string::npos) << body;
}

TEST(OpenPath, SinglePassesAndContinuousDepth) {
  // The pass returns to (0, 0), as the continuous writer requires: it goes down at the start of
  // each level without moving there first.
  const std::string pass = "G1 X10.000 Y0.000 F1000\nG1 X0.000 Y0.000 F1000\n";
  EXPECT_EQ(generate_open_path_single_pass_at_current_depth(config(3, 1), pass, 0, 0),
            "G1 X0.000 Y0.000 F1000\n" + pass);
  // The step of 1 is ignored and the single entry goes straight to −3.
  EXPECT_EQ(generate_open_path_single_pass_lead_in_from_safe_z(config(3, 1), pass, 0, 0),
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-3.000 F300\n" + pass);
  const std::string continuous = generate_multi_depth_gcode_for_open_path_continuous_depth(config(3, 1), pass, 0, 0);
  EXPECT_EQ(continuous, "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\n" + pass + "G1 Z-2.000 F300\n" + pass +
                            "G1 Z-3.000 F300\n" + pass);
}

TEST(OpenPath, AlternatingLevelsSwitchStartsWithoutRetract) {
  std::vector<std::pair<float, bool>> asked;
  const auto level = [&](float z, bool reversed) {
    // Records the arguments of every call, so the test can check the order of depths and
    // directions as well as the text.
    asked.emplace_back(z, reversed);
    return std::string(reversed ? "G1 X0.000 Y0.000 F1000\n" : "G1 X10.000 Y0.000 F1000\n");
  };
  const std::string body =
      generate_multi_depth_gcode_for_open_path_alternating(config(5, 1), level, PointF32{0, 0}, PointF32{10, 0});
  EXPECT_EQ(body,
            "G0 Z5.000\nG0 X0.000 Y0.000\n"
            "G1 Z-1.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G1 Z-2.000 F300\nG1 X0.000 Y0.000 F1000\n"
            "G1 Z-3.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G1 Z-4.000 F300\nG1 X0.000 Y0.000 F1000\n"
            "G1 Z-5.000 F300\nG1 X10.000 Y0.000 F1000\n");
  // Even indices run forwards and odd ones backwards. Each level's text ends where the other order
  // starts, so only the first level needs positioning moves.
  const std::vector<std::pair<float, bool>> want{{-1, false}, {-2, true}, {-3, false}, {-4, true}, {-5, false}};
  EXPECT_EQ(asked, want);
}

std::vector<OpenPathGroup> two_groups(float gap) {
  // The first group ends at X10 and the second starts at 10 + gap, so the gap is exactly the
  // distance that a link has to bridge.
  return {{{0, 0, "G1 X10.000 Y0.000 F1000\n"}}, {{10 + gap, 0, "G1 X20.000 Y0.000 F1000\n"}}};
}

TEST(GroupedWriter, GapLongerThanTheLinkRetractsAndReenters) {
  // The gap of 2 exceeds the longest link of 1, so the second group is entered again from the safe
  // height. With a limit of 5 the same gap becomes one feed move at depth.
  const std::string body = generate_multi_depth_gcode_for_open_path_groups_in(config(1, 1), two_groups(2), true,
                                                                              nullptr, 1);
  EXPECT_EQ(body,
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G0 Z5.000\nG0 X12.000 Y0.000\nG1 Z-1.000 F300\nG1 X20.000 Y0.000 F1000\n");
  const std::string linked = generate_multi_depth_gcode_for_open_path_groups_in(config(1, 1), two_groups(2), true,
                                                                                nullptr, 5);
  EXPECT_EQ(linked,
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G1 X12.000 Y0.000 F1000\nG1 X20.000 Y0.000 F1000\n");
}

TEST(GroupedWriter, PassesOfOneGroupJoinAtDepthAndTheLevelWalksBack) {
  // The second pass begins with a rapid to its own start; it has to be stripped, or a G0 would run
  // at cutting depth after the joining feed move.
  const std::vector<OpenPathGroup> groups{
      {{0, 0, "G1 X10.000 Y0.000 F1000\n"}, {100, 0, "G0 X100.000 Y0.000\nG1 X110.000 Y0.000 F1000\n"}}};
  // Linking is off and the longest link is 0, yet the 90 between the two passes is crossed by a
  // feed move, because passes of one group are joined without those checks.
  const std::string body = generate_multi_depth_gcode_for_open_path_groups_in(config(2, 1), groups, false, nullptr, 0);
  EXPECT_EQ(body,
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G1 X100.000 Y0.000 F1000\nG1 X110.000 Y0.000 F1000\n"
            // walk back through the starts, then down at the first start
            "G1 X100.000 Y0.000 F1000\nG1 X0.000 Y0.000 F1000\n"
            "G1 Z-2.000 F300\nG1 X10.000 Y0.000 F1000\n"
            "G1 X100.000 Y0.000 F1000\nG1 X110.000 Y0.000 F1000\n");
}

TEST(GroupedWriter, ReenteredLevelEndsWithRetractAndWalkStopsAtAHole) {
  // The gap is longer than the link, so the level contains a retract. It then ends with another
  // one instead of a walk back, and the next level begins from the safe height.
  const std::string body = generate_multi_depth_gcode_for_open_path_groups_in(config(2, 1), two_groups(2), true,
                                                                              nullptr, 1);
  const auto lines = lines_of(body);
  // level 1: 8 lines, then the closing retract and the next level's own.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[8], "G0 Z5.000");
  EXPECT_EQ(lines[9], "G0 Z5.000");

  PolygonF64 region;
  // The hole lies across y = 0 between X45 and X55. The pass is written as given, since only links
  // and walks are tested against the region; the walk from X100 back to X0 would cross the hole,
  // so the level ends with a retract.
  region.exterior = {{-50, -50}, {150, -50}, {150, 50}, {-50, 50}, {-50, -50}};
  region.holes.push_back({{45, -5}, {45, 5}, {55, 5}, {55, -5}, {45, -5}});
  const std::vector<OpenPathGroup> groups{{{0, 0, "G1 X100.000 Y0.000 F1000\n"}}};
  const std::string walled = generate_multi_depth_gcode_for_open_path_groups_in(config(2, 1), groups, true, &region, 1);
  EXPECT_EQ(walled,
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F300\nG1 X100.000 Y0.000 F1000\n"
            "G0 Z5.000\n"
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-2.000 F300\nG1 X100.000 Y0.000 F1000\n");
}

TEST(GroupedWriter, NoPassesNoBody) {
  // With only empty groups the writer returns before any positioning move, so not even a rapid is
  // left in the body.
  EXPECT_EQ(generate_multi_depth_gcode_for_open_path_groups_in(config(2, 1), {{}, {}}, true, nullptr, 1), "");
}

}  // namespace multi_depth_functions_tests
}  // namespace core::gcode::multi_depth_functions
