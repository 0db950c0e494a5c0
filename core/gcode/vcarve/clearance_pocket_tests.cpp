/*
 * Checks the clearance pocket and the V-bit valleys by reading the G-code they produce. Small
 * helpers build a mill and a config, then walk the program lines with the last Z carried along,
 * since a line may leave out an unchanged word. Expected positions follow from simple geometry:
 * the wall, plus the carve radius, plus the tool radius. The tests share no state.
 */
#include "core/gcode/vcarve/clearance_pocket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/gcode/pocket/vbit_valleys.hpp"
#include "core/gcode/vcarve/testing/body_cuts.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::vcarve {
namespace clearance_pocket_tests {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;
using core::gcode::pocket::test_config::pocket_mm_config;
using core::gcode::pocket::test_config::rect;

// Feeds and step-down are fixed; the step-over follows the diameter, so a 6 wide mill steps 2.4.
ToolInfo end_mill(std::string name, float diameter) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = 800.0f;
  t.plunge_rate = 200.0f;
  t.step_over = 0.4f * diameter;
  t.step_down = 1.0f;
  t.spindle_speed = 18000.0f;
  return t;
}

using testing::body_lines;
using testing::line_word;

// Starts as an empty range, so the first cut sets both ends; cuts at 0 tells a test that the
// infinities were never replaced.
struct Extent {
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  std::size_t cuts = 0;
};

// The x range of the feed moves below the surface.
Extent cut_extent(const std::string& body) {
  Extent e;
  double z = 0.0;
  for (const std::string& l : body_lines(body)) {
    if (l.rfind("G", 0) != 0) continue;
    // A line without Z keeps the height of the line before, so the last one seen is carried on.
    if (!std::isnan(line_word(l, 'Z'))) z = line_word(l, 'Z');
    // Plunges without an X word are left out, and so are moves at or above the surface; a NaN from
    // line_word marks a missing word.
    if (l.rfind("G1", 0) != 0 || std::isnan(line_word(l, 'X')) || !(z < 0.0)) continue;
    e.min_x = std::min(e.min_x, line_word(l, 'X'));
    e.max_x = std::max(e.max_x, line_word(l, 'X'));
    ++e.cuts;
  }
  return e;
}

TEST(ClearancePocket, SettingsOfTheClearanceTool) {
  // The last two rows pin the edges: an end mill name beats a 90 degree angle, and an angle of
  // exactly 0.001 is not above the limit.
  struct Case {
    const char* name;
    bool ball_nose;
    float angle;
    bool shaped;
  } const cases[] = {
      {"End Mill 6 mm", false, 0.0f, false},   {"End Mill 6 mm", true, 0.0f, true},
      {"Ballnose 3 mm", false, 0.0f, true},    {"60 deg V-bit", false, 0.0f, true},
      {"Engraver", false, 90.0f, true},        {"end-mill tapered", false, 90.0f, false},
      {"Engraver", false, 0.001f, false},
  };
  const GCodeConfig base = pocket_mm_config();
  for (const Case& c : cases) {
    ToolInfo tool = end_mill(c.name, 6.0f);
    tool.ball_nose = c.ball_nose;
    tool.included_angle_deg = c.angle;
    EXPECT_EQ(clearance_pocket_settings(base, tool, false, false).shaped_cutter, c.shaped) << c.name;
  }

  ToolInfo tool = end_mill("End Mill", 6.0f);
  tool.spindle_speed = 12000.9f;
  tool.step_down = 0.5f;
  GCodeConfig deep = base;
  // A negative depth shows that coarse uses its magnitude: -3 gives a step-down of 3.
  deep.finish_depth = -3.0f;
  const GCodeConfig fine = clearance_pocket_settings(deep, tool, true, false);
  EXPECT_EQ(fine.spindle_speed, 12000u);
  EXPECT_FLOAT_EQ(fine.step_down, 0.5f);
  EXPECT_TRUE(fine.zigzag);
  EXPECT_FLOAT_EQ(fine.cutter_diameter, 6.0f);
  EXPECT_FLOAT_EQ(fine.tool_diameter, base.tool_diameter);  // the carve's own stays
  const GCodeConfig coarse = clearance_pocket_settings(deep, tool, false, true);
  EXPECT_FLOAT_EQ(coarse.step_down, 3.0f);
  EXPECT_FALSE(coarse.zigzag);
  tool.spindle_speed = -5.0f;
  EXPECT_EQ(clearance_pocket_settings(deep, tool, false, false).spindle_speed, 0u);
}

