/*
 * Checks the reading of toolpath text, the geometry of contours and the layout of holding tabs
 * against values worked out by hand. The reading tests parse short literal programs and look at
 * the items in order, the lengths and the Z values kept; the geometry tests send positions and
 * points through contours parsed the same way. The interval and centre tests pass plain numbers
 * straight in, mostly on a loop of 100. The tests share only two accessors and no state, so they
 * can run in any order.
 */
#include "core/gcode/tabs/placement.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace core::tabs::placement {
namespace placement_tests {

// An index past the end or an item of the other kind throws, which fails the test at once. The
// reference points into `body`, so the parsed body must be a named local that outlives it.
const Contour& contour_at(const ParsedBody& body, std::size_t i) { return std::get<Contour>(body.items.at(i)); }
const std::string& raw_at(const ParsedBody& body, std::size_t i) { return std::get<std::string>(body.items.at(i)); }

TEST(TabPlacementParse, RapidThenLineGivesOneContourFromTheRapidsEnd) {
  const ParsedBody body = parse_body_internal("G0 X10 Y5\nG1 X20 Y5\n", true, false);
  ASSERT_EQ(body.items.size(), 2u);
  EXPECT_EQ(raw_at(body, 0), "G0 X10 Y5");
  const Contour& c = contour_at(body, 1);
  EXPECT_EQ(c.start, (PointF64{10.0, 5.0}));
  ASSERT_EQ(c.moves.size(), 1u);
  EXPECT_DOUBLE_EQ(c.moves[0].length, 10.0);
  EXPECT_DOUBLE_EQ(c.length, 10.0);
  EXPECT_FALSE(c.entry_z.has_value());  // no Z was met before the run
  EXPECT_FALSE(body.min_z.has_value());
}

// Both the comment and the Z-only move end a run, giving contour, raw, contour, raw, contour. An S
// word carries over to later moves of its own run but not across the break, so the move after the
// note has none.
TEST(TabPlacementParse, CommentSplitsContoursAndClearsTheSpindleWord) {
  const ParsedBody body =
      parse_body_internal("G1 X1 Y0 S12000\nG1 X2 Y0\n(note)\nG1 X3 Y0\nG1 Z-1\nG1 X4 Y0\n", false, false);
  ASSERT_EQ(body.items.size(), 5u);
  const Contour& first = contour_at(body, 0);
  ASSERT_EQ(first.moves.size(), 2u);
  EXPECT_EQ(first.moves[1].spindle, 12000u);  // modal within the run
  EXPECT_EQ(raw_at(body, 1), "(note)");
  EXPECT_FALSE(contour_at(body, 2).moves[0].spindle.has_value());
  EXPECT_EQ(raw_at(body, 3), "G1 Z-1");
}

// The missing Y keeps its old value, so the raw line leaves the tool at (5, 0) and Z at -1. The
// next contour must start there, which makes its length 3 and not 5.83 as it would be from the
// origin.
TEST(TabPlacementParse, ZMoveWithXYIsARawLineThatMovesTheTool) {
  const ParsedBody body = parse_body_internal("G0 X0 Y0 Z5\nG1 X5 Z-1 F300\nG1 X5 Y3\n", true, false);
  ASSERT_EQ(body.items.size(), 3u);
  EXPECT_EQ(raw_at(body, 1), "G1 X5 Z-1 F300");
  const Contour& c = contour_at(body, 2);
  EXPECT_EQ(c.start, (PointF64{5.0, 0.0}));
  EXPECT_EQ(c.entry_z, -1.0);
  EXPECT_DOUBLE_EQ(c.length, 3.0);
  EXPECT_EQ(body.min_z, -1.0);
}

TEST(TabPlacementParse, FullCircleArcs) {
  struct Case {
    const char* name;
    const char* line;
  };
  // The second end is 1e-7 off the start, 1e-14 when squared. It must still count as a full turn
  // of 10π, as a rounded end point would otherwise shrink the circle to almost nothing.
  for (const Case& tc : {Case{"same end", "G2 X10 Y0 I-5 J0"}, Case{"end within 1e-12 squared", "G3 X10.0000001 Y0 I-5 J0"}}) {
    const auto r = cut_end_and_len(tc.line, 10.0, 0.0);
    ASSERT_TRUE(r) << tc.name;
    EXPECT_NEAR(r->length, 2.0 * M_PI * 5.0, 1e-5) << tc.name;
  }
  const auto no_centre = cut_end_and_len("G3 X0 Y5", 5.0, 0.0);  // no I, J: the centre is the start
  ASSERT_TRUE(no_centre);
  EXPECT_NEAR(no_centre->length, 0.0, 1e-12);
  // A missing J counts as 0, so the centre is (5, 0) and the move is half a turn of radius 5.
  const auto half = cut_end_and_len("G2 X0 Y0 I-5", 10.0, 0.0);
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->length, M_PI * 5.0, 1e-9);
}

