/*
 * Pins down fluting from the inside out: first the depth caps, then the depth profile and the walk
 * along a path, then the passes built from them, and last the G-code text. The early groups
 * compare numbers, while the later ones mostly compare whole bodies character by character, so a
 * changed move order, decimal count or F word fails there. Small builders supply settings with the
 * optional switches off, tool rates, shapes and toolpaths, and each test turns on just what it
 * studies. The tests share no changing state and can run in any order.
 */
#include "core/gcode/output/fluting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace core::gcode::fluting {
namespace fluting_tests {

using core::project_store::FluteRampType;
using core::project_store::FluteType;
using core::project_store::FlutingParams;
using core::project_store::FlutingSettings;

// Sets the three switches explicitly, so a test that needs several passes or another direction has
// to turn that on itself and no result depends on the defaults of the struct.
FlutingSettings settings(FluteType type, FluteRampType ramp, float ramp_length) {
  FlutingSettings s;
  s.flute_type = type;
  s.ramp_type = ramp;
  s.ramp_length = ramp_length;
  s.multi_pass = false;
  s.alternate_direction = false;
  s.reverse_direction = false;
  return s;
}

// Runs along X from 0, so the X of a pass point is also its distance along the path and can be
// checked directly against a ramp length.
const std::vector<Point> kStraight100{{0, 0}, {100, 0}};

// The size check returns from this helper alone, not from the calling test; it keeps the loop from
// reading past the end of a shorter list. The float comparison takes 0 and -0 as equal, so a depth
// of 0 turned into a negative Z still matches.
void expect_pass(const FlutePass& pass, const std::vector<PassPoint>& expected) {
  ASSERT_EQ(pass.size(), expected.size());
  for (std::size_t i = 0; i < pass.size(); ++i) {
    EXPECT_FLOAT_EQ(pass[i].x, expected[i].x) << "point " << i;
    EXPECT_FLOAT_EQ(pass[i].y, expected[i].y) << "point " << i;
    EXPECT_FLOAT_EQ(pass[i].z, expected[i].z) << "point " << i;
  }
}

// --- depth caps ----------------------------------------------------------------

TEST(FlutingPassLevels, CapsStepDownToTheDeeperDepth) {
  struct Case {
    const char* name;
    bool multi_pass;
    float a, b, step;
    std::vector<float> caps;
  };
  // From 0 to 5 by 2 the caps are 2 and 4; the next, 6, is not below 5, so 5 itself ends the list.
  // With a bottom of 6.000001 the cap at 6 is dropped, since it would leave a last pass of only a
  // millionth. A step that is not a number fails every comparison and has to end in the single
  // cap, like a step of 0.
  const Case cases[] = {
      {"0 to 6 by 2", true, 0, 6, 2, {2, 4, 6}},
      {"depths given deep first", true, 6, 0, 2, {2, 4, 6}},
      {"last step shorter", true, 0, 5, 2, {2, 4, 5}},
      {"from a start depth", true, 1, 6, 2, {3, 5, 6}},
      {"a cap just short of the bottom is the bottom", true, 0, 6.000001f, 2, {2, 4, 6.000001f}},
      {"multi-pass off", false, 0, 6, 2, {6}},
      {"step 0", true, 0, 6, 0, {6}},
      {"negative step", true, 0, 6, -2, {6}},
      {"step not a number", true, 0, 6, std::nanf(""), {6}},
      {"equal depths", true, 3, 3, 1, {3}},
  };
  for (const Case& c : cases) {
    // Compares exactly: the whole-number caps have exact float values, and the last cap has to be
    // the given deeper depth itself, not a sum that comes near it.
    EXPECT_EQ(pass_levels(c.multi_pass, c.a, c.b, c.step), c.caps) << c.name;
  }
}

TEST(FlutingPassLevels, StopsAtTenThousandCapsWhenTheStepCannotReachTheBottom) {
  // 1 added to 1e8 does not change a 32-bit float.
  const std::vector<float> stuck = pass_levels(true, 1e8f, 2e8f, 1);
  // 10000 stepped caps and then the deeper depth. Without the limit on their number, a loop that
  // waits for the cap to reach the bottom would not end here.
  ASSERT_EQ(stuck.size(), 10001u);
  EXPECT_EQ(stuck.back(), 2e8f);
  // Here the step does advance, but a billion caps would be needed; the same limit stops the list,
  // and the bottom still comes last.
  EXPECT_EQ(pass_levels(true, 0, 1e9f, 1).size(), 10001u);
}

// --- profile and walk ------------------------------------------------------------

TEST(FlutingProfile, DepthAlongThePath) {
  // The stored ramp length of 25 plays no part in a full-length taper: halfway along the 100 the
  // depth is 1.5, half of 3. Distances of -10 and 150 take the depths at the two ends.
  const FluteProfile taper = FluteProfile::for_path(settings(FluteType::FullLength, FluteRampType::Linear, 25), 0, 3, 100);
  EXPECT_FLOAT_EQ(taper.depth_at(0), 0);
  EXPECT_FLOAT_EQ(taper.depth_at(50), 1.5f);
  EXPECT_FLOAT_EQ(taper.depth_at(100), 3);
  EXPECT_FLOAT_EQ(taper.depth_at(-10), 0);
  EXPECT_FLOAT_EQ(taper.depth_at(150), 3);

  // Two ramps of 60 do not fit into 100, so each gets 50. The depth then grows by 4 over 50: at 25
  // it is 1 + 4 * 25 / 50 = 3, and at 75, with 25 left to the end, it is 3 again.
  const FluteProfile both = FluteProfile::for_path(settings(FluteType::RampStartEnd, FluteRampType::Linear, 60), 1, 5, 100);
  EXPECT_FLOAT_EQ(both.ramp_length, 50);
  EXPECT_FLOAT_EQ(both.depth_at(25), 3);
  EXPECT_FLOAT_EQ(both.depth_at(50), 5);
  EXPECT_FLOAT_EQ(both.depth_at(75), 3);
  EXPECT_FLOAT_EQ(both.depth_at(100), 1);

  const FluteProfile eased = FluteProfile::for_path(settings(FluteType::RampStart, FluteRampType::Smooth, 10), 0, 4, 100);
  EXPECT_FLOAT_EQ(eased.depth_at(5), 2);
  // Halfway up, the eased and the straight ramp agree on 2, so the quarter point tells them apart:
  // 4 * (0.5 - 0.5 * cos 45°) is about 0.586, where a straight ramp would give 1.
  EXPECT_NEAR(eased.depth_at(2.5f), 4 * (0.5f - 0.5f * std::cos(3.1415927f / 4)), 1e-6);
  EXPECT_FLOAT_EQ(eased.depth_at(10), 4);
  EXPECT_FLOAT_EQ(eased.depth_at(60), 4);
}

TEST(FlutingProfile, RampLengthKeptWithinThePath) {
  struct Case {
    const char* name;
    FluteType type;
    float stored;
    float ramp;
  };
  // The limit is the whole path of 100 for a single ramp and half of it when both ends ramp.
  // Negative lengths and NaN become 0, which also keeps NaN from spreading into the depths.
  const Case cases[] = {
      {"full length ignores the stored ramp", FluteType::FullLength, 10, 100},
      {"ramp in", FluteType::RampStart, 10, 10},
      {"ramp in longer than the path", FluteType::RampStart, 150, 100},
      {"ramps at both ends meet in the middle", FluteType::RampStartEnd, 60, 50},
      {"negative ramp", FluteType::RampStart, -5, 0},
      {"ramp not a number", FluteType::RampStartEnd, std::nanf(""), 0},
  };
  for (const Case& c : cases) {
    const FluteProfile p = FluteProfile::for_path(settings(c.type, FluteRampType::Linear, c.stored), 0, 3, 100);
    EXPECT_EQ(p.ramp_length, c.ramp) << c.name;
  }
  // Without a ramp the flute is at full depth everywhere.
  EXPECT_EQ(FluteProfile::for_path(settings(FluteType::RampStart, FluteRampType::Linear, 0), 1, 3, 100).depth_at(0), 3);
}

TEST(FlutingWalk, PointAtADistance) {
  const Walk walk({{0, 0}, {30, 0}, {30, 40}});
  // The legs measure 30 and 40, so the running lengths are 0, 30 and 70; the cases below rest on
  // these, hence the check that stops the test.
  ASSERT_EQ(walk.lengths, (std::vector<float>{0, 30, 70}));
  struct Case {
    float s;
    Point at;
  };
  // A distance of 50 is 20 into the second leg, at (30, 20). The last two cases lie outside the
  // path and are expected on the end legs carried straight on: 80 is 10 past the end, at (30, 50).
  const Case cases[] = {{0, {0, 0}},  {15, {15, 0}},  {30, {30, 0}}, {50, {30, 20}},
                        {70, {30, 40}}, {-5, {-5, 0}}, {80, {30, 50}}};
  for (const Case& c : cases) {
    const Point p = walk.point_at(c.s);
    EXPECT_FLOAT_EQ(p.x, c.at.x) << "s " << c.s;
    EXPECT_FLOAT_EQ(p.y, c.at.y) << "s " << c.s;
  }
}

// --- passes ----------------------------------------------------------------------

TEST(FlutingPasses, RampInReachesFullDepthAtTheRampLength) {
  const auto passes = flute_passes(kStraight100, false, settings(FluteType::RampStart, FluteRampType::Linear, 10), 1, 3, 0, 1);
  ASSERT_EQ(passes.size(), 1u);
  // The path has no point at 10; the pass gains one there because the slope changes where the ramp
  // ends.
  expect_pass(passes[0], {{0, 0, -1}, {10, 0, -3}, {100, 0, -3}});
}

TEST(FlutingPasses, RampsAtBothEndsShareThePath) {
  const auto passes = flute_passes(kStraight100, false, settings(FluteType::RampStartEnd, FluteRampType::Linear, 60), 0, 3, 0, 1);
  ASSERT_EQ(passes.size(), 1u);
  // Both ramps are cut to 50 and so end at the same place, which must give one point and not two.
  expect_pass(passes[0], {{0, 0, 0}, {50, 0, -3}, {100, 0, 0}});
}

TEST(FlutingPasses, FullLengthTaperFollowsTheDistanceAlongThePath) {
  // The point at 30 lies on the straight taper and is not needed; the
  // corner of the L is.
  const auto straight = flute_passes({{0, 0}, {30, 0}, {100, 0}}, false, settings(FluteType::FullLength, FluteRampType::Linear, 10), 0, 3, 0, 1);
  ASSERT_EQ(straight.size(), 1u);
  expect_pass(straight[0], {{0, 0, 0}, {100, 0, -3}});

  const auto corner = flute_passes({{0, 0}, {50, 0}, {50, 50}}, false, settings(FluteType::FullLength, FluteRampType::Linear, 10), 0, 3, 0, 1);
  ASSERT_EQ(corner.size(), 1u);
  // The depth follows the distance travelled: the corner is 50 of 100 along, so it lies at 1.5.
  expect_pass(corner[0], {{0, 0, 0}, {50, 0, -1.5f}, {50, 50, -3}});
}

TEST(FlutingPasses, SmoothRampsAreSampledEveryQuarterMillimetre) {
  struct Case {
    const char* name;
    float ramp;
    float unit_scale;
    int intervals;
  };
  // The count is the ramp length over the spacing, held between 8 and 256: 10 / 0.25 = 40, 1 /
  // 0.25 = 4 becomes 8, and 100 / 0.25 = 400 becomes 256. In inches the spacing is 0.25 / 25.4,
  // which gives 101.6 and so 102 intervals.
  const Case cases[] = {
      {"10 mm", 10, 1, 40},
      {"1 mm still 8", 1, 1, 8},
      {"100 mm at most 256", 100, 1, 256},
      {"1 inch every 0.00984 inch", 1, unit_scale(true), 102},
  };
  for (const Case& c : cases) {
    // Ten times the ramp leaves a flat stretch after it, so the end of the ramp is the last point
    // but one of the pass.
    const std::vector<Point> path{{0, 0}, {c.ramp * 10, 0}};
    const auto passes = flute_passes(path, false, settings(FluteType::RampStart, FluteRampType::Smooth, c.ramp), 0, 3, 0, c.unit_scale);
    ASSERT_EQ(passes.size(), 1u) << c.name;
    const FlutePass& pass = passes[0];
    ASSERT_GE(pass.size(), 3u) << c.name;
    // The first sample of the ease, where it ends, and every point of the
    // ease on the sampling grid.
    const float spacing = c.ramp / static_cast<float>(c.intervals);
    EXPECT_FLOAT_EQ(pass[1].x, spacing) << c.name;
    EXPECT_NEAR(pass[1].z, -3 * (0.5f - 0.5f * std::cos(3.1415927f / static_cast<float>(c.intervals))), 1e-6) << c.name;
    EXPECT_FLOAT_EQ(pass[pass.size() - 2].x, c.ramp) << c.name;
    for (std::size_t i = 0; i + 1 < pass.size(); ++i) {
      // Samples on a nearly straight part of the ease may be dropped, so the number of points is
      // not fixed. What has to hold is that each point kept lies a whole number of spacings from
      // the start.
      const float k = pass[i].x / spacing;
      EXPECT_NEAR(k, std::round(k), 1e-3) << c.name << " point " << i;
    }
  }
}

TEST(FlutingPasses, MultiPassCapsEachPassAtItsLevel) {
  FlutingSettings s = settings(FluteType::FullLength, FluteRampType::Linear, 0);
  s.multi_pass = true;
  const std::vector<Point> path{{0, 0}, {60, 0}};
  // The taper falls 6 over 60, or 0.1 per unit, so it meets the cap of 2 at 20 and the cap of 4 at
  // 40. Each pass follows the taper down to its cap and runs level from there.
  const auto passes = flute_passes(path, false, s, 0, 6, 2, 1);
  ASSERT_EQ(passes.size(), 3u);
  expect_pass(passes[0], {{0, 0, 0}, {20, 0, -2}, {60, 0, -2}});
  expect_pass(passes[1], {{0, 0, 0}, {40, 0, -4}, {60, 0, -4}});
  expect_pass(passes[2], {{0, 0, 0}, {60, 0, -6}});

  s.alternate_direction = true;
  const auto alternating = flute_passes(path, false, s, 0, 6, 2, 1);
  ASSERT_EQ(alternating.size(), 3u);
  // The second pass holds the same points in reverse order, so it begins at 60, where the first
  // one ended.
  expect_pass(alternating[1], {{60, 0, -4}, {40, 0, -4}, {0, 0, 0}});
  expect_pass(alternating[2], passes[2]);

  // A smooth ramp crosses the caps where the eased depth reaches them.
  s = settings(FluteType::RampStart, FluteRampType::Smooth, 10);
  s.multi_pass = true;
  const auto eased = flute_passes({{0, 0}, {100, 0}}, false, s, 0, 4, 2, 1);
  ASSERT_EQ(eased.size(), 2u);
  bool crosses_at_middle = false;
  // Compared without tolerance: the eased ramp from 0 to 4 reaches the cap of 2 at half its length
  // of 10, and that point must be in the pass at exactly those values.
  for (const PassPoint& p : eased[0]) crosses_at_middle |= (p.x == 5 && p.z == -2);
  EXPECT_TRUE(crosses_at_middle);
}

TEST(FlutingPasses, ClosedPathsReturnToTheirStart) {
  const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A ramp length of 0 puts the whole path at full depth, so the expected points differ only in X
  // and Y.
  const FlutingSettings flat = settings(FluteType::RampStart, FluteRampType::Linear, 0);
  const auto forward = flute_passes(square, true, flat, 0, 2, 0, 1);
  ASSERT_EQ(forward.size(), 1u);
  expect_pass(forward[0], {{0, 0, -2}, {10, 0, -2}, {10, 10, -2}, {0, 10, -2}, {0, 0, -2}});

  FlutingSettings reversed = flat;
  reversed.reverse_direction = true;
  const auto backward = flute_passes(square, true, reversed, 0, 2, 0, 1);
  ASSERT_EQ(backward.size(), 1u);
  // Reversing keeps the start: the loop still begins and ends at the first point of the path and
  // visits the other corners the other way round.
  expect_pass(backward[0], {{0, 0, -2}, {0, 10, -2}, {10, 10, -2}, {10, 0, -2}, {0, 0, -2}});

  // An open path is not closed for it.
  const auto open = flute_passes(square, false, flat, 0, 2, 0, 1);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].size(), 4u);
}

