/*
 * Checks the number writers, statement writers, tool geometry, V-bit pocket settings and unit
 * choice against tables of worked cases. Most tests start from one small millimetre configuration
 * and change only the fields a case needs. Expected texts are compared in full, so a changed
 * digit, sign or line feed shows up, and each table row carries its name or text into the failure
 * message.
 */
#include "core/gcode/text/gcode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <stdexcept>

#include "core/document/toolpath/tool_info.hpp"
#include "core_types/units.hpp"

namespace core::gcode::gcode {
namespace gcode_tests {

using tool_compensation::ProfileType;

// Sets only what these tests read; the rest stays zero or false. The profile is not a pocket, so
// pocket behaviour appears only where a case asks for it. Decimals are set by hand because
// choosing the unit does not change them.
GCodeConfig mm_config() {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000.0f;
  c.profile_type = ProfileType::Outside;
  return c;
}

TEST(LengthText, RoundsTheExactFloatWithTiesToEven) {
  struct Case {
    const char* name;
    float value;
    std::uint64_t decimals;
    const char* text;
  };
  // The expected digits follow the stored float, not the literal: 1.0005f lies just below 1.0005
  // and gives 1.000. Real ties need values that binary holds exactly, such as 2.5, 3.5 and 0.125,
  // and these go to the even digit.
  const Case cases[] = {
      {"nearest float below 1.0005", 1.0005f, 3, "1.000"},
      {"tiny negative rounds to an unsigned zero", -0.0001f, 3, "0.000"},
      {"negative zero", -0.0f, 2, "0.00"},
      {"negative zero at 0 decimals", -0.4f, 0, "0"},
      {"tiny negative that does not round to zero", -0.0006f, 3, "-0.001"},
      {"tie to even down", 2.5f, 0, "2"},
      {"tie to even up", 3.5f, 0, "4"},
      {"no point at 0 decimals", -12.75f, 0, "-13"},
      {"exact tie at 2 decimals", 0.125f, 2, "0.12"},
      {"trailing zeros kept", 1.0f, 4, "1.0000"},
      {"large value without exponent", 1e20f, 1, "100000002004087734272.0"},
      {"exact binary digits shown", 0.1f, 12, "0.100000001490"},
  };
  for (const Case& c : cases) {
    // Starting from "X" shows that the writer appends and keeps the text already there.
    std::string out = "X";
    append_length(out, c.value, c.decimals);
    EXPECT_EQ(out, std::string("X") + c.text) << c.name;
  }
}

TEST(LengthText, DecimalsBeyondTheLimitAreAFault) {
  std::string out;
  append_length(out, 1.0f, kMaxDecimals);
  // One digit, the point and 65535 decimals.
  EXPECT_EQ(out.size(), 2 + kMaxDecimals);
  EXPECT_EQ(out.substr(0, 6), "1.0000");
  try {
    append_length(out, 1.0f, kMaxDecimals + 1);
    FAIL() << "no fault";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Formatting argument out of range");
  }
  GCodeConfig c = mm_config();
  // One past the limit, to show that the configuration's own decimals reach the same check through
  // fmt.
  c.decimals = 65536;
  EXPECT_THROW(c.fmt(1.0f), std::out_of_range);
}

// A NaN or an infinity has no program text: each writer refuses it, names
// the word it was meant for and leaves the text as it was.
TEST(NumberText, NonFiniteValuesAreRefusedNamingTheWord) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    const char* before;
    float value;
    const char* word;
  };
  // The word comes only from the letters at the very end, so earlier lines and words do not count,
  // and a closing blank leaves it empty.
  const Case cases[] = {
      {"NaN depth", "G1 Z", kNaN, "Z"},
      {"infinite X", "G0 X1.000 Y2.000\nG1 X", kInf, "X"},
      {"negative infinity", "G2 X1.000 I", -kInf, "I"},
      {"number on its own", "", kNaN, ""},
      {"after a blank", "G1 X1.000 ", kInf, ""},
  };
  using Writer = void (*)(std::string&, float);
  // Lambdas without captures convert to a plain function pointer, which lets writers with
  // different parameters share one loop.
  const std::pair<const char*, Writer> writers[] = {
      {"length", [](std::string& out, float v) { append_length(out, v, 3); }},
      {"64-bit length", [](std::string& out, float v) { append_length64(out, static_cast<double>(v), 3); }},
      {"feed", [](std::string& out, float v) { append_feed(out, v); }},
  };
  for (const auto& [writer_name, write] : writers) {
    for (const Case& c : cases) {
      std::string out = c.before;
      try {
        write(out, c.value);
        ADD_FAILURE() << writer_name << ", " << c.name << ": wrote " << out;
      } catch (const NonFiniteNumber& e) {
        EXPECT_EQ(e.word(), c.word) << writer_name << ", " << c.name;
        EXPECT_NE(std::string(e.what()).find("not finite"), std::string::npos) << e.what();
      }
      // Compared after the throw: a refused number must leave no partial digits or sign behind.
      EXPECT_EQ(out, c.before) << writer_name << ", " << c.name;
    }
  }
  GCodeConfig config = mm_config();
  std::string line;
  // The bad value is the last of three, so X and Y are already in `line` when the feed is refused.
  // Only the throw is checked here, not the text.
  EXPECT_THROW(config.write_g1_xy_f(line, 1.0f, 2.0f, kNaN), NonFiniteNumber);
  EXPECT_THROW(config.write_g0_z(line, -kInf), NonFiniteNumber);
  EXPECT_THROW((void)config.fmt(kNaN), NonFiniteNumber);
}

