/*
 * Tests the keep-out pass at each of its stages: whole toolpaths go through check_toolpath and
 * toolpath_warning, hand-built moves and zones go straight to find_crossings, and short bodies go
 * to moves_from_gcode. Several tests share the project from project_with_zones and the program in
 * kBody, so a change to either shifts the counts they expect.
 */
#include "core/gcode/passes/keep_out.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/document/project/project.hpp"

namespace core::keep_out {
namespace keep_out_tests {

using core::drawing::Shape;
using core::project_store::CncParams;
using core::project_store::LaserParams;
using core::project_store::Project;
using core::project_store::Toolpath;

Shape box(const char* name, std::uint64_t layer, float x, float y, float size) {
  return Shape(name, layer, core::drawing::Square{x, y, size, size});
}

// Shape 0 ("Part") is an ordinary shape; shapes 1 ("Clamp", a 10 mm square at
// the origin) and 2 ("Screw", at x 50) lie on the keep-out layer.
Project project_with_zones() {
  Project p;
  // Enabling comes first because it yields the layer that the keep-out shapes are then put on.
  const std::size_t keep_out = p.set_keep_out_enabled(true).value();
  p.drawing().add_shape(box("Part", 0, -20, 0, 10), p.undo_manager());
  p.drawing().add_shape(box("Clamp", keep_out, 0, 0, 10), p.undo_manager());
  p.drawing().add_shape(box("Screw", keep_out, 50, 0, 10), p.undo_manager());
  return p;
}

Toolpath router(float diameter, const char* body) {
  CncParams params;
  params.tool.diameter = diameter;
  Toolpath t;
  t.name = "Outline";
  t.params = params;
  // toolpath_warning reads this stored body, while check_toolpath is handed its body as an
  // argument; the tests that call both pass the same text.
  t.gcode = core_types::SharedText(body);
  return t;
}

// Rapid across the clamp at Z 5, two cuts across it at Z -1, a cut beside
// the part (not a keep-out shape) and one across the screw.
constexpr const char* kBody =
    "G0 Z5\n"
    "G0 X-20 Y0\n"
    "G0 X20 Y0\n"
    "G1 Z-1 F100\n"
    "G1 X-20 Y0\n"
    "G1 X-20 Y2\n"
    "G1 X20 Y2\n"
    "G1 X60 Y2\n";

TEST(KeepOut, ToolpathThroughZonesIsDescribed) {
  const Project p = project_with_zones();
  const Toolpath t = router(2, kBody);
  const std::vector<ZoneCrossing> crossings = check_toolpath(p, t, kBody);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0].shape_index, 1u);
  // The rapid at Y 0, the cut back at Y 0 and the cut at Y 2. The moves at X -20 and X 20 stay
  // clear of the clamp.
  EXPECT_EQ(crossings[0].moves, 3u);
  EXPECT_EQ(crossings[0].rapid_moves, 1u);
  // The rapid runs from X -20 to X 20, sampled every 1.25 mm. The clamp is centred on the origin
  // and grown by 1, so it starts at X -6: sample 11 at -6.25 is still outside, and sample 12 at -5
  // is the first inside.
  EXPECT_EQ(crossings[0].first_point, (PointF32{-5, 0}));
  EXPECT_EQ(crossings[0].lowest_z, -1.0f);
  EXPECT_EQ(crossings[1].shape_index, 2u);
  EXPECT_EQ(crossings[1].moves, 1u);
  EXPECT_EQ(toolpath_warning(p, t), "Outline passes through Clamp (3 moves, 1 rapid), Screw (1 move)");
}

TEST(KeepOut, ClearanceHeightPassesOverZones) {
  Project p = project_with_zones();
  p.keep_out_clearance = 3.0f;
  // The rapid at Z 5 is above the clearance of 3 and drops out, leaving the two cuts at Z -1.
  EXPECT_EQ(toolpath_warning(p, router(2, kBody)), "Outline passes through Clamp (2 moves), Screw (1 move)");

  // A plunge inside a zone counts from where it passes the clearance height.
  const std::vector<ZoneSource> zone{{0, {core::geometry::points_to_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}}};
  // The first move stays at Z 10, over the height of 5, and is skipped. The second is cut to run
  // from Z 5 to Z -2 and is tested as a point in plan view.
  const std::vector<KeepOutMove> moves{{{-5, 5, 10}, {15, 5, 10}, false}, {{5, 5, 10}, {5, 5, -2}, false}};
  const std::vector<ZoneCrossing> c = find_crossings(moves, zone, true, false, 0.0, 5.0f);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].moves, 1u);
  EXPECT_EQ(c[0].lowest_z, -2.0f);
}

