/*
 * Drives the pocket finishing routines with small hand-made shapes and checks the G-code text or
 * the geometry they return. The helpers build rings, turn them into the G1 text that arc fitting
 * reads back, and split or search the text that comes out. The cases run from arc fitting through
 * island rings and contour entry to the drivers that take a whole pocket. They keep their data in
 * local variables and start from a shared test configuration with single fields overridden. Many
 * expected numbers follow from the cutter diameter given to that configuration, so a changed
 * diameter means working them out again.
 */
#include "core/gcode/pocket/finishing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket {
namespace finishing_tests {

using core::gcode::gcode::GCodeConfig;
using test_config::rect;

// Counter-clockwise from (cx + r, cy), with n + 1 points for n edges.
RingF64 circle(double cx, double cy, double r, int n) {
  RingF64 ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  // Copying the first point closes the ring exactly; computing it at a full turn would leave a
  // rounding error between the ends.
  ring.push_back(ring.front());
  return ring;
}

// The finishing routines are driven without inner clearing.
GCodeConfig mm_config(float diameter = 3.0f) {
  GCodeConfig c = test_config::pocket_mm_config(diameter);
  c.pocket_inner_clearing = false;
  return c;
}

std::vector<std::string> lines_of(const std::string& body) {
  std::vector<std::string> out;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The search resumes one character after each hit, so overlapping matches count too.
std::size_t count_of(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = body.find(what); pos != std::string::npos; pos = body.find(what, pos + 1)) ++n;
  return n;
}

// Moves as the ring writer gives them: G1 lines after the start point.
RingMoves moves_of(const RingF64& ring, const GCodeConfig& config) {
  // The first point goes into the start only and gets no line, so a closed ring of n + 1 points
  // gives n lines. The ring must not be empty, because its front is read unconditionally.
  RingMoves m;
  m.start = {static_cast<float>(ring.front().x), static_cast<float>(ring.front().y)};
  for (std::size_t i = 1; i < ring.size(); ++i) {
    config.write_g1_xy_f(m.text, static_cast<float>(ring[i].x), static_cast<float>(ring[i].y), config.feed_rate);
  }
  return m;
}

// --- arcs -----------------------------------------------------------------------

TEST(HoleArcFitting, CircleBecomesOneArcAndOneLine) {
  const GCodeConfig config = mm_config();
  // The 72 edges are about 0.436 mm long and bulge 5 × (1 - cos 2.5°), about 0.005 mm, from the
  // circle, which is inside the 0.008 mm fitting tolerance. With far fewer points the chords would
  // leave the tolerance.
  const RingMoves shaped = shape_hole_moves(moves_of(circle(0, 0, 5, 72), config), config);
  const auto lines = lines_of(shaped.text);
  ASSERT_EQ(lines.size(), 2u) << shaped.text;
  // A reverse search from position 0 can match only at the very start, so this is a prefix test.
  const bool arc = lines[0].rfind("G3 ", 0) == 0 || lines[0].rfind("G2 ", 0) == 0;
  EXPECT_TRUE(arc) << lines[0];
  EXPECT_EQ(lines[1].rfind("G1 ", 0), 0u);
  // End radii of the arc agree: the start and the end lie on one circle about start + (I, J).
  double x = 0, y = 0, i = 0, j = 0;
  std::sscanf(lines[0].c_str() + 3, "X%lf Y%lf I%lf J%lf", &x, &y, &i, &j);
  const double cx = shaped.start.x + i;
  const double cy = shaped.start.y + j;
  EXPECT_NEAR(std::hypot(shaped.start.x - cx, shaped.start.y - cy), std::hypot(x - cx, y - cy), 0.002);
}

TEST(HoleArcFitting, StraightRingsKeepTheirLines) {
  const GCodeConfig config = mm_config();
  // Rectangle: edges 10, 4, 10, 4 from (0,0): the longest edges are 0 and 2; the later wins.
  const RingMoves rect_shaped = shape_hole_moves(moves_of(rect(0, 0, 10, 4), config), config);
  // Edge 2 runs from (10, 4) to (0, 4), so its first point becomes the new start.
  EXPECT_EQ(rect_shaped.start, (PointF32{10.0f, 4.0f}));
  // The four corners of a rectangle lie on one circle, as do the three of the triangle below. A
  // fit that looked at the vertices alone would turn these rings into arcs, so the counts prove
  // that the straight edges between them matter.
  EXPECT_EQ(count_of(rect_shaped.text, "G1 "), 4u);
  EXPECT_EQ(count_of(rect_shaped.text, "G2"), 0u);
  EXPECT_EQ(count_of(rect_shaped.text, "G3"), 0u);

  const RingF64 triangle{{0, 0}, {10, 0}, {5, 6}, {0, 0}};
  const RingMoves tri = shape_hole_moves(moves_of(triangle, config), config);
  EXPECT_EQ(count_of(tri.text, "G1 "), 3u);
  EXPECT_EQ(lines_of(tri.text).size(), 3u);
}

TEST(HoleArcFitting, TextWithOtherLinesIsUsedUnchanged) {
  const GCodeConfig config = mm_config();
  RingMoves m = moves_of(circle(0, 0, 5, 72), config);
  // One line that is not a G1 move makes the read-back fail for the whole text, so neither the
  // restart nor the arc fitting may touch the ring.
  m.text = "(comment)\n" + m.text;
  const RingMoves shaped = shape_hole_moves(m, config);
  EXPECT_EQ(shaped.text, m.text);
  EXPECT_EQ(shaped.start, m.start);
}

TEST(HoleArcFitting, EveryFittedArcHasEqualEndRadii) {
  // A rounded rectangle: four quarter arcs joined by straight edges.
  GCodeConfig config = mm_config();
  RingF64 ring;
  // Centres of the corner arcs, in counter-clockwise order. Each arc has radius 2 and 13 points
  // 7.5° apart; the first runs from (20, 0) to (22, 2), and the next begins at (22, 12), which
  // leaves a straight edge of 10 between them.
  const double corners[4][2] = {{20, 2}, {20, 12}, {2, 12}, {2, 2}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k <= 12; ++k) {
      const double a = (c * 90.0 - 90.0 + k * 7.5) * std::numbers::pi / 180.0;
      ring.push_back({corners[c][0] + 2.0 * std::cos(a), corners[c][1] + 2.0 * std::sin(a)});
    }
  }
  ring.push_back(ring.front());
  // The longest edges are the two straight ones of 18 mm, so the restart falls on the end of an
  // edge and cuts no corner arc in two. That is why exactly four arcs are expected.
  const RingMoves shaped = shape_hole_moves(moves_of(ring, config), config);
  double px = shaped.start.x, py = shaped.start.y;
  std::size_t arcs = 0;
  for (const std::string& line : lines_of(shaped.text)) {
    double x = 0, y = 0, i = 0, j = 0;
    if (line[0] == 'G' && (line[1] == '2' || line[1] == '3')) {
      std::sscanf(line.c_str() + 3, "X%lf Y%lf I%lf J%lf", &x, &y, &i, &j);
      // The first radius runs from the arc's start to its centre, the second from the centre to
      // its end. The 0.002 leaves room for coordinates rounded in the text.
      EXPECT_NEAR(std::hypot(i, j), std::hypot(x - px - i, y - py - j), 0.002) << line;
      ++arcs;
    } else {
      std::sscanf(line.c_str() + 3, "X%lf Y%lf", &x, &y);
    }
    px = x;
    py = y;
  }
  EXPECT_EQ(arcs, 4u) << shaped.text;
}

