// Entries from one depth to the next, the reader of body text into segments
// and the writer of single moves.

#include "core/gcode/motion/ramp_entry.hpp"
#include "core_types/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace core::gcode::ramp {
namespace ramp_entry_tests {

using core_types::units::short_name;
using core_types::units::Unit;
using gcode::GCodeConfig;

// The plunge and cutting feeds differ on purpose in value, so F300 in an expected text shows that
// the entry used the plunge rate and not 1000.
GCodeConfig config(RampMode mode, Unit unit = Unit::Millimeter, float ramp_distance = 10.0f) {
  GCodeConfig c;
  c.unit = unit;
  c.decimals = 3;
  c.plunge_rate = 300;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.ramp_distance = ramp_distance;
  c.ramp_mode = mode;
  return c;
}

// The start point is left at its default (0, 0), so expected X values equal the distance travelled
// along the ramp.
EntryMove along_x(float z0, float z1, float room) {
  EntryMove e;
  e.dx = 1;
  e.dy = 0;
  e.z0 = z0;
  e.z1 = z1;
  e.max_ramp_length = room;
  return e;
}

// Compares the complete text, so word order, decimals and line ends are pinned along with the
// geometry.
TEST(LineEntry, EachModeAndUnit) {
  struct Case {
    const char* name;
    RampMode mode;
    Unit units;
    float z0, z1, room;
    const char* want;
  };
  // The first case changes depth by about 5e-7, below the 1e-6 threshold, and must write nothing.
  // With room 50 the configured 10 decides the ramp length; with room 3 the first move does.
  // Zigzag from -1 to -2 passes (-1 - 2) / 2 = -1.5 at its far end.
  const Case cases[] = {
      {"no depth change, ramp", RampMode::Ramp, Unit::Millimeter, -1, -1.0000005f, 50, ""},
      {"no depth change, plunge", RampMode::Plunge, Unit::Millimeter, 0, 0, 50, ""},
      {"plunge", RampMode::Plunge, Unit::Millimeter, 0, -1, 50, "G1 Z-1.000 F300\n"},
      {"ramp out to depth and back", RampMode::Ramp, Unit::Millimeter, 0, -1, 50,
       "G1 X10.000 Y0.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n"},
      {"helix along a line ramps", RampMode::Helix, Unit::Millimeter, 0, -1, 50,
       "G1 X10.000 Y0.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n"},
      {"zigzag half depth out, full depth back", RampMode::Zigzag, Unit::Millimeter, -1, -2, 50,
       "G1 X10.000 Y0.000 Z-1.500 F300\nG1 X0.000 Y0.000 Z-2.000 F300\n"},
      {"inch project keeping the millimetre default", RampMode::Ramp, Unit::Inch, 0, -0.1f, 50,
       "G1 X0.400 Y0.000 Z-0.100 F300\nG1 X0.000 Y0.000 F300\n"},
      {"ramp cut to the first move", RampMode::Ramp, Unit::Millimeter, 0, -1, 3,
       "G1 X3.000 Y0.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n"},
      {"zigzag cut to the first move", RampMode::Zigzag, Unit::Millimeter, 0, -1, 3,
       "G1 X3.000 Y0.000 Z-0.500 F300\nG1 X0.000 Y0.000 Z-1.000 F300\n"},
      {"no room to ramp plunges", RampMode::Ramp, Unit::Millimeter, 0, -1, 0, "G1 Z-1.000 F300\n"},
  };
  for (const Case& c : cases) {
    std::string body;
    write_plunge_or_ramp(body, config(c.mode, c.units), along_x(c.z0, c.z1, c.room));
    EXPECT_EQ(body, c.want) << c.name;
  }
}

TEST(EffectiveRampDistance, DefaultsPerUnit) {
  struct Case {
    Unit units;
    float configured, want;
  };
  // 10.0005 lies within 0.001 of 10 and is replaced in an inch project, while 12 is not. Exact
  // comparison works because the function returns either the configured value unchanged or a
  // literal.
  const Case cases[] = {{Unit::Millimeter, 0, 10}, {Unit::Millimeter, 2.5f, 2.5f}, {Unit::Millimeter, 10, 10},
                        {Unit::Inch, 0, 0.4f},      {Unit::Inch, 10, 0.4f},          {Unit::Inch, 10.0005f, 0.4f},
                        {Unit::Inch, 0.25f, 0.25f}, {Unit::Inch, 12, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(effective_ramp_distance(config(RampMode::Ramp, c.units, c.configured)), c.want)
        << short_name(c.units) << " " << c.configured;
  }
}

// A ramp entered through the direction and room the pass text gives stays on
// the first straight move of the pass, however short it is.
TEST(LineEntry, ARampNeverLeavesTheFirstMove) {
  struct Case {
    const char* name;
    const char* path;
    RampMode mode;
    const char* want;
  };
  // The V shape offers 3 before it turns, so the ramp stops at X3 although 10 is configured. In
  // the stroke case the rapid is ignored and the direction is (0, -1) with room 2. A first move of
  // 40 leaves room for the full 10. Both the empty path and the leading arc give room 0, hence a
  // plunge.
  const Case cases[] = {
      {"V-shaped polyline", "G1 X3.000 Y0.000 F1000\nG1 X0.000 Y3.000\n", RampMode::Ramp,
       "G1 X3.000 Y0.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n"},
      {"short stroke, zigzag", "G0 X9 Y9\nG1 X0.000 Y-2.000 F1000\n", RampMode::Zigzag,
       "G1 X0.000 Y-2.000 Z-0.500 F300\nG1 X0.000 Y0.000 Z-1.000 F300\n"},
      {"long first move keeps the full ramp", "G1 X0.000 Y40.000\n", RampMode::Helix,
       "G1 X0.000 Y10.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n"},
      {"centre of a hole: no path", "", RampMode::Ramp, "G1 Z-1.000 F300\n"},
      {"an arc comes first", "G2 X2.000 Y0.000 I1.000 J0.000\nG1 X30.000 Y0.000\n", RampMode::Ramp,
       "G1 Z-1.000 F300\n"},
  };
  for (const Case& c : cases) {
    std::string body;
    write_plunge_or_ramp(body, config(c.mode), entry_move_for_path(c.path, 0, 0, 0, -1));
    EXPECT_EQ(body, c.want) << c.name;
  }
}

TEST(EntryDirection, FirstStraightMoveLeavingTheStart) {
  struct Case {
    const char* name;
    const char* path;
    float dx, dy, length;
  };
  // The first case normalises (3, 4) by its length 5 to (0.6, 0.8). In the arc case the direction
  // is still taken from the start point to (0, 2), but the length is 0 because the line does not
  // begin there. A lone X word neither gives a direction nor moves the reference point.
  const Case cases[] = {
      {"first line", "G1 X3 Y4 F100\n", 0.6f, 0.8f, 5},
      {"G01 form", "G01 X0 Y-2\n", 0, -1, 2},
      {"move within 5e-4 skipped", "G1 X0.0004 Y0\nG1 X0 Y7\n", 0, 1, 7},
      {"rapid and comment skipped", "(note)\nG0 X5 Y5\nG1 X-2 Y0\n", -1, 0, 2},
      {"only X is no move", "G1 X5\nG1 X0 Y1\n", 0, 1, 1},
      {"arc before the line", "G3 X1 Y1 I1 J0\nG1 X0 Y2\n", 0, 1, 0},
      {"nothing qualifies", "G2 X1 Y1 I1 J0\nG0 X4 Y0\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const FirstStraightMove m = first_straight_move(c.path, 0, 0);
    EXPECT_FLOAT_EQ(m.dx, c.dx) << c.name;
    EXPECT_FLOAT_EQ(m.dy, c.dy) << c.name;
    EXPECT_FLOAT_EQ(m.length, c.length) << c.name;
    // Starting from 9, which no unit direction can contain, shows that both outputs are really
    // written, including the (1, 0) default.
    float dx = 9, dy = 9;
    entry_direction_from_path(c.path, 0, 0, dx, dy);
    EXPECT_EQ(dx, m.dx) << c.name;
    EXPECT_EQ(dy, m.dy) << c.name;
  }
}

// The entry starts at 5, above the surface, yet no Z0 line is expected: the split at the surface
// belongs to the ramping modes.
TEST(PathEntry, PlungeWritesOnlyTheDepthLine) {
  std::string body;
  write_plunge_or_ramp_following_path(body, config(RampMode::Plunge), along_x(5, -1, 50), "G1 X20 Y0\n");
  EXPECT_EQ(body, "G1 Z-1.000 F300\n");
}

TEST(PathEntry, FromSafeHeightFeedsToTheSurfaceThenRampsAlongThePath) {
  std::string body;
  // Room is 0 here, which shows that following a path does not depend on max_ramp_length. The ramp
  // of 10 uses up the moves of 4 and 6, so the third move is not entered. Depths follow the
  // distance: 4/10 of the way to -0.5 is -0.2, and on the return 6/10 of the way from -0.5 to -1
  // is -0.8.
  write_plunge_or_ramp_following_path(body, config(RampMode::Ramp), along_x(5, -1, 0),
                                      "G1 X4.000 Y0.000 F1000\nG1 X4.000 Y6.000\nG1 X0 Y6\n");
  EXPECT_EQ(body,
            "G1 Z0.000 F300\n"
            "G1 X4.000 Y0.000 Z-0.200 F300\n"
            "G1 X4.000 Y6.000 Z-0.500\n"
            "G1 X4.000 Y0.000 Z-0.800\n"
            "G1 X0.000 Y0.000 Z-1.000\n");
}

TEST(PathEntry, FollowsAnArcAndReversesIt) {
  // A quarter of a circle of radius 10 is longer than the ramp: the entry
  // goes 10 along it and comes back with the turn reversed.
  std::string body;
  // The quarter measures about 15.7, so the ramp of 10 cuts it. Half of the descent from 0 to -2
  // puts the turning point at -1.
  write_plunge_or_ramp_following_path(body, config(RampMode::Zigzag), along_x(0, -2, 0),
                                      "G2 X10.000 Y-10.000 I0.000 J-10.000\n");
  // The start lies at angle π/2 as seen from the centre (0, -10). Ten along a radius of 10 is one
  // radian, taken off because the arc runs clockwise.
  const double a = std::numbers::pi / 2 - 1.0;
  char want[256];
  std::snprintf(want, sizeof want, "G2 X%.3f Y%.3f Z-1.000 I0.000 J-10.000 F300\nG3 X0.000 Y0.000 Z-2.000 I%.3f J%.3f\n",
                10 * std::cos(a), 10 * std::sin(a) - 10, -10 * std::cos(a), -10 * std::sin(a));
  EXPECT_EQ(body, want);
}

TEST(PathEntry, NoDepthChangeOrOnlyDownToTheSurface) {
  std::string body;
  write_plunge_or_ramp_following_path(body, config(RampMode::Ramp), along_x(-1, -1, 50), "G1 X20 Y0\n");
  EXPECT_EQ(body, "");
  // Going from 5 to 0, the surface feed already completes the entry, so no ramp may follow.
  write_plunge_or_ramp_following_path(body, config(RampMode::Ramp), along_x(5, 0, 50), "G1 X20 Y0\n");
  EXPECT_EQ(body, "G1 Z0.000 F300\n");
}

TEST(PathEntry, RapidsOnlyFallBackToTheLineEntry) {
  // Both spellings of the rapid are skipped, which leaves the path entry without any length to
  // follow.
  EXPECT_TRUE(parse_segments("G0 X10 Y0\nG00 X10 Y5\n", 0, 0).empty());
  std::string body;
  // The fallback uses the entry's own direction and room, so the ramp ends at X4 and not at the
  // configured 10 or the rapid's target.
  write_plunge_or_ramp_following_path(body, config(RampMode::Ramp), along_x(0, -1, 4), "G0 X10 Y0\n");
  EXPECT_EQ(body, "G1 X4.000 Y0.000 Z-1.000 F300\nG1 X0.000 Y0.000 F300\n");
}

TEST(SafeZEntry, AlongASegment) {
  struct Case {
    const char* name;
    RampMode mode;
    float x1, y1;
    const char* want;
  };
  // The start height comes from safe_z = 5, so the ramping modes first feed to Z0. The segment of
  // 4 is shorter than the ramp of 10 and is covered whole, out to -0.5 and back to -1. Equal ends
  // leave nothing to follow and no room, so even zigzag plunges after the surface feed.
  const Case cases[] = {
      {"plunge", RampMode::Plunge, 4, 0, "G1 Z-1.000 F300\n"},
      {"ramp along a short segment", RampMode::Ramp, 0, 4,
       "G1 Z0.000 F300\nG1 X0.000 Y4.000 Z-0.500 F300\nG1 X0.000 Y0.000 Z-1.000\n"},
      {"segment of no length plunges", RampMode::Zigzag, 0, 0, "G1 Z0.000 F300\nG1 Z-1.000 F300\n"},
  };
  for (const Case& c : cases) {
    std::string body;
    plunge_from_safe_z_along_segment(body, config(c.mode), 0, 0, c.x1, c.y1, -1);
    EXPECT_EQ(body, c.want) << c.name;
  }
}

TEST(ParseSegments, LinesArcsAndSkippedText) {
  const auto segs = parse_segments(
      "(comment)\n"
      "\r\n"
      "%\n"
      "  G1 X10 Y0 F100\r\n"
      "G1 X10\n"           // no Y: no move
      "G0 X50 Y50\n"       // rapid: skipped, the point stays
      "G1 X10 Y0\n"        // no length: dropped
      "G02 X10 Y0 I5 J0\n"  // end equals start: full clockwise circle
      "G3 X0 Y0 Ibad J0\n"  // bad I reads as 0: centre at the start, no length
      "G1 X0 Y3\n"
      "g1 X7 Y7\n",  // lower case: a move, as a controller reads it
      0, 0);
  // The assertion stops the test on a wrong count, since the checks below index into the vector.
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_FALSE(segs[0].is_arc());
  EXPECT_DOUBLE_EQ(segs[0].length, 10);
  EXPECT_TRUE(segs[1].is_arc());
  EXPECT_TRUE(segs[1].clockwise);
  // The circle starts at X10, and I5 is an offset from there, giving a centre at 15 and a radius
  // of 5. Its length is therefore 2π times 5.
  EXPECT_DOUBLE_EQ(segs[1].cx, 15);
  EXPECT_NEAR(segs[1].length, 2 * std::numbers::pi * 5, 1e-9);
  EXPECT_NEAR(segs[1].sweep(), -2 * std::numbers::pi, 1e-12);
  EXPECT_FALSE(segs[2].is_arc());
  EXPECT_DOUBLE_EQ(segs[2].sx, 0);  // after the arc with no length the point is (0, 0)
  EXPECT_DOUBLE_EQ(segs[2].length, 3);
  // The last move runs from (0, 3) to (7, 7), so its offsets are 7 and 4.
  EXPECT_DOUBLE_EQ(segs[3].length, std::hypot(7.0, 4.0));
}

// Starting at (1, 1), J-2 puts the centre at (1, -1) with radius 2, so a full turn measures 4π.
// The positive sweep tells it apart from a G2 circle with the same ends.
TEST(ParseSegments, CounterClockwiseFullCircle) {
  const auto segs = parse_segments("G3 X1 Y1 I0 J-2\n", 1, 1);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_NEAR(segs[0].length, 4 * std::numbers::pi, 1e-9);
  EXPECT_GT(segs[0].sweep(), 0);
}

TEST(CollectPrefix, WholeSegmentsThenACutOne) {
  // The arc starts at (3, 0) with its centre at (3, 2), so it bulges towards larger X on its way
  // to (3, 4).
  const auto segs = parse_segments("G1 X3 Y0\nG3 X3 Y4 I0 J2\nG1 X0 Y4\n", 0, 0);
  ASSERT_EQ(segs.size(), 3u);
  // 3 along the line, then 2π along the half circle of radius 2.
  const auto a = collect_prefix(segs, 1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_DOUBLE_EQ(a[0].ex, 1);
  EXPECT_DOUBLE_EQ(a[0].length, 1);

  // After the line, π of the arc's 2π remains to be taken, a fraction of 0.5. A quarter turn from
  // the lowest point of the circle leads to (3 + 2, 2).
  const auto b = collect_prefix(segs, 3 + std::numbers::pi);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(b[1].ex, 5, 1e-12);  // half way round the half circle
  EXPECT_NEAR(b[1].ey, 2, 1e-12);
  EXPECT_NEAR(b[1].length, std::numbers::pi, 1e-12);

  // A distance beyond the total returns the segments whole, without extending the last one.
  EXPECT_EQ(collect_prefix(segs, 1000).size(), 3u);
  EXPECT_TRUE(collect_prefix(segs, 0).empty());
}

// The three moves share one feed state, so the second omits F at an unchanged 300 and the third
// writes it again for 1000.
TEST(EmitMove, WordsAndFeedState) {
  const auto segs = parse_segments("G2 X4 Y0 I2 J0\n", 0, 0);
  ASSERT_EQ(segs.size(), 1u);
  FeedState feed;
  std::string body;
  // A partial arc written from a point on it: I and J from that point.
  emit_move(body, 2, feed, segs[0], true, 2, 2, 4, 0, -0.5f, 300);
  // Reversing turns G2 into G3, and without the Z flag the depth argument is not written.
  emit_move(body, 2, feed, segs[0].reversed(), false, 4, 0, 0, 0, 0, 300);
  emit_move(body, 2, feed, MoveSegment{}, false, 0, 0, 1, 1, 0, 1000);
  EXPECT_EQ(body,
            "G2 X4.00 Y0.00 Z-0.50 I0.00 J-2.00 F300\n"
            "G3 X0.00 Y0.00 I-2.00 J0.00\n"
            "G1 X1.00 Y1.00 F1000\n");
}

}  // namespace ramp_entry_tests
}  // namespace core::gcode::ramp