TEST(FlutingPasses, NothingToCut) {
  const FlutingSettings s = settings(FluteType::RampStart, FluteRampType::Linear, 10);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Point> points;
    float start, full;
  };
  // The near repeats lie within 1e-5 of the point before and are dropped, which leaves one point.
  // One bad coordinate discards the whole path, not just that point, and a NaN or infinite depth
  // gives no passes, so such values do not reach the G-code.
  const Case cases[] = {
      {"no points", {}, 0, 3},
      {"one point", {{1, 1}}, 0, 3},
      {"repeats of one point", {{1, 1}, {1, 1.000001f}, {1.000001f, 1}}, 0, 3},
      {"no length", {{1, 1}, {1, 1}}, 0, 3},
      {"a point that is not a number", {{0, 0}, {nan, 0}, {10, 0}}, 0, 3},
      {"a depth that is not a number", {{0, 0}, {10, 0}}, 0, nan},
      {"an infinite depth", {{0, 0}, {10, 0}}, 0, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    // Passes the paths as closed, so closing a path must not make a cut out of a single point
    // either.
    EXPECT_TRUE(flute_passes(c.points, true, s, c.start, c.full, 1, 1).empty()) << c.name;
  }
}

// --- body ------------------------------------------------------------------------

FlutingParams params(FlutingSettings s, float start, float finish, float step) {
  FlutingParams p;
  p.start_depth = start;
  p.finish_depth = finish;
  p.tool.step_down = step;
  // The two rates differ so that the F words in the expected text show which moves feed down and
  // which ones cut.
  p.tool.feed_rate = 1000;
  p.tool.plunge_rate = 100;
  p.settings = s;
  return p;
}

