/*
 * Feeds short toolpath texts to parse_gcode_for_visualization and checks the number, kinds, end
 * points and level tags of the segments it returns. Many texts open with a motion to a known point
 * that yields no segment of its own, so counts and indices refer to the lines under test. The last
 * test covers the mirroring of Y, which comments in the text switch on and off.
 */
#include "app/model/canvas_draw/preview_parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace app::canvas_draw {
namespace preview_parser_tests {

using Kind = PreviewSegmentKind;

bool near(core::geometry::PointF32 p, float x, float y, float tol = 1e-4f) {
  return std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol;
}

// Looks at piece ends only, not at the line between them, so a point counts as passed when a piece
// boundary falls on it. In a half circle of 32 pieces the middle is the end of piece 16.
bool passes_through(const std::vector<PreviewSegment>& segs, float x, float y) {
  for (const PreviewSegment& s : segs) {
    if (near(s.end, x, y, 1e-3f)) return true;
  }
  return false;
}

TEST(PreviewParser, HalfArcsGoRoundTheirOwnSide) {
  // The move to the origin covers no distance and leaves no segment, so all 32 pieces belong to
  // the arc. With centre (5, 0) and radius 5, the clockwise half crosses the top at (5, 5) and the
  // other half the bottom at (5, -5).
  const auto cw = parse_gcode_for_visualization("G0 X0 Y0\nG2 X10 Y0 I5 J0\n");
  ASSERT_EQ(cw.size(), 32u);
  for (const PreviewSegment& s : cw) EXPECT_EQ(s.kind, Kind::ArcCw);
  EXPECT_TRUE(near(cw.front().start, 0, 0));
  EXPECT_TRUE(near(cw.back().end, 10, 0));
  EXPECT_TRUE(passes_through(cw, 5, 5));
  EXPECT_FALSE(passes_through(cw, 5, -5));
  // Each piece starts where the one before ended.
  for (std::size_t i = 1; i < cw.size(); ++i) EXPECT_EQ(cw[i].start, cw[i - 1].end);

  const auto ccw = parse_gcode_for_visualization("G0 X0 Y0\nG3 X10 Y0 I5 J0\n");
  ASSERT_EQ(ccw.size(), 32u);
  for (const PreviewSegment& s : ccw) EXPECT_EQ(s.kind, Kind::ArcCcw);
  EXPECT_TRUE(passes_through(ccw, 5, -5));
  EXPECT_FALSE(passes_through(ccw, 5, 5));
}

TEST(PreviewParser, ArcPieceCountFollowsTheSweep) {
  const double a = 2.0 * 3.14159265358979 / 100.0;
  // The end point lies 3.6 degrees round the circle. At 64 pieces a turn that sweep is worth 0.64
  // of a piece, so the expected 4 shows the lower limit.
  const std::string hundredth =
      "G3 X" + std::to_string(5.0 * std::cos(a)) + " Y" + std::to_string(5.0 * std::sin(a)) + " I-5 J0";
  struct Case {
    std::string arc;  // from (5, 0), the centre at (0, 0)
    std::size_t pieces;
  };
  const std::vector<Case> cases = {
      {"G2 X5 Y0 I-5 J0", 64},  // a full circle
      {"G3 X5 Y0 I-5 J0", 64},
      {"G3 X0 Y5 I-5 J0", 16},  // a quarter
      {"G2 X0 Y-5 I-5 J0", 16},
      {hundredth, 4},           // one hundredth of a turn
      {"G2 X0 Y5 I-5 J0", 48},  // three quarters clockwise
  };
  for (const Case& c : cases) {
    // The opening line is a G1 because a first feed only sets the position; a first G0 to (5, 0)
    // would add a rapid from the origin to the count.
    const auto segs = parse_gcode_for_visualization("G1 X5 Y0\n" + c.arc + "\n");
    EXPECT_EQ(segs.size(), c.pieces) << c.arc;
  }
}

TEST(PreviewParser, ArcWithoutCentreIsOneStraightPiece) {
  const auto segs = parse_gcode_for_visualization("G0 X0 Y0\nG2 X10 Y0\n");
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].kind, Kind::ArcCw);
  EXPECT_TRUE(near(segs[0].end, 10, 0));
}