// --- islands --------------------------------------------------------------------

TEST(FinishingIslands, SquareIslandRingReplacesTheHole) {
  const GCodeConfig config = mm_config(6.0f);
  const PolygonF64 shape{rect(0, 0, 40, 40), {rect(15, 15, 25, 25)}};
  PartIslands islands(shape, config);
  // Half the 6 mm diameter plus the 0.015 mm margin.
  EXPECT_NEAR(islands.clearance(), 3.015, 1e-9);
  // The tool-centre hole: the island grown by 3 (rounded corners), clockwise.
  PolygonF64 island{rect(15, 15, 25, 25), {}};
  RingF64 hole = core::geometry::boolean::clipper_offset_geo({island}, false, 3.0).front().exterior;
  // The offset outline is reversed to run clockwise, as a hole does; the sign check on the area
  // further down depends on this direction.
  std::reverse(hole.begin(), hole.end());
  const PolygonF64 centre{rect(3, 3, 37, 37), {hole}};
  const RingF64 chosen = island_ring_for_hole(hole, centre, &islands, config);
  ASSERT_TRUE(islands.expected_ring(0).has_value());
  // The two rings lie only 0.015 mm apart, well within the 0.08 mm match. That gap is also smaller
  // than the 0.02 allowed for the vertex distances below, so this inequality is what shows that
  // the ring was replaced.
  EXPECT_NE(chosen, hole);
  EXPECT_LT(core::geometry::ring_shoelace_signed_area(chosen), 0.0);  // oriented like the hole
  for (const PointF64& v : chosen) {
    const auto hit = islands.nearest(v);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3.015, 0.02);
  }
}

