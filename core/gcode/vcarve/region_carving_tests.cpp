/*
 * Tests how a single region is carved: the choice of branch, variable-depth paths, corner valleys
 * and stepwise roughing. Most checks parse the G-code text back into positions with the small
 * helpers at the top and compare these with distances to the walls. Shapes are chosen so that the
 * distance to a wall is obvious, and with a 90 degree pointed bit that distance is also the depth.
 * The last test runs whole glyphs and stars in both units against the one rule that matters most,
 * that the cone stays within the walls.
 */
#include "core/gcode/carving/region_carving.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/geometry/precision.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace region_carving_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::project_store::ToolInfo;

// No step-over is set, so tests which care about the clearance step see the value derived from the
// diameter.
ToolInfo vbit(float angle, float diameter, float tip = 0.0f) {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = angle;
  t.diameter = diameter;
  t.tip_diameter = tip;
  return t;
}

// The step-down is 1, which is the spacing of the levels expected in the roughing tests. The tool
// is held by reference and must stay alive as long as the settings.
VCarveEmitConfig settings(const ToolInfo& tool, float finish = -5.0f) {
  return testing::carve_settings(tool, finish, 1.0f);
}

PolygonF64 rect(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A search from the end limited to position 0 matches only at the start of the line, so each line
// counts once at most.
std::size_t count_prefix(const std::string& text, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& l : lines_of(text)) n += l.rfind(prefix, 0) == 0;
  return n;
}

// The leading space in the search means that the command at the start of a line is never taken for
// a word. A missing word gives a value that is not a number, which callers test for to keep the
// old coordinate.
double word(const std::string& line, char letter) {
  const auto at = line.find(std::string(" ") + letter);
  return at == std::string::npos ? NAN : std::stod(line.substr(at + 2));
}

struct Cut {
  double x, y, z;
};
// Every position the tool cuts at: plunges and feed moves, a move without
// Z keeping the height.
std::vector<Cut> cuts_of(const std::string& text) {
  std::vector<Cut> out;
  double x = NAN, y = NAN, z = NAN;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind("G0", 0) == 0) {
      if (!std::isnan(word(l, 'X'))) x = word(l, 'X');
      if (!std::isnan(word(l, 'Y'))) y = word(l, 'Y');
      if (!std::isnan(word(l, 'Z'))) z = word(l, 'Z');
    } else if (l.rfind("G1", 0) == 0) {
      if (!std::isnan(word(l, 'X'))) x = word(l, 'X');
      if (!std::isnan(word(l, 'Y'))) y = word(l, 'Y');
      if (!std::isnan(word(l, 'Z'))) z = word(l, 'Z');
      out.push_back({x, y, z});
    }
  }
  return out;
}

// Starts from 0, so a text without cuts reports the surface and not an error.
double deepest(const std::string& text) {
  double z = 0.0;
  for (const Cut& c : cuts_of(text)) z = std::min(z, c.z);
  return z;
}

// The strip is 4 wide, so its inscribed radius is 2. The 6 mm bit reaches a radius of 3 and can
// follow the axis; the 3 mm bit reaches just 1.5 and must take another way.
TEST(VCarveRegion, BranchBetweenAxisAndWideCarving) {
  const PolygonF64 strip = rect(0, 0, 4, 30);
  const ToolInfo six = vbit(90.0f, 6.0f);
  VCarveEmitConfig c = settings(six);
  c.follow_valleys = true;
  EXPECT_EQ(decide_region_branch(strip, c).branch, RegionBranch::Axis);

  const ToolInfo three = vbit(90.0f, 3.0f);
  c.tool = &three;
  const RegionDecision valleys = decide_region_branch(strip, c);
  EXPECT_EQ(valleys.branch, RegionBranch::FollowValleys);
  EXPECT_NEAR(valleys.virtual_tool.diameter, 6.0f, 1e-4f);
  EXPECT_NEAR(valleys.virtual_tool.clearance_step_over, 0.6f, 1e-6f);
  EXPECT_NEAR(valleys.virtual_finish_depth, -2.0f, 1e-4f);
  std::string out;
  emit_vcarve_region(out, strip, c);
  EXPECT_EQ(out.rfind("(V-carve region — following the valleys until the walls meet)\n", 0), 0u) << out;

  // Radius cap 1: a 90° bit 1 mm deep at most.
  const ToolInfo bit = vbit(90.0f, 6.0f);
  const VCarveEmitConfig capped = settings(bit, -1.0f);
  EXPECT_EQ(decide_region_branch(rect(0, 0, 3, 30), capped).branch, RegionBranch::Wide);
  // The inscribed radius of 1.01 is just over the cap of 1 and still counts as reachable, so the
  // branch allows a small tolerance. A strip 3 wide, with 1.5, is clearly beyond it.
  EXPECT_EQ(decide_region_branch(rect(0, 0, 2.02, 30), capped).branch, RegionBranch::Axis);
}

