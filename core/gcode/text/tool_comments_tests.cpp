/*
 * Checks the tool comment lines in both directions against tables of cases. The small builders
 * flat, vbit and change make the expected tools, and expect_same_tool compares every field of two
 * tools. The first test writes each tool, compares the exact text and reads that same text back;
 * the second reads handwritten lines, including malformed ones. The last two cover the simulator
 * prefix test and the refusal of numbers that are not finite.
 */
#include "core/gcode/text/tool_comments.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::tool_comments {
namespace tool_comments_tests {

using Kind = ToolComment::Kind;

// Leaves kind at its default, Flat, so a change of that default in ToolComment would break these
// cases.
ToolComment flat(float diameter) {
  ToolComment t;
  t.diameter = diameter;
  return t;
}

ToolComment vbit(float angle, float tip, float max, bool ball) {
  ToolComment t;
  t.kind = Kind::VBit;
  t.angle_deg = angle;
  t.tip_diameter = tip;
  t.diameter = max;
  t.ball = ball;
  return t;
}

ToolComment change(std::string name) {
  ToolComment t;
  t.kind = Kind::VbitChange;
  t.tool_name = std::move(name);
  return t;
}

// Numbers compared as the floats they were written from: the text holds the
// float's shortest digits, which read back as a double near, not at, it.
void expect_same_tool(const ToolComment& got, const ToolComment& want, const std::string& where) {
  EXPECT_EQ(got.kind, want.kind) << where;
  // For example, 6.35f is held as the double 6.349999904632568 while the text "6.35" reads back as
  // the double 6.35; the two are equal only once both are narrowed to float.
  EXPECT_EQ(static_cast<float>(got.diameter), static_cast<float>(want.diameter)) << where;
  EXPECT_EQ(static_cast<float>(got.angle_deg), static_cast<float>(want.angle_deg)) << where;
  EXPECT_EQ(static_cast<float>(got.tip_diameter), static_cast<float>(want.tip_diameter)) << where;
  EXPECT_EQ(got.ball, want.ball) << where;
  EXPECT_EQ(got.tool_name, want.tool_name) << where;
}

TEST(ToolComments, WrittenLinesReadBackTable) {
  struct Case {
    ToolComment tool;
    const char* text;
    // Kept apart from `tool` because a round trip may lose data: a ball nose written with TIP=0.5
    // reads back with a tip of 0, and the name "V (90) 50%" comes back as "V [90] 50pct".
    ToolComment read;  // what the line gives back
  };
  const std::vector<Case> cases = {
      {flat(6.35f), "(SIM_TOOL_DIAMETER=6.35)", flat(6.35f)},
      {flat(3.0f), "(SIM_TOOL_DIAMETER=3)", flat(3.0f)},
      {vbit(90.0f, 0.0f, 6.35f, false), "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)", vbit(90.0f, 0.0f, 6.35f, false)},
      {vbit(60.0f, 0.2f, 12.0f, false), "(SIM_VBIT_ANGLE=60 TIP=0.2 MAX=12)", vbit(60.0f, 0.2f, 12.0f, false)},
      // Small values are written without an exponent, which would not read.
      {vbit(30.0f, 0.00001f, 0.25f, false), "(SIM_VBIT_ANGLE=30 TIP=0.00001 MAX=0.25)",
       vbit(30.0f, 0.00001f, 0.25f, false)},
      // A tapered ball nose cuts from a point; its TIP is written, not read.
      {vbit(90.0f, 0.5f, 6.35f, true), "(SIM_VBIT_ANGLE=90 TIP=0.5 MAX=6.35 BALL=1)", vbit(90.0f, 0.0f, 6.35f, true)},
      {change("60 deg V-bit"), "(Tool change \xE2\x80\x94 V-bit: 60 deg V-bit)", change("60 deg V-bit")},
      // The name cannot close the comment early.
      {change("V (90) 50%"), "(Tool change \xE2\x80\x94 V-bit: V [90] 50pct)", change("V [90] 50pct")},
  };
  for (const Case& c : cases) {
    const std::string text = write_tool_comment(c.tool);
    EXPECT_EQ(text, c.text);
    const std::optional<ToolComment> read = read_tool_comment(text);
    // ASSERT rather than EXPECT, since the next line dereferences `read`; a failure here ends the
    // whole test, so later cases are not run.
    ASSERT_TRUE(read.has_value()) << text;
    expect_same_tool(*read, c.read, text);
  }
}

TEST(ToolComments, LinesReadTable) {
  struct Case {
    const char* line;
    // Holds nullopt where the line must be refused, so each entry tests either the values read or
    // the refusal itself.
    std::optional<ToolComment> read;
  };
  const std::vector<Case> cases = {
      {"  (SIM_TOOL_DIAMETER=6)\t", flat(6.0f)},
      {"(SIM_TOOL_DIAMETER=6", flat(6.0f)},  // an unclosed line still names its tool
      {"(SIM_VBIT_ANGLE=60 MAX=6 BALL=1)", vbit(60.0f, 0.0f, 6.0f, true)},
      {"(SIM_VBIT_ANGLE=60 MAX=6)", std::nullopt},  // no TIP
      {"(SIM_VBIT_ANGLE=60 TIP=0)", std::nullopt},  // no MAX
      {"(SIM_VBIT_ANGLE TIP=0 MAX=6)", std::nullopt},
      {"(SIM_TOOL_DIAMETER=-6)", std::nullopt},
      {"(SIM_TOOL_DIAMETER=1.2.3)", std::nullopt},
      {"(SIM_TOOL_DIAMETER=.)", std::nullopt},
      {"(SIM_TOOL_DIAM)", std::nullopt},
      {"(SIM_FOO=1)", std::nullopt},
      {"G1 X1 (SIM_TOOL_DIAMETER=6)", std::nullopt},
      {"(Finishing pass here)", std::nullopt},
      {"\t(Tool change \xE2\x80\x94 V-bit: 60 deg)  ", change("60 deg")},
      {"(Tool change \xE2\x80\x94 V-bit:x", change("x")},
      {"(note)(Tool change \xE2\x80\x94 V-bit: x)", std::nullopt},
      {"(Tool change - V-bit: x)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ToolComment> read = read_tool_comment(c.line);
    // Once this holds, both optionals have a value or neither does, so the check of `read` below
    // also covers the dereference of c.read.
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.line;
    if (read) expect_same_tool(*read, *c.read, c.line);
  }
}

TEST(ToolComments, SimulatorCommentsAreKnownWhetherReadOrNot) {
  for (const char* line : {"(SIM_FOO=1)", " (SIM_TOOL_DIAM)", "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6)"}) {
    EXPECT_TRUE(is_simulator_comment(line)) << line;
  }
  // The second line has the prefix only after a G word, and the third is a tool line that
  // read_tool_comment accepts but that does not open with "(SIM".
  for (const char* line : {"(Finishing pass)", "G0 X1 (SIM_TOOL_DIAMETER=6)", "(Tool change \xE2\x80\x94 V-bit: x)"}) {
    EXPECT_FALSE(is_simulator_comment(line)) << line;
  }
}

TEST(ToolComments, NonFiniteNumbersAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Puts the bad number in different fields: the only one of a flat tool, the first of a V-bit,
  // and the last of a V-bit, which is reached after the angle and tip have been appended.
  for (const ToolComment& tool : {flat(inf), vbit(nan, 0.0f, 6.0f, false), vbit(90.0f, 0.0f, -inf, false)}) {
    EXPECT_THROW(write_tool_comment(tool), gcode::NonFiniteNumber);
  }
}

}  // namespace tool_comments_tests
}  // namespace core::gcode::tool_comments