TEST(FinishingIslands, HoleAroundTwoIslandsKeepsItsRing) {
  const GCodeConfig config = mm_config(6.0f);
  const PolygonF64 shape{rect(0, 0, 60, 40), {rect(15, 15, 25, 25), rect(26, 15, 36, 25)}};
  PartIslands islands(shape, config);
  // One hole around both islands, which stand 1 mm apart. The first island grown by 3.015 ends at
  // x = 28.015 while this ring runs on to 39, and the second begins at 22.985 instead of 12, so
  // neither follows the hole within 0.08 mm.
  const RingF64 hole{{12, 12}, {12, 28}, {39, 28}, {39, 12}, {12, 12}};
  const PolygonF64 centre{rect(3, 3, 57, 37), {hole}};
  EXPECT_EQ(island_ring_for_hole(hole, centre, &islands, config), hole);
}

TEST(FinishingIslands, VerticesPushedOutByAtMostATenth) {
  const GCodeConfig config = mm_config(6.0f);
  const PolygonF64 shape{rect(0, 0, 100, 100), {rect(40, 40, 60, 60)}};
  PartIslands islands(shape, config);
  const double c = islands.clearance();
  // Four separate vertices above the island's top edge at y = 60: short of the clearance by 0.05,
  // short by 0.2, exactly on it, and 1 mm beyond. The nearest island point is straight below each,
  // so a push changes y only.
  const RingF64 ring{{50, 60 + c - 0.05}, {50, 60 + c - 0.2}, {50, 60 + c}, {50, 60 + c + 1}};
  const RingF64 cleared = ring_clear_of_islands(ring, islands, 1.0);
  ASSERT_EQ(cleared.size(), ring.size());
  EXPECT_NEAR(cleared[0].y, 60 + c, 1e-9);
  EXPECT_NEAR(cleared[0].x, 50, 1e-12);
  // A vertex that would need more than 0.1 mm stays where it is; it is not moved part of the way.
  EXPECT_EQ(cleared[1], ring[1]);
  EXPECT_EQ(cleared[2], ring[2]);
  EXPECT_EQ(cleared[3], ring[3]);
}

// --- contour ---------------------------------------------------------------------

TEST(FinishingContour, EntryFromThePreviousPosition) {
  const GCodeConfig config = mm_config(3.0f);
  const PolygonF64 centre{rect(0, 0, 20, 20), {}};
  // One millimetre away, the link inside: a feed at depth, no retract.
  const std::string near = generate_pocket_finishing_pass_from_tool_center_polygon(centre, config, PointF32{1, 1},
                                                                                   true, nullptr, nullptr);
  // The start (0, 0) is 1.41 mm from (1, 1), under the limit of at least 1.5 × 3 = 4.5 mm.
  EXPECT_EQ(near.rfind("G1 X0.000 Y0.000", 0), 0u) << near;
  EXPECT_EQ(count_of(near, "G0 "), 0u) << near;
  // Farther than max(1.5 D, 4 step-over, 0.5): from safe Z.
  const std::string far = generate_pocket_finishing_pass_from_tool_center_polygon(centre, config, PointF32{5, 5},
                                                                                  true, nullptr, nullptr);
  // (5, 5) is 7.07 mm away. This holds only while four step-overs of the shared configuration stay
  // below that distance.
  EXPECT_EQ(far.rfind("G0 Z", 0), 0u) << far;
  // Any hole: the outer ring from safe Z.
  const PolygonF64 holed{rect(0, 0, 20, 20), {{{8, 8}, {8, 12}, {12, 12}, {12, 8}, {8, 8}}}};
  const std::string with_hole = generate_pocket_finishing_pass_from_tool_center_polygon(
      holed, config, PointF32{1, 1}, true, nullptr, nullptr);
  // The previous position is the same as in the first case, so the hole alone causes the retract.
  EXPECT_EQ(with_hole.rfind("G0 Z", 0), 0u) << with_hole;
}