std::string body_of(const FlutingParams& p, const std::vector<std::pair<std::vector<Point>, bool>>& paths, bool inch = false) {
  FluteBodyWriter w(p, inch, 5);
  for (const auto& [points, closed] : paths) w.add_path(points, closed);
  // finish() can only be called on an rvalue, hence the move; the writer is not used after it.
  return std::move(w).finish();
}

TEST(FlutingBody, OnePassOfAnOpenPath) {
  // Depths are taken by magnitude.
  const FlutingParams p = params(settings(FluteType::RampStart, FluteRampType::Linear, 10), 0, -3, 0);
  EXPECT_EQ(body_of(p, {{kStraight100, false}}),
            "G0 Z5.000\n"
            "G0 X0.000 Y0.000\n"
            "G1 Z0.000 F100.000\n"
            "G1 X10.000 Y0.000 Z-3.000 F1000.000\n"
            "G1 X100.000 Y0.000 Z-3.000\n"
            "G0 Z5.000\n");
  // The inch flag changes the number of decimals and nothing else: the values, the safe height and
  // the rates included, are written unconverted.
  EXPECT_EQ(body_of(p, {{kStraight100, false}}, true),
            "G0 Z5.0000\n"
            "G0 X0.0000 Y0.0000\n"
            "G1 Z0.0000 F100.0000\n"
            "G1 X10.0000 Y0.0000 Z-3.0000 F1000.0000\n"
            "G1 X100.0000 Y0.0000 Z-3.0000\n"
            "G0 Z5.0000\n");
}