TEST(PreviewParser, CentreWordsInEitherOrderGiveOneCentre) {
  const auto ij = parse_gcode_for_visualization("G0 X0 Y0\nG3 X6 Y8 I3 J4\n");
  const auto ji = parse_gcode_for_visualization("G0 X0 Y0\nG3 X6 Y8 J4 I3\n");
  ASSERT_FALSE(ij.empty());
  EXPECT_EQ(ij, ji);
  // Centre (3, 4), radius 5: every piece end is 5 from it.
  for (const PreviewSegment& s : ij) EXPECT_NEAR(std::hypot(s.end.x - 3.0f, s.end.y - 4.0f), 5.0f, 1e-4f);
}

TEST(PreviewParser, LineKinds) {
  struct Case {
    const char* text;
    std::vector<Kind> kinds;
  };
  // A word whose number cannot be used leaves its axis where it was: Xabc Y5 still moves along Y
  // and gives a feed, while Xinf Y0 moves nowhere and gives nothing.
  const std::vector<Case> cases = {
      {"G0 X0 Y0\nX5 Y5\n", {Kind::Feed}},
      {"G0 X0 Y0\nG1 X5 Y5 Z-1\n", {Kind::DepthFeed}},
      {"G0 X0 Y0\nG01 X5 Y5 F300\n", {Kind::Feed}},
      {"G0 X0 Y0\nG1 Z-1\n", {}},
      {"G0 X0 Y0\nG0 X1 Y0 Z5\n", {Kind::Rapid}},
      {"G0 X0 Y0\nG1 X0 Y0\n", {}},  // no movement
      {"G1 X10 Y10\n", {}},           // first motion sets the position
      {"G1 X10 Y10\nG1 X20 Y10\n", {Kind::Feed}},
      {"G0 X10 Y10\n", {Kind::Rapid}},
      {"G0 X0 Y0\nx5 y5\n", {}},      // lower case words are no coordinates
      {"G0 X0 Y0\nG1X5Y5\n", {}},     // nor words run together
      {"G0 X0 Y0\ng1 X5 Y5\n", {Kind::Feed}},  // an unknown first word is a feed
      {"G0 X0 Y0\nG1 Xabc Y5\n", {Kind::Feed}},
      {"G0 X0 Y0\nG1 Xinf Y0\n", {}},  // not a finite number
  };
  for (const Case& c : cases) {
    const auto segs = parse_gcode_for_visualization(c.text);
    std::vector<Kind> kinds;
    for (const PreviewSegment& s : segs) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, c.kinds) << c.text;
  }
  const auto first_rapid = parse_gcode_for_visualization("G0 X10 Y10\n");
  ASSERT_EQ(first_rapid.size(), 1u);
  EXPECT_TRUE(near(first_rapid[0].start, 0, 0));
  EXPECT_TRUE(near(first_rapid[0].end, 10, 10));
  const auto crlf = parse_gcode_for_visualization("G0 X0 Y0\r\n  G1 X5 Y0  \r\n");
  ASSERT_EQ(crlf.size(), 1u);
  EXPECT_TRUE(near(crlf[0].end, 5, 0));
  // Unicode white space (no-break, ideographic and narrow spaces) parts
  // words and is trimmed like a blank.
  const auto wide = parse_gcode_for_visualization("G0 X0 Y0\n\u3000G1\u00a0X5\u202fY2\u2003\n");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].kind, Kind::Feed);
  EXPECT_TRUE(near(wide[0].end, 5, 2));
}