TEST(FinishingContour, FullClearCutsEveryRingAtEveryLevel) {
  GCodeConfig config = mm_config(3.0f);
  config.pocket_full_clear = true;
  const PolygonF64 holed{rect(0, 0, 20, 20), {{{8, 8}, {8, 12}, {12, 12}, {12, 8}, {8, 8}}}};
  const std::string body = generate_pocket_finishing_pass_from_tool_center_polygon(holed, config, PointF32{1, 1},
                                                                                   true, nullptr, nullptr);
  // Two levels for each of the two rings.
  EXPECT_EQ(count_of(body, "Z-1.000"), 2u) << body;
  EXPECT_EQ(count_of(body, "Z-2.000"), 2u) << body;
}

TEST(FinishingContour, HoleCommentsCountFromZero) {
  const GCodeConfig config = mm_config(3.0f);
  PolygonF64 centre{rect(0, 0, 60, 20), {}};
  for (int k = 0; k < 3; ++k) {
    const double x = 5 + 20 * k;
    centre.holes.push_back({{x, 5}, {x, 10}, {x + 5, 10}, {x + 5, 5}, {x, 5}});
  }
  const std::string body =
      generate_pocket_finishing_pass_from_tool_center_polygon(centre, config, std::nullopt, false, nullptr, nullptr);
  const auto h0 = body.find("(Finishing pass - hole 0)\n");
  const auto h1 = body.find("(Finishing pass - hole 1)\n");
  const auto h2 = body.find("(Finishing pass - hole 2)\n");
  ASSERT_NE(h0, std::string::npos);
  EXPECT_LT(h0, h1);
  EXPECT_LT(h1, h2);
  // A missing text gives npos, the largest value, and would pass the order check above, so the
  // last comment needs its own test.
  EXPECT_NE(h2, std::string::npos);
}

TEST(ChainStaysWithin, SamplesAndLimits) {
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  // A zero-length link tests its single point.
  EXPECT_TRUE(chain_stays_within(square, 5, 5, 5, 5, 0.01));
  EXPECT_FALSE(chain_stays_within(square, 11, 5, 11, 5, 0.01));
  // A notch 0.08 wide across a 100 mm link is found (samples ≤ 0.05 apart).
  const PolygonF64 notched{{{0, -1}, {50.02, -1}, {50.02, 0.5}, {50.10, 0.5}, {50.10, -1}, {101, -1}, {101, 1},
                            {0, 1}, {0, -1}},
                           {}};
  // At y = 0.9 the link passes over the notch, which reaches up to 0.5 only.
  EXPECT_TRUE(chain_stays_within(notched, 0, 0.9f, 100, 0.9f, 0.01));
  // Samples are 100 / 2000 = 0.05 apart, and the one at x = 50.05 falls in the notch, 0.03 from
  // the nearer wall and so beyond the 0.01 tolerance.
  EXPECT_FALSE(chain_stays_within(notched, 0, 0, 100, 0, 0.01));
  // Beyond 100 mm, 2001 points 0.1 apart: the same notch between two samples is missed.
  const PolygonF64 long_notched{{{0, -1}, {100.02, -1}, {100.02, 0.5}, {100.10, 0.5}, {100.10, -1}, {201, -1},
                                 {201, 1}, {0, 1}, {0, -1}},
                                {}};
  // The samples nearest the notch are x = 100.0, before it, and 100.1, on its far wall; both count
  // as within the polygon.
  EXPECT_TRUE(chain_stays_within(long_notched, 0, 0, 200, 0, 0.01));
}

