/*
 * Runs the plunge rewrite over short G-code bodies and compares whole output strings, so a changed
 * blank or line ending fails as surely as a missing rapid. The first three tests call
 * rapid_to_plunge_height, mostly with a height of 2 written with three decimals. The last drives
 * Rewrite::line directly and checks the digits and written units it hands back for each word.
 */
#include "core/gcode/passes/plunge_height.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::plunge_height {
namespace plunge_height_tests {

struct Case {
  const char* name;
  const char* in;
  const char* out;
};

// The written height 2.000 gives limits of 1.9999 and 2.0001: a plunge must start above the upper
// one and end below the lower. So a start at Z2.00005 or an end at Z1.99995 changes nothing, while
// an end at Z1.5 gets the rapid. G53 makes the height unknown; the G1 Z-1 after it only records a
// Z, and the next descent from Z10 is rewritten.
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
      {"G words with a leading zero or a point", "G00 Z10\nG1. Z-1 F300\nG0 Z5\nG001 Z-1\n",
       "G00 Z10\nG0 Z2.000\nG1. Z-1 F300\nG0 Z5\nG0 Z2.000\nG001 Z-1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rapid_to_plunge_height(c.in, 3, 2.0f), c.out) << c.name;
}

// Each tail follows a plunge that would get a rapid on its own, so equality with the input shows
// that one late line discards what was found before it. G91 and G54 are refused by value, M3 Z5
// for mixing an M word with an axis, and G1 Z1-2 for a number that does not read.
TEST(PlungeHeight, AnythingOutsideTheSubsetLeavesTheBodyUnchanged) {
  const char* tails[] = {
      "G91\n",          "G54\n",         "O100\n",         "M3 Z5\n",       "G1 Z-1 E5\n",
      "D1\n",           "G28 X0\n",      "G95\n",          "G1.5 Z1\n",     "G1 X#1\n",
      "G1 Z\n",         "G1 Z1-2\n",     "X5 G91\n",       "/G1 Z-1\n",     "G1 X1 M5\n",
      "G091\n",         "G9 1\n",        "G-1\n",          "G1-\n",         "G95.0\n",
  };
  for (const char* tail : tails) {
    const std::string body = std::string("G0 Z10\nG1 Z-1 F300\n") + tail;
    EXPECT_EQ(rapid_to_plunge_height(body, 3, 2.0f), body) << tail;
  }
  // Before any motion word, axis and other words cannot be placed.
  EXPECT_EQ(rapid_to_plunge_height("Z10\nG1 Z-1 F300\n", 3, 2.0f), "Z10\nG1 Z-1 F300\n");
  // 90.1 is one of the few fractional G values accepted. Its line has neither motion nor Z, so Z10
  // stays known and the plunge is still found.
  EXPECT_EQ(rapid_to_plunge_height("G0 Z10\nG90.1\nG1 Z-1\n", 3, 2.0f), "G0 Z10\nG90.1\nG0 Z2.000\nG1 Z-1\n");
}

TEST(PlungeHeight, UnusableHeightsLeaveTheBodyUnchanged) {
  const char* body = "G0 Z10\nG1 Z-1 F300\n";
  for (float h : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(rapid_to_plunge_height(body, 3, h), body) << h;
  }
  EXPECT_EQ(rapid_to_plunge_height(body, 65536, 2.0f), body);
  // Without decimals 2.4 is written as Z2, and the start and end limits come from that written 2.
  EXPECT_EQ(rapid_to_plunge_height(body, 0, 2.4f), "G0 Z10\nG0 Z2\nG1 Z-1 F300\n");
}

// A word's number as the line reading gives it beside the digits: its
// written units, or none where the written digits cannot be told from the
// text or the word's letter is not one that is written again.
struct WordNumber {
  std::string_view digits;
  // Whole steps of the last written decimal: 1.5 at three decimals is 1500.
  std::optional<std::uint64_t> units;
  // Kept apart from the units so that -0 still shows its sign.
  bool negative = false;
};

TEST(PlungeHeight, LinesReadOnceGiveTheWrittenDigitsOfTheirNumbers) {
  const struct {
    const char* line;
    bool outside;
    std::vector<WordNumber> words;
  } cases[] = {
      {"G1 X1.5 y-0.25 Z-1", false, {{"1", {}}, {"1.5", 1500}, {"-0.25", 250, true}, {"-1", 1000, true}}},
      // The digits cannot be told (a halfway point) but the number reads.
      {"G1 X1.2345 F1200.5", false, {{"1", {}}, {"1.2345", {}}, {"1200.5", {}}}},
      {"G2 X1 Y0 I-1.0004 J0 S12000", false,
       {{"2", {}}, {"1", 1000}, {"0", 0}, {"-1.0004", 1000, true}, {"0", 0}, {"12000", 12000000}}},
      {"G1 X-0 F+300", false, {{"1", {}}, {"-0", 0, true}, {"+300", {}}}},
      {"G1 X. Y1", true, {}},
      {"G1 X1-2 Y3", true, {}},
  };
  for (const auto& c : cases) {
    Rewrite rewrite(3, 2.0f);
    std::array<std::string_view, 12> digits;
    // Entries start empty and those of other letters are left alone, so the entry of a G word must
    // still be empty afterwards.
    std::array<std::optional<program_reader::scan::WrittenDigits>, 12> written;
    // Three decimals for lengths, none for F: 1200.5 is then halfway between 1200 and 1201, as
    // X1.2345 is between 1.234 and 1.235.
    const Rewrite::WrittenNumbers numbers{3, 0, written};
    std::size_t count = 0;
    const Rewrite::Step step = rewrite.line(c.line, digits, count, &numbers);
    EXPECT_EQ(step.outside, c.outside) << c.line;
    if (c.outside) continue;
    // Must stop the test on a mismatch, since the loop below indexes c.words up to count.
    ASSERT_EQ(count, c.words.size()) << c.line;
    for (std::size_t k = 0; k < count; ++k) {
      const WordNumber& want = c.words[k];
      EXPECT_EQ(digits[k], want.digits) << c.line << " word " << k;
      if (!want.units) {
        EXPECT_FALSE(written[k].has_value()) << c.line << " word " << k;
        continue;
      }
      ASSERT_TRUE(written[k].has_value()) << c.line << " word " << k;
      EXPECT_EQ(written[k]->units, *want.units) << c.line << " word " << k;
      EXPECT_EQ(written[k]->negative, want.negative) << c.line << " word " << k;
    }
  }
}

}  // namespace plunge_height_tests
}  // namespace core::gcode::plunge_height
