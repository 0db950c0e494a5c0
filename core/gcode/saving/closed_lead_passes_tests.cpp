// Closed contours cut level by level through leads, or descending along the
// loop itself.

#include "core/gcode/motion/closed_lead_passes.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/saving/testing/unit_scaling.hpp"
#include "core_types/units.hpp"

namespace core::gcode::ramp {
namespace closed_lead_passes_tests {

using gcode::GCodeConfig;
using tool_compensation::ProfileType;

// Settings shared by the tests: a 2 mm cutter inside the contour, plunging at 300, cutting at 1000
// and clearing at Z5, which show up as F300, F1000 and Z5.000 in the expected text. `finish` may
// carry either sign, as DepthLevels checks, and a `step` of 0 asks for a single pass. The ramp
// distance is left at the config's default, so a test that needs another one sets it afterwards.
GCodeConfig pass_config(RampMode mode, float finish, float step) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.plunge_rate = 300;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.cutter_diameter = 2;
  c.profile_type = ProfileType::Inside;
  c.ramp_mode = mode;
  c.finish_depth = finish;
  c.step_down = step;
  return c;
}

// At 45 degrees a lead of length 10 spans 10 × 0.7071 = 7.071 in both X and Y. From a start at X20
// Y0 the lead-in therefore begins at X12.929 and the lead-out ends at X27.071.
GCodeConfig with_leads(GCodeConfig c) {
  c.lead_in_enabled = true;
  c.lead_out_enabled = true;
  c.lead_length = 10;
  c.lead_angle_deg = 45;
  return c;
}

// A 40 mm square cut counter-clockwise (inside) from the middle of its bottom
// edge; its leads fit in full: in from (12.929, 7.071), out to (27.071, 7.071).
constexpr const char* kSquare40 =
    "G1 X40.000 Y0.000 F1000\nG1 X40.000 Y40.000\nG1 X0.000 Y40.000\nG1 X0.000 Y0.000\nG1 X20.000 Y0.000\n";
// Starts and ends at the origin and is 16 mm round, the length from which the percentage caps
// below are worked out. It holds no F words, so those in the expected bodies come from the config.
constexpr const char* kSquare4 = "G1 X4.000 Y0.000\nG1 X4.000 Y4.000\nG1 X0.000 Y4.000\nG1 X0.000 Y0.000\n";

// The pieces joined into one text.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// Lead adjustments are kept outside the config and the result, so they outlive the call that
// records them. Clearing them before and after a test keeps its entries out of the next one;
// NoLeadsGivesNone counts on this when it expects exactly one.
class ClosedPasses : public ::testing::Test {
 protected:
  void SetUp() override { clear_lead_adjustments(); }
  void TearDown() override { clear_lead_adjustments(); }
};

// Levels fall at multiples of the step and end at the finish depth: 2.5 by 1 gives -1, -2, -2.5. A
// step of 0, or one that reaches the whole depth, leaves a single level. In the last row -2 lies
// about 5e-7 above the finish, so the ramped list drops that level and keeps the finish itself.
TEST_F(ClosedPasses, DepthLevels) {
  struct Case {
    float finish, step;
    std::vector<float> leads, ramped;
  };
  const Case cases[] = {
      {3, 1, {-1, -2, -3}, {-1, -2, -3}},
      {-3, 1, {-1, -2, -3}, {-1, -2, -3}},
      {2.5f, 1, {-1, -2, -2.5f}, {-1, -2, -2.5f}},
      {3, 5, {-3}, {-3}},
      {3, 3, {-3}, {-3}},
      {3, 0, {-3}, {-3}},
      {2.0000005f, 1, {-1, -2, -2.0000005f}, {-1, -2.0000005f}},  // the ramped writer skips a level within 1e-6
  };
  for (const Case& c : cases) {
    const GCodeConfig config = pass_config(RampMode::Ramp, c.finish, c.step);
    EXPECT_EQ(lead_pass_levels(config), c.leads) << c.finish << " " << c.step;
    EXPECT_EQ(ramped_pass_levels(config), c.ramped) << c.finish << " " << c.step;
  }
}

// The ramp is the set distance, 10 here, unless the loop is too short for it. A ramp may take 95%
// of the loop, so 8 gives 7.6; a zigzag runs its stretch out and back and may take 45%, so 8 gives
// 3.6. Modes without a ramp, and a loop of no length, get a tiny positive distance instead of
// zero.
TEST_F(ClosedPasses, RampDistanceOfALoop) {
  struct Case {
    RampMode mode;
    double loop, want;
  };
  const Case cases[] = {{RampMode::Ramp, 100, 10},   {RampMode::Ramp, 8, 7.6},      {RampMode::Zigzag, 100, 10},
                        {RampMode::Zigzag, 8, 3.6},  {RampMode::Helix, 100, 1e-6}, {RampMode::Plunge, 100, 1e-6},
                        {RampMode::Ramp, 0, 1e-6}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(closed_ramp_distance(pass_config(c.mode, 1, 1), c.mode, c.loop), c.want)
        << static_cast<int>(c.mode) << " " << c.loop;
  }
}

TEST_F(ClosedPasses, LeadsWithPlungeEveryLevel) {
  // With leads, Helix does not descend along the loop: both modes must write the same text, a
  // straight plunge at the lead-in's outer end for each level.
  for (RampMode mode : {RampMode::Plunge, RampMode::Helix}) {
    const auto r = generate_closed_path_multi_depth_with_leads(with_leads(pass_config(mode, 2, 1)), kSquare40, 20, 0);
    ASSERT_TRUE(r.has_value());
    // The contour's text comes through as it was given, with its own F1000, which is why the feed
    // appears again right after the lead-in's.
    const std::string level_tail = cat({"G1 X20.000 Y0.000 F1000\n", kSquare40, "G1 X27.071 Y7.071\n"});
    EXPECT_EQ(r->body, cat({"G0 X12.929 Y7.071\nG1 Z-1.000 F300\n", level_tail,
                            "G0 Z5.000\nG0 X12.929 Y7.071\nG1 Z-2.000 F300\n", level_tail, "G0 Z5.000\n"}))
        << static_cast<int>(mode);
    EXPECT_FLOAT_EQ(r->record.lead_in_length, 10);
  }
}

TEST_F(ClosedPasses, LeadsWithARampThatRunsOnIntoTheContour) {
  GCodeConfig config = with_leads(pass_config(RampMode::Ramp, 2, 1));
  config.ramp_distance = 15;  // 10 along the lead-in, 5 along the contour
  const auto r = generate_closed_path_multi_depth_with_leads(config, kSquare40, 20, 0);
  ASSERT_TRUE(r.has_value());
  const char* loop_rest = "G1 X40.000 Y40.000\nG1 X0.000 Y40.000\nG1 X0.000 Y0.000\nG1 X20.000 Y0.000\n";
  // Each level drops 1 mm over 15 mm, so the lead-in ends 10/15 = 0.667 down and the remaining
  // third is cut from X20 to X25. The second level starts its slope at Z-1, where the first one
  // ended. It also recuts the first level's slope, so only the last level has to go over X20 to
  // X25 again, and its lead-out then leaves from X25 instead of X20.
  EXPECT_EQ(r->body, cat({"G0 X12.929 Y7.071\n"
                          "G1 Z0.000 F300\n"
                          "G1 X20.000 Y0.000 Z-0.667\n"
                          "G1 X25.000 Y0.000 Z-1.000\n"
                          "G1 X40.000 Y0.000 F1000\n",
                          loop_rest,
                          "G1 X27.071 Y7.071\n"
                          "G0 Z5.000\n"
                          "G0 X12.929 Y7.071\n"
                          "G1 Z-1.000 F300\n"
                          "G1 X20.000 Y0.000 Z-1.667\n"
                          "G1 X25.000 Y0.000 Z-2.000\n"
                          "G1 X40.000 Y0.000 F1000\n",
                          loop_rest,
                          "G1 X25.000 Y0.000\n"   // the sloped stretch again at depth
                          "G1 X32.071 Y7.071\n"   // the lead-out from there
                          "G0 Z5.000\n"}));
}

TEST_F(ClosedPasses, LeadsWithAZigzagOutAndBack) {
  // A step of 0 makes this one pass. The zigzag takes 12 mm out, 10 on the lead-in and 2 on the
  // contour, and 12 back, so 1 mm of depth is spread over 24: 10/24 = 0.417, 12/24 = 0.5, 14/24 =
  // 0.583. It ends at full depth at the lead's outer end, so the lead-in and the whole loop follow
  // flat and no stretch needs repeating.
  GCodeConfig config = with_leads(pass_config(RampMode::Zigzag, 1, 0));
  config.lead_out_enabled = false;
  config.ramp_distance = 12;
  const auto r = generate_closed_path_multi_depth_with_leads(config, kSquare40, 20, 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->body,
            "G0 X12.929 Y7.071\n"
            "G1 Z0.000 F300\n"
            "G1 X20.000 Y0.000 Z-0.417\n"
            "G1 X22.000 Y0.000 Z-0.500\n"
            "G1 X20.000 Y0.000 Z-0.583\n"
            "G1 X12.929 Y7.071 Z-1.000\n"
            "G1 X20.000 Y0.000 F1000\n"
            "G1 X40.000 Y0.000\n"
            "G1 X40.000 Y40.000\nG1 X0.000 Y40.000\nG1 X0.000 Y0.000\nG1 X20.000 Y0.000\n"
            "G0 Z5.000\n");
}

TEST_F(ClosedPasses, NoLeadsGivesNone) {
  GCodeConfig config = with_leads(pass_config(RampMode::Plunge, 1, 1));
  config.profile_type = ProfileType::Outside;
  // Clockwise around an L from its reflex corner.
  EXPECT_FALSE(generate_closed_path_multi_depth_with_leads(
                   config, "G1 X20 Y10\nG1 X20 Y0\nG1 X0 Y0\nG1 X0 Y20\nG1 X10 Y20\nG1 X10 Y10\n", 10, 10)
                   .has_value());
  // The refusal is also recorded as an adjustment, not just returned as an empty result.
  EXPECT_EQ(take_lead_adjustments().size(), 1u);
  // The lead-out is still enabled here: without a lead-in there is no result, even on a contour
  // where both leads fit.
  config.lead_in_enabled = false;
  EXPECT_FALSE(generate_closed_path_multi_depth_with_leads(config, kSquare40, 20, 0).has_value());
}

TEST_F(ClosedPasses, RampedCappedAt95PercentOfTheLoop) {
  GCodeConfig config = pass_config(RampMode::Ramp, 1, 0);
  config.ramp_distance = 20;  // more than the 16 mm loop: 15.2 of it
  // The 1 mm drop is spread over 15.2 mm, so the corners at 4, 8 and 12 mm lie at 0.263, 0.526 and
  // 0.789. The ramp ends at X0 Y0.8, short of the start; the cut then closes the loop and goes
  // round at depth until it reaches that same point, which levels the slope.
  EXPECT_EQ(generate_closed_path_multi_depth_ramped(config, kSquare4, 0, 0),
            "G1 Z0.000 F300\n"
            "G1 X4.000 Y0.000 Z-0.263\n"
            "G1 X4.000 Y4.000 Z-0.526\n"
            "G1 X0.000 Y4.000 Z-0.789\n"
            "G1 X0.000 Y0.800 Z-1.000\n"
            "G1 X0.000 Y0.000 F1000\n"
            "G1 X4.000 Y0.000\nG1 X4.000 Y4.000\nG1 X0.000 Y4.000\nG1 X0.000 Y0.800\n");
}

TEST_F(ClosedPasses, RampedZigzagCappedAt45PercentOfTheLoop) {
  GCodeConfig config = pass_config(RampMode::Zigzag, 1, 0);
  config.ramp_distance = 20;  // 7.2 of the 16 mm loop
  // Out and back make 14.4 mm: the corner at 4 mm is 4/14.4 = 0.278 down, the turning point at X4
  // Y3.2 is at half depth, and the corner is passed again at 10.4/14.4 = 0.722. The zigzag ends
  // where it began, so one flat loop finishes the pass.
  EXPECT_EQ(generate_closed_path_multi_depth_ramped(config, kSquare4, 0, 0),
            "G1 Z0.000 F300\n"
            "G1 X4.000 Y0.000 Z-0.278\n"
            "G1 X4.000 Y3.200 Z-0.500\n"
            "G1 X4.000 Y0.000 Z-0.722\n"
            "G1 X0.000 Y0.000 Z-1.000\n"
            "G1 X4.000 Y0.000 F1000\nG1 X4.000 Y4.000\nG1 X0.000 Y4.000\nG1 X0.000 Y0.000\n");
}

TEST_F(ClosedPasses, RampedWithoutADistanceUsesTheCutterDiameter) {
  GCodeConfig config = pass_config(RampMode::Ramp, 1, 0);
  config.ramp_distance = 0;
  config.cutter_diameter = 2;
  const auto body = generate_closed_path_multi_depth_ramped(config, kSquare4, 0, 0);
  ASSERT_TRUE(body.has_value());
  // The ramp ends at X2, one cutter diameter from the start. Only the opening lines are compared,
  // since the rest does not depend on this fallback.
  const std::string start = "G1 Z0.000 F300\nG1 X2.000 Y0.000 Z-1.000\nG1 X4.000 Y0.000 F1000\n";
  EXPECT_EQ(body->substr(0, start.size()), start);
}

TEST_F(ClosedPasses, HelixEndsWithOneFlatLoopAtFullDepth) {
  const GCodeConfig config = pass_config(RampMode::Helix, 2, 1);
  const char* flat = "G1 X4.000 Y0.000\nG1 X4.000 Y4.000\nG1 X0.000 Y4.000\nG1 X0.000 Y0.000\n";
  // Each level is 1 mm deep over four equal sides, 0.25 a side, and the second turn carries on
  // from the first without a break. The descent runs at the cutting feed, not the plunge rate.
  EXPECT_EQ(generate_closed_path_multi_depth_ramped(config, kSquare4, 0, 0),
            cat({"G1 Z0.000 F300\n"
                 "G1 X4.000 Y0.000 Z-0.250 F1000\nG1 X4.000 Y4.000 Z-0.500\n"
                 "G1 X0.000 Y4.000 Z-0.750\nG1 X0.000 Y0.000 Z-1.000\n"
                 "G1 X4.000 Y0.000 Z-1.250\nG1 X4.000 Y4.000 Z-1.500\n"
                 "G1 X0.000 Y4.000 Z-1.750\nG1 X0.000 Y0.000 Z-2.000\n",
                 flat}));

  // A loop ending in an arc first settles at the full depth.
  const GCodeConfig one_level = pass_config(RampMode::Helix, 1, 0);
  // The arc is a full circle about the origin, so its single move takes the whole drop. The
  // settling move switches to F300, so the flat circle has to state F1000 again.
  EXPECT_EQ(generate_closed_path_multi_depth_ramped(one_level, "G2 X0 Y5 I0 J-5\n", 0, 5),
            "G1 Z0.000 F300\n"
            "G2 X0.000 Y5.000 Z-1.000 I0.000 J-5.000 F1000\n"
            "G1 Z-1.000 F300\n"
            "G2 X0.000 Y5.000 I0.000 J-5.000 F1000\n");
}

TEST_F(ClosedPasses, RampedDoesNotApply) {
  // Two reasons for no result: a mode that does not descend along the loop, and a path that holds
  // no cutting move.
  EXPECT_FALSE(generate_closed_path_multi_depth_ramped(pass_config(RampMode::Plunge, 1, 0), kSquare4, 0, 0));
  EXPECT_FALSE(generate_closed_path_multi_depth_ramped(pass_config(RampMode::Ramp, 1, 0), "G0 X4 Y4\n", 0, 0));
}

// The moves of a closed path through the points after `start`, every
// coordinate times `u`.
std::string path_through(const std::vector<std::pair<float, float>>& points, float u, std::uint64_t decimals) {
  std::string out;
  for (const auto& [x, y] : points) {
    out += "G1 X";
    gcode::append_length(out, x * u, decimals);
    out += " Y";
    gcode::append_length(out, y * u, decimals);
    out += '\n';
  }
  return out;
}

// Scales the lengths and feeds that these tests set and leaves angles and modes alone. A further
// length used in a comparison has to be scaled here as well, or the two bodies will differ. The
// four decimals must agree with those given to path_through and to the final comparison.
GCodeConfig in_inches(GCodeConfig c) {
  const float u = 1.0f / 25.4f;
  c.unit = core_types::units::Unit::Inch;
  c.decimals = 4;
  c.plunge_rate *= u;
  c.feed_rate *= u;
  c.safe_z *= u;
  c.cutter_diameter *= u;
  c.finish_depth *= u;
  c.step_down *= u;
  c.ramp_distance *= u;
  c.lead_length *= u;
  return c;
}

// The same contour and settings in millimetres and in inches: the inch body,
// scaled by 25.4, is the millimetre one.
TEST_F(ClosedPasses, InchBodyScaledBy25Point4IsTheMillimetreBody) {
  // A "⊐": a tall top block, a right post and a bottom bar around a gap open
  // to the left, cut inside from the top block's lower edge. A side probe of
  // 4 mm from the start ends in the gap, one of 18 mm in the bottom bar;
  // the leads fit in full in the top block.
  const std::vector<std::pair<float, float>> c_shape{{45, 0}, {45, -10}, {0, -10}, {0, -15}, {50, -15},
                                                     {50, 25}, {0, 25},   {0, 0},   {20, 0}};
  struct Case {
    const char* name;
    GCodeConfig mm;
    GCodeConfig inch;
    bool leads;
  };
  GCodeConfig lead_mm = with_leads(pass_config(RampMode::Plunge, 2, 1));
  // At 45 degrees an 18 mm lead spans 12.728 each way, so both leads stay within the top block,
  // which is 50 wide and 25 high.
  lead_mm.lead_length = 18;
  GCodeConfig ramp_mm = pass_config(RampMode::Ramp, 2, 1);
  ramp_mm.ramp_distance = 7;
  // An inch project still holding the millimetre default 10 ramps over
  // 0.4 inch.
  GCodeConfig default_ramp_mm = pass_config(RampMode::Ramp, 2, 1);
  default_ramp_mm.ramp_distance = 0.4f * 25.4f;
  GCodeConfig default_ramp_inch = in_inches(default_ramp_mm);
  // Puts back the unconverted 10 that in_inches had scaled. The loop is 270 mm, or 10.63 inches,
  // so a ramp of 10 inches would take up nearly all of it and could not match the 10.16 mm ramp of
  // the millimetre case.
  default_ramp_inch.ramp_distance = 10;
  const Case cases[] = {
      {"leads whose side probe reaches across the gap", lead_mm, in_inches(lead_mm), true},
      {"ramp over a set distance", ramp_mm, in_inches(ramp_mm), false},
      {"ramp over the millimetre default left in an inch project", default_ramp_mm, default_ramp_inch, false},
  };
  for (const Case& c : cases) {
    const std::string mm_path = path_through(c_shape, 1.0f, 3);
    const std::string in_path = path_through(c_shape, 1.0f / 25.4f, 4);
    const float u = 1.0f / 25.4f;
    std::string mm_body, in_body;
    if (c.leads) {
      const auto mm = generate_closed_path_multi_depth_with_leads(c.mm, mm_path, 20, 0);
      const auto in = generate_closed_path_multi_depth_with_leads(c.inch, in_path, 20 * u, 0);
      // Checked by hand so that a missing body is reported under its case name and the remaining
      // cases still run, without reading an empty result.
      if (!mm || !in) {
        ADD_FAILURE() << c.name << ": millimetres wrote " << mm.has_value() << ", inches " << in.has_value();
        continue;
      }
      mm_body = mm->body;
      in_body = in->body;
    } else {
      const auto mm = generate_closed_path_multi_depth_ramped(c.mm, mm_path, 20, 0);
      const auto in = generate_closed_path_multi_depth_ramped(c.inch, in_path, 20 * u, 0);
      if (!mm || !in) {
        ADD_FAILURE() << c.name << ": millimetres wrote " << mm.has_value() << ", inches " << in.has_value();
        continue;
      }
      mm_body = *mm;
      in_body = *in;
    }
    EXPECT_EQ(core::gcode::testing::inch_program_mismatch(mm_body, in_body, 3, 4), "") << c.name;
  }
}

}  // namespace closed_lead_passes_tests
}  // namespace core::gcode::ramp
