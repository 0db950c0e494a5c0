/*
 * Checks the text of drilling bodies against literal G-code, so a change in decimals, line order
 * or refusal wording shows up here. Small helpers build the shapes, the parameters and the
 * toolpath, and a test then alters single fields before generating the body. Settings that are not
 * finite numbers are expected to throw instead of giving a body, and oversized jobs to give one
 * refusal line alone. The tests share only a constant sheet with one hole, so their order does not
 * matter.
 */
#include "core/gcode/output/drill_output.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::drill_output {
namespace drill_output_tests {

using core::drawing::Shape;
using core::project_store::DrillParams;
using core::project_store::Toolpath;

// The expected bodies place the drill point at x, y; the 3 never reaches the output.
Shape hole(float x, float y) { return Shape("hole", 0, core::drawing::Circle{x, y, 3}); }
// A polyline without points has no drill point.
Shape no_drill_point() { return Shape("empty", 0, core::drawing::Polyline{}); }

// Pecking is on and the clearance height keeps its default, so a test of plunging or of a
// clearance must set those fields itself. The rate of 300 is what appears as F300.000 in the
// millimetre bodies.
DrillParams pecked(float start, float finish, float peck, std::string mode) {
  DrillParams p;
  p.start_depth = start;
  p.finish_depth = finish;
  p.tool.step_down = peck;
  p.tool.plunge_rate = 300;
  p.peck_enabled = true;
  p.peck_retract_mode = std::move(mode);
  return p;
}

// The indices point into whatever shapes the test passes along, and they may be out of range on
// purpose.
Toolpath drilling(DrillParams params, std::vector<std::uint64_t> indices) {
  Toolpath t;
  t.name = "Drill";
  t.params = std::move(params);
  t.shape_indices = std::move(indices);
  return t;
}

const std::vector<Shape> kOneHole{hole(10, 20)};

// From 0 the depths run max(0 - 2, -5) = -2, then -4, then max(-6, -5) = -5. The loop ends right
// after the feed that reaches the bottom, so the last line is the closing retract to the safe
// height, not one more peck retract.
TEST(DrillOutput, PecksBackToThePreviousDepth) {
  const std::string body = generate_drill_gcode(drilling(pecked(0, 5, 2, "PreviousPeck"), {0}), kOneHole, false, 5);
  EXPECT_EQ(body,
            "G0 X10.000 Y20.000 Z5.000\n"
            "G1 Z-2.000 F300.000\n"
            "G0 Z0.000\n"
            "G0 Z-2.000\n"
            "G1 Z-4.000 F300.000\n"
            "G0 Z-2.000\n"
            "G0 Z-4.000\n"
            "G1 Z-5.000 F300.000\n"
            "G0 Z5.000\n");
}

TEST(DrillOutput, SinglePlungeToTheFinishDepth) {
  DrillParams off = pecked(0, 5, 2, "PreviousPeck");
  off.peck_enabled = false;
  // The peck must exceed 0.0001, so a value equal to it turns pecking off even though the flag is
  // on.
  DrillParams tiny_peck = pecked(0, 5, 0.0001f, "PreviousPeck");
  DrillParams negative_finish = off;
  negative_finish.finish_depth = -5;
  // Pecking does run here, from -6 towards -5. The first step gives max(-8, -5) = -5, which is not
  // below -6, so the hole is finished with a single feed to the bottom.
  DrillParams start_below_finish = pecked(6, 5, 2, "PreviousPeck");
  const char* expected = "G0 X10.000 Y20.000 Z5.000\nG1 Z-5.000 F300.000\nG0 Z5.000\n";
  for (const DrillParams& p : {off, tiny_peck, negative_finish, start_below_finish}) {
    EXPECT_EQ(generate_drill_gcode(drilling(p, {0}), kOneHole, false, 5), expected);
  }
}

TEST(DrillOutput, AboveStartRetractsToTheClearanceButNeverIntoTheMaterial) {
  struct Case {
    const char* name;
    const char* mode;
    float clearance;
    const char* body;
  };
  // With a depth of 3 and a peck of 2 there is one retract, after Z-2.000. The clearance of -10 is
  // raised to the depth just reached, max(-10, -2) = -2, which is why that body holds G0 Z-2.000
  // twice. The space in "Above Start" makes the text differ from the mode, so the retract goes
  // back to 0, where the peck began.
  const Case cases[] = {
      {"clearance above the work", "AboveStart", 3,
       "G0 X10.000 Y20.000 Z5.000\nG1 Z-2.000 F300.000\nG0 Z3.000\nG0 Z-2.000\n"
       "G1 Z-3.000 F300.000\nG0 Z5.000\n"},
      {"letter case ignored", "aBoVeStArT", 3,
       "G0 X10.000 Y20.000 Z5.000\nG1 Z-2.000 F300.000\nG0 Z3.000\nG0 Z-2.000\n"
       "G1 Z-3.000 F300.000\nG0 Z5.000\n"},
      // A clearance of -10 would send the tool down at rapid speed from -2.
      {"clearance below the hole", "AboveStart", -10,
       "G0 X10.000 Y20.000 Z5.000\nG1 Z-2.000 F300.000\nG0 Z-2.000\nG0 Z-2.000\n"
       "G1 Z-3.000 F300.000\nG0 Z5.000\n"},
      {"other text is the previous peck", "Above Start", 3,
       "G0 X10.000 Y20.000 Z5.000\nG1 Z-2.000 F300.000\nG0 Z0.000\nG0 Z-2.000\n"
       "G1 Z-3.000 F300.000\nG0 Z5.000\n"},
  };
  for (const Case& c : cases) {
    DrillParams p = pecked(0, 3, 2, c.mode);
    p.peck_clearance_z = c.clearance;
    EXPECT_EQ(generate_drill_gcode(drilling(p, {0}), kOneHole, false, 5), c.body) << c.name;
  }
}

TEST(DrillOutput, InchBodiesCarryFourDecimalsEverywhere) {
  // The second peck would reach -0.4 and is held at -0.3.
  DrillParams p = pecked(0, 0.3f, 0.2f, "PreviousPeck");
  p.tool.plunge_rate = 12.5f;
  EXPECT_EQ(generate_drill_gcode(drilling(p, {0}), kOneHole, true, 0.25f),
            "G0 X10.0000 Y20.0000 Z0.2500\n"
            "G1 Z-0.2000 F12.5000\n"
            "G0 Z0.0000\n"
            "G0 Z-0.2000\n"
            "G1 Z-0.3000 F12.5000\n"
            "G0 Z0.2500\n");
}

TEST(DrillOutput, RetractsBetweenHolesAndSkipsWhatCannotBeDrilled) {
  DrillParams p = pecked(0, 5, 2, "PreviousPeck");
  p.peck_enabled = false;
  const std::vector<Shape> shapes{hole(1, 2), no_drill_point(), hole(3, 4)};
  // Index 1 has no drill point and 7 is past the three shapes. Both are passed over before
  // anything is written for them, so only one retract stands between the two drilled holes.
  EXPECT_EQ(generate_drill_gcode(drilling(p, {0, 1, 7, 2}), shapes, false, 5),
            "G0 X1.000 Y2.000 Z5.000\nG1 Z-5.000 F300.000\n"
            "G0 Z5.000\nG0 X3.000 Y4.000 Z5.000\nG1 Z-5.000 F300.000\n"
            "G0 Z5.000\n");
  // A first entry that drills nothing still counts as first: the valid hole
  // after it begins with a retract.
  EXPECT_EQ(generate_drill_gcode(drilling(p, {9, 2}), shapes, false, 5),
            "G0 Z5.000\nG0 X3.000 Y4.000 Z5.000\nG1 Z-5.000 F300.000\nG0 Z5.000\n");
}

TEST(DrillOutput, NothingToDrillGivesAnEmptyBody) {
  const DrillParams p = pecked(0, 5, 2, "PreviousPeck");
  EXPECT_EQ(generate_drill_gcode(drilling(p, {}), kOneHole, false, 5), "");
  // Index 1 is within range here, so it is the absent drill point that leaves the body empty. The
  // closing retract is added only to a body that already has text.
  EXPECT_EQ(generate_drill_gcode(drilling(p, {1}), std::vector<Shape>{no_drill_point(), no_drill_point()}, false, 5), "");
  // The index still names a shape that can be drilled; holding another kind of parameters is
  // enough to give an empty body.
  Toolpath milling = drilling(p, {0});
  milling.params = core::project_store::CncParams{};
  EXPECT_EQ(generate_drill_gcode(milling, kOneHole, false, 5), "");
}

TEST(DrillOutput, ZeroDepthsAreWrittenWithoutSign) {
  // The depth becomes -0.0004, which rounds to zero at three decimals, as does the X of -0.0001.
  // The start depth is not written, since a plain plunge uses only the finish depth.
  DrillParams p = pecked(-0.0f, 0.0004f, 2, "PreviousPeck");
  p.peck_enabled = false;
  EXPECT_EQ(generate_drill_gcode(drilling(p, {0}), std::vector<Shape>{hole(-0.0001f, 0)}, false, 5),
            "G0 X0.000 Y0.000 Z5.000\nG1 Z0.000 F300.000\nG0 Z5.000\n");
}

// A depth, feed or height that is not a number is never written as "Znan"
// or "Z-inf": the body is refused at the first such word.
TEST(DrillOutput, NonFiniteSettingsAreNeverWritten) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float finish;
    float plunge_rate;
    float safe_z;
    bool peck;
    const char* word;
  };
  // A depth that is not finite switches pecking off even where the flag is on, so the bad value
  // arrives at the plain plunge and fails at its Z word. The infinite safe height fails sooner, at
  // the Z of the first move to the hole.
  const Case cases[] = {
      {"NaN depth", kNaN, 300, 5, true, "Z"},
      {"infinite depth", kInf, 300, 5, true, "Z"},
      {"negative infinite depth", -kInf, 300, 5, false, "Z"},
      {"NaN plunge rate", 5, kNaN, 5, false, "F"},
      {"infinite safe height", 5, 300, kInf, true, "Z"},
  };
  for (const Case& c : cases) {
    DrillParams p = pecked(0, c.finish, 2, "PreviousPeck");
    p.peck_enabled = c.peck;
    p.tool.plunge_rate = c.plunge_rate;
    try {
      const std::string body = generate_drill_gcode(drilling(p, {0}), kOneHole, false, c.safe_z);
      // Returning normally is the failure here; the exception has to leave the generator, so no
      // partly written body reaches the caller.
      ADD_FAILURE() << c.name << " wrote:\n" << body;
    } catch (const gcode::NonFiniteNumber& e) {
      EXPECT_EQ(e.word(), c.word) << c.name;
    }
  }
}

