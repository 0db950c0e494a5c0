/*
 * Checks the G-code that the carving writers append to a string, and the geometry helpers that
 * prepare rings and clear stretches for them. Sample runs or point lists go in, and the text that
 * comes out is compared whole where its format matters. Elsewhere it is split into lines and
 * replayed into cutting positions, so that a test can ask where the tool went and how deep. The
 * expected figures rest on one 90° bit, 6 mm across, and one shared set of settings, which some
 * tests then alter for start depth, step or quality.
 */
#include "core/gcode/carving/output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace output_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::project_store::ToolInfo;

// At 90° the cone's radius equals its depth, so depths in the tests double as widths: 1 mm down
// cuts 1 mm to each side, and the 6 mm diameter is reached at 3 mm.
ToolInfo sharp_vbit() {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = 90.0f;
  t.diameter = 6.0f;
  return t;
}

// A finish depth of −5 lies below what the bit's 3 mm radius allows, and a step of 1 puts the
// levels at −1, −2 and so on. The expected depths below depend on both.
VCarveEmitConfig settings(const ToolInfo& tool) {
  return testing::carve_settings(tool, -5.0f, 1.0f);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The letter must follow a space, so the command at the start of a line is never taken for a word.
// A missing word gives NAN, which callers must test with isnan because NAN compares unequal even
// to itself.
double word(const std::string& line, char letter) {
  const auto at = line.find(std::string(" ") + letter);
  if (at == std::string::npos) return NAN;
  return std::stod(line.substr(at + 2));
}

// The cutting positions of a body: the plunge and every G1 with X; a move
// without Z keeps the height.
struct Cut {
  double x, y, z;
};
// Replays the text as the machine would, carrying x, y and z from line to line. Rapid moves in the
// plane only set the position and record no cut; rapid Z moves are ignored, so z is meaningful
// only after a plunge.
std::vector<Cut> cuts_of(const std::string& text) {
  std::vector<Cut> out;
  double x = NAN, y = NAN, z = NAN;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind("G0 X", 0) == 0) {
      x = word(l, 'X');
      y = word(l, 'Y');
    } else if (l.rfind("G1 Z", 0) == 0) {
      z = word(l, 'Z');
      // The plunge counts as a cut at the position of the last rapid move, which makes the first
      // entry the starting point of the run.
      out.push_back({x, y, z});
    } else if (l.rfind("G1 X", 0) == 0) {
      x = word(l, 'X');
      y = word(l, 'Y');
      // The depth runs write Z on their feed moves, while the constant-depth writers leave it out,
      // and both must replay correctly.
      if (!std::isnan(word(l, 'Z'))) z = word(l, 'Z');
      out.push_back({x, y, z});
    }
  }
  return out;
}

// Samples at x = 0, 1, …, with the given depths.
std::vector<DepthSample> run_of(std::initializer_list<float> zs) {
  std::vector<DepthSample> run;
  double x = 0.0;
  for (float z : zs) run.push_back({x++, 0.0, z});
  return run;
}

TEST(VCarveDepthRuns, OneSampleIsASinglePlunge) {
  const ToolInfo tool = sharp_vbit();
  std::string body;
  emit_depth_sample_run(body, {{1.0, 2.0, -0.5f}}, settings(tool));
  EXPECT_EQ(body, "G0 Z5.000\nG0 X1.000 Y2.000\nG1 Z-0.500 F100.000\nG0 Z5.000\n");
}

TEST(VCarveDepthRuns, LevelsGoDeeperOnlyWhereTheRunIsDeeperAndAlternate) {
  const ToolInfo tool = sharp_vbit();
  std::string body;
  emit_depth_sample_run(body, run_of({0, -0.5f, -1, -1.5f, -2, -2.5f, -2, -1.5f, -1, -0.5f, 0}), settings(tool));
  const auto lines = lines_of(body);
  ASSERT_GE(lines.size(), 4u);
  // The three are the lift, the move to the start and the final lift, so the levels are joined by
  // feed moves with no retract between them.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("G0", 0) == 0; }), 3)
      << "one approach and one retract\n" << body;
  // Level −1 over the whole run, back at −2 from x 8 to 2, then the deepest
  // stretch forwards at full depth.
  const std::vector<Cut> cuts = cuts_of(body);
  std::vector<std::pair<double, double>> xz;
  for (const Cut& c : cuts) xz.push_back({c.x, c.z});
  // Points in line in plan and depth are simplified away (10 → 8 → 6, 2 → 4 → 5).
  const std::vector<std::pair<double, double>> expected = {{0, 0},  {2, -1}, {8, -1},   {10, 0}, {6, -2},
                                                           {4, -2}, {2, -1}, {5, -2.5}, {6, -2}};
  EXPECT_EQ(xz, expected) << body;
}