TEST(KeepOut, NothingIsCheckedWithoutActiveZones) {
  Project off = project_with_zones();
  off.keep_out_enabled = false;
  EXPECT_TRUE(check_toolpath(off, router(2, kBody), kBody).empty());

  // Keep-out is on here, but the only shape lies on layer 0, so no zone source is made.
  Project empty_layer;
  empty_layer.set_keep_out_enabled(true);
  empty_layer.drawing().add_shape(box("Part", 0, 0, 0, 10), empty_layer.undo_manager());
  EXPECT_TRUE(check_toolpath(empty_layer, router(2, kBody), kBody).empty());
  EXPECT_EQ(toolpath_warning(empty_layer, router(2, kBody)), std::nullopt);
}

TEST(KeepOut, ZonesGrowByTheToolRadius) {
  // A 6 mm tool along a line 2.9 and 3.1 from the top edge of a 10 mm square.
  const std::vector<ZoneSource> zone{{0, {core::geometry::points_to_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}}};
  // Grown by 3, the square's top edge lies at Y 13, between the two lines. The tenth on either
  // side leaves room for rounding in the offset.
  for (const auto& [y, found] : {std::pair{12.9f, true}, std::pair{13.1f, false}}) {
    const std::vector<KeepOutMove> moves{{{-20, y, -1}, {30, y, -1}, false}};
    EXPECT_EQ(find_crossings(moves, zone, false, false, 3.0, 0.0f).size(), found ? 1u : 0u) << y;
  }
}

TEST(KeepOut, RapidsCountForRoutersButNotForLasers) {
  // The index 4 matches no position in the list, which shows that the crossing reports the
  // source's own index.
  const std::vector<ZoneSource> zone{{4, {core::geometry::points_to_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}}};
  const std::vector<KeepOutMove> rapid{{{-5, 5, 0}, {15, 5, 0}, true}};
  const std::vector<ZoneCrossing> router_result = find_crossings(rapid, zone, false, false, 0.0, 0.0f);
  ASSERT_EQ(router_result.size(), 1u);
  EXPECT_EQ(router_result[0].shape_index, 4u);
  EXPECT_EQ(router_result[0].rapid_moves, 1u);
  EXPECT_TRUE(find_crossings(rapid, zone, false, true, 0.0, 0.0f).empty());

  // A laser toolpath: no radius, rapids skipped, cuts counted.
  const Project p = project_with_zones();
  Toolpath laser = router(0, "");
  laser.params = LaserParams{};
  // The G0 across the clamp is skipped and the step to Y 1 happens beside it, so only the last cut
  // counts.
  const char* body = "G0 X-20 Y0\nG0 X20 Y0\nG1 X20 Y1 F100\nG1 X-20 Y1\n";
  const std::vector<ZoneCrossing> c = check_toolpath(p, laser, body);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].moves, 1u);
  EXPECT_EQ(c[0].rapid_moves, 0u);
}

TEST(KeepOut, ShapeWithoutFillStandsForItsBox) {
  Project p;
  const std::size_t layer = p.set_keep_out_enabled(true).value();
  core::drawing::Polyline line;
  // Two points enclose no area, so the box from (0, 0) to (10, 5) becomes the zone. The move lies
  // wholly inside it and meets no edge, so it is found by the test of its start point.
  line.points = {{0, 0}, {10, 5}};
  p.drawing().add_shape(Shape("Rail", layer, line), p.undo_manager());
  // Far from the line itself but inside its box.
  const char* body = "G0 X2 Y4\nG1 X3 Y4 F100\n";
  EXPECT_EQ(toolpath_warning(p, router(0, body)), "Outline passes through Rail (1 move)");
}