TEST(ClearancePocket, AreaShrunkByTheCarveRadius) {
  const ToolInfo tool = end_mill("End Mill", 2.0f);
  const GCodeConfig config = pocket_mm_config();
  const PolygonF64 square{rect(0, 0, 20, 20), {}};
  // The mill's radius is 1, so its centre comes to 0 + 1 = 1 on the bare region and to 1 + 1 = 2
  // after the inset; 1e-9 sits exactly on the limit that still skips the inset.
  struct Case {
    const char* what;
    double d;
    double min_x;
  } const cases[] = {{"no carve radius: the region itself", 1e-9, 1.0}, {"carve radius 1", 1.0, 2.0}};
  for (const Case& c : cases) {
    std::string out;
    emit_clearance_pocket(out, square, tool, false, config, false, false, c.d);
    EXPECT_EQ(out.rfind("(V-carve clearance pocket \xe2\x80\x94 End Mill)\n", 0), 0u) << c.what;
    const Extent e = cut_extent(out);
    EXPECT_GT(e.cuts, 0u) << c.what;
    EXPECT_NEAR(e.min_x, c.min_x, 0.02) << c.what;
  }

  // Nothing left after the inset: not even the comment.
  std::string none;
  // A side of 2 survives an inset of less than 1, so 1.5 leaves nothing.
  emit_clearance_pocket(none, PolygonF64{rect(0, 0, 2, 2), {}}, tool, false, config, false, false, 1.5);
  EXPECT_EQ(none, "");
}

TEST(ClearancePocket, OnlyTheOutermostRaisedRegionKeepsUngrownHoles) {
  // A hole of three points is not grown for the outermost region of a
  // raised plan; the exact inset grows every ring by the carve radius 2. The
  // mill's centre (radius 1) comes to 1 below the hole's base, or to 1 + 2.
  const ToolInfo tool = end_mill("End Mill", 2.0f);
  const GCodeConfig config = pocket_mm_config();
  const PolygonF64 field{rect(0, 0, 30, 30), {{{10, 12}, {20, 12}, {15, 20}}}};
  auto highest_below_hole = [&](bool outermost) {
    std::string out;
    emit_clearance_pocket(out, field, tool, true, config, false, outermost, 2.0);
    // Stays at -1e9 when no move qualifies, which fails both comparisons below.
    double best = -1e9;
    // NaN makes ny == y false until a Y is known, so the first approach is not counted.
    double z = 0.0, x = NAN, y = NAN;
    for (const std::string& l : body_lines(out)) {
      if (l.rfind("G", 0) != 0) continue;
      const double nx = std::isnan(line_word(l, 'X')) ? x : line_word(l, 'X');
      const double ny = std::isnan(line_word(l, 'Y')) ? y : line_word(l, 'Y');
      if (!std::isnan(line_word(l, 'Z'))) z = line_word(l, 'Z');
      // Level moves under the hole that pass x = 15.
      if (l.rfind("G1", 0) == 0 && z < 0.0 && ny == y && ny < 12.0 && std::min(x, nx) <= 15.0 &&
          std::max(x, nx) >= 15.0) {
        best = std::max(best, ny);
      }
      x = nx;
      y = ny;
    }
    return best;
  };
  EXPECT_NEAR(highest_below_hole(true), 11.0, 0.1);
  EXPECT_NEAR(highest_below_hole(false), 9.0, 0.1);
}

TEST(ClearancePocket, ToolNameCannotEndTheComment) {
  const ToolInfo tool = end_mill("x)\nG0 Z-50\n(", 2.0f);
  std::string out;
  emit_clearance_pocket(out, PolygonF64{rect(0, 0, 10, 10), {}}, tool, false, pocket_mm_config(), false, false,
                        0.5);
  const std::vector<std::string> lines = body_lines(out);
  ASSERT_FALSE(lines.empty());
  // Line breaks become blanks and round brackets square ones, so the name stays inside a single
  // comment.
  EXPECT_EQ(lines[0], "(V-carve clearance pocket \xe2\x80\x94 x] G0 Z-50 [)");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("Z-50"), std::string::npos) << lines[i];
}