TEST(FlutingBody, AlternatingPassesStayDown) {
  FlutingSettings s = settings(FluteType::FullLength, FluteRampType::Linear, 0);
  s.multi_pass = true;
  // With both switches on, each pass starts above or at the end of the one before, so no retract
  // comes between them. The third pass needs no plunge at all, yet its first cutting move states
  // the feed rate again.
  s.alternate_direction = true;
  // The second pass starts where the first ended, 2 deeper; the third where
  // the second ended, at the same depth.
  EXPECT_EQ(body_of(params(s, 0, 6, 2), {{{{0, 0}, {60, 0}}, false}}),
            "G0 Z5.000\n"
            "G0 X0.000 Y0.000\n"
            "G1 Z0.000 F100.000\n"
            "G1 X20.000 Y0.000 Z-2.000 F1000.000\n"
            "G1 X60.000 Y0.000 Z-2.000\n"
            "G1 Z-4.000 F100.000\n"
            "G1 X40.000 Y0.000 Z-4.000 F1000.000\n"
            "G1 X0.000 Y0.000 Z0.000\n"
            "G1 X60.000 Y0.000 Z-6.000 F1000.000\n"
            "G0 Z5.000\n");
}

TEST(FlutingBody, OpenPassesWithoutAlternatingStartOverEachTime) {
  FlutingSettings s = settings(FluteType::RampStart, FluteRampType::Linear, 0);
  // Both passes run from 0 to 10, so the second does not start where the first ended and the tool
  // has to lift, go back and plunge again.
  s.multi_pass = true;
  EXPECT_EQ(body_of(params(s, 0, 2, 1), {{{{0, 0}, {10, 0}}, false}}),
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F100.000\nG1 X10.000 Y0.000 Z-1.000 F1000.000\n"
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-2.000 F100.000\nG1 X10.000 Y0.000 Z-2.000 F1000.000\n"
            "G0 Z5.000\n");
}