// A square of 0.03 has its centre 0.015 from each side, so the 90 degree bit goes 0.015 deep. The
// text is compared as a whole to show that nothing follows the plunge.
TEST(VCarveRegion, ADotIsRoughedAndPlungedAtItsCentroid) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  std::string out;
  emit_vcarve_for_polygon(out, rect(0, 0, 0.03, 0.03), settings(tool));
  EXPECT_EQ(out, "(V-carve region — roughing each step-down)\nG0 Z5.000\nG0 X0.015 Y0.015\nG1 Z-0.015 F100.000\n");

  const ToolInfo flat = vbit(0.0f, 6.0f);
  out.clear();
  emit_vcarve_for_polygon(out, rect(0, 0, 4, 30), settings(flat));
  EXPECT_EQ(out, "(V-carve skipped: tool has no included angle)\n");
}

TEST(VCarveRegion, RunsEndWhereTheAxisLeavesTheRegion) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  // A U: two arms with a gap between them.
  const PolygonF64 u{{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}}, {}};
  const EdgeIndex index(u);
  std::string out;
  // The path crosses from one arm to the other through the open gap between x = 3 and x = 7. Two
  // rapids mean that the tool was lifted and the path split in two runs.
  emit_variable_depth_path(out, {{1.5, 6}, {8.5, 6}}, index, settings(tool), 3.0);
  EXPECT_EQ(count_prefix(out, "G0 X"), 2u) << out;
  for (const Cut& k : cuts_of(out)) EXPECT_TRUE(k.x <= 3.0 || k.x >= 7.0) << k.x;

  // This path keeps 1.5 from the nearest wall all along. A radius limit of 0 therefore leaves
  // nothing to cut, and a limit of 10 lets all of it through.
  EXPECT_EQ(depth_runs_of({{{1.5, 6}, {1.5, 1.5}, {8.5, 1.5}}}, u, settings(tool), 0.0, 0.0), "");
  EXPECT_NE(depth_runs_of({{{1.5, 6}, {1.5, 1.5}, {8.5, 1.5}}}, u, settings(tool), 10.0, 0.0), "");
}

TEST(VCarveRegion, RefinementOnlyWhereAStraightCutWouldGoTooDeep) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  const VCarveEmitConfig c = settings(tool);
  // Puts both ends at the height that fits their wall distance and returns only the samples added
  // between them. An empty result means that the straight move from end to end is accepted.
  auto refined = [&](const PolygonF64& region, PointF64 a, PointF64 b) {
    const EdgeIndex index(region);
    const DepthSample sa{a.x, a.y, *c.z_for_radius(index.distance(a.x, a.y))};
    const DepthSample sb{b.x, b.y, *c.z_for_radius(index.distance(b.x, b.y))};
    std::vector<DepthSample> samples;
    refine_depth_span(samples, sa, sb, index, c, 3.0, 0.0f, 0);
    return samples;
  };
  // Two squares joined by a neck 0.4 wide.
  const PolygonF64 neck{{{0, 0}, {4, 0}, {4, 1.8}, {6, 1.8}, {6, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 2.2}, {4, 2.2},
                         {4, 4}, {0, 4}, {0, 0}},
                        {}};
  EXPECT_TRUE(refined(neck, {4.99, 2}, {5.01, 2}).empty()) << "0.02 mm apart";
  // Both ends are 2 from a wall and so 2 deep, but in the middle of the neck the wall is 0.2 away.
  // A straight cut would go ten times too deep there, so samples must be added.
  const auto across = refined(neck, {2, 2}, {8, 2});
  ASSERT_FALSE(across.empty());
  // Halving a span six times gives at most 1 + 2 + 4 + 8 + 16 + 32 = 63 points between its ends.
  EXPECT_LE(across.size(), 63u);
  bool in_neck = false;
  for (const DepthSample& s : across) in_neck |= (s.x > 4 && s.x < 6 && s.z > -0.3f);
  EXPECT_TRUE(in_neck);
  // A strip 1 wide with a wide square in the middle: the midpoint is deeper.
  const PolygonF64 widening{{{0, 0}, {4, 0}, {4, -3}, {10, -3}, {10, 0}, {14, 0}, {14, 1}, {10, 1}, {10, 4}, {4, 4},
                             {4, 1}, {0, 1}, {0, 0}},
                            {}};
  // The ends are 0.5 from a wall and the middle about 3, so the straight cut stays shallower than
  // the walls allow and needs no extra points.
  EXPECT_TRUE(refined(widening, {2, 0.5}, {12, 0.5}).empty());
}

