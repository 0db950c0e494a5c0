/*
 * Checks how finished carving G-code is read back into passes and rewritten with fewer lifts, and
 * how the linking code's footprints and cut depths behave on their cell grids. The G-code tests
 * build their input as text, mostly through one helper that writes a cut with fixed feeds and
 * three decimals, then inspect the parsed stages or search the linked text for exact lines. The
 * grid tests compare against a plainer reference: a set of cells for footprints, and a depth map
 * without a window for cut depths. The tests share no state, so they may run in any order.
 */
#include "core/gcode/carving/linking.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace linking_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::project_store::ToolInfo;

// At an included angle of 90 degrees the groove's half-width equals its depth, so a cut at Z-1
// reaches 1 mm to each side. The distances in the linking tests are chosen with that in mind.
ToolInfo sharp_vbit() {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = 90.0f;
  t.diameter = 6.0f;
  return t;
}

VCarveEmitConfig settings(const ToolInfo& tool) {
  return testing::carve_settings(tool, -5.0f, 1.0f);
}

// The ring is closed by repeating its first corner and there are no holes. It takes two opposite
// corners, so it also makes the long, narrow regions of the retract test.
PolygonF64 square(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

// Three fixed decimals, the form in which the tests below spell coordinates in their expected
// text. Changing the precision breaks those string comparisons.
std::string fmt(double v) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(3);
  s << v;
  return s.str();
}

// One cut as a stage writes it: approach, the moves at z, retract.
std::string cut(const std::vector<PointF64>& points, double z, const std::string& inside = "") {
  // The list must hold at least one point, because the first one gives the approach and the
  // plunge. The plunge carries F100 and the cutting moves F500, which lets a test tell the two
  // apart in the linked text.
  std::string t = "G0 Z5.000\nG0 X" + fmt(points[0].x) + " Y" + fmt(points[0].y) + "\nG1 Z" + fmt(z) + " F100.000\n";
  for (std::size_t i = 1; i < points.size(); ++i) {
    t += "G1 X" + fmt(points[i].x) + " Y" + fmt(points[i].y) + " F500.000\n";
    // The extra text goes in after the first cutting move, so it lands within an open pass; with a
    // single point it is never written.
    if (i == 1) t += inside;
  }
  return t + "G0 Z5.000\n";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(VCarveRegionParsing, PassesAndRings) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  // One line ends in a carriage return and a line feed, the others in a line feed alone, so both
  // endings are read in one text.
  const std::string one = "G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG1 X2 Y1 F500\r\nG0 Z5\n";
  const auto parsed = linking::parse_region_passes(one, c);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->stages.size(), 1u);
  ASSERT_EQ(parsed->stages[0].passes.size(), 1u);
  const linking::Pass& p = parsed->stages[0].passes[0];
  EXPECT_EQ(p.start.x, 1.0);
  EXPECT_EQ(p.start.y, 1.0);
  EXPECT_EQ(p.start.z, -1.0);
  // The position of the plunge is the first point of the pass, although no cutting line names it;
  // the lines checked next hold only the cutting move.
  EXPECT_EQ(p.points, (std::vector<PointF64>{{1, 1}, {2, 1}}));
  EXPECT_EQ(p.lines, (std::vector<std::string_view>{"G1 X2 Y1 F500"})) << "without the carriage return";
  EXPECT_TRUE(p.flat);
  EXPECT_FALSE(p.ring);
  EXPECT_EQ(parsed->highest_rapid_z, 5.0);

  // The path returns to its first point at one depth, which makes it a ring. The points keep the
  // repeated corner, five in all, while the ring lists each corner once, four in all.
  const auto ring = linking::parse_region_passes(cut({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, -1), c);
  ASSERT_TRUE(ring);
  const linking::Pass& r = ring->stages[0].passes[0];
  EXPECT_EQ(r.points.size(), 5u);
  ASSERT_TRUE(r.ring);
  EXPECT_EQ(r.ring->size(), 4u);

  // The path closes in X and Y but starts at Z-1 and ends at Z-2, so it is neither flat nor a
  // ring. Moves that leave out an axis keep its last value: "G1 X0" still runs at Y4 and Z-2.
  const std::string two_depths = "G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X4 Z-1\nG1 Y4 Z-2\nG1 X0\nG1 Y0\nG0 Z5\n";
  const auto sloped = linking::parse_region_passes(two_depths, c);
  ASSERT_TRUE(sloped);
  EXPECT_FALSE(sloped->stages[0].passes[0].flat);
  EXPECT_FALSE(sloped->stages[0].passes[0].ring);
}

