#include "core/gcode/pocket/motion_parse.hpp"
#include "core_types/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace core::gcode::pocket {
namespace motion_parse_tests {

using core::gcode::gcode::GCodeConfig;

GCodeConfig mm_config() {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000.0f;
  c.cutter_diameter = 3.0f;
  c.step_over = 1.0f;
  return c;
}

TEST(MotionParse, MotionLines) {
  struct Case {
    const char* line;
    bool motion;
  };
  const Case cases[] = {
      {"G1 X1 Y2", true},   {"G17", false},         {"  G00 X1", true}, {"G3", true},   {"g1 X1 Y2", true},
      {"(G1 X1 Y2)", false}, {"G4 P1", false},       {"G", false},       {"", false},    {"M3 S1000", false},
      {"G10 L2", false},    {"G2.0 X1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_motion_cmd(c.line), c.motion) << c.line;
}

TEST(MotionParse, LastMotionPoint) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<PointF32> end;
  };
  const Case cases[] = {
      {"trailing comment", "G1 X1 Y2 F100\nG1 X3 Y4\n(done)\n", PointF32{3, 4}},
      {"X only then Y only", "G1 X1 F100\nG1 Y2 F100\n", std::nullopt},
      {"later word replaces", "G1 X1 X2 Y3\n", PointF32{2, 3}},
      {"unreadable word ignored", "G1 X5 Y6\nG1 Xabc Y7\n", PointF32{5, 6}},
      {"carriage returns, no final line feed", "G0 X1 Y1\r\nG2 X-1.5 Y0.25 I1 J0", PointF32{-1.5f, 0.25f}},
      {"lower-case move", "G1 X1 Y1\ng1 x9 Y9\n", PointF32{9, 9}},
      {"G17 is no move", "G1 X1 Y1\nG17 X9 Y9\n", PointF32{1, 1}},
      {"empty", "", std::nullopt},
      {"blank lines after the last move", "G1 X1 Y2\n\n\n", PointF32{1, 2}},
      {"a later move with X only", "G1 X1 Y2\nG1 X5 F100\n", PointF32{1, 2}},
      {"one line, no line feed", "G1 X7 Y8", PointF32{7, 8}},
      {"the first line answers", "G1 X7 Y8\nM5\n(end)\nG4 P1", PointF32{7, 8}},
      {"line feeds only", "\n\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_last_motion_xy(c.body), c.end) << c.name;
}

TEST(MotionParse, ClosingMove) {
  const GCodeConfig config = mm_config();
  EXPECT_EQ(ensure_profile_closes_to_start("G1 X10 Y0\nG1 X0.0004 Y0\n", config, 0, 0),
            "G1 X10 Y0\nG1 X0.0004 Y0\n");
  EXPECT_EQ(ensure_profile_closes_to_start("G1 X10 Y0\nG1 X0.0006 Y0\n", config, 0, 0),
            "G1 X10 Y0\nG1 X0.0006 Y0\nG1 X0.000 Y0.000 F1000\n");
  EXPECT_EQ(ensure_profile_closes_to_start("(nothing)\n", config, 1, 2), "(nothing)\nG1 X1.000 Y2.000 F1000\n");
}

TEST(MotionParse, BridgeSplit) {
  const GCodeConfig config = mm_config();
  // Two square passes; the second starts 0.6 from where the first ends.
  const ProfilePath first{{0, 0}, "G1 X5 Y0\nG1 X5 Y5\nG1 X0 Y5\nG1 X0 Y0\n"};
  const ProfilePath second{{0.6f, 0}, "G1 X4 Y0\nG1 X0.6 Y0\n"};
  auto groups = split_group_paths_on_long_bridge({first, second}, config, std::nullopt);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].size(), 2u);

  // A hole ring touching the bridge separates them.
  const PolygonF64 pocket{{{-10, -10}, {20, -10}, {20, 20}, {-10, 20}, {-10, -10}},
                          {{{0.3, 0}, {0.3, -1}, {0.5, -1}, {0.5, 0}, {0.3, 0}}}};
  groups = split_group_paths_on_long_bridge({first, second}, config, pocket);
  ASSERT_EQ(groups.size(), 2u);

  // Farther than max(1.5 × 3, 4 × 1, 0.5) = 4.5.
  const ProfilePath far{{4.6f, 0}, "G1 X6 Y0\n"};
  EXPECT_EQ(split_group_paths_on_long_bridge({first, far}, config, std::nullopt).size(), 2u);
  // A path without a readable end bridges from its start.
  const ProfilePath silent{{0, 0}, "(nothing)\n"};
  EXPECT_EQ(split_group_paths_on_long_bridge({silent, far}, config, std::nullopt).size(), 2u);
  EXPECT_EQ(split_group_paths_on_long_bridge({}, config, std::nullopt).size(), 1u);
}

TEST(MotionParse, ArcPointBudget) {
  std::vector<PointF64> pts;
  // A half circle of radius 10 asks for ~31 points at chord 1.
  append_linearized_arc_points_with_budget(pts, false, 2, {10, 0}, {-10, 0}, {0, 0}, 1.0);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(pts[1].x, -10, 1e-9);
  EXPECT_NEAR(pts[0].y, 10, 1e-9);  // counter-clockwise: through the top

  pts.clear();
  append_linearized_arc_points_with_budget(pts, true, 100, {10, 0}, {-10, 0}, {0, 0}, 1.0);
  EXPECT_EQ(pts.size(), 31u);
  EXPECT_LT(pts[15].y, 0);  // clockwise: through the bottom

  // A full circle written as one arc sweeps nothing: its start, four times.
  pts.clear();
  append_linearized_arc_points_with_budget(pts, true, 100, {1, 0}, {1, 0}, {0, 0}, 0.1);
  ASSERT_EQ(pts.size(), 4u);
  for (const PointF64& p : pts) EXPECT_EQ(p, (PointF64{1, 0}));
  pts.clear();
  append_linearized_arc_points_with_budget(pts, true, 0, {1, 0}, {0, 1}, {0, 0}, 0.1);
  EXPECT_TRUE(pts.empty());
  append_linearized_arc_points_with_budget(pts, true, 8, {0, 0}, {0, 1}, {0, 0}, 0.1);
  EXPECT_EQ(pts, (std::vector<PointF64>{{0, 1}}));  // zero radius: the end only
}

TEST(MotionParse, EntryRotation) {
  const GCodeConfig config = mm_config();
  const std::string body = "G1 X10 Y0 F1000\n(corner)\nG1 X10 Y10 F1000\nG1 X0 Y10 F1000\nG1 X0 Y0 F1000\n";
  // Line 2 starts at (10, 10).
  auto [text, start] = rotate_closed_profile_gcode_scored_entry(body, config, {0, 0}, {9, 11}, {0, 0}, 0.0);
  EXPECT_EQ(text, "G1 X0 Y10 F1000\nG1 X0 Y0 F1000\nG1 X10 Y0 F1000\nG1 X10 Y10 F1000");
  EXPECT_EQ(start, (PointF32{10, 10}));

  // Best index 0 within 0.001 of the target: byte for byte.
  auto same = rotate_closed_profile_gcode_scored_entry(body, config, {0, 0}, {0.0005f, 0}, {0, 0}, 0.0);
  EXPECT_EQ(same.first, body);
  EXPECT_EQ(same.second, (PointF32{0, 0}));
  // Index 0 but farther: rebuilt from the kept lines.
  auto rebuilt = rotate_closed_profile_gcode_scored_entry(body, config, {0, 0}, {-1, -1}, {0, 0}, 0.0);
  EXPECT_EQ(rebuilt.first, "G1 X10 Y0 F1000\nG1 X10 Y10 F1000\nG1 X0 Y10 F1000\nG1 X0 Y0 F1000");

  // The rotation takes the first X word, the end point the last.
  auto first_x =
      rotate_closed_profile_gcode_scored_entry("G1 X1 X2 Y3\nG1 X0 Y0\n", config, {0, 0}, {1, 3}, {0, 0}, 0.0);
  EXPECT_EQ(first_x.second, (PointF32{1, 3}));
}

TEST(MotionParse, PolygonOfAProfile) {
  // A square with an arc for its top side.
  const std::string body = "G1 X10 Y0\nG3 X0 Y0 I-5 J0\n";
  auto poly = polygon_from_profile_gcode_with_arc_budget(body, "mm", 64, 3, {0, 0}, 1.0, 1.0);
  ASSERT_TRUE(poly);
  EXPECT_NEAR(core::geometry::polygon_area(*poly), 0.5 * std::numbers::pi * 25, 0.5);
  EXPECT_EQ(poly->exterior.front(), poly->exterior.back());

  // The polygon takes the first X word.
  auto first_x = polygon_from_profile_gcode_with_arc_budget("G1 X1 X2 Y3\nG1 X0 Y3\n", "mm", 8, 3, {0, 0}, 1, 0);
  ASSERT_TRUE(first_x);
  EXPECT_EQ(first_x->exterior[1], (PointF64{1, 3}));

  // Two moves: start, two points, closed again: four points with the closure.
  const std::string two = "G1 X5 Y0\nG1 X5 Y5\n";
  EXPECT_TRUE(polygon_from_profile_gcode_with_arc_budget(two, "mm", 8, 4, {0, 0}, 1, 0));
  EXPECT_FALSE(polygon_from_profile_gcode_with_arc_budget(two, "mm", 8, 5, {0, 0}, 1, 0));
  // Below the minimal area.
  EXPECT_FALSE(polygon_from_profile_gcode_with_arc_budget(two, "mm", 8, 3, {0, 0}, 1, 13));
  EXPECT_FALSE(polygon_from_profile_gcode_with_arc_budget("(only a note)\n", "mm", 8, 3, {0, 0}, 1, 0));
  // In inches the chord shrinks by 25.4: more points on the same arc.
  auto mm = polygon_from_profile_gcode_with_arc_budget(body, "mm", 1000, 3, {0, 0}, 1.0, 0);
  auto in = polygon_from_profile_gcode_with_arc_budget(body, "in", 1000, 3, {0, 0}, 1.0, 0);
  ASSERT_TRUE(mm && in);
  EXPECT_GT(in->exterior.size(), mm->exterior.size() * 10);
}

}  // namespace motion_parse_tests
}  // namespace core::gcode::pocket