// The same text is read twice and only the last flag differs. As a move, the arc's own Z goes to
// `arc_end_z` and to the lowest Z, while `entry_z` keeps the 0 that was in force before the run.
TEST(TabPlacementParse, HelicalArcIsAMoveOrAnEntryByTheFlag) {
  const char* text = "G0 X10 Y0\nG1 Z0\nG2 X10 Y0 I-5 J0 Z-1\n";
  const ParsedBody as_move = parse_body_internal(text, true, false);
  ASSERT_EQ(as_move.items.size(), 3u);
  const Contour& c = contour_at(as_move, 2);
  EXPECT_EQ(c.entry_z, 0.0);
  EXPECT_EQ(c.arc_end_z, -1.0);
  EXPECT_EQ(as_move.min_z, -1.0);
  const ParsedBody as_entry = parse_body_internal(text, true, true);
  ASSERT_EQ(as_entry.items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<std::string>(as_entry.items[2]));
}

TEST(TabPlacementParse, WordsThatAreNotNumbersAreSkipped) {
  struct Case {
    const char* line;
    bool is_move;
    double x, y;
    const char* feed;
  };
  // One readable coordinate is enough for a move, and the unreadable one becomes not-a-number.
  // Lower case and a leading zero are accepted, the last F wins, and G17 must not be taken for G1
  // by its first digit.
  const Case cases[] = {
      {"G1 Xabc Y2 F100", true, NAN, 2.0, "F100"},
      {"g01 x1 y2 f5 F7", true, 1.0, 2.0, "F7"},
      {"G1 Xinf Ynan", false, 0, 0, nullptr},
      {"G0 X1 Y2", false, 0, 0, nullptr},
      {"G1 F300", false, 0, 0, nullptr},
      {"G17 X1", false, 0, 0, nullptr},
  };
  for (const Case& tc : cases) {
    const auto m = parse_cut_move(tc.line);
    ASSERT_EQ(m.has_value(), tc.is_move) << tc.line;
    if (!m) continue;
    // Not-a-number compares unequal even to itself, so this case cannot go through EXPECT_EQ.
    if (std::isnan(tc.x)) {
      EXPECT_TRUE(std::isnan(m->end.x)) << tc.line;
    } else {
      EXPECT_EQ(m->end.x, tc.x) << tc.line;
    }
    EXPECT_EQ(m->end.y, tc.y) << tc.line;
    EXPECT_EQ(m->feed_word, std::string(tc.feed)) << tc.line;
  }
}

TEST(TabPlacementParse, SpindleWordIsRoundedAndSaturated) {
  // A half rounds up to 3; rounding to even would give 2. The next two lines hold the ends of the
  // 32-bit range, where a plain conversion from floating point would be undefined.
  EXPECT_EQ(parse_cut_move("G1 X1 S2.5")->spindle, 3u);
  EXPECT_EQ(parse_cut_move("G1 X1 S-4")->spindle, 0u);
  EXPECT_EQ(parse_cut_move("G1 X1 S1000000000000")->spindle, 4294967295u);
}