TEST(VCarveRegionParsing, StageCommentsAndArcs) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  // The second form has leading blanks. It must still open a stage, and the stored comment must
  // keep the blanks, since it is compared whole with the input.
  for (const char* comment : {"(V-carve region — floor seams)", "   (V-carve region — floor seams)"}) {
    SCOPED_TRACE(comment);
    const std::string text = "(start)\nG0 Z5\nG0 X1 Y1\nG1 Z-1 F100\n(inside)\nG1 X2 Y1\n" + std::string(comment) +
                             "\nG1 X3 Y1\nG0 Z5\n";
    // After the stage comment the open pass is closed, and the next feed move
    // has no plunge before it.
    EXPECT_FALSE(linking::parse_region_passes(text, c));
    // Here the stage comment is followed by a full approach and plunge, so the second stage gets a
    // pass of its own. A comment before the first pass belongs to the stage, while one met within
    // a pass stays among that pass's lines.
    const std::string ok = "(start)\nG0 Z5\nG0 X1 Y1\nG1 Z-1 F100\n(inside)\nG1 X2 Y1\n" + std::string(comment) +
                           "\nG0 Z5\nG0 X3 Y1\nG1 Z-1\nG1 X4 Y1\nG0 Z5\n";
    const auto parsed = linking::parse_region_passes(ok, c);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->stages.size(), 2u);
    EXPECT_EQ(parsed->stages[0].comments, (std::vector<std::string_view>{"(start)"}));
    EXPECT_EQ(parsed->stages[0].passes[0].lines, (std::vector<std::string_view>{"(inside)", "G1 X2 Y1"}));
    EXPECT_EQ(parsed->stages[1].comments, (std::vector<std::string_view>{comment}));
    EXPECT_EQ(parsed->stages[1].passes.size(), 1u);
  }

  // A clockwise quarter turn of radius 1 about the origin, from (1, 0) to (0, -1), since I-1 J0 is
  // measured from the start. Nine flattening steps over 90 degrees are 10 degrees each, which is
  // the pi / 18 used below.
  const auto arc = linking::parse_region_passes("G0 Z5\nG0 X1 Y0\nG1 Z-1\nG2 X0 Y-1 Z-2 I-1 J0\nG0 Z5\n", c);
  ASSERT_TRUE(arc);
  const linking::Pass& p = arc->stages[0].passes[0];
  ASSERT_EQ(p.points.size(), 11u) << "the start, nine flattening points and the end";
  EXPECT_TRUE(p.has_arcs);
  EXPECT_NEAR(p.points[1].x, std::cos(-M_PI / 18), 1e-12);
  EXPECT_NEAR(p.points[1].y, std::sin(-M_PI / 18), 1e-12);
  // The ninth flattening point already lies at the end of the arc, and the programmed end follows
  // it as point 10. The two share a position but not a depth: points on the arc take the higher Z,
  // and only the end has Z-2.
  EXPECT_NEAR(p.points[9].x, 0.0, 1e-12);
  EXPECT_NEAR(p.points[9].y, -1.0, 1e-12);
  EXPECT_EQ(p.depths[5], -1.0) << "the higher of the two";
  EXPECT_EQ(p.depths[10], -2.0);
}

TEST(VCarveRegionLinking, TextThatCannotBeReadComesBackUnchanged) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const PolygonF64 region = square(0, 0, 20, 20);
  const std::string body = "G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG1 X2 Y1\n";
  // In order: a spindle command, an unknown word, an axis without a number, a feed move without a
  // plunge, a rapid at Z0, an arc whose end is its own centre, a text without cuts, and a plunge
  // with no cutting move after it.
  for (const std::string& text : {"M3 S18000\n" + body, body + "G1 X1 Q2\n", body + "G1 X\n",
                                  std::string("G0 X0 Y0\nG1 X5 F300\n"), "G0 Z0\n" + body, body + "G2 X3 Y1 I1\n",
                                  std::string("(only a comment)\n"), std::string("G0 X1 Y1\nG1 Z-1\n")}) {
    SCOPED_TRACE(text);
    // The whole text is compared, so a partly linked result fails as well.
    EXPECT_EQ(link_region_passes(text, region, c), text);
  }
}