TEST(KeepOut, BodiesReplayAsStraightMoves) {
  // Nothing is recorded before X and Y are both known.
  std::vector<KeepOutMove> m = moves_from_gcode("G0 Z5\nG0 X1 Y2\nG1 Z-1 F100\n");
  // The first two lines record nothing but still set the position, so the plunge starts at Z 5.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], (KeepOutMove{{1, 2, 5}, {1, 2, -1}, false}));

  m = moves_from_gcode("G91 X5 Y5\nG90 X1 Y1\nG91\nG1 X2\nG0 Y1 (rapid)\n");
  // The relative X5 Y5 leaves X and Y unknown, and the absolute line after it makes them known
  // without being recorded. The comment in brackets adds no words.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], (KeepOutMove{{1, 1, 0}, {3, 1, 0}, false}));
  EXPECT_EQ(m[1], (KeepOutMove{{3, 1, 0}, {3, 2, 0}, true}));

  // With the spindle stopped or at S0, cuts are rapid.
  m = moves_from_gcode("G0 X0 Y0\nM5\nG1 X1\nM3\nG1 X2\nS0\nG1 X3\nS1000\ng1x4y0 ; packed\n");
  // The first line only sets the start; each later G1 gives one move. M5 makes the first rapid, M3
  // the second a cut, S0 the third rapid.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_TRUE(m[0].rapid);
  EXPECT_FALSE(m[1].rapid);
  EXPECT_TRUE(m[2].rapid);
  // S1000 ends the S0 state, and lower-case words without blanks read like others.
  EXPECT_EQ(m[3], (KeepOutMove{{3, 0, 0}, {4, 0, 0}, false}));
}

TEST(KeepOut, NonFiniteWordsAreNotNumbers) {
  struct Case {
    const char* name;
    const char* text;
    const char* same_as;
  };
  // Each text is paired with one whose word is plainly no number, and both must give the same
  // moves.
  const Case cases[] = {
      {"axis inf", "G0 X0 Y0\nG1 Xinf Y1 F100\n", "G0 X0 Y0\nG1 Xabc Y1 F100\n"},
      {"axis nan", "G0 X0 Y0\nG1 X2 Ynan Z-1\n", "G0 X0 Y0\nG1 X2 Yabc Z-1\n"},
      {"axis -infinity", "G0 X0 Y0 Z5\nG1 Z-INFINITY\nG1 X3\n", "G0 X0 Y0 Z5\nG1 Z-abc\nG1 X3\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moves_from_gcode(c.text), moves_from_gcode(c.same_as)) << c.name;
  }
}

TEST(KeepOut, ArcsReplayInFiveDegreePieces) {
  // A G2 that ends where it starts is a full clockwise circle.
  std::vector<KeepOutMove> m = moves_from_gcode("G0 X10 Y0 Z0\nG2 X10 Y0 I-10 J0 Z-3.6 F100\n");
  // 360 degrees at 5 a piece. Z falls by 3.6 over the 72 pieces, which is the 0.05 expected of the
  // first.
  ASSERT_EQ(m.size(), 72u);
  EXPECT_NEAR(m[0].to[0], 10 * std::cos(-5 * 3.14159265 / 180), 1e-4);
  EXPECT_NEAR(m[0].to[1], 10 * std::sin(-5 * 3.14159265 / 180), 1e-4);
  EXPECT_NEAR(m[0].to[2], -0.05f, 1e-6);
  // Compared exactly, since the last piece ends on the programmed target and not on a computed
  // point.
  EXPECT_EQ(m.back().to, (std::array<float, 3>{10, 0, -3.6f}));
  for (std::size_t k = 1; k < m.size(); ++k) EXPECT_EQ(m[k].from, m[k - 1].to) << k;

  // A counter-clockwise quarter: 18 pieces; zero offsets: one straight move.
  EXPECT_EQ(moves_from_gcode("G0 X10 Y0\nG3 X0 Y10 I-10 J0\n").size(), 18u);
  EXPECT_EQ(moves_from_gcode("G0 X10 Y0\nG3 X0 Y10 I0 J0\n").size(), 1u);
}

TEST(KeepOut, DescribeNamesEachZone) {
  Project p = project_with_zones();
  p.drawing().add_shape(box("", 0, 0, 0, 1), p.undo_manager());
  // Index 3 is the shape just added, whose empty name leaves two blanks in the text; index 9 is
  // beyond the drawing's four shapes and becomes "a zone".
  const std::vector<ZoneCrossing> crossings{
      {1, 1, 0, {}, 0}, {2, 4, 2, {}, 0}, {3, 2, 0, {}, 0}, {9, 1, 1, {}, 0}};
  EXPECT_EQ(describe(p, "Pocket", crossings),
            "Pocket passes through Clamp (1 move), Screw (4 moves, 2 rapids),  (2 moves), a zone (1 move, 1 rapid)");
}

}  // namespace keep_out_tests
}  // namespace core::keep_out