TEST(FlutingBody, ClosedPassesStayDownAndPathsStartOver) {
  FlutingSettings s = settings(FluteType::RampStart, FluteRampType::Linear, 0);
  s.multi_pass = true;
  // The closed triangle ends each pass at its own start, so its second pass only feeds from -1 to
  // -2. The open line that follows starts over for each pass.
  const std::vector<Point> triangle{{0, 0}, {10, 0}, {0, 10}};
  EXPECT_EQ(body_of(params(s, 0, 2, 1), {{triangle, true}, {{{20, 0}, {30, 0}}, false}}),
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F100.000\n"
            "G1 X10.000 Y0.000 Z-1.000 F1000.000\nG1 X0.000 Y10.000 Z-1.000\nG1 X0.000 Y0.000 Z-1.000\n"
            "G1 Z-2.000 F100.000\n"
            "G1 X10.000 Y0.000 Z-2.000 F1000.000\nG1 X0.000 Y10.000 Z-2.000\nG1 X0.000 Y0.000 Z-2.000\n"
            "G0 Z5.000\nG0 X20.000 Y0.000\nG1 Z-1.000 F100.000\nG1 X30.000 Y0.000 Z-1.000 F1000.000\n"
            "G0 Z5.000\nG0 X20.000 Y0.000\nG1 Z-2.000 F100.000\nG1 X30.000 Y0.000 Z-2.000 F1000.000\n"
            "G0 Z5.000\n");
}