TEST(VCarveRegionLinking, OnePassGetsItsApproachAndOneRetract) {
  const ToolInfo tool = sharp_vbit();
  const std::string text = "(V-carve region — axis)\n" + cut({{2, 2}, {5, 2}}, -1);
  // The expected text equals the input, written out in full, so a lost stage comment, a changed
  // number or a second retract would each show.
  EXPECT_EQ(link_region_passes(text, square(0, 0, 20, 20), settings(tool)),
            "(V-carve region — axis)\nG0 Z5.000\nG0 X2.000 Y2.000\nG1 Z-1.000 F100.000\nG1 X5.000 Y2.000 "
            "F500.000\nG0 Z5.000\n");
}

TEST(VCarveRegionLinking, IndependentRingsNearestFirstOverlappingPassesInOrder) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const PolygonF64 region = square(0, 0, 20, 20);
  // A short cut, then a small ring stored before a large one around it: the
  // large ring is nearer and goes first.
  const std::string rings = cut({{2, 2}, {3, 2}}, -1) + cut({{8, 8}, {12, 8}, {12, 12}, {8, 12}, {8, 8}}, -1) +
                            cut({{4, 4}, {16, 4}, {16, 16}, {4, 16}, {4, 4}}, -1);
  // From the end of the first cut at (3, 2) the large ring's corner (4, 4) is about 2.2 mm away
  // and the small ring's corner (8, 8) about 7.8 mm. The rings lie 4 mm apart and cut 1 mm to each
  // side, so neither has to wait for the other.
  const std::string linked = link_region_passes(rings, region, c);
  EXPECT_LT(linked.find("X16.000 Y4.000"), linked.find("X12.000 Y8.000")) << linked;

  // A deeper cut far away must still come before a nearer shallow one that
  // overlaps it.
  const std::string overlapping =
      cut({{1, 1}, {2, 1}}, -0.5) + cut({{12, 2}, {18, 2}}, -1) + cut({{3, 2}, {12, 2.5}}, -0.5);
  // After the first cut the tool stands at (2, 1), close to the shallow cut's start at (3, 2).
  // That cut ends at (12, 2.5), only 0.5 mm from the start of the deeper one, so the two share
  // ground and the stored order has to hold.
  const std::string ordered = link_region_passes(overlapping, region, c);
  EXPECT_LT(ordered.find("X18.000 Y2.000"), ordered.find("X12.000 Y2.500")) << ordered;
}

TEST(VCarveRegionLinking, WhenTheToolRetracts) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  struct Case {
    const char* name;
    PolygonF64 region;
    std::string text;
    std::size_t retracts;  // "G0 Z" lines
  };
  // Two lines come from the first approach and the last retract, so 3 means the tool lifted
  // between the cuts. All cuts run at Z-1, so no link changes depth and adds a "G0 Z" line of its
  // own. In the narrow region the walls are 0.75 mm from the path, less than the 1 mm half-width.
  const std::vector<Case> cases = {
      {"a short link over cut ground stays down", square(0, 0, 20, 4), cut({{2, 2}, {10, 2}}, -1) + cut({{10.5, 2}, {15, 2}}, -1), 2},
      {"too near a wall", square(0, 0, 20, 1.5), cut({{2, 0.75}, {10, 0.75}}, -1) + cut({{10.5, 0.75}, {15, 0.75}}, -1), 3},
      {"over uncut material", square(0, 0, 40, 40), cut({{2, 2}, {3, 2}}, -1) + cut({{30, 30}, {31, 30}}, -1), 3},
      {"from outside the region", square(0, 0, 20, 20), cut({{2, 10}, {-1, 10}}, -1) + cut({{-0.5, 10}, {-0.5, 12}}, -1), 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string linked = link_region_passes(k.text, k.region, c);
    EXPECT_EQ(count(linked, "G0 Z"), k.retracts) << linked;
  }
}