TEST(TabPlacementGeometry, PointsAndPolylinesAlongAContour) {
  // A 10 x 10 square from the origin, counter-clockwise.
  const ParsedBody body = parse_body_internal("G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\nG1 X0 Y10\nG1 X0 Y0\n", false, false);
  const Contour& c = contour_at(body, 1);
  // The loop is 40 long: 15 is the whole first side and 5 up the second. Below, -5 wraps to 35,
  // which is three sides and 5 down the last.
  EXPECT_EQ(contour_point_at_global(c, 15.0), (PointF32{10.0f, 5.0f}));
  EXPECT_EQ(contour_point_at_global(c, -5.0), (PointF32{0.0f, 5.0f}));  // wraps
  // Lines add only their corners, whatever the step count: (5, 0), (10, 0), (10, 10), (5, 10).
  const auto poly = contour_polyline_between(c, 8, 5.0, 25.0);
  ASSERT_EQ(poly.size(), 4u);
  EXPECT_EQ(poly[1], (PointF32{10.0f, 0.0f}));
  EXPECT_EQ(poly[3], (PointF32{5.0f, 10.0f}));
  // This path is 15 long and does not close, so wrapping the position 15 to 0 would return a point
  // far from its end.
  const ParsedBody open = parse_body_internal("G0 X-5 Y0\nG1 X0 Y0\nG1 X0 Y10\n", false, false);
  EXPECT_EQ(contour_point_at_global(contour_at(open, 1), 15.0), (PointF32{0.0f, 10.0f}));  // the end, not the start
  // Without moves there is no length to wrap by, so any position gives the start.
  Contour empty;
  empty.start = PointF64{3.0, 4.0};
  EXPECT_EQ(contour_point_at_global(empty, 7.0), (PointF32{3.0f, 4.0f}));
}

TEST(TabPlacementGeometry, ArcStepsAndProjection) {
  const ParsedBody body = parse_body_internal("G0 X10 Y0\nG3 X-10 Y0 I-10 J0\n", false, false);
  const Contour& c = contour_at(body, 1);
  // Eight steps give nine points, both ends included, so index 4 is the top of the half circle at
  // (0, 10).
  const auto poly = contour_polyline_between(c, 8, 0.0, c.length);
  ASSERT_EQ(poly.size(), 9u);
  EXPECT_NEAR(poly[4].x, 0.0f, 1e-5f);
  EXPECT_NEAR(poly[4].y, 10.0f, 1e-5f);
  // The point lies on the ray through the middle of the arc, 2 outside the radius of 10. `project`
  // returns the squared distance, hence 4, whereas `min_distance_to_cut_path` below returns the
  // plain one, 10 - 7 = 3.
  const auto [pos, d2] = c.moves[0].project(c.start, PointF64{0.0, 12.0});
  EXPECT_NEAR(pos, c.length / 2.0, 1e-9);
  EXPECT_NEAR(d2, 4.0, 1e-9);
  // Beyond the sweep: the nearer end.
  EXPECT_NEAR(c.moves[0].project(c.start, PointF64{-5.0, -1.0}).first, c.length, 1e-9);
  EXPECT_NEAR(*min_distance_to_cut_path("G0 X10 Y0\nG3 X-10 Y0 I-10 J0\n", PointF32{0.0f, 7.0f}), 3.0f, 1e-5f);
  // Rapids and comments are no cutting moves, so there is nothing to measure to.
  EXPECT_FALSE(min_distance_to_cut_path("G0 X1 Y1\n(no cut)\n", PointF32{0.0f, 0.0f}));
}

TEST(TabPlacementIntervals, IntervalsAroundCentres) {
  struct Case {
    const char* name;
    std::vector<double> centres;
    double h;
    double loop;
    Intervals want;
  };
  // In the first case the tab spans -2 to 4, which wraps into [98, 100] and [0, 4]. Joining adds
  // the lengths, 2 + 4, and sets the result down from 0. A tab that only touches the end, as in
  // the third case, is neither split nor moved.
  const Case cases[] = {
      {"centre just after the seam joins into one", {1.0}, 3.0, 100.0, {{0.0, 6.0}}},
      {"tab wider than the loop", {50.0}, 60.0, 100.0, {{0.0, 100.0}}},
      {"ends exactly at the seam", {97.0}, 3.0, 100.0, {{94.0, 100.0}}},
      {"two plain tabs keep their order", {70.0, 20.0}, 5.0, 100.0, {{65.0, 75.0}, {15.0, 25.0}}},
  };
  for (const Case& tc : cases) {
    const Intervals got = tab_intervals(tc.centres, tc.h, tc.loop);
    ASSERT_EQ(got.size(), tc.want.size()) << tc.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, tc.want[i].first, 1e-9) << tc.name;
      EXPECT_NEAR(got[i].second, tc.want[i].second, 1e-9) << tc.name;
    }
  }
}