TEST(FlutingBody, NothingCutGivesNoText) {
  const FlutingParams p = params(settings(FluteType::RampStart, FluteRampType::Linear, 10), 0, 3, 0);
  EXPECT_EQ(body_of(p, {}), "");
  // Neither path yields a pass, and the final retract must then be left out too, so that the text
  // is empty and not a lone G0.
  EXPECT_EQ(body_of(p, {{{{1, 1}}, false}, {{{2, 2}, {2, 2}}, true}}), "");
}


// --- toolpath over shapes --------------------------------------------------------

using core::drawing::Shape;
using core::project_store::Toolpath;

Shape polyline(std::vector<Point> points) {
  core::drawing::Polyline p;
  for (const Point& q : points) p.points.push_back(q);
  return Shape("line", 0, p);
}

// The indices count into the list of shapes given to the generator, and their order is the cutting
// order.
Toolpath fluting(FlutingParams p, std::vector<std::uint64_t> indices) {
  Toolpath t;
  t.name = "Flute";
  t.params = std::move(p);
  t.shape_indices = std::move(indices);
  return t;
}

TEST(FlutingGcode, CutsThePathsOfTheToolpathsShapesInItsOrder) {
  const std::vector<Shape> shapes{
      polyline({{0, 0}, {-10, 0}}),
      // First and last points agree: a closed path.
      polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}),
      Shape("photo", 0, core::drawing::RasterImage{0, 0, 10, 10}),
  };
  // Multi-pass is off and the ramp is 0, so each path gives one level pass at -1.
  const FlutingParams p = params(settings(FluteType::RampStart, FluteRampType::Linear, 0), 0, 1, 0);
  // Index 7 is not a shape; the image has no path. The line starts where the
  // triangle ended, yet a new path always starts from the safe height.
  EXPECT_EQ(generate_fluting_gcode(fluting(p, {7, 1, 2, 0}), shapes, false, 5),
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F100.000\n"
            "G1 X10.000 Y0.000 Z-1.000 F1000.000\nG1 X10.000 Y10.000 Z-1.000\nG1 X0.000 Y0.000 Z-1.000\n"
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F100.000\n"
            "G1 X-10.000 Y0.000 Z-1.000 F1000.000\n"
            "G0 Z5.000\n");

  EXPECT_EQ(generate_fluting_gcode(fluting(p, {}), shapes, false, 5), "");
  EXPECT_EQ(generate_fluting_gcode(fluting(p, {2}), shapes, false, 5), "");
  Toolpath drilling = fluting(p, {0, 1});
  // The shape indices stay valid, so the kind of parameters is the one thing that can make this
  // body empty.
  drilling.params = core::project_store::DrillParams{};
  EXPECT_EQ(generate_fluting_gcode(drilling, shapes, false, 5), "");
}