// --- drivers ---------------------------------------------------------------------

TEST(FinishingDrivers, TooSmallGivesNothing) {
  const GCodeConfig config = mm_config(6.0f);
  // The cutter's radius of 3 exceeds half the width of 2, so no tool-centre region remains.
  const PolygonF64 small{rect(0, 0, 4, 4), {}};
  EXPECT_EQ(generate_pocket_finishing_pass(small, config, std::nullopt, false), "");
}

TEST(FinishingDrivers, OnlyTheFirstComponentStaysDown) {
  const GCodeConfig config = mm_config(3.0f);
  // Two rooms joined by a slot too narrow for the cutter.
  const PolygonF64 shape{{{0, 0}, {10, 0}, {10, 4}, {12, 4}, {12, 0}, {22, 0}, {22, 10}, {12, 10}, {12, 6},
                          {10, 6}, {10, 10}, {0, 10}, {0, 0}},
                         {}};
  // The slot is 2 mm high and the cutter 3 mm wide, so the centre regions are separate squares,
  // with x from 1.5 to 8.5 and from 13.5 to 20.5. The previous position is 0.14 mm from a corner
  // of the first.
  const std::string body = generate_pocket_finishing_pass(shape, config, PointF32{1.6f, 1.6f}, true);
  EXPECT_EQ(body.rfind("G1 ", 0), 0u) << body;
  // The body opens with a feed, so the single rapid in Z belongs to the move to the second room.
  EXPECT_EQ(count_of(body, "G0 Z"), 1u) << body;
}

TEST(FinishingDrivers, CollapsedZigzagSegmentsOnlyForSeveral) {
  GCodeConfig config = mm_config(3.0f);
  config.zigzag = true;
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  PolygonF64 three{rect(0, 0, 50, 10), {}};
  // Replaces the rectangle with three 10 mm rooms joined by 2 mm slots that the 3 mm cutter cannot
  // pass, which gives three components.
  three.exterior = {{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 4}, {40, 4}, {40, 0}, {50, 0},
                    {50, 10}, {40, 10}, {40, 6}, {30, 6}, {30, 10}, {20, 10}, {20, 6}, {10, 6}, {10, 10}, {0, 10},
                    {0, 0}};
  const std::string body = generate_pocket_finishing_pass_when_roughing_collapsed(three, config);
  // Segments are numbered from one, unlike the hole comments, which count from zero.
  EXPECT_NE(body.find("(Zigzag pocket segment 1 of 3)"), std::string::npos) << body;
  EXPECT_NE(body.find("(Zigzag pocket segment 3 of 3)"), std::string::npos);
  const PolygonF64 one{rect(0, 0, 10, 10), {}};
  const std::string single = generate_pocket_finishing_pass_when_roughing_collapsed(one, config);
  EXPECT_NE(single.find("(Finishing pass)"), std::string::npos);
  EXPECT_EQ(single.find("(Zigzag pocket segment"), std::string::npos);
}

TEST(FinishingDrivers, SafeZThreshold) {
  GCodeConfig config = mm_config(6.0f);
  config.step_over = 2.0f;
  const std::string text = "G1 X0.000 Y0.000 F1000\n";
  // The limit is max(1.5 × 6, 4 × 2, 0.5) = 9 mm, and a distance of exactly 9 still counts as
  // near.
  EXPECT_FALSE(pocket_finishing_entry_needs_safe_z(text, config, 9.0f, 0.0f));
  EXPECT_TRUE(pocket_finishing_entry_needs_safe_z(text, config, 9.01f, 0.0f));
  // Without a motion line there is no last point to measure from, so the answer is false whatever
  // the distance.
  EXPECT_FALSE(pocket_finishing_entry_needs_safe_z("(nothing)\n", config, 90.0f, 0.0f));
}

}  // namespace finishing_tests
}  // namespace core::gcode::pocket