TEST(VCarveDepthRuns, StepAndQualityDecideTheNumberOfLevels) {
  const ToolInfo tool = sharp_vbit();
  // A turn is a sign change between two successive x steps. A step without x movement makes the
  // product zero and is not counted, so this suits only runs along x.
  auto reversals = [](const std::string& body) {
    const std::vector<Cut> c = cuts_of(body);
    int turns = 0;
    for (std::size_t i = 2; i < c.size(); ++i) {
      if ((c[i].x - c[i - 1].x) * (c[i - 1].x - c[i - 2].x) < 0) ++turns;
    }
    return turns;
  };
  const auto run = run_of({0, -0.25f, -0.5f, -0.25f, 0});
  VCarveEmitConfig c = settings(tool);
  c.step_down = 0.0f;  // 0.05 mm levels: −0.05 … −0.45, then full depth
  std::string fine;
  emit_depth_sample_run(fine, run, c);
  // Nine part-depth passes and the full-depth one make ten, each against the direction of the
  // last, hence nine turns.
  EXPECT_EQ(reversals(fine), 9) << fine;
  const std::vector<Cut> cuts = cuts_of(fine);
  EXPECT_EQ(std::min_element(cuts.begin(), cuts.end(), [](auto a, auto b) { return a.z < b.z; })->z, -0.5);

  c.quality = VCarveEmitQuality::Coarse;
  std::string coarse;
  emit_depth_sample_run(coarse, run, c);
  EXPECT_EQ(reversals(coarse), 0) << "one pass at full depth\n" << coarse;
}

TEST(VCarveDepthRuns, StartingEnd) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  struct Case {
    const char* name;
    std::vector<DepthSample> run;
    double first_x;
  };
  const std::vector<Case> cases = {
      {"an open run starts at its deeper end", run_of({-0.1f, -0.2f, -0.3f, -0.4f}), 3.0},
      {"an open run already deeper at its start", run_of({-0.4f, -0.3f, -0.2f, -0.1f}), 0.0},
      {"a closed run starts at its shallowest sample",
       {{0, 0, -0.6f}, {1, 0, -0.7f}, {1, 1, -0.1f}, {0, 1, -0.5f}, {0, 0, -0.6f}},
       1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string body;
    emit_depth_sample_run(body, k.run, c);
    const auto cuts = cuts_of(body);
    ASSERT_FALSE(cuts.empty());
    EXPECT_DOUBLE_EQ(cuts.front().x, k.first_x) << body;
    // Only the closed case has five samples. Two of its corners share x = 1, so y is needed to
    // tell the shallowest one, (1, 1), from (1, 0); the pass must also come back to it to close
    // the loop.
    if (k.run.size() == 5) {
      EXPECT_DOUBLE_EQ(cuts.front().y, 1.0);
      EXPECT_DOUBLE_EQ(cuts.back().x, 1.0);
      EXPECT_DOUBLE_EQ(cuts.back().y, 1.0);
    }
  }
}

