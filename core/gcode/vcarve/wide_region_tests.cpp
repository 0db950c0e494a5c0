/*
 * Checks the G-code text written for wide regions and their floor corners. Small builders make a
 * tool, a configuration and a region; the text that comes back is read as comment lines, which
 * mark the stages, and as cuts, whose distance from the walls is measured. A pointed 90° cone cuts
 * as deep as it is far from the wall, and many expected values rest on that.
 */
#include "core/gcode/vcarve/wide_region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/gcode/vcarve/testing/body_cuts.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace wide_region_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::project_store::ToolInfo;

// The angle is fixed at 90°, so the cut widens by one on each side for every unit of depth.
ToolInfo vbit(float diameter, float tip = 0.0f, float step_over = 0.5f) {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = 90.0f;
  t.diameter = diameter;
  t.tip_diameter = tip;
  t.step_over = step_over;
  return t;
}

VCarveEmitConfig settings(const ToolInfo& tool, float finish, float step = 1.0f) {
  return testing::carve_settings(tool, finish, step);
}

PolygonF64 rect(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

PolygonF64 disc(double cx, double cy, double r) {
  PolygonF64 p;
  for (int i = 0; i <= 96; ++i) {
    // The remainder takes the last of the 97 points back to angle 0, so it equals the first
    // exactly; the sine of a computed full turn would be a rounding away.
    const double a = 2.0 * M_PI * (i % 96) / 96.0;
    p.exterior.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

std::vector<std::string> comments_of(const std::string& body) {
  std::vector<std::string> out;
  for (const std::string& l : testing::body_lines(body)) {
    if (l.rfind("(", 0) == 0) out.push_back(l);
  }
  return out;
}

// Distances from the walls of the corner cuts, rounded to 0.01.
std::set<double> wall_distances(const std::string& body, const PolygonF64& region) {
  const EdgeIndex walls(region);
  std::set<double> out;
  for (const testing::BodyCut& c : testing::body_cuts(body)) {
    // Rounding merges cuts of one ring whose distances differ by noise. A whole number divided by
    // 100 is also the same double as a literal such as 5.61, so the sets can be compared exactly.
    out.insert(std::round(walls.distance(c.x, c.y) * 100.0) / 100.0);
  }
  return out;
}

constexpr const char* kCornerLine = "(V-carve region — floor corners the end mill could not reach)";

TEST(WideRegion, FollowingTheValleysWritesNoCommentOfItsOwn) {
  // A dot has no medial axis: it still gets one plunge at its centroid.
  const ToolInfo tool = vbit(6.0f);
  std::string out;
  emit_wide_region(out, rect(0, 0, 0.03, 0.03), settings(tool, -5.0f), true);
  for (const std::string& line : comments_of(out)) {
    EXPECT_TRUE(line == "(V-carve region — roughing each step-down)" || line == "(V-carve region — floor seams)")
        << line;
  }
  // The centroid lies 0.015 from all four walls, and at 90° that is the depth too.
  EXPECT_NE(out.find("G0 X0.015 Y0.015\nG1 Z-0.015 F100.000\n"), std::string::npos) << out;

  // The same region on the other branch gets no plunge of its own.
  out.clear();
  VCarveEmitConfig cleared = settings(tool, -5.0f);
  cleared.end_mill_cleared = true;
  emit_wide_region(out, rect(0, 0, 0.03, 0.03), cleared, false);
  EXPECT_EQ(out.find("G0 X0.015 Y0.015"), std::string::npos) << out;
}

TEST(WideRegion, WithoutFollowingTheCentrelineStopsShortOfTheReach) {
  // A strip 3 wide, a cone reaching 1: the middle of the strip is floor.
  const ToolInfo tool = vbit(6.0f);
  // 90° and a depth of 1 give a reach of 1, so the floor runs from y = 1 to y = 2.
  VCarveEmitConfig c = settings(tool, -1.0f);
  c.end_mill_cleared = true;
  // A mill radius of 0.1 leaves about (1 − π/4) · 0.1² = 0.002 in a corner of the floor, too
  // little to count as left over.
  c.rest_diameter = 0.2f;
  const PolygonF64 strip = rect(0, 0, 30, 3);
  ASSERT_EQ(decide_region_branch(strip, c).branch, RegionBranch::Wide);
  std::string out;
  emit_wide_region(out, strip, c, false);
  ASSERT_EQ(comments_of(out),
            std::vector<std::string>{"(V-carve region — wall bevel and mill rest; end mill cleared the floor)"})
      << "a small mill sweeps the floor but for slivers";
  const EdgeIndex walls(strip);
  std::size_t centreline = 0;
  for (const testing::BodyCut& cut : testing::body_cuts(out)) {
    const double d = walls.distance(cut.x, cut.y);
    EXPECT_LE(d, 1.0 + 0.005) << cut.x << " " << cut.y << ": the axis is not cut where the cone passes its reach";
    centreline += d < 0.99;
  }
  EXPECT_GT(centreline, 0u) << "the corners are still carved from the axis";
}

TEST(WideRegion, ABodyInStageOrder) {
  const ToolInfo tool = vbit(6.0f);
  VCarveEmitConfig c = settings(tool, -1.0f);
  // With a reach of 1 the floor is 28 by 6, so a mill of radius 5 fits nowhere in it.
  const PolygonF64 region = rect(0, 0, 30, 8);

  c.end_mill_cleared = true;
  c.rest_diameter = 10.0f;  // wider than the floor
  std::string out;
  emit_wide_region(out, region, c, false);
  const std::vector<std::string> bevel = comments_of(out);
  ASSERT_EQ(bevel.size(), 2u);
  EXPECT_EQ(bevel[0], "(V-carve region — wall bevel and mill rest; end mill cleared the floor)");
  EXPECT_EQ(bevel[1], kCornerLine);
  EXPECT_EQ(out.rfind("(V-carve region — wall bevel", 0), 0u);
  EXPECT_LT(out.find("G1 Z"), out.find(kCornerLine)) << "the bevel comes before the corners";

  c.end_mill_cleared = false;
  out.clear();
  emit_wide_region(out, region, c, false);
  EXPECT_EQ(out.rfind("(V-carve region — V-bit pocket wider than the full-depth cone)\n", 0), 0u) << out;
  const std::size_t seams = out.find("(V-carve region — floor seams)\n");
  // `npos` is the largest value of its type, so without this check a missing line would pass the
  // comparison below.
  ASSERT_NE(seams, std::string::npos);
  EXPECT_LT(out.find("G1 "), seams) << "the V-bit pocket of the floor comes first";
}

TEST(FloorCorners, WhatTheMillLeavesDecidesTheCornerLine) {
  struct Case {
    const char* name;
    PolygonF64 region;
    float rest_diameter;
    bool corners;
  };
  // With a reach of 1 the 30 by 8 region has a floor of 28 by 6. A mill of radius 2 leaves about
  // (1 − π/4) · 2² = 0.86 in each of its square corners. The disc's floor has a radius of 4 and no
  // sharp corner for that mill to miss. A diameter of 0 means no mill, so the whole floor is left.
  const Case cases[] = {
      {"mill wider than the floor", rect(0, 0, 30, 8), 10.0f, true},
      {"mill leaves the square corners", rect(0, 0, 30, 8), 4.0f, true},
      {"small mill leaves only slivers", rect(0, 0, 30, 3), 0.2f, false},
      {"round floor swept whole", disc(0, 0, 5), 4.0f, false},
      {"no mill: the floor is left", rect(0, 0, 30, 8), 0.0f, true},
  };
  const ToolInfo tool = vbit(6.0f);
  VCarveEmitConfig c = settings(tool, -1.0f);
  for (const Case& k : cases) {
    c.rest_diameter = k.rest_diameter;
    std::string out;
    emit_floor_corners(out, k.region, c, 1.0);
    EXPECT_EQ(out.rfind(std::string(kCornerLine) + "\n", 0) == 0, k.corners) << k.name << "\n" << out;
    if (!k.corners) { EXPECT_EQ(out, "") << k.name; }
  }
}

TEST(FloorCorners, ANarrowFloorIsRingedFromItsEdgeInwardOneStepApart) {
  struct Case {
    const char* name;
    float tip, step_over;
    std::set<double> distances;
  };
  // A region 12 wide: rings reach up to its middle, 6 from the walls. The
  // last rings pass the middle line a whole step away, so that line is cut
  // too, and the ends of the corners' diagonals that lead into it (0.6 of a
  // step short of where they pass that far from the rings: 5.61 and 5.62).
  // The right-angled corners themselves are left to the rings.
  const Case cases[] = {
      {"step-over", 0.0f, 0.5f, {1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 5.61, 6.0}},
      {"step-over under the tip: one tip apart", 0.6f, 0.2f, {1.9, 2.5, 3.1, 3.7, 4.3, 4.9, 5.5, 5.62, 6.0}},
      {"no step-over: 0.05 at least", 0.0f, 0.0f, {}},
  };
  const PolygonF64 region = rect(0, 0, 40, 12);
  for (const Case& k : cases) {
    // The diameter grows with the tip, so the flank stays 1 wide on each side: (2.6 − 0.6) / 2.
    // The reach becomes 1.3, and the first ring lies one tip further in, at 1.9.
    const ToolInfo tool = vbit(2.0f + k.tip, k.tip, k.step_over);
    VCarveEmitConfig c = settings(tool, -2.0f, 0.5f);
    // The floor is at most 12 − 2 · 1 = 10 wide. The mill's radius of 5.5 would carry the rings
    // past the middle of the region, so the region ends them and not the mill.
    c.rest_diameter = 11.0f;  // no room for its centre
    const double reach = static_cast<double>(c.r_max());
    std::string out;
    emit_floor_corners(out, region, c, reach);
    ASSERT_EQ(out.rfind(std::string(kCornerLine) + "\n", 0), 0u) << k.name;
    const std::set<double> got = wall_distances(out, region);
    // An empty set asks for the first two rings alone, since the full list at 0.05 apart would be
    // long. The tolerance covers one step of the rounding to 0.01.
    if (k.distances.empty()) {
      ASSERT_FALSE(got.empty()) << k.name;
      EXPECT_NEAR(*got.begin(), reach + 0.05, 0.011) << k.name;
      EXPECT_NEAR(*std::next(got.begin()), reach + 0.1, 0.011) << k.name;
    } else {
      EXPECT_EQ(got, k.distances) << k.name;
    }
  }
}

TEST(FloorCorners, StepDownLevelsStopAtTheFloorAndCoarseCutsItOnce) {
  // 90°, 2 wide: the cone is as wide as the tool 1 down, so the floor is
  // there though the depth goes to 2.
  const ToolInfo tool = vbit(2.0f);
  const PolygonF64 region = rect(0, 0, 40, 12);
  // The sign of the start depth must not matter: 0.5 and −0.5 both put the top at −0.5.
  for (const float start : {0.0f, 0.5f, -0.5f}) {
    VCarveEmitConfig c = settings(tool, -2.0f - std::fabs(start), 0.5f);
    c.start_depth = start;
    c.rest_diameter = 11.0f;
    const double top = -std::fabs(start);
    std::string out;
    emit_floor_corners(out, region, c, 1.0);
    std::set<double> zs;
    for (const testing::BodyCut& cut : testing::body_cuts(out)) zs.insert(cut.z);
    // For a start of 0.5 the levels are −1.0 and −1.5. The depths here are multiples of a half,
    // which a double holds exactly, so no tolerance is needed.
    EXPECT_EQ(zs, (std::set<double>{top - 1.0, top - 0.5})) << start;

    c.quality = VCarveEmitQuality::Coarse;
    out.clear();
    emit_floor_corners(out, region, c, 1.0);
    zs.clear();
    for (const testing::BodyCut& cut : testing::body_cuts(out)) zs.insert(cut.z);
    EXPECT_EQ(zs, std::set<double>{top - 1.0}) << start;
  }
}

}  // namespace wide_region_tests
}  // namespace core::gcode::vcarve