TEST(PreviewParser, LevelCommentsTagSegmentsUntilALongRapid) {
  const std::string head = "G0 X0 Y0\n(Letter A - Level 3 Hole)\n";
  // Before any feed, a long rapid keeps the level.
  {
    const auto segs = parse_gcode_for_visualization(head + "G0 X2 Y0\nG1 X3 Y0\n");
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[1].level, 3u);
    EXPECT_TRUE(segs[1].in_hole);
  }
  // After a feed, a 0.5 rapid keeps it and a 2-unit rapid clears it.
  {
    // The segments are a feed, a rapid of 0.5, a feed, a rapid of 2 and a feed, so index 2 follows
    // the short rapid and index 4 the long one.
    const auto segs = parse_gcode_for_visualization(head + "G1 X1 Y0\nG0 X1.5 Y0\nG1 X2 Y0\nG0 X4 Y0\nG1 X5 Y0\n");
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[2].level, 3u);
    EXPECT_EQ(segs[4].level, std::nullopt);
    EXPECT_FALSE(segs[4].in_hole);
  }
  struct Case {
    const char* comment;
    std::optional<std::uint64_t> level;
    bool hole;
  };
  // The number ends at the first character that is no digit, so +12-x gives 12. Twenty nines
  // exceed 64 bits and leave no level instead of a wrapped one. OnLine counts as level 0, and the
  // Hole after it sets no flag.
  const std::vector<Case> cases = {
      {"(Level 7)", 7, false},        {"(A - Level +12-x)", 12, false}, {"(Level x)", std::nullopt, false},
      {"(Level)", std::nullopt, false}, {"(Level +)", std::nullopt, false},
      {"(Level 99999999999999999999)", std::nullopt, false}, {"(OnLine Hole)", 0, false},
      {"; Level 2 Hole", 2, true},
  };
  for (const Case& c : cases) {
    const auto segs = parse_gcode_for_visualization(std::string("G0 X0 Y0\n") + c.comment + "\nG1 X1 Y0\n");
    ASSERT_EQ(segs.size(), 1u) << c.comment;
    EXPECT_EQ(segs[0].level, c.level) << c.comment;
    EXPECT_EQ(segs[0].in_hole, c.hole) << c.comment;
  }
}

TEST(PreviewParser, CirclePocketsAreMirroredUnlessAnotherMarkerSaysOtherwise) {
  // The feed ends at (0, 5) and J2 puts the centre at (0, 7) before mirroring. The arc ends where
  // it starts, which is read as a full circle.
  const std::string body = "(Circle pocket)\nG0 X0 Y0\nG1 X0 Y5\nG3 X0 Y5 I0 J2\n";
  const auto mirrored = parse_gcode_for_visualization(body);
  ASSERT_FALSE(mirrored.empty());
  EXPECT_TRUE(near(mirrored[0].end, 0, -5));
  // The full circle's centre is (0, -7): its farthest point is at y -9.
  float lowest = 0;
  for (const PreviewSegment& s : mirrored) lowest = std::min(lowest, s.end.y);
  EXPECT_NEAR(lowest, -9.0f, 1e-3f);

  for (const char* marker : {"(ZigZag Clearing)", "(zigzag clearing)", "(falling back to ZIGZAG)",
                             "(Pocket finishing contour)", "(offset clearing complete)"}) {
    // The marker stands after all the motion and still changes the first segment, so it has to be
    // found in the whole text before the lines are turned into segments.
    const auto plain = parse_gcode_for_visualization(body + marker + "\n");
    ASSERT_FALSE(plain.empty()) << marker;
    EXPECT_TRUE(near(plain[0].end, 0, 5)) << marker;
  }
  // A finishing comment ends the mirroring from where it stands.
  const auto half = parse_gcode_for_visualization(
      "(Circle pocket)\nG0 X0 Y0\nG1 X0 Y5\n(Finishing pass - Inside profile with fillets)\nG1 X0 Y6\n");
  ASSERT_EQ(half.size(), 2u);
  EXPECT_TRUE(near(half[0].end, 0, -5));
  EXPECT_TRUE(near(half[1].end, 0, 6));
}

}  // namespace preview_parser_tests
}  // namespace app::canvas_draw