TEST(VCarveDepthRuns, ShallowRunsAndStretches) {
  const ToolInfo tool = sharp_vbit();
  VCarveEmitConfig c = settings(tool);
  std::string none;
  // The deepest sample is only 0.005 below the top, too little to count as a cut.
  emit_depth_sample_run(none, run_of({0, 0, -0.005f, 0}), c);
  EXPECT_EQ(none, "") << "a run at the top writes nothing";

  c.start_depth = 0.5f;  // the top is at −0.5
  std::string two;
  // The samples at x = 1 and x = 5 are below the top, with a stretch at exactly −0.5 between them.
  // Three G0 lines mean that the stretch is crossed without a lift.
  emit_depth_sample_run(two, run_of({-0.5f, -0.9f, -0.5f, -0.5f, -0.5f, -0.8f, -0.5f}), c);
  const auto lines = lines_of(two);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("G0", 0) == 0; }), 3) << two;
  bool at_top_between = false;
  for (const Cut& k : cuts_of(two)) at_top_between |= (k.x > 2.0 && k.x < 5.0 && k.z == -0.5);
  EXPECT_TRUE(at_top_between) << "the tool moves along the run at the top Z\n" << two;

  std::string dup;
  // Repeated positions collapse, so four samples give one plunge and one feed move. Fresh settings
  // are used here because `c` now has its top at −0.5.
  emit_depth_sample_run(dup, {{0, 0, -1}, {0, 0, -1}, {1, 0, -1}, {1, 0, -1}}, settings(tool));
  EXPECT_EQ(dup, "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.000 F100.000\nG1 X1.000 Y0.000 Z-1.000 F500.000\nG0 Z5.000\n");
}

// A sample whose cone just touches the walls stays when the straight cut
// past it would carry the 90° cone towards a wall: aside in plan, or
// deeper. Each figure lies inside the plain tolerances (0.04 mm aside,
// 0.05 mm in depth); a cut higher than the sample leaves material and may
// go.
TEST(VCarveDepthRuns, SamplesStayWhereTheStraightCutWouldReachPastThem) {
  // On a 90° cone, cutting 0.04 deeper also cuts 0.04 wider. The sample at −0.96 therefore has to
  // stay, as a straight cut at −1 would widen the groove there, whereas the one at −1.04 can go.
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const struct {
    const char* name;
    DepthSample middle;
    bool kept;
  } cases[] = {
      {"0.03 mm aside", {1.0, 0.03, -1.0f}, true},
      {"0.04 mm above the cut", {1.0, 0.0, -0.96f}, true},
      {"0.04 mm below the cut", {1.0, 0.0, -1.04f}, false},
      {"0.001 mm aside", {1.0, 0.001, -1.0f}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::string body;
    emit_depth_samples(body, {{0.0, 0.0, -1.0f}, k.middle, {2.0, 0.0, -1.0f}}, c);
    const std::vector<Cut> cuts = cuts_of(body);
    const bool kept = std::any_of(cuts.begin(), cuts.end(), [](const Cut& p) { return std::fabs(p.x - 1.0) < 1e-6; });
    EXPECT_EQ(kept, k.kept) << body;
  }
}

// Near 1e7 subtracting 0.05 from a float returns the same float, so a loop stepping down to the
// floor would never arrive. The test has to return at all, and the run must still be cut.
TEST(VCarveDepthRuns, AStepLostInTheFloatsPrecisionEndsTheLevels) {
  const ToolInfo tool = sharp_vbit();
  VCarveEmitConfig c = settings(tool);
  c.start_depth = 1e7f;  // floats there are 1 apart: 0.05 mm steps vanish
  c.step_down = 0.05f;
  std::string body;
  emit_depth_sample_run(body, run_of({-1e7f, -1e7f - 10.0f, -1e7f}), c);
  EXPECT_FALSE(body.empty());
}

TEST(VCarveConstantDepth, Writers) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const std::vector<PointF64> triangle = {{0, 0}, {2, 0}, {1, 1}, {0, 0}};
  std::string ring;
  emit_ring_coords(ring, triangle, c, true, true, -1.5f);
  EXPECT_EQ(ring,
            "G0 Z5.000\nG0 X0.000 Y0.000\nG1 Z-1.500 F100.000\nG1 X2.000 Y0.000 F500.000\n"
            "G1 X1.000 Y1.000 F500.000\nG1 X0.000 Y0.000 F500.000\nG0 Z5.000\n");
  std::string short_ring;
  // Closed, but with only two distinct points it encloses nothing, so no ring is written.
  emit_ring_coords(short_ring, {{0, 0}, {2, 0}, {0, 0}}, c, true, true, -1.0f);
  EXPECT_EQ(short_ring, "");
  std::string joined;
  // With both flags false there is no approach and no retract: the four points become four feed
  // moves, the first one starting from wherever the tool already is.
  emit_ring_coords(joined, triangle, c, false, false, -1.0f);
  EXPECT_EQ(lines_of(joined).front(), "G1 X0.000 Y0.000 F500.000");
  EXPECT_EQ(lines_of(joined).size(), 4u);

  std::string one, two;
  emit_constant_depth_run(one, {{0, 0}}, c, -1.0f);
  emit_constant_depth_run(two, {{0, 0}, {1, 0}}, c, -1.0f);
  EXPECT_EQ(one, "");
  // Lift, approach, plunge, one feed move and lift.
  EXPECT_EQ(lines_of(two).size(), 5u);

  std::string at_z;
  emit_path_at_z(at_z, triangle, c, -1.0f);
  EXPECT_EQ(lines_of(at_z).size(), 7u);
  at_z.clear();
  emit_path_at_z(at_z, {{0, 0}, {2, 0}, {1, 1}}, c, -1.0f);
  // Three points give two feed moves, plus the approach, plunge and retract lines; no move back to
  // the first point is added.
  EXPECT_EQ(lines_of(at_z).size(), 6u) << "an open path is a run";
}