TEST(VCarveRegionLinking, LinksUpAndDown) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const PolygonF64 region = square(0, 0, 20, 20);
  // Going to a shallower cut, the tool first rises to the new depth by a rapid and then crosses at
  // the cutting feed; no plunge follows, as it is already at Z-1.
  const std::string up = link_region_passes(cut({{5, 10}, {10, 10}}, -2) + cut({{11, 10}, {14, 10}}, -1), region, c);
  EXPECT_NE(up.find("G1 X10.000 Y10.000 F500.000\nG0 Z-1.000\nG1 X11.000 Y10.000 F500.000\nG1 X14.000"),
            std::string::npos)
      << up;
  // Going deeper, the order turns round: cross at the old depth, then plunge at F100. In both
  // directions the crossing runs at the higher of the two depths.
  const std::string down =
      link_region_passes(cut({{5, 10}, {10, 10}}, -1) + cut({{11, 10}, {14, 10}}, -2), region, c);
  EXPECT_NE(down.find("G1 X10.000 Y10.000 F500.000\nG1 X11.000 Y10.000 F500.000\nG1 Z-2.000 F100.000\nG1 X14.000"),
            std::string::npos)
      << down;
}

TEST(VCarveRegionLinking, RingEnteredAtANearVertexGoesRoundToIt) {
  const ToolInfo tool = sharp_vbit();
  // The first cut ends at (16, 16), about 1.4 mm from the ring's corner (15, 15), while the ring
  // is stored from (5, 5).
  const std::string text =
      cut({{17, 17}, {16, 16}}, -1) + cut({{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}, -1, "(a comment)\n");
  const std::string linked = link_region_passes(text, square(0, 0, 20, 20), settings(tool));
  // The first F500 move to (15, 15) is the link, and the four after it go round the ring in its
  // stored direction and close it there. The comment from within the ring does not appear in the
  // expected text.
  EXPECT_EQ(linked,
            "G0 Z5.000\nG0 X17.000 Y17.000\nG1 Z-1.000 F100.000\nG1 X16.000 Y16.000 F500.000\n"
            "G1 X15.000 Y15.000 F500.000\nG1 X5.000 Y15.000 F500.000\nG1 X5.000 Y5.000 F500.000\n"
            "G1 X15.000 Y5.000 F500.000\nG1 X15.000 Y15.000 F500.000\nG0 Z5.000\n");
}

TEST(VCarveRegionLinking, LargeStagesKeepTheirStoredOrder) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const PolygonF64 region = square(-1, -1, 30, 30);
  auto order_of = [&](std::size_t n) {
    std::string text;
    std::vector<double> stored;
    for (std::size_t i = 0; i < n; ++i) {
      // Neither 401 nor 400 shares a factor with 7, so each position comes up exactly once, in
      // shuffled order. Cuts stored one after another mostly lie 0.35 mm apart while the nearest
      // neighbour is 0.05 mm away, so nearest-first gives a different order from the stored one.
      const double x = static_cast<double>((i * 7) % n) * 0.05;
      stored.push_back(x);
      text += cut({{x, 10}, {x, 10.01}}, -0.1);
    }
    const std::string linked = link_region_passes(text, region, c);
    std::vector<double> written;
    std::istringstream in(linked);
    for (std::string l; std::getline(in, l);) {
      // Only the end of a cut has Y10.010; a link move runs to a start at Y10.000 and is passed
      // over. The number begins after the four characters "G1 X", and reading stops at the blank.
      if (l.rfind("G1 X", 0) == 0 && l.find("Y10.010") != std::string::npos) written.push_back(std::stod(l.substr(4)));
    }
    return std::make_pair(stored, written);
  };
  const auto [stored401, written401] = order_of(401);
  ASSERT_EQ(written401.size(), 401u);
  // The tolerance covers the rounding to three decimals in the text.
  for (std::size_t i = 0; i < 401; ++i) EXPECT_NEAR(written401[i], stored401[i], 1e-3) << i;
  const auto [stored400, written400] = order_of(400);
  ASSERT_EQ(written400.size(), 400u);
  // Dropping the fractions keeps rounding in the text from passing for a change of order; only
  // positions that differ in whole millimetres count.
  EXPECT_NE(std::vector<long>(written400.begin(), written400.end()), std::vector<long>(stored400.begin(), stored400.end()))
      << "below 401 passes the nearest goes next";
}