TEST(FeedText, ShortestFormWithoutExponent) {
  struct Case {
    float feed;
    const char* text;
  };
  // These reach each placement of the point: 1000.5f inside the digits, 1e-7f before them, 1e20f
  // after them with zeros filled in. 16777216 has eight digits and eight whole places, so it is
  // the boundary where no zero is added.
  const Case cases[] = {
      {1000, "1000"}, {1000.5f, "1000.5"},  {833.3333f, "833.3333"},          {0.25f, "0.25"},
      {-0.0f, "0"},   {1e-7f, "0.0000001"}, {1e20f, "100000000000000000000"}, {16777216.0f, "16777216"}};
  for (const Case& c : cases) {
    std::string out;
    append_feed(out, c.feed);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

TEST(StatementWriters, WordsAndLineFeeds) {
  GCodeConfig c = mm_config();
  std::string out;
  c.write_g0_xy(out, 1, -2.5f);
  c.write_g0_z(out, 5);
  c.write_g1_xy_f(out, 0.0005f, 10, 1000.5f);
  // 0.0005f is stored slightly above the tie, so it rounds up to 0.001. The feed keeps its single
  // decimal while the lengths are padded to three.
  EXPECT_EQ(out, "G0 X1.000 Y-2.500\nG0 Z5.000\nG1 X0.001 Y10.000 F1000.5\n");
  c.decimals = 4;
  EXPECT_EQ(c.fmt(-0.00005f), "0.0000");  // the nearest float lies just inside the tie
}

TEST(ContactDiameter, ConeBallAndFlatTools) {
  struct Case {
    const char* name;
    float vbit_angle, tip, tool, cutter;
    bool ball, tapered_ball;
    float depth, want;
  };
  // Half of 90° has a tangent of 1, so depth 1 gives radius 1 and diameter 2, and a 1 mm flat tip
  // makes it 3. At depth 5 the cone would be 10 wide and is capped at 6. The ball of radius 3 at
  // depth 1 has the half-chord sqrt(2·3·1 - 1) = sqrt(5). In the last row 0.5 of the depth lies on
  // the sphere and the other 1.0 on the cone.
  const Case cases[] = {
      {"90° V-bit at -1", 90, 0, 6, 6, false, false, -1, 2},
      {"90° V-bit capped at the tool", 90, 0, 6, 6, false, false, -5, 6},
      {"flat tip adds its width", 90, 1, 6, 6, false, false, -1, 3},
      {"ball nose at depth 1", 0, 0, 6, 6, true, false, 1, 2 * std::sqrt(5.0f)},
      {"ball nose below its radius", 0, 0, 6, 6, true, false, 4, 6},
      {"ball nose at the surface", 0, 0, 6, 6, true, false, 0, 0},
      {"flat end mill", 0, 0, 6, 5.5f, false, false, -3, 5.5f},
      {"cutter diameter when the tool has none", 90, 0, 0, 4, false, false, -10, 4},
      // 60° cone with a 2 mm ball tip: on the sphere until depth a(1 - sin 30°) = 0.5.
      {"tapered ball on its sphere", 60, 2, 6, 6, false, true, 0.25f, 2 * std::sqrt(2 * 0.25f - 0.0625f)},
      {"tapered ball on its cone", 60, 2, 6, 6, false, true, 1.5f,
       2 * (std::cos(30 * 0.017453292f) + 1.0f * std::tan(30 * 0.017453292f))},
  };
  for (const Case& c : cases) {
    GCodeConfig g = mm_config();
    g.vbit_angle = c.vbit_angle;
    g.tip_diameter = c.tip;
    g.tool_diameter = c.tool;
    g.cutter_diameter = c.cutter;
    g.ball_nose = c.ball;
    g.tapered_ball_nose = c.tapered_ball;
    // A tolerance is needed because the cone cases go through float sine, cosine and tangent.
    EXPECT_NEAR(g.contact_diameter_at_cut_depth(c.depth), c.want, 1e-5f) << c.name;
  }
}

TEST(VbitPocketStepOvers, FromTheTool) {
  struct Case {
    const char* name;
    ProfileType type;
    const char* tool_name;
    float angle, clearance, diameter, step_over;
    bool changed;
    float want_step_over, want_finish;
  };
  // Unchanged rows expect 9 and 0, the values held before the call. The end mill row has both a
  // V-bit name and an angle, so it proves that the end mill check comes first. In the last row 20%
  // of a zero diameter is 0, and both step-overs rise to the 1e-4 floor.
  const Case cases[] = {
      {"clearance unset: 20% of the diameter", ProfileType::Pocket, "60 V-bit", 0, 0, 6, 2, true, 1.2f, 1.2f},
      {"finish step-over under the clearance", ProfileType::Pocket, "60 V-bit", 0, 0, 6, 0.5f, true, 1.2f, 0.5f},
      {"clearance set", ProfileType::Pocket, "vcarve tool", 0, 3, 6, 1, true, 3, 1},
      {"angle without a V-bit name", ProfileType::Pocket, "Engraver", 30, 0, 1, 0.1f, true, 0.2f, 0.1f},
      {"end mill name wins", ProfileType::Pocket, "V-bit end mill", 60, 2, 6, 1, false, 9, 0},
      {"no V-bit at all", ProfileType::Pocket, "Flat", 0, 2, 6, 1, false, 9, 0},
      {"not a pocket", ProfileType::Inside, "V-bit", 60, 2, 6, 1, false, 9, 0},
      {"tiny tool floors at 1e-4", ProfileType::Pocket, "V-bit", 0, 0, 0, 0, true, 1e-4f, 1e-4f},
  };
  for (const Case& c : cases) {
    GCodeConfig g = mm_config();
    g.profile_type = c.type;
    // A value no changed row expects, so a call that wrongly does nothing cannot pass.
    g.step_over = 9;
    core::project_store::ToolInfo tool;
    tool.name = c.tool_name;
    tool.included_angle_deg = c.angle;
    tool.clearance_step_over = c.clearance;
    tool.diameter = c.diameter;
    tool.step_over = c.step_over;
    g.apply_vbit_pocket_step_overs_from_tool(tool);
    EXPECT_FLOAT_EQ(g.step_over, c.want_step_over) << c.name;
    EXPECT_FLOAT_EQ(g.finish_step_over, c.want_finish) << c.name;
    EXPECT_EQ(g.shaped_cutter, c.changed) << c.name;
    EXPECT_EQ(g.vbit_pocket_valleys, c.changed) << c.name;
  }
}

// Texts that name a unit reach the settings only through unit_of_text: the
// short name "in" alone selects inches, as the precision always has.
TEST(UnitText, OnlyTheExactShortNameOfInchesIsInches) {
  using core_types::units::Unit;
  const struct {
    const char* text;
    // Upper case, the longer word and a trailing blank all fall to millimetres, since the text is
    // neither folded nor trimmed.
    Unit want;
  } cases[] = {{"in", Unit::Inch},        {"mm", Unit::Millimeter}, {"", Unit::Millimeter},
               {"IN", Unit::Millimeter},  {"inch", Unit::Millimeter}, {"in ", Unit::Millimeter}};
  for (const auto& c : cases) {
    GCodeConfig g = mm_config();
    g.unit = unit_of_text(c.text);
    EXPECT_EQ(g.unit, c.want) << '"' << c.text << '"';
    EXPECT_EQ(g.is_inch(), c.want == Unit::Inch) << '"' << c.text << '"';
    // The name comes from the stored unit, not from the input, so "inch" reads back as "mm".
    EXPECT_EQ(g.unit_text(), c.want == Unit::Inch ? "in" : "mm") << '"' << c.text << '"';
  }
}

}  // namespace gcode_tests
}  // namespace core::gcode::gcode