// The same width of 2 passes as a square and fails when it is 20 long. A hole rules the region out
// even with the much larger limit of 10.
TEST(VCarveCorners, ThinSlivers) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  EXPECT_TRUE(corner_slivers_are_thin(rect(0, 0, 2, 2), tool, 1.0f));
  EXPECT_FALSE(corner_slivers_are_thin(rect(0, 0, 2, 20), tool, 1.0f));
  PolygonF64 holed = rect(0, 0, 2, 2);
  holed.holes.push_back({{0.9, 0.9}, {0.9, 1.1}, {1.1, 1.1}, {1.1, 0.9}, {0.9, 0.9}});
  EXPECT_FALSE(corner_slivers_are_thin(holed, tool, 10.0f));
}

TEST(VCarveCorners, ValleyRoughingLevelsAndStepOver) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  VCarveEmitConfig c = settings(tool, -2.5f);
  // Collects the depths of the plunges and drops repeats that follow one another. The comparison
  // with a plain list thus also proves that a level is finished before the next begins.
  auto depths = [&](const VCarveEmitConfig& config) {
    std::string out;
    emit_valley_roughing(out, rect(0, 0, 20, 20), config);
    EXPECT_EQ(out.rfind("(V-carve region — roughing each step-down)\n", 0), 0u);
    std::vector<double> zs;
    for (const auto& l : lines_of(out)) {
      if (l.rfind("G1 Z", 0) == 0 && (zs.empty() || zs.back() != word(l, 'Z'))) zs.push_back(word(l, 'Z'));
    }
    return zs;
  };
  // Steps of 1 down to 2.5, where the last one is shortened to end exactly on the floor. Coarse
  // quality goes there at once, and a depth of zero writes the heading alone.
  EXPECT_EQ(depths(c), (std::vector<double>{-1.0, -2.0, -2.5}));
  c.quality = VCarveEmitQuality::Coarse;
  EXPECT_EQ(depths(c), (std::vector<double>{-2.5}));

  const VCarveEmitConfig none = settings(tool, 0.0f);
  std::string out;
  emit_valley_roughing(out, rect(0, 0, 20, 20), none);
  EXPECT_EQ(out, "(V-carve region — roughing each step-down)\n");

  EXPECT_NEAR(clearance_step_over(vbit(90.0f, 6.0f)), 1.2, 1e-6);
  // A fifth of 0.2 would be 0.04, so the lower limit of 0.1 applies. A step-over set on the tool
  // is taken as it is.
  EXPECT_NEAR(clearance_step_over(vbit(90.0f, 0.2f)), 0.1, 1e-12);
  ToolInfo own = vbit(90.0f, 6.0f);
  own.clearance_step_over = 0.5f;
  EXPECT_EQ(clearance_step_over(own), 0.5);
}

// The straight cuts of a body, by Z: feed moves that follow one another
// without a rapid between them.
struct Segment {
  PointF64 a, b;
};
// A segment needs two feed moves in a row at the same height, so the plunge after a rapid only
// supplies its start. Heights are compared exactly, which works because equal heights are read
// from equal text; the map can then be searched with whole numbers.
std::map<double, std::vector<Segment>> segments_by_depth(const std::string& text) {
  std::map<double, std::vector<Segment>> out;
  double x = NAN, y = NAN, z = NAN;
  bool cutting = false;
  for (const std::string& l : lines_of(text)) {
    const bool feed = l.rfind("G1", 0) == 0;
    if (!feed && l.rfind("G0", 0) != 0) continue;
    const double nx = std::isnan(word(l, 'X')) ? x : word(l, 'X');
    const double ny = std::isnan(word(l, 'Y')) ? y : word(l, 'Y');
    const double nz = std::isnan(word(l, 'Z')) ? z : word(l, 'Z');
    if (feed && cutting && nz == z) out[z].push_back({{x, y}, {nx, ny}});
    cutting = feed;
    x = nx, y = ny, z = nz;
  }
  return out;
}

