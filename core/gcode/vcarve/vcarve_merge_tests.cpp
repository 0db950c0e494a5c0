#include "core/gcode/vcarve/vcarve_merge.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::gcode::vcarve {
namespace vcarve_merge_tests {

constexpr double kMm = 1.0;

struct UnchangedCase {
  const char* name;
  const char* text;
};

TEST(MergeFeedMoves, TextsItDoesNotReadComeBackByteForByte) {
  const UnchangedCase cases[] = {
      {"spindle command", "G0 X0 Y0 Z1\nM3 S18000\nG1 Z-1 F100\nG1 X1\nG1 X2\nG1 X3\n"},
      {"unit command", "G21\r\nG0 X0 Y0 Z1\r\nG1 X1 Y0 Z-1 F100\r\nG1 X2\r\nG1 X3\r\n"},
      {"S word on a feed move", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X1 S100\nG1 X2\nG1 X3\n"},
      {"lone axis letter", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X\nG1 X2\nG1 X3\n"},
      {"unreadable number", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X1.2.3\nG1 X2\n"},
      {"I word on a straight move", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X1 I2\nG1 X2\n"},
      {"lower-case G word", "g1 X1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(merge_feed_moves(c.text, kMm), c.text) << c.name;
  }
}

TEST(MergeFeedMoves, LowerCaseWordsMergeAsAControllerReadsThem) {
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z1\nG1 Z-1 F100\ng1 x1\nG1 X2\nG1 X3\n", kMm),
            "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X3\n");
}

TEST(MergeFeedMoves, FeedOnlyMoves) {
  // The same feed moves nowhere and goes; a new feed stays and ends the run,
  // so the point before it is kept although it lies on the line.
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z0\nG1 X1 F1200\nG1 X2\nG1 F1200\nG1 X3\n", kMm),
            "G0 X0 Y0 Z0\nG1 X1 F1200\nG1 X3\n");
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z0\nG1 X1 F1200\nG1 X2\nG1 F900\nG1 X3\nG1 X4\n", kMm),
            "G0 X0 Y0 Z0\nG1 X1 F1200\nG1 X2\nG1 F900\nG1 X4\n");
}

TEST(MergeFeedMoves, RepeatedPointIsDroppedWithoutEndingTheRun) {
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z0\nG1 X1 F100\nG1 X2\nG1 X2\nG1 X3\n", kMm),
            "G0 X0 Y0 Z0\nG1 X1 F100\nG1 X3\n");
}

TEST(MergeFeedMoves, PointsWithinTheToleranceMergeAndFartherOnesStay) {
  std::string text = "G0 X0 Y0 Z-1\nG1 X0 Y0 F100\n";
  for (int i = 1; i <= 10; ++i) {
    text += "G1 X" + std::to_string(i) + (i % 2 ? " Y0.004\n" : " Y-0.004\n");
  }
  text += "G1 X11 Y0\n";
  EXPECT_EQ(merge_feed_moves(text, kMm), "G0 X0 Y0 Z-1\nG1 X0 Y0 F100\nG1 X11 Y0\n");

  struct Case {
    const char* name;
    const char* text;
    const char* merged;
  } cases[] = {
      {"0.004 off the line", "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.004\nG1 X2 Y0\n", "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X2 Y0\n"},
      // A V-bit's cone reaches sideways by both: 0.007 mm in all, though
      // the point lies under 0.005 mm from the line.
      {"0.0035 aside and 0.0035 deeper", "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.0035 Z-1.0035\nG1 X2 Y0 Z-1\n",
       "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.0035 Z-1.0035\nG1 X2 Y0 Z-1\n"},
      {"0.02 off the line", "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.02\nG1 X2 Y0\n", "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.02\nG1 X2 Y0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_feed_moves(c.text, kMm), c.merged) << c.name;
  // In inches the same 0.005 mm is far smaller.
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.001\nG1 X2 Y0\n", 100.0 / 2539.9999618530273),
            "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.001\nG1 X2 Y0\n");
}

TEST(MergeFeedMoves, TheFarthestPointSplitsEvenJustAfterANearlyAsFarOne) {
  // Split at the farthest (0.01 off), the other two lie within the
  // tolerance of the halves; split at the one before it (0.0095), the last
  // would stay.
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1 Y0.0095\nG1 X2 Y0.01\nG1 X3 Y0.009\nG1 X4 Y0\n", kMm),
            "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X2 Y0.01\nG1 X4 Y0\n");
}

TEST(MergeFeedMoves, MovesBeforeAllAxesAreKnownNeverMerge) {
  const char* text = "G1 X1 Y0 F100\nG1 X2\nG1 X3\nG1 X4 Z0\nG1 X5\nG1 X6\n";
  EXPECT_EQ(merge_feed_moves(text, kMm), "G1 X1 Y0 F100\nG1 X2\nG1 X3\nG1 X4 Z0\nG1 X6\n");
}

TEST(MergeFeedMoves, DroppedLineRestatesItsAxisOnTheNextKeptLine) {
  // Within 0.005 mm: the dropped lines set axes the later lines leave out, so the
  // kept line states them.
  struct Case {
    const char* name;
    const char* text;
    const char* merged;
  } cases[] = {
      {"Y", "G0 X0 Y0 Z0\nG1 X0 Y0 Z-1 F100\nG1 X1 Y0.004\nG1 X2\n", "G0 X0 Y0 Z0\nG1 X0 Y0 Z-1 F100\nG1 X2 Y0.004\n"},
      {"Y and Z over two dropped lines", "G0 X0 Y0 Z0\nG1 X0 Y0 Z-1 F100\nG1 X1 Y0.002 Z-1.002\nG1 X2\nG1 X3\n",
       "G0 X0 Y0 Z0\nG1 X0 Y0 Z-1 F100\nG1 X3 Y0.002 Z-1.002\n"},
      // 0.15 mm below the straight line: kept.
      {"Z off the line", "G0 X0 Y0 Z0\nG1 X1 Y1 Z-1 F100\nG1 X1.5 Y1.5 Z-1.2\nG1 X3 Y3\n",
       "G0 X0 Y0 Z0\nG1 X1 Y1 Z-1 F100\nG1 X1.5 Y1.5 Z-1.2\nG1 X3 Y3\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_feed_moves(c.text, kMm), c.merged) << c.name;
}

TEST(MergeFeedMoves, ClosedLoopMeasuresFromItsStart) {
  // First and last point coincide; the far corner is kept.
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\nG1 X2\nG1 X1\nG1 X0\n", kMm),
            "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X2\nG1 X0\n");
}

TEST(MergeFeedMoves, CommentsAndArcsEndRuns) {
  const char* commented = "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\n(pass)\nG1 X2\nG1 X3\n";
  EXPECT_EQ(merge_feed_moves(commented, kMm), "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\n(pass)\nG1 X3\n");
  const char* arc = "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\nG2 X2 Y1 I0 J1\nG1 X3\nG1 X4\n";
  EXPECT_EQ(merge_feed_moves(arc, kMm), "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\nG2 X2 Y1 I0 J1\nG1 X4\n");
}

TEST(MergeFeedMoves, LineEnds) {
  EXPECT_EQ(merge_feed_moves("", kMm), "");
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X1\nG1 X2", kMm), "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X2");
  EXPECT_EQ(merge_feed_moves("G0 X0 Y0 Z-1\r\nG1 X0 F100\r\nG1 X1\r\nG1 X2\r\n", kMm),
            "G0 X0 Y0 Z-1\nG1 X0 F100\nG1 X2\n");
}

}  // namespace vcarve_merge_tests
}  // namespace core::gcode::vcarve