// Pecks of 0.001 cannot change a depth near 90 m in 32 bits (a step there
// is 0.0078); the hole is finished in one feed rather than pecked for ever.
TEST(DrillOutput, PecksThatCannotDeepenTheHoleEndIt) {
  // 1000 pecks asked for, well within the limit.
  const DrillParams p = pecked(90'000.0f, 90'001.0f, 0.001f, "PreviousPeck");
  // Taking 0.001 from -90000 rounds back to -90000, so the next depth is not lower and the first
  // feed goes straight to the bottom.
  EXPECT_EQ(generate_drill_gcode(drilling(p, {0}), kOneHole, false, 5),
            "G0 X10.000 Y20.000 Z5.000\nG1 Z-90001.000 F300.000\nG0 Z5.000\n");
}

TEST(DrillOutput, PecksBeyondTheLimitAreRefusedBeforeAnyIsWritten) {
  // Both limits are spelled out in these texts, so changing either constant means changing the
  // text and the cases below.
  const std::string too_many_pecks =
      "(Skipped: this hole would need more than 100000 pecks, so check the peck depth and the depth)\n";
  const std::string too_many_lines =
      "(Skipped: this drilling would need more than 20000000 lines, so check the peck depth and the number of "
      "holes)\n";
  const std::vector<Shape> many_holes(100, hole(1, 2));
  std::vector<std::uint64_t> all_holes(100);
  for (std::uint64_t k = 0; k < 100; ++k) all_holes[k] = k;
  struct Case {
    const char* name;
    DrillParams params;
    std::vector<std::uint64_t> holes;
    std::string refusal;  // empty: the hole is drilled
  };
  // A depth of 100 at 0.001 gives 100000 pecks, exactly the limit, while 101 gives 101000. One
  // such hole counts as 100000 * 3 + 2 = 300002 lines, but a hundred make 30000200, over the
  // 20000000 allowed. The huge depth is refused for its pecks because that count comes before the
  // check of the depth's reach.
  const Case cases[] = {
      {"a thousandth over a metre", pecked(0, 1000, 0.001f, "PreviousPeck"), {0}, too_many_pecks},
      {"a huge depth", pecked(0, 1e30f, 1, "AboveStart"), {0}, too_many_pecks},
      {"just past the limit", pecked(0, 101, 0.001f, "PreviousPeck"), {0}, too_many_pecks},
      {"at the limit", pecked(0, 100, 0.001f, "PreviousPeck"), {0}, ""},
      {"at the limit in a hundred holes", pecked(0, 100, 0.001f, "PreviousPeck"), all_holes, too_many_lines},
  };
  for (const Case& c : cases) {
    const std::string body = generate_drill_gcode(drilling(c.params, c.holes), many_holes, false, 5);
    if (c.refusal.empty()) {
      EXPECT_EQ(body.find("Skipped"), std::string::npos) << c.name;
      // The depth is built up by repeated 32-bit subtraction, yet the last feed must still print
      // the finish depth, since each step is held at the bottom and the loop stops within 0.0001
      // of it.
      EXPECT_TRUE(body.ends_with("G1 Z-100.000 F300.000\nG0 Z5.000\n")) << c.name;
    } else {
      EXPECT_EQ(body, c.refusal) << c.name;
    }
  }

  // Without pecking the same hole is one feed.
  DrillParams plunged = pecked(0, 1000, 0.001f, "PreviousPeck");
  // The peck count is checked only when pecking runs, so the tiny step-down no longer matters.
  plunged.peck_enabled = false;
  EXPECT_EQ(generate_drill_gcode(drilling(plunged, {0}), kOneHole, false, 5),
            "G0 X10.000 Y20.000 Z5.000\nG1 Z-1000.000 F300.000\nG0 Z5.000\n");
}