// The foot of the perpendicular is limited to the segment, so beyond its ends the distance to the
// end point counts. Segments of no length are treated as points, and an empty list gives infinity.
double distance_to(const std::vector<Segment>& segments, PointF64 p) {
  double best = std::numeric_limits<double>::infinity();
  for (const Segment& s : segments) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy)));
  }
  return best;
}

TEST(VCarveCorners, DeepRoughingClearsEveryLevelOfBothLobes) {
  // Two square lobes of 30 and 16 mm joined by a 4 mm neck, roughed 12
  // levels deep with a 1 mm step-over: the neck parts the rings at once,
  // the small lobe runs out halfway down. Every level must be there, in
  // order, and leave no point of its floor more than two step-overs from
  // one of its rings.
  const PolygonF64 lobes{{{0, 0}, {30, 0}, {30, 13}, {34, 13}, {34, 7}, {50, 7}, {50, 23}, {34, 23}, {34, 17},
                          {30, 17}, {30, 30}, {0, 30}, {0, 0}},
                         {}};
  // At 90 degrees the 60 mm bit has a radius of 30, so its size never limits the 12 levels. The 16
  // mm lobe, with an inscribed radius of 8, runs out at level 8, while the 30 mm lobe has 15 and
  // lasts to the end.
  ToolInfo tool = vbit(90.0f, 60.0f);
  tool.clearance_step_over = 1.0f;
  std::string out;
  emit_valley_roughing(out, lobes, settings(tool, -12.0f));

  std::vector<double> first_seen;
  // Records a depth only when it is lower than all before. A skipped level, or one cut after a
  // deeper level, would be missing from the list.
  for (const Cut& c : cuts_of(out)) {
    if (first_seen.empty() || c.z < first_seen.back()) first_seen.push_back(c.z);
  }
  EXPECT_EQ(first_seen, (std::vector<double>{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}));

  const auto levels = segments_by_depth(out);
  const EdgeIndex walls(lobes);
  for (int d = 1; d <= 12; ++d) {
    SCOPED_TRACE(d);
    ASSERT_TRUE(levels.contains(-d));
    const std::vector<Segment>& rings = levels.at(-d);
    for (double x = 0.25; x < 50; x += 0.5) {
      for (double y = 0.25; y < 30; y += 0.5) {
        // At depth d the cone has a radius of d, so points nearer to a wall than that belong to
        // the slope and not to the floor. The extra 0.05 keeps points on the border out of the
        // check.
        if (!walls.inside(x, y) || walls.distance(x, y) < d + 0.05) continue;
        ASSERT_LE(distance_to(rings, {x, y}), 2.0) << x << ", " << y;
      }
    }
  }
}

TEST(VCarveCorners, ValleysIntoConvexCorners) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  const VCarveEmitConfig c = settings(tool);
  std::string square;
  // The last argument is the radius of the circle that touches both sides of a corner, so with 1.0
  // each valley starts 1 in from both walls.
  emit_corner_valleys(square, rect(0, 0, 10, 10), c, 1.0);
  EXPECT_EQ(count_prefix(square, "G0 X"), 4u);
  // The deep end first: from the circle's centre (1, 1) to 0.01 mm inside the tip.
  EXPECT_NE(square.find("G0 X1.000 Y1.000\nG1 Z-1.000 F100.000\n"), std::string::npos) << square;
  // A hundredth of a millimetre along the diagonal is 0.01 / 1.414 = 0.007 on each axis. That is
  // also the distance to both walls, and therefore the depth.
  EXPECT_NE(square.find("G1 X0.007 Y0.007 Z-0.007"), std::string::npos) << square;

  std::string small;
  // From the circle's edge to the tip it is r * (1.414 - 1), which for a radius of 0.05 gives the
  // 0.0207 named in the message.
  emit_corner_valleys(small, rect(0, 0, 10, 10), c, 0.05);
  EXPECT_EQ(small, "") << "a valley 0.0207 long is left out";

  const PolygonF64 ell{{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}}, {}};
  std::string reflex;
  emit_corner_valleys(reflex, ell, c, 1.0);
  EXPECT_EQ(count_prefix(reflex, "G0 X"), 5u) << "the reflex corner gets none";

  PolygonF64 holed = rect(0, 0, 10, 10);
  holed.holes.push_back({{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}});
  std::string hole;
  emit_corner_valleys(hole, holed, c, 1.0);
  EXPECT_EQ(count_prefix(hole, "G0 X"), 4u) << "the hole's corners point into the region";
}