TEST(TabPlacementIntervals, ShiftingAndClearingStretches) {
  // Shift by 10: [5, 15] crosses the seam and joins into one from 0.
  const Intervals shifted = remap_tab_intervals({{5.0, 15.0}}, 10.0, 100.0);
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_NEAR(shifted[0].first, 0.0, 1e-9);
  EXPECT_NEAR(shifted[0].second, 10.0, 1e-9);

  // The first 12 units are cleared: [2, 8] vanishes, [10, 20] is cut back to start at 12, and the
  // last interval lies beyond.
  const Intervals cleared = clip_forward_exclusion({{2.0, 8.0}, {10.0, 20.0}, {30.0, 40.0}}, 12.0, 100.0);
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0], (Interval{12.0, 20.0}));
  EXPECT_EQ(cleared[1], (Interval{30.0, 40.0}));

  // Keep-out from 50 for 15: the tab at [60, 70] loses its first half.
  const Intervals kept = clip_keep_out_arc({{10.0, 20.0}, {60.0, 70.0}}, 50.0, 15.0, 100.0);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NEAR(kept[0].first, 10.0, 1e-9);
  EXPECT_NEAR(kept[1].first, 65.0, 1e-9);
  EXPECT_NEAR(kept[1].second, 70.0, 1e-9);
}

TEST(TabPlacementCentres, CountSpacingOffsetAndManual) {
  PlacementSettings by_count;
  by_count.automatic = true;
  by_count.count = 4;
  // Four tabs on 100 stand 25 apart, the first half a step in. These values are exact in binary,
  // so they can be compared for equality.
  EXPECT_EQ(tab_centers_for_arc_length(by_count, {}, 100.0), (std::vector<double>{12.5, 37.5, 62.5, 87.5}));
  by_count.auto_offset = 0.25f;
  // The offset is a quarter of the loop, 25. The last centre, 87.5 + 25, wraps to 12.5 and stays
  // last: centres are not sorted.
  EXPECT_EQ(tab_centers_for_arc_length(by_count, {}, 100.0), (std::vector<double>{37.5, 62.5, 87.5, 12.5}));

  PlacementSettings by_spacing;
  by_spacing.automatic = true;
  by_spacing.auto_by_spacing = true;
  by_spacing.spacing = 30.0f;
  // The next centre would be 105, past the end. With a cap of 1 the middle one of the three is
  // kept, not the first.
  EXPECT_EQ(tab_centers_for_arc_length(by_spacing, {}, 100.0), (std::vector<double>{15.0, 45.0, 75.0}));
  by_spacing.max_count = 1;
  EXPECT_EQ(tab_centers_for_arc_length(by_spacing, {}, 100.0), (std::vector<double>{45.0}));
  by_spacing.spacing = 0.0f;
  EXPECT_TRUE(tab_centers_for_arc_length(by_spacing, {}, 100.0).empty());

  PlacementSettings manual;
  // Manual positions wrap too, and 100 becomes 0 because the end of the loop is its start.
  EXPECT_EQ(tab_centers_for_arc_length(manual, {130.0, -10.0, 100.0}, 100.0), (std::vector<double>{30.0, 90.0, 0.0}));
  EXPECT_TRUE(tab_centers_for_arc_length(manual, {5.0}, 0.0).empty());
}