// The clearance height has no range, but a retract more than 100 m up is
// out of every machine's travel: the hole is refused, not written.
TEST(DrillOutput, AClearanceHeightBeyondAnyMachineIsRefused) {
  const std::string refusal =
      "(Skipped: this hole's retract reaches more than 100 m from the origin, so check the peck clearance height)\n";
  struct Case {
    const char* name;
    float clearance;
    const char* mode;
    bool peck;
    bool inch;
    bool refused;
  };
  // The height is checked only when pecking runs with the AboveStart mode, so a kilometre passes
  // where no retract would use it. The reach is the same length in both units: 3000 inches are
  // 76200 mm, within 100 m, and 5000 inches are 127000 mm, beyond it.
  const Case cases[] = {
      {"a usual height", 2.0f, "AboveStart", true, false, false},
      {"high but within reach", 99'999.0f, "AboveStart", true, false, false},
      {"a kilometre", 1e6f, "AboveStart", true, false, true},
      {"a kilometre in any letter case", 1e6f, "abovestart", true, false, true},
      {"a kilometre down is never written", -1e6f, "AboveStart", true, false, false},
      {"a kilometre, unused by previous-peck retracts", 1e6f, "PreviousPeck", true, false, false},
      {"a kilometre, unused without pecking", 1e6f, "AboveStart", false, false, false},
      {"3000 inches are within reach", 3000.0f, "AboveStart", true, true, false},
      {"5000 inches are not", 5000.0f, "AboveStart", true, true, true},
  };
  for (const Case& c : cases) {
    DrillParams p = pecked(0, 5, 2, c.mode);
    p.peck_clearance_z = c.clearance;
    p.peck_enabled = c.peck;
    const std::string body = generate_drill_gcode(drilling(p, {0}), kOneHole, c.inch, 5);
    if (c.refused) {
      EXPECT_EQ(body, refusal) << c.name;
    } else {
      EXPECT_EQ(body.find("Skipped"), std::string::npos) << c.name;
      // The prefix stops after one decimal so that it fits both X10.000 and the inch form
      // X10.0000.
      EXPECT_TRUE(body.starts_with("G0 X10.0")) << c.name << "\n" << body;
    }
  }
}

}  // namespace drill_output_tests
}  // namespace core::gcode::drill_output