TEST(VCarveRegionLinking, FootprintsHoldTheDiscOfCellsAroundEveryPathCell) {
  // The cells a pass may touch, against a plain set of every disc cell.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-12.0, 12.0);
  const double g = 0.7;
  auto brute = [&](const std::vector<PointF64>& points, double radius) {
    std::set<linking::Cell> path_cells, cells;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const PointF64 a = k ? points[k - 1] : points[0];
      const PointF64 b = points[k];
      // Samples lie at most half a cell apart: a segment of length 1 gives ceil(1 / 0.35) = 3
      // steps. The first point has no segment, so its length is 0, the step count is raised to 1
      // and the loop adds that point alone.
      const double m = std::max(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / (g / 2.0)), 1.0);
      for (double i = k ? 1.0 : m; i <= m; i += 1.0) {
        // Rounding down, not towards zero, keeps cells equally wide on both sides of the origin:
        // -0.1 / 0.7 falls in cell -1, not 0.
        path_cells.insert({static_cast<std::int64_t>(std::floor((a.x + (b.x - a.x) * i / m) / g)),
                           static_cast<std::int64_t>(std::floor((a.y + (b.y - a.y) * i / m) / g))});
      }
    }
    const auto reach = static_cast<std::int64_t>(std::ceil(radius / g));
    for (const auto& c : path_cells) {
      // The offsets stop at reach + 1 while the disc limit is reach + 2, so the square trims the
      // disc. With radius 1.0 the reach is 2: offset (3, 2) is in, as 13 <= 16, and (3, 3) is out,
      // as 18 > 16.
      for (std::int64_t dx = -reach - 1; dx <= reach + 1; ++dx) {
        for (std::int64_t dy = -reach - 1; dy <= reach + 1; ++dy) {
          if (dx * dx + dy * dy <= (reach + 2) * (reach + 2)) cells.insert({c.first + dx, c.second + dy});
        }
      }
    }
    return cells;
  };
  std::vector<linking::Footprint> prints;
  std::vector<std::set<linking::Cell>> sets;
  for (int round = 0; round < 30; ++round) {
    std::vector<PointF64> points;
    // One, two or three points by turns, so single dots are covered as well as bent paths.
    for (int k = 0; k < 1 + round % 3; ++k) points.push_back({coord(rng), coord(rng)});
    const double radius = 0.1 + 0.3 * (round % 4);
    prints.push_back(linking::Footprint::make(points, radius, g));
    sets.push_back(brute(points, radius));
    // Coordinates up to 12 fall in cells -18 to 17 and the disc adds a few more, so this range
    // also tests cells outside each footprint.
    for (std::int64_t x = -25; x <= 25; ++x) {
      for (std::int64_t y = -25; y <= 25; ++y) {
        ASSERT_EQ(prints.back().contains({x, y}), sets.back().count({x, y}) > 0) << round << ": " << x << ", " << y;
      }
    }
  }
  // A U-shaped pass has two runs in the rows of its arms; a dot beside the
  // right arm touches only the second of them, a dot in the opening neither.
  prints.push_back(linking::Footprint::make({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, 0.1, g));
  sets.push_back(brute({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, 0.1));
  prints.push_back(linking::Footprint::make({{11.5, 8}}, 0.1, g));
  sets.push_back(brute({{11.5, 8}}, 0.1));
  prints.push_back(linking::Footprint::make({{5, 8}}, 0.1, g));
  sets.push_back(brute({{5, 8}}, 0.1));
  // With cells of 0.7 the right arm covers columns 12 to 16 and the left arm -2 to 2. The dot at
  // 11.5 covers 14 to 18 and meets the right arm; the dot at 5 covers 5 to 9 and fits between
  // them.
  EXPECT_TRUE(prints[prints.size() - 3].overlaps(prints[prints.size() - 2]));
  EXPECT_FALSE(prints[prints.size() - 3].overlaps(prints.back()));
  for (std::size_t i = 0; i < prints.size(); ++i) {
    // Each pair is tried both ways round, and each footprint against itself, so an overlap test
    // that depends on the order of its arguments fails.
    for (std::size_t j = 0; j < prints.size(); ++j) {
      const bool shared = std::any_of(sets[i].begin(), sets[i].end(), [&](const auto& c) { return sets[j].count(c) > 0; });
      EXPECT_EQ(prints[i].overlaps(prints[j]), shared) << i << " and " << j;
    }
  }
}

TEST(VCarveRegionLinking, CutDepthReadsTheSameInsideAndOutsideItsWindow) {
  // A cut that runs out of the window is kept whole; the lowest cut wins;
  // cells never cut read as the surface.
  linking::CutDepth windowed, plain;
  windowed.cell_size = plain.cell_size = 0.5;
  // Cells 0 to 9 at 0.5 mm span 5 mm, so the first cut, which runs to X12, leaves the window less
  // than halfway along.
  windowed.set_window({0, 0}, {9, 9});
  for (linking::CutDepth* cut : {&windowed, &plain}) {
    cut->mark({1.0, 1.0}, {12.0, 1.0}, -1.0, 0.6);
    cut->mark({3.0, 0.0}, {3.0, 8.0}, -2.0, 0.3);
    // A later, shallower cut over ground already at -2 must not raise it.
    cut->mark({3.0, 0.5}, {3.0, 1.5}, -0.5, 0.3);
  }
  for (std::int64_t x = -3; x <= 30; ++x) {
    for (std::int64_t y = -3; y <= 20; ++y) {
      ASSERT_EQ(windowed.depth({x, y}), plain.depth({x, y})) << x << ", " << y;
    }
  }
  EXPECT_EQ(windowed.depth({22, 2}), -1.0) << "beyond the window";
  EXPECT_EQ(windowed.depth({6, 2}), -2.0) << "where the cuts cross, the deeper";
  EXPECT_EQ(windowed.depth({15, 15}), 0.0) << "never cut";
  EXPECT_TRUE(windowed.covers({1.0, 1.0}, {12.0, 1.0}, -1.0, 0.0));
  // Most of this path was cut only to -1, so it does not cover a move at -1.5, even though the
  // crossing cut went deeper.
  EXPECT_FALSE(windowed.covers({1.0, 1.0}, {12.0, 1.0}, -1.5, 0.0));
}

TEST(VCarveRegionLinking, CutDepthReadBetweenCutsHoldsEveryCutSoFar) {
  // Cuts within the window wait until their cells are read: every read must
  // see all the cuts made before it, in blocks read earlier, across a
  // block's edge and in blocks first read at the end.
  linking::CutDepth windowed, plain;
  windowed.cell_size = plain.cell_size = 0.25;
  // The window has 100 by 80 cells, which is 25 by 20 mm and holds all the cuts below.
  windowed.set_window({0, 0}, {99, 79});
  struct Cut {
    PointF64 a, b;
    double z, radius;
  };
  // The cuts overlap at different depths, and one has equal end points, as a plunge on the spot
  // would. The last runs from right to left.
  const Cut cuts[] = {
      {{2.0, 2.0}, {6.0, 2.5}, -1.0, 0.5},    {{7.5, 1.0}, {8.5, 9.0}, -0.5, 0.8},
      {{3.0, 2.2}, {5.0, 2.2}, -1.5, 0.3},    {{1.0, 15.0}, {20.0, 15.5}, -2.0, 1.0},
      {{8.0, 7.9}, {8.0, 8.1}, -3.0, 0.4},    {{12.0, 3.0}, {12.0, 3.0}, -0.7, 0.6},
      {{24.0, 19.0}, {19.0, 12.0}, -1.2, 0.9},
  };
  // The range goes two cells past each edge of the window, where both maps must still agree.
  const auto same_everywhere = [&](const char* when) {
    for (std::int64_t x = -2; x <= 101; ++x) {
      for (std::int64_t y = -2; y <= 81; ++y) {
        ASSERT_EQ(windowed.depth({x, y}), plain.depth({x, y})) << when << ": " << x << ", " << y;
      }
    }
  };
  std::size_t made = 0;
  for (const Cut& c : cuts) {
    windowed.mark(c.a, c.b, c.z, c.radius);
    plain.mark(c.a, c.b, c.z, c.radius);
    ++made;
    // Reads of a few cells only, so that most blocks stay waiting.
    for (const linking::Cell& cell : {linking::Cell{16, 9}, linking::Cell{32, 20}, linking::Cell{31, 31}}) {
      ASSERT_EQ(windowed.depth(cell), plain.depth(cell)) << "after cut " << made;
    }
  }
  same_everywhere("after all cuts");
  EXPECT_EQ(windowed.depth({32, 32}), -3.0) << "the deepest cut at its cell";
  // The first and third cuts both pass through this cell. It was read after each cut, so a value
  // kept from the first read would still be -1.
  EXPECT_EQ(windowed.depth({16, 9}), -1.5);
}

}  // namespace linking_tests
}  // namespace core::gcode::vcarve