TEST(VCarveCorners, FinishRunsStartAtTheShallowEnd) {
  const ToolInfo tool = vbit(90.0f, 6.0f);
  // The path is handed over deep end first: (5, 5) is 5 from the walls and (1, 5) only 1. The run
  // has to be turned round, so that the bit enters at a depth of 1 and descends while moving.
  const std::string out = corner_finish_runs({{{5, 5}, {1, 5}}}, rect(0, 0, 10, 10), settings(tool),
                                             std::numeric_limits<double>::infinity());
  const auto lines = lines_of(out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "G0 X1.000 Y5.000") << out;
  EXPECT_EQ(lines[2], "G1 Z-1.000 F100.000");
  EXPECT_EQ(count_prefix(out, "G0 X"), 1u);
  EXPECT_NEAR(deepest(out), -5.0, 1e-9) << "one pass at full depth";
}

// The strip's half width is 2, and the depth is that width less the tip's radius, divided by the
// tangent of half the angle. This gives 2 for 90 degrees, 2 / 0.577 = 3.464 for 60 degrees, and
// 1.9 with a tip of 0.2.
TEST(VCarveRegion, DeepestCutOfAStripFollowsTheCone) {
  struct Case {
    float angle, tip;
    double depth;
  };
  for (const Case& k : {Case{90.0f, 0.0f, -2.0}, Case{60.0f, 0.0f, -3.464}, Case{90.0f, 0.2f, -1.9}}) {
    SCOPED_TRACE(k.angle);
    const ToolInfo tool = vbit(k.angle, 6.35f, k.tip);
    std::string out;
    emit_vcarve_region(out, rect(0, 0, 4, 30), settings(tool, -10.0f));
    EXPECT_NEAR(deepest(out), k.depth, 0.05) << out;
  }
}

// Even steps lie on the outer radius and odd ones on the inner. The last point is computed a full
// turn later and differs from the first by rounding, so it is overwritten to close the ring
// exactly.
PolygonF64 star(double cx, double cy, int points, double outer, double inner) {
  PolygonF64 p;
  for (int i = 0; i <= 2 * points; ++i) {
    const double a = M_PI * i / points;
    const double r = i % 2 == 0 ? outer : inner;
    p.exterior.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  p.exterior.back() = p.exterior.front();
  return p;
}

TEST(VCarveRegion, TheConeNeverCutsPastAWall) {
  for (const bool inch : {false, true}) {
    SCOPED_TRACE(inch ? "in" : "mm");
    core::geometry::ClipperMultiplierScope scope(inch ? core::geometry::kInchClipperMultiplier
                                                      : core::geometry::kMillimeterClipperMultiplier);
    const double u = inch ? 1.0 / 25.4 : 1.0;
    std::vector<PolygonF64> shapes;
    for (char c : testing::kGlyphAlphabet) {
      for (PolygonF64& p : testing::glyph_outline(c, 0, 0, 20 * u)) shapes.push_back(std::move(p));
    }
    shapes.push_back(star(0, 0, 5, 10 * u, 4 * u));
    shapes.push_back(star(0, 0, 7, 6 * u, 1.5 * u));
    for (const float angle : {60.0f, 90.0f}) {
      const ToolInfo tool = vbit(angle, static_cast<float>(6.35 * u));
      VCarveEmitConfig c = settings(tool, static_cast<float>(-2.5 * u));
      c.units = inch ? "in" : "mm";
      c.decimals = inch ? 4 : 3;
      c.safe_z = static_cast<float>(5 * u);
      c.step_down = static_cast<float>(1 * u);
      const VBitShape shape = VBitShape::of(tool);
      for (std::size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE(s);
        const EdgeIndex index(shapes[s]);
        std::string out;
        emit_vcarve_region(out, shapes[s], c);
        const std::vector<Cut> cuts = cuts_of(out);
        // Without this check a region that produced no cuts would pass the loop below unnoticed.
        EXPECT_FALSE(cuts.empty());
        for (const Cut& k : cuts) {
          ASSERT_GE(k.z, -2.5 * u - 1e-4);
          // The surface is at zero, so the negated height is the depth. The cone's radius there
          // may exceed the distance to the nearest wall by no more than the tolerance.
          const double r = shape.radius_at_depth(static_cast<float>(-k.z));
          ASSERT_LE(r, index.distance(k.x, k.y) + 0.1 * u) << k.x << " " << k.y << " " << k.z;
        }
      }
    }
  }
}

}  // namespace region_carving_tests
}  // namespace core::gcode::vcarve
