/*
 * Feeds small programs through the two compaction passes and compares the whole output text, so
 * spacing and line ends are checked along with the dropped words. The block number helper is
 * tested alone.
 */
#include "core/gcode/text/modal_feed.hpp"

#include <gtest/gtest.h>

namespace core::gcode::modal_feed {
namespace modal_feed_tests {

struct Case {
  const char* name;
  const char* in;
  const char* out;
};

// A line that keeps its feed word is copied as it stands; one that loses it is rebuilt from its
// trimmed text, and the blanks on both sides of the word go too, hence "G1X20". An F word that
// cannot be read is passed over: in "F5 F1.2.3" it is F5 that gets compared and removed.
TEST(ModalFeed, RepeatedFeedWordsGo) {
  const Case cases[] = {
      {"repeat dropped", "G1 X10 F500\nG1 X20 F500\n", "G1 X10 F500\nG1 X20\n"},
      {"block number kept", "G1 X10 F500\nN20 G1 X20 F500\n", "G1 X10 F500\nN20 G1 X20\n"},
      {"word before another word", "G1 X10 F500\nG1 F500 X20\n", "G1 X10 F500\nG1X20\n"},
      {"changed feed kept and tracked", "G1 X1 F500\nG1 X2 F600\nG1 X3 F600\nG1 X4 F500\n",
       "G1 X1 F500\nG1 X2 F600\nG1 X3\nG1 X4 F500\n"},
      {"same float value", "G1 X1 F500\nG1 X2 F500.0\n", "G1 X1 F500\nG1 X2\n"},
      {"lone feed line neither sets nor resets", "G1 X1 F500\nF600\nG1 X2 F500\n", "G1 X1 F500\nF600\nG1 X2\n"},
      {"G17 and G10 are not motion", "G17 F500\nG10 F500\nG1 X1 F500\nG17 F500\n",
       "G17 F500\nG10 F500\nG1 X1 F500\nG17 F500\n"},
      {"packed words are motion", "G1X5F100\nG01X6F100\n", "G1X5F100\nG01X6\n"},
      {"comments untouched", "G1 X1 F500\n(F500)\nG1 X2 F500\n", "G1 X1 F500\n(F500)\nG1 X2\n"},
      {"arc words", "G2 X1 Y1 I1 J0 F300\ng3 X0 Y0 I-1 J0 f300\n", "G2 X1 Y1 I1 J0 F300\ng3 X0 Y0 I-1 J0\n"},
      {"leading white space dropped on rewrite", "G1 X1 F5\n  G1 X2 F5\n", "G1 X1 F5\nG1 X2\n"},
      {"unreadable last word: earlier one used", "G1 X1 F5\nG1 X2 F5 F1.2.3\n", "G1 X1 F5\nG1 X2F1.2.3\n"},
      {"trailing blank accepted", "G1 X1 Y1 F500 \nG1 X2 Y2 F500 \n", "G1 X1 Y1 F500 \nG1 X2 Y2\n"},
      {"carriage returns become line feeds", "G1 X1 F5\r\nG1 X2 F5\r\r\n", "G1 X1 F5\nG1 X2\n"},
      {"no final line feed added", "G1 X1 F5\nG1 X2 F5", "G1 X1 F5\nG1 X2"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_redundant_modal_feed_rates(c.in), c.out) << c.name;
}

// Heights are compared with the last rapid kept, not the last one dropped. After Z5, Z5.00006 is
// dropped; Z5.00012 is then 0.00012 away from 5 and stays, though it is only 0.00006 from the
// dropped line. Empty and comment lines leave the height in force, while other motion clears it.
TEST(ModalFeed, RepeatedRapidsToZGo) {
  const Case cases[] = {
      {"comment between", "G0 Z5\n(note)\nG0 Z5\nG1 X1 F5\n", "G0 Z5\n(note)\nG1 X1 F5\n"},
      {"empty line between", "G0 Z5\n\nG0 Z5\n", "G0 Z5\n\n"},
      {"within 0.0001", "G0 Z5\nG0 Z5.00005\n", "G0 Z5\n"},
      {"0.001 apart", "G0 Z5\nG0 Z5.001\n", "G0 Z5\nG0 Z5.001\n"},
      {"XZ rapid never dropped", "G0 Z5\nG0 X0 Z5\n", "G0 Z5\nG0 X0 Z5\n"},
      {"motion between", "G0 Z5\nG1 X1 F5\nG0 Z5\n", "G0 Z5\nG1 X1 F5\nG0 Z5\n"},
      {"dropped line keeps the first", "G0 Z5\nG0 Z5.00006\nG0 Z5.00012\n", "G0 Z5\nG0 Z5.00012\n"},
      {"G00 and block numbers", "N1 G00 Z5\nN2 g0 z5\n", "N1 G00 Z5\n"},
      {"feeds stripped afterwards", "G0 Z5\r\nG1 X1 F5\r\nG0 Z5\r\nG1 X2 F5\r\n", "G0 Z5\nG1 X1 F5\nG0 Z5\nG1 X2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(compact_posted_motion(c.in), c.out) << c.name;
}

TEST(ModalFeed, WithoutLineNumber) {
  EXPECT_EQ(without_line_number("N20 G1 X1"), "G1 X1");
  // No blank is needed after the digits, but without a digit, or away from the start of the line,
  // the N stays.
  EXPECT_EQ(without_line_number("n7G0"), "G0");
  EXPECT_EQ(without_line_number("N G1"), "N G1");
  EXPECT_EQ(without_line_number("G1 N20"), "G1 N20");
}

}  // namespace modal_feed_tests
}  // namespace core::gcode::modal_feed