TEST(ClearancePocket, InchPocketsRunAtInchPrecision) {
  // At the millimetre precision an inch pocket would be snapped to 0.01".
  GCodeConfig config = pocket_mm_config(0.125f);
  config.unit = core_types::units::Unit::Inch;
  config.decimals = 4;
  config.step_over = 0.05f;
  config.finish_depth = 0.1f;
  config.step_down = 0.1f;
  config.safe_z = 0.2f;
  const PolygonF64 square{rect(0.1234, 0.1234, 1.1234, 1.1234), {}};
  const Extent e = cut_extent(pocket_in_direction(square, config));
  ASSERT_GT(e.cuts, 0u);
  // The wall at 0.1234 plus the radius 0.0625 gives 0.1859. On a grid of 0.01 the wall would fall
  // on 0.12, which is 0.0034 off and far beyond the tolerance.
  EXPECT_NEAR(e.min_x, 0.1234 + 0.0625, 0.0002);
  EXPECT_EQ(core::geometry::clipper_multiplier_for_unit_text("in"), 2539.9999618530273);
}

// --- valleys of V-bit pockets -------------------------------------------------------

GCodeConfig vbit_pocket(float angle, float depth) {
  GCodeConfig c = pocket_mm_config(6.0f);
  c.vbit_angle = angle;
  c.tool_diameter = 6.0f;
  c.finish_depth = depth;
  c.step_down = 1.0f;
  c.shaped_cutter = true;
  c.vbit_pocket_valleys = true;
  return c;
}

// At 90 degrees the cone's depth equals its distance from the wall. The strip is 2 wide, so its
// middle is 1 from both long walls and the cone stops at 1 deep, short of the 3 asked for; that is
// where a valley is due.
TEST(VBitValleys, OnlyWhereTheConeCannotReachTheFloor) {
  const PolygonF64 strip{rect(0, 0, 40, 2), {}};
  const std::string comment = "(V-bit valleys \xe2\x80\x94 centreline where the cone cannot reach full depth)\n";
  struct Case {
    const char* what;
    float angle;
    float depth;
    bool valleys;
  } const cases[] = {
      {"90 degree V-bit 3 deep", 90.0f, 3.0f, true},
      {"flat tool", 0.001f, 3.0f, false},
      {"too shallow", 90.0f, 0.0001f, false},
  };
  for (const Case& c : cases) {
    // No line break ends this text: the valley code must add one before its comment, and must add
    // nothing at all when it declines.
    std::string body = "G0 Z5.000";
    core::gcode::pocket::append_vbit_pocket_valleys(body, strip, vbit_pocket(c.angle, c.depth));
    if (!c.valleys) {
      EXPECT_EQ(body, "G0 Z5.000") << c.what;
      continue;
    }
    ASSERT_EQ(body.rfind("G0 Z5.000\n" + comment, 0), 0u) << c.what << "\n" << body;
    // Along the centreline, where the walls 1 away hold the cone at 1 deep.
    double z = 0.0;
    std::size_t cuts = 0;
    // 10 is the length of "G0 Z5.000" with its line break, so reading starts after the comment.
    for (const std::string& l : body_lines(body.substr(10 + comment.size()))) {
      if (!std::isnan(line_word(l, 'Z'))) z = line_word(l, 'Z');
      if (l.rfind("G1 X", 0) != 0) continue;
      ++cuts;
      EXPECT_NEAR(line_word(l, 'Y'), 1.0, 1e-3) << l;
      EXPECT_GE(z, -1.0 - 1e-3) << l;
    }
    EXPECT_GT(cuts, 0u) << c.what;
  }

  // Walls far apart: the pocket's passes reach the floor; no valleys.
  std::string wide = "G0 Z5.000\n";
  // The middle is 15 from the nearest walls, far more than the 1 a 90 degree cone needs for this
  // depth.
  core::gcode::pocket::append_vbit_pocket_valleys(wide, PolygonF64{rect(0, 0, 40, 30), {}}, vbit_pocket(90.0f, 1.0f));
  EXPECT_EQ(wide.find("(V-bit valleys"), std::string::npos);
}

}  // namespace clearance_pocket_tests
}  // namespace core::gcode::vcarve