TEST(FlutingGcode, PassesAroundACircleFollowOneAnother) {
  const std::vector<Shape> shapes{Shape("round", 0, core::drawing::Circle{50, 50, 20})};
  // Level passes on a closed ring end where they began, which is what lets the next pass start by
  // feeding down.
  FlutingSettings s = settings(FluteType::RampStart, FluteRampType::Linear, 0);
  s.multi_pass = true;
  const std::string body = generate_fluting_gcode(fluting(params(s, 0, 3, 1), {0}), shapes, true, 0.5f);
  // One rapid over, then each deeper pass feeds down where the last ended.
  std::size_t rapids = 0;
  // Cutting moves start with G1 X and retracts with G0 Z, so the two searches count just the
  // rapids across and the moves straight down. Caps at 1, 2 and 3 make three of the latter.
  std::size_t plunges = 0;
  for (std::size_t at = body.find("G0 X"); at != std::string::npos; at = body.find("G0 X", at + 1)) ++rapids;
  for (std::size_t at = body.find("G1 Z"); at != std::string::npos; at = body.find("G1 Z", at + 1)) ++plunges;
  EXPECT_EQ(rapids, 1u);
  EXPECT_EQ(plunges, 3u);
  EXPECT_NE(body.find("G1 Z-1.0000 F100.0000\n"), std::string::npos);
  EXPECT_NE(body.find("G1 Z-3.0000 F100.0000\n"), std::string::npos);
  // The expected last line is 11 characters long with its line break; a different safe height or
  // number of decimals needs another count.
  EXPECT_EQ(body.substr(body.size() - 11), "G0 Z0.5000\n");
}

}  // namespace fluting_tests
}  // namespace core::gcode::fluting
