/*
 * Pins down the exact text of the laser bridge, since a changed space, decimal or word order would
 * alter what the machine is sent. Some tests run a whole CNC body through all four passes, so
 * their expected text shows the passes' combined effect. Others call one pass directly, which
 * keeps the later passes from hiding its result. The last test starts from a shape and looks only
 * for fragments, because the CNC writer decides the rest of the text.
 */
#include "core/gcode/laser/cnc_bridge.hpp"

#include <gtest/gtest.h>

namespace core::laser::cnc_bridge {
namespace cnc_bridge_tests {

// The expected strings rest on these values: 20 percent of 1000 gives S200, and three decimals
// give X5.000. The two feeds differ, so a rapid that took the cut feed would show.
LaserOutputSettings settings() {
  LaserOutputSettings s;
  s.unit_text = "mm";
  s.decimals = 3;
  s.power_percent = 20.0f;
  s.max_power_value = 1000;
  s.cut_feed = 6000.0f;
  s.travel_feed = 3000.0f;
  return s;
}

std::string bridge(std::string_view body) { return strip_z_cnc_gcode(body, settings()); }

TEST(CncBridge, MovesThatOnlyServeZDisappear) {
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {"G0 Z5\nG1 Z-0.1 F100\n", ""},
      {"G1 Z-1 F300\n", ""},
      {"G0\n", ""},
      {"\n  \r\n", ""},
      {"G00 Z5\n", ""},
      {"G0 F500\n", "G0 F500\n"},
      // The laser form of "G1 X5 F300": the normal G1 form, the power word
      // before the feed.
      {"G1 X5 Z-1 F300\n", "G1 X5.000 Y0.000 S200 F300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(bridge(c.body), c.expected);
  }
  // Compares the two outputs with each other, so a Z word must leave no trace even if the normal
  // form of a cut changes.
  EXPECT_EQ(bridge("G1 X5 Z-1 F300\n"), bridge("G1 X5 F300\n"));
}

TEST(CncBridge, RapidsGetNoPowerAndTheTravelFeed) {
  EXPECT_EQ(bridge("G0 X1 Y2\n"), "G0 X1 Y2 S0 F3000.000\n");
  // A feed or S word already on the rapid is kept; the defaults fill in only what is absent.
  EXPECT_EQ(bridge("G0 X1 F900\n"), "G0 X1 S0 F900\n");
  EXPECT_EQ(bridge("G0 X1 S7\n"), "G0 X1 S7 F3000.000\n");
  // The second rapid repeats the feed in force and loses it.
  EXPECT_EQ(bridge("G0 X1 Y2\nG0 X3 Y4\r\n"), "G0 X1 Y2 S0 F3000.000\nG0 X3 Y4 S0\n");
}

TEST(CncBridge, CutsGetThePowerWordAndTheCutFeed) {
  // The two cuts meet at a right angle and so stay separate. The first needs its feed because 6000
  // differs from the rapid's 3000; the second repeats 6000 and loses it.
  EXPECT_EQ(bridge("G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y5\n"),
            "G0 X0 Y0 S0 F3000.000\nG1 X10.000 Y0.000 S200 F6000.000\nG1 X10.000 Y5.000 S200\n");
  // An arc with I and J only still cuts.
  EXPECT_EQ(bridge("G2 I5 J0\n"), "G2 I5 J0 S200 F6000.000\n");
  // 33 percent of 255 is 84.15, written as S84. The second line keeps its own S5 and loses only
  // its trailing blank.
  EXPECT_EQ(apply_inline_laser_s_on_cut_moves("G1 X1 F10\nG1 X2 S5 \n\n(c)\n", 33.0f, 255),
            "G1 X1 S84 F10\nG1 X2 S5\n\n(c)\n");
  EXPECT_EQ(apply_inline_laser_s_on_cut_moves("G1 X1\n", -5.0f, 1000), "G1 X1 S0\n");
  EXPECT_EQ(apply_inline_laser_s_on_cut_moves("G1 X1\n", 0.25f, 1000), "G1 X1 S3\n");  // 2.5 rounds up
}

// Positions start at (0, 0), and an absent axis keeps its last value, so "G1 Y5" after X5 ends at
// (5, 5). A reversal lies on the same line but must not merge, or the stretch out to X5 would go
// uncut.
TEST(CncBridge, ColinearMovesMerge) {
  const LaserOutputSettings s = settings();
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"three along one line", "G1 X1 Y1 F300\nG1 X2 Y2 F300\nG1 X3 Y3 F300\n", "G1 X3.000 Y3.000 F300\n"},
      {"a reversal", "G1 X5 Y0 F300\nG1 X2 Y0 F300\n", "G1 X5.000 Y0.000 F300\nG1 X2.000 Y0.000 F300\n"},
      {"a turn", "G1 X5\nG1 Y5\n", "G1 X5.000 Y0.000\nG1 X5.000 Y5.000\n"},
      {"different feeds", "G1 X1 F300\nG1 X2 F400\n", "G1 X1.000 Y0.000 F300\nG1 X2.000 Y0.000 F400\n"},
      {"no feed never conflicts", "G1 X1 F300\nG1 X2\n", "G1 X2.000 Y0.000 F300\n"},
      {"a zero-length move vanishes", "G0 X1 Y1\nG1 X1 Y1 F300\n", "G0 X1 Y1\n"},
      {"an S word ends the run", "G1 X1\nG1 X2 S5\nG1 X3\n", "G1 X1.000 Y0.000\nG1 X2 S5\nG1 X3.000 Y0.000\n"},
      {"comments and rapids keep their place", "G1 X1\n(c)\nG1 X2\nG0 X9\nG1 X10\n",
       "G1 X1.000 Y0.000\n(c)\nG1 X2.000 Y0.000\nG0 X9\nG1 X10.000 Y0.000\n"},
      {"an unreadable X word is dropped", "G0 X4 Y1\nG1 Xabc F5\n", "G0 X4 Y1\n"},
      {"the last X word wins", "G1 X1 X7 Y2\n", "G1 X7.000 Y2.000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge_colinear_consecutive_g1(c.text, s), c.expected);
  }
}

TEST(CncBridge, FlushGivesTheEndOrNothing) {
  std::string out;
  std::optional<ColinearG1Accum> run;
  EXPECT_FALSE(flush_colinear_g1_accum(out, run, 2));
  run = ColinearG1Accum{{"F5", "M8"}, {0, 0}, {1.005, -2}};
  auto end = flush_colinear_g1_accum(out, run, 2);
  ASSERT_TRUE(end);
  // The end comes back unrounded, although the text is written with two decimals.
  EXPECT_EQ(end->first, 1.005);
  EXPECT_FALSE(run);
  EXPECT_EQ(out, "G1 X1.00 Y-2.00 F5 M8\n");  // 1.005 as a 32-bit float lies below the half
}

TEST(CncBridge, FeedsInForceAreSharedByEveryMotion) {
  // 300.0005 is within 0.001 of the arc's 300 and goes. M3 is no motion, so its F301 stays
  // although it repeats the feed, and the unreadable Fx stays too.
  EXPECT_EQ(dedupe_modal_feed_in_motion_lines("G2 X1 I1 F300\nG1 X2 F300.0005\nG1 X3 F301\nM3 F301\nG1 X4 Fx\n"),
            "G2 X1 I1 F300\nG1 X2\nG1 X3 F301\nM3 F301\nG1 X4 Fx\n");
  EXPECT_EQ(dedupe_modal_feed_in_motion_lines("(a)\n\nG0 X1 F5\ng00 x2 f5\n"), "(a)\n\nG0 X1 F5\ng00 x2\n");
}

// The bytes are UTF-8 for U+00A0 and U+2003; both come out as plain blanks.
TEST(CncBridge, WordsSplitAtUnicodeSpace) {
  // A no-break space between words separates them like a blank.
  EXPECT_EQ(bridge("G0\xC2\xA0X1\xE2\x80\x83Y2\n"), "G0 X1 Y2 S0 F3000.000\n");
}

TEST(CncBridge, ShapeCutBecomesItsOutline) {
  core::drawing::Square sq;
  sq.center_x = 5;
  sq.center_y = 5;
  sq.width = 10;
  sq.height = 10;
  const std::string text = on_line_cnc_path_xy_stripped_for_raster(core::drawing::Shape("s", 0, sq), settings());
  EXPECT_EQ(text.find('Z'), std::string::npos) << text;
  EXPECT_NE(text.find("S200"), std::string::npos) << text;
  EXPECT_NE(text.find("G0 "), std::string::npos) << text;
  // The square spans 0 to 10 on both axes. Corners are sought in no particular order, so the cut
  // may start anywhere and run either way.
  for (const char* corner : {"X0.000 Y0.000", "X10.000 Y0.000", "X10.000 Y10.000", "X0.000 Y10.000"}) {
    EXPECT_NE(text.find(corner), std::string::npos) << corner << "\n" << text;
  }
}

}  // namespace cnc_bridge_tests
}  // namespace core::laser::cnc_bridge