// An open list gets its first point appended, and a result with fewer than three distinct corners
// is refused. An end within 1e-10 of the start already counts as closed, and the list comes back
// unchanged rather than gaining a near-duplicate point.
TEST(VCarveConstantDepth, ClosedRingCoords) {
  const PointF64 a{0, 0}, b{1, 0}, d{1, 1};
  EXPECT_EQ(closed_ring_coords({a, b, d}), (std::vector<PointF64>{a, b, d, a}));
  EXPECT_FALSE(closed_ring_coords({a, b, a}));
  EXPECT_FALSE(closed_ring_coords({a, b}));
  EXPECT_FALSE(closed_ring_coords({}));
  const std::vector<PointF64> nearly = {a, b, d, {1e-10, 0}};
  EXPECT_EQ(closed_ring_coords(nearly), nearly);
}

TEST(VCarveConstantDepth, FloorSeamsAndClearSpans) {
  const ToolInfo tool = sharp_vbit();
  const VCarveEmitConfig c = settings(tool);
  const PolygonF64 strip{{{0, 0}, {20, 0}, {20, 2}, {0, 2}, {0, 0}}, {}};
  // The strip is 2 high and a reach of 1.5 from both sides needs 3, so no room is left for a seam.
  EXPECT_EQ(floor_seams(strip, c, 1.5), "") << "narrower than twice the reach";
  const PolygonF64 wide{{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}, {}};
  const std::string seams = floor_seams(wide, c, 2.0);
  ASSERT_EQ(seams.rfind("(V-carve region — floor seams)\nG0 Z5.000\n", 0), 0u) << seams;
  for (const Cut& k : cuts_of(seams)) {
    EXPECT_EQ(k.z, -3.0) << "floor depth: the cone is as wide as the tool at 3 mm";
    // The smallest of the four wall distances must be at least the reach of 2. The 1e-3 allows for
    // coordinates written with three decimals.
    EXPECT_GE(std::min({k.x, 20 - k.x, k.y, 10 - k.y}), 2.0 - 1e-3);
  }

  const EdgeIndex edges(wide);
  EXPECT_TRUE(clear_spans(edges, 5.0, 8.0, 8.0, 1.0).empty());
  // The row at y = 5 is already 1 clear of the walls from x = 2 to 18, so the ends come back
  // exactly as given. From 0 to 20 they are pulled in to about 1 and 19, and those computed ends
  // are checked only to 0.01.
  const auto whole = clear_spans(edges, 5.0, 2.0, 18.0, 1.0);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].start, 2.0);
  EXPECT_EQ(whole[0].end, 18.0);
  const auto inner = clear_spans(edges, 5.0, 0.0, 20.0, 1.0);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_NEAR(inner[0].start, 1.0, 0.01);
  EXPECT_NEAR(inner[0].end, 19.0, 0.01);
}

}  // namespace output_tests
}  // namespace core::gcode::vcarve