// Tabs are counted from the loop and the spacing, not walked along the loop:
// a loop of 10^12 mm costs no more than one of 100 mm, and counts beyond
// kMaxTabsPerLoop give no tabs at all.
TEST(TabPlacementCentres, CountedNotWalked) {
  const auto spacing = [](float sp, std::uint32_t cap) {
    PlacementSettings s;
    s.automatic = true;
    s.auto_by_spacing = true;
    s.spacing = sp;
    s.max_count = cap;
    return s;
  };
  const auto counted = [](std::uint32_t count) {
    PlacementSettings s;
    s.automatic = true;
    s.count = count;
    return s;
  };
  // A capped choice spreads over the indices with both ends kept: for 3 of 4 the middle index is 3
  // / 2 rounded down, 1, giving 45. The 10^12 loop holds 4 * 10^10 centres at spacing 25, more
  // than 32 bits can count.
  const struct {
    const char* name;
    PlacementSettings settings;
    double loop;
    std::uint64_t count;
    std::vector<double> centres;
  } cases[] = {
      {"a centre on the loop's end is not on the loop", spacing(30, 0), 105.0, 3, {15, 45, 75}},
      {"a centre just inside the end is", spacing(30, 0), 105.00001, 4, {15, 45, 75, 105}},
      {"cap 2 keeps both ends", spacing(30, 2), 105.00001, 2, {15, 105}},
      {"cap 3 of 4", spacing(30, 3), 105.00001, 3, {15, 45, 105}},
      {"cap 3 on a loop of 10^12", spacing(25, 3), 1e12, 3, {12.5, 499999999987.5, 999999999987.5}},
      {"cap 1 on a loop of 10^12", spacing(25, 1), 1e12, 1, {500000000012.5}},
      {"no cap on a loop of 10^12", spacing(25, 0), 1e12, 40'000'000'000u, {}},
      {"10,001 by spacing", spacing(1, 0), 10'001.0, 10'001, {}},
      {"4,000,000,000 by count", counted(4'000'000'000u), 100.0, 4'000'000'000u, {}},
      {"manual positions are not counted", PlacementSettings{}, 100.0, 0, {}},
  };
  for (const auto& c : cases) {
    // The count stays exact even where the second check expects no centres, so a caller can tell
    // "too many" from "none".
    EXPECT_EQ(automatic_tab_count(c.settings, c.loop), c.count) << c.name;
    EXPECT_EQ(tab_centers_for_arc_length(c.settings, {}, c.loop), c.centres) << c.name;
  }
  // Exactly 10,000 tabs are still placed; with the 10,001 case above this pins the limit from both
  // sides.
  EXPECT_EQ(tab_centers_for_arc_length(counted(10'000), {}, 100.0).size(), 10'000u);
  EXPECT_EQ(tab_centers_for_arc_length(spacing(1, 0), {}, 10'000.0).size(), 10'000u);
}

TEST(TabPlacementCentres, CapKeepsBothEnds) {
  const std::vector<double> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(cap_spacing_centers(ten, 3), (std::vector<double>{0, 4, 9}));
  EXPECT_EQ(cap_spacing_centers(ten, 1), (std::vector<double>{5}));
  EXPECT_EQ(cap_spacing_centers(ten, 0), ten);
  EXPECT_EQ(cap_spacing_centers(ten, 12), ten);
}

TEST(TabPlacementCentres, ClampClearOfAKeepOutStretch) {
  // h 5, d 10, loop 100: margin 0.25, low 15.25, high 94.75.
  const auto got = clamp_centers_clear_of_keep_out({3.0, 12.0, 50.0, 97.0}, 5.0, 0.0, 10.0, 100.0);
  // 3 goes back over the seam to 94.75, 8.25 away, since 15.25 is 12.25 away. 12 is nearer to
  // 15.25, and 50 is already clear.
  EXPECT_EQ(got, (std::vector<double>{94.75, 15.25, 50.0, 94.75}));
  // The same with the stretch moved to 40: everything shifts with it.
  const auto moved = clamp_centers_clear_of_keep_out({52.0}, 5.0, 40.0, 10.0, 100.0);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NEAR(moved[0], 55.25, 1e-9);
  // A stretch longer than the room left: every centre to the low position.
  const auto crowded = clamp_centers_clear_of_keep_out({10.0, 20.0}, 5.0, 0.0, 85.0, 100.0);
  EXPECT_EQ(crowded, (std::vector<double>{90.25, 90.25}));
}

}  // namespace placement_tests
}  // namespace core::tabs::placement
