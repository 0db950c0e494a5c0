/*
 * Checks the number trimming and the compaction through the two free functions, comparing whole
 * output texts. A body is built from a list of lines, and the expected text is built the same way,
 * so a dropped line or a missing line feed fails the comparison. Tables cover the single rules;
 * two longer bodies show the state carried from line to line, with modal groups on and off.
 */
#include "core/gcode/saving/laser_compaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::gcode::format_toolpaths_for_saving::laser_compaction {
namespace laser_compaction_tests {

// An empty list gives an empty text, which the empty-body case relies on.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(TrimNumber, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "-0" has no point and so stays as it is, while "-0.0" is trimmed and loses its sign.
  const Case cases[] = {
      {"10.500", "10.5"}, {"2.000", "2"},  {"0.000", "0"}, {"-0.000", "0"}, {".000", "0"},    {"-0.50", "-0.5"},
      {"100", "100"},     {"-0", "-0"},    {"-0.0", "0"},  {"1.050", "1.05"}, {"100.00", "100"}, {"-12.", "-12"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_number(c.in), c.out) << c.in;
}

TEST(CompactLaserMotion, RasterLinesLoseRepeatedWords) {
  const std::string body = joined({
      "G0 X0.000 Y0.000 S0 F6000.000",
      "G1 X10.000 Y0.000 S300 F1500.000",
      "G1 X20.000 Y0.000 S300 F1500.000",
      "G1 X20.000 Y0.000 S0 F1500.000",
      "G1 X20.000 Y0.000 S0 F1500.000",
      "M5",
  });
  // Y0 is already held at the second line, so only X, S and F follow its G1. The third line
  // changes X alone and the fourth S alone; the fifth changes nothing and leaves no line. M5 takes
  // the plain form.
  EXPECT_EQ(compact_laser_motion_lines(body, true), joined({
                                                        "G0 X0 Y0 S0 F6000",
                                                        "G1 X10 S300 F1500",
                                                        "X20",
                                                        "S0",
                                                        "M5",
                                                    }));
}

TEST(CompactLaserMotion, LinesThatAreNotPlainMoves) {
  struct Case {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"a feed alone is trimmed and held", {"G1 F1500.0", "G1 X1.000 F1500.000"}, {"G1 F1500", "X1"}},
      {"an arc forgets the axes in force",
       {"G1 X1.000 Y1.000 S100 F500.000", "G2 X2.000 Y2.000 I1.000 J0.000", "G1 X2.000 Y2.000 S100 F500.000"},
       {"G1 X1 Y1 S100 F500", "G2 X2 Y2 I1 J0", "G1 X2 Y2"}},
      {"moves under a modal arc stay plain",
       {"G1 X1.000 Y1.000 S100", "G2 X2.000 Y2.000 I1.000 J0.000", "X3.000 Y3.000 S100.000"},
       {"G1 X1 Y1 S100", "G2 X2 Y2 I1 J0", "X3 Y3 S100"}},
      {"an inline laser-on line holds its power",
       {"G0 X1.000 Y1.000 S0", "M3 I S0.000", "G0 X1.000 Y1.000 S0"},
       {"G0 X1 Y1 S0", "M3 I S0", "X1 Y1"}},
      {"line numbers keep their digits", {"N010 G1 X1.500"}, {"N010 G1 X1.5"}},
      {"several G words take the plain form", {"G90 G1 X1.000", "G1 X1.000"}, {"G90 G1 X1", "X1"}},
      {"a power change without a move stays", {"G1 X1.000 S0", "G1 X1.000 S500.000"}, {"G1 X1 S0", "S500"}},
      {"an unread word is kept as it is", {"G1 X1.000 Yabc"}, {"G1 X1 Yabc"}},
      {"no motion in force yet", {"X1.000 Y2.000"}, {"X1 Y2"}},
      {"lower-case words are read", {"g1 x1.000 s5", "g1 x2.000 s5"}, {"G1 X1 S5", "X2"}},
      {"an empty body", {}, {}},
      {"carriage returns go", {"G1 X1.000\r", "M5\r"}, {"G1 X1", "M5"}},
  };
  for (const Case& c : cases) {
    // Each case gets a new compactor inside the call, so no state leaks from one row to the next,
    // and the name tells which row failed.
    EXPECT_EQ(compact_laser_motion_lines(joined(c.in), true), joined(c.out)) << c.name;
  }
}

// With modal groups off a repeated motion word stays, but repeated axis, S and F words still go.
TEST(CompactLaserMotion, WithoutModalGroupsEveryMoveNamesItsMotion) {
  const std::string body = joined({
      "G0 X0.000 Y0.000 S0 F3000.000",
      "G01 X1.000 Y0.000 S255 F1000.000",
      "G01 X2.000 Y0.000 S0 F1000.000",
      "G01 X2.000 Y0.000 S0 F1000.000",
      "G01 X2.000 Y0.000 S10 F1000.000",
      "X3.000",
  });
  // G01 is read as the number 1 and written G1. The fourth input line repeats the third and is
  // dropped, the fifth keeps G1 before its lone S10, and the bare X3.000 takes G1 from the motion
  // in force.
  EXPECT_EQ(compact_laser_motion_lines(body, false), joined({
                                                         "G0 X0 Y0 S0 F3000",
                                                         "G1 X1 S255 F1000",
                                                         "G1 X2 S0",
                                                         "G1 S10",
                                                         "G1 X3",
                                                     }));
}

}  // namespace laser_compaction_tests
}  // namespace core::gcode::format_toolpaths_for_saving::laser_compaction
