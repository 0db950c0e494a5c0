#include "core/gcode/cnc_tabs/tab_rewrite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/gcode/cnc_tabs/tab_pass_writer.hpp"
#include "core/gcode/cnc_tabs/testing/three_passes.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/testing/program_lines.hpp"

namespace core::gcode::cnc_tabs {
namespace tab_rewrite_tests {

namespace ps = core::project_store;
using ramp::RampMode;

using testing::kThreePasses;

CncTabSpec spec_mm() { return testing::two_tabs_mm(3.0f); }  // spans of 7

ps::Toolpath profile_toolpath() {
  ps::Toolpath t;
  ps::CncParams p;
  p.profile_type = "Outside";
  p.finish_depth = 6.0f;
  p.tool.diameter = 3.0f;
  p.tool.plunge_rate = 300.0f;
  t.params = p;
  t.cnc_tabs_enabled = true;
  t.cnc_tab_length = 4.0f;
  t.cnc_tab_thickness = 2.0f;
  t.cnc_tab_count = 2;
  return t;
}

using core::gcode::testing::lines_of;

TEST(TabRewrite, BodiesThatGetNoTabsComeBackUnchanged) {
  struct Case {
    const char* name;
    void (*edit)(ps::Toolpath&);
  };
  const Case cases[] = {
      {"pocket", [](ps::Toolpath& t) { std::get<ps::CncParams>(t.params).profile_type = "Pocket"; }},
      {"tabs off", [](ps::Toolpath& t) { t.cnc_tabs_enabled = false; }},
      {"thickness 0", [](ps::Toolpath& t) { t.cnc_tab_thickness = 0.0f; }},
      {"length 0", [](ps::Toolpath& t) { t.cnc_tab_length = 0.0f; }},
      {"count 0", [](ps::Toolpath& t) { t.cnc_tab_count = 0; }},
      {"manual without points", [](ps::Toolpath& t) { t.cnc_tab_auto = false; }},
      {"laser", [](ps::Toolpath& t) { t.params = ps::LaserParams{}; }},
      {"drill", [](ps::Toolpath& t) { t.params = ps::DrillParams{}; }},
  };
  const std::string body = std::string(kThreePasses) + "(trailing blanks kept)  \r\n";
  for (const Case& tc : cases) {
    ps::Toolpath t = profile_toolpath();
    tc.edit(t);
    EXPECT_EQ(apply_cnc_tabs_to_toolpath_body(body, t, 3, false), body) << tc.name;
  }
  // Tabs that apply but whose passes all lie above the tab top (-8): no Z
  // moves.
  ps::Toolpath deeper = profile_toolpath();
  std::get<ps::CncParams>(deeper.params).finish_depth = 10.0f;
  EXPECT_EQ(apply_cnc_tabs_to_toolpath_body(kThreePasses, deeper, 3, false), kThreePasses);
}

TEST(TabRewrite, OnlyPassesBelowTheTabTopGetTabMoves) {
  const std::string out = apply_cnc_tabs_to_toolpath_body(kThreePasses, profile_toolpath(), 3, false);
  const auto lines = lines_of(out);
  // The first two passes keep their plunges and moves; Z moves appear only
  // after the last plunge.
  const auto last_plunge = std::find(lines.begin(), lines.end(), "G1 Z-6.000 F300");
  ASSERT_NE(last_plunge, lines.end()) << out;
  for (auto it = lines.begin(); it != last_plunge; ++it) EXPECT_NE(it->find("F300.000"), 0u) << *it;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G1 Z-4.000 F300.000"), 2) << out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G1 Z-6.000 F300.000"), 2) << out;
  EXPECT_EQ(out.find('\x01'), std::string::npos);
}

TEST(TabRewrite, FlatTabBetweenTwoPlungeRateZMovesThenTheCuttingFeed) {
  const std::string out = apply_cnc_tabs_to_toolpath_body(kThreePasses, profile_toolpath(), 3, false);
  const auto lines = lines_of(out);
  // Tabs centred at 20 and 60 of the loop of 80 from (10, 0): on the right
  // edge from y 6.5 to 13.5, on the left edge from y 13.5 to 6.5.
  const std::vector<std::string> right_tab = {
      "G1 X20.000 Y6.500",   "G1 Z-4.000 F300.000", "G1 X20.000 Y13.500 F1000.000",
      "G1 Z-6.000 F300.000", "G1 X20.000 Y20.000 F1000.000"};
  const auto at = std::search(lines.begin(), lines.end(), right_tab.begin(), right_tab.end());
  EXPECT_NE(at, lines.end()) << out;
}

TEST(TabRewrite, PlungeIntoATabStopsAtTheTabHeight) {
  CncTabSpec s = spec_mm();
  s.count = 1;
  s.auto_offset = 0.5f;  // one tab on the loop start: from 0 to 7
  const std::string out = apply_cnc_tabs_to_body(kThreePasses, s);
  const auto lines = lines_of(out);
  // The -4 pass ends on the tab at the tab top, so the deepest plunge, raised
  // to -4, repeats the current Z and goes; the deepest pass rides out of the
  // seam tab, goes down, and is lifted onto the tab again at the loop end.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G1 Z-6.000 F300"), 0) << out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G1 Z-4.000 F300"), 1) << out;
  EXPECT_NE(out.find("G1 X10.000 Y0.000\nG1 X17.000 Y0.000 F1000\nG1 Z-6.000 F300.000\nG1 X20.000 Y0.000 F1000.000\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(lines.back(), "G1 Z-4.000 F300.000") << out;
  EXPECT_EQ(out.find('\x01'), std::string::npos);
}

TEST(TabRewrite, TrailingLineFeedIsKeptOrLeftOut) {
  std::string body = kThreePasses;
  body.pop_back();
  const std::string out = apply_cnc_tabs_to_body(body, spec_mm());
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back(), '\n');
  EXPECT_EQ(apply_cnc_tabs_to_body(kThreePasses, spec_mm()).back(), '\n');
}

TEST(TabRewrite, FeedRestoredOnlyWhereTheCuttingFeedIsNotInForce) {
  const std::string marked = std::string("G1 X1 Y0 F900\nG1 Z-1 F300") + std::string(kTabZMarker) +
                             "\nG1 X2 Y0\nG1 Z-2 F300" + std::string(kTabZMarker) + "\nG1 X3 Y0 F500\nG1 X4 Y0\n";
  EXPECT_EQ(restore_feeds_after_tab_moves(marked, 2),
            "G1 X1 Y0 F900\nG1 Z-1 F300\nG1 X2 Y0 F900.00\nG1 Z-2 F300\nG1 X3 Y0 F500\nG1 X4 Y0\n");
}

TEST(TabPassWriter, SmallPieces) {
  std::string out;
  std::optional<double> z = -2.0;
  ensure_z(out, z, 3, -2.0000005, 300.0);
  EXPECT_EQ(out, "");
  ensure_z(out, z, 3, -1.0, 300.0);
  EXPECT_EQ(out, "G1 Z-1.000 F300.000" + std::string(kTabZMarker) + "\n");
  EXPECT_EQ(rewrite_plunge_z("  G1   Z-6.000  F300 ", -4.0, 3), "G1 Z-4.000 F300");
  EXPECT_EQ(segment_edge_breaks(95.0, 10.0, 100.0, {{2.0, 4.0}, {50.0, 60.0}}), (std::vector<double>{0, 7, 9, 10}));
  EXPECT_TRUE(segment_overlaps_tab(98.0, 1.0, 100.0, {{0.5, 0.8}}));
  EXPECT_FALSE(segment_overlaps_tab(10.0, 20.0, 100.0, {{30.0, 40.0}}));
  EXPECT_THROW(append_fixed(out, 1.0, 70000), std::out_of_range);
}

TEST(TabPassWriter, ArcSplitAtATabEdgeKeepsCentresRelativeToEachPiece) {
  // A full circle of radius 10 about the origin from (10, 0), clockwise.
  CncTabSpec s = spec_mm();
  s.count = 1;
  const std::string body = "G0 X10.000 Y0.000 Z5.000\nG1 Z-6.000 F300\nG2 X10.000 Y0.000 I-10.000 J0.000 F1000\n";
  const std::string out = apply_cnc_tabs_to_body(body, s);
  // The tab spans half the loop ± 3.5 around (-10, 0): the arc is cut there.
  const auto lines = lines_of(out);
  ASSERT_GE(lines.size(), 7u) << out;
  EXPECT_EQ(lines[2].rfind("G2 X", 0), 0u) << out;
  EXPECT_NE(lines[2].find("I-10.000 J0.000 F1000"), std::string::npos) << out;
  EXPECT_EQ(lines[3], "G1 Z-4.000 F300.000");
  EXPECT_EQ(lines[4].rfind("G2 X", 0), 0u) << out;
  // The second piece starts on the circle at (-9.394, -3.429).
  EXPECT_NE(lines[4].find(" I9.394 J3.429"), std::string::npos) << out;
  EXPECT_NE(lines[4].find(" F1000.000"), std::string::npos) << out;
}

TEST(TabPassWriter, TriangularStepsInsideATab) {
  CncTabSpec s = spec_mm();
  s.style = CncTabStyle::ThreeD;
  s.length = 1.0f;
  s.tool_diameter = 2.0f;  // span 3: step max(0.25, 3/8) = 0.375
  s.count = 1;
  s.auto_offset = 0.75f;  // centred at 50 of the loop of 200
  // A pass out along x at -6 and back; the tab spans 48.5 to 51.5, split at x 50.
  const std::string body =
      "G0 X0.000 Y0.000 Z5.000\nG1 Z-6.000 F300\nG1 X50.000 Y0.000 F1000\nG1 X50.500 Y0.000\nG1 X100.000 Y0.000\n"
      "G1 X0.000 Y0.000\n";
  const std::string out = apply_cnc_tabs_to_body(body, s);
  const auto lines = lines_of(out);
  // The 0.5 piece from 50 to 50.5 is cut in 4 steps of 0.125.
  const auto at = std::find(lines.begin(), lines.end(), "G1 X50.125 Y0.000 Z-4.167");
  ASSERT_NE(at, lines.end()) << out;
  EXPECT_EQ(*(at + 3), "G1 X50.500 Y0.000 Z-4.667");
  EXPECT_EQ(out.find('\x01'), std::string::npos);
}

// Distance from (x, y) to the outline of the 20 x 20 square at the origin
// with corners rounded to radius 5.
double distance_to_rounded_square(double x, double y) {
  const double qx = std::fabs(x - 10.0) - 5.0, qy = std::fabs(y - 10.0) - 5.0;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return std::fabs(outside + std::min(std::max(qx, qy), 0.0) - 5.0);
}

// The farthest any point of the written moves strays from the outline;
// lines and arcs are followed in small steps, not only at their ends.
double farthest_from_rounded_square(const std::string& program) {
  namespace reader = core::gcode::program_reader;
  double worst = 0.0;
  double px = 0.0, py = 0.0;
  bool placed = false;
  for (const std::string& line : lines_of(program)) {
    const auto motion = reader::motion_of(line);
    if (!motion) continue;
    std::optional<double> x, y, i, j;
    reader::for_each_word(line, [&](const reader::WordView& w) {
      if (w.letter == 'X') x = w.read();
      if (w.letter == 'Y') y = w.read();
      if (w.letter == 'I') i = w.read();
      if (w.letter == 'J') j = w.read();
    });
    if (!x && !y) continue;
    const double ex = x.value_or(px), ey = y.value_or(py);
    if (placed) {
      constexpr int kSteps = 32;
      const bool arc = (*motion == 2 || *motion == 3) && i && j;
      const double cx = px + i.value_or(0.0), cy = py + j.value_or(0.0);
      const double a0 = std::atan2(py - cy, px - cx);
      double sweep = std::atan2(ey - cy, ex - cx) - a0;
      if (*motion == 3 && sweep <= 0.0) sweep += 2.0 * std::numbers::pi;
      if (*motion == 2 && sweep >= 0.0) sweep -= 2.0 * std::numbers::pi;
      const double r0 = std::hypot(px - cx, py - cy), r1 = std::hypot(ex - cx, ey - cy);
      for (int k = 1; k <= kSteps; ++k) {
        const double t = static_cast<double>(k) / kSteps;
        double sx = px + t * (ex - px), sy = py + t * (ey - py);
        if (arc) {
          const double r = r0 + t * (r1 - r0);
          sx = cx + r * std::cos(a0 + t * sweep);
          sy = cy + r * std::sin(a0 + t * sweep);
        }
        worst = std::max(worst, distance_to_rounded_square(sx, sy));
      }
    }
    px = ex;
    py = ey;
    placed = true;
  }
  return worst;
}

TEST(TabPassWriter, TabOverACornerArcFollowsTheArc) {
  // One pass of the rounded square, counter-clockwise from (10, 0); the
  // loop is 40 + 10 pi long and its first corner arc runs from 5 to 12.854.
  const std::string body =
      "G0 X10.0000 Y0.0000 Z5.0000\nG1 Z-6.0000 F300\nG1 X15.0000 Y0.0000 F1000\n"
      "G3 X20.0000 Y5.0000 I0.0000 J5.0000\nG1 X20.0000 Y15.0000\nG3 X15.0000 Y20.0000 I-5.0000 J0.0000\n"
      "G1 X5.0000 Y20.0000\nG3 X0.0000 Y15.0000 I0.0000 J-5.0000\nG1 X0.0000 Y5.0000\n"
      "G3 X5.0000 Y0.0000 I5.0000 J0.0000\nG1 X10.0000 Y0.0000\n";
  ASSERT_LT(farthest_from_rounded_square(body), 1e-4);
  // The same square cut by a helix entry: one lap down from Z -4.5, below
  // the tab top (-4), to the finish depth along the outline, then the lap at
  // depth.
  const std::string helix =
      "G0 X10.0000 Y0.0000 Z5.0000\nG1 Z-4.5000 F300\nG1 X15.0000 Y0.0000 Z-4.6050 F1000\n"
      "G3 X20.0000 Y5.0000 Z-4.7700 I0.0000 J5.0000\nG1 X20.0000 Y15.0000 Z-4.9800\n"
      "G3 X15.0000 Y20.0000 Z-5.1450 I-5.0000 J0.0000\nG1 X5.0000 Y20.0000 Z-5.3550\n"
      "G3 X0.0000 Y15.0000 Z-5.5200 I0.0000 J-5.0000\nG1 X0.0000 Y5.0000 Z-5.7300\n"
      "G3 X5.0000 Y0.0000 Z-5.8950 I5.0000 J0.0000\nG1 X10.0000 Y0.0000 Z-6.0000\n" +
      body.substr(body.find("G1 X15"));
  struct Case {
    const char* name;
    float offset;  // the one tab's centre, as a fraction of the loop past half
  };
  const Case cases[] = {
      {"tab inside the arc", 0.625f},         // centred at 8.927: spans 5.427 to 12.427
      {"tab across the arc's start", 0.58f},  // centred at 5.713: from a line onto the arc
      {"tab across the arc's end", 0.67f},    // centred at 12.141: from the arc onto a line
  };
  for (const Case& tc : cases) {
    for (const CncTabStyle style : {CncTabStyle::ThreeD, CncTabStyle::Regular}) {
      CncTabSpec s = spec_mm();
      s.decimals = 4;
      s.style = style;
      s.count = 1;
      s.auto_offset = tc.offset;
      const std::string out = apply_cnc_tabs_to_body(body, s);
      ASSERT_NE(out, body) << tc.name;
      EXPECT_LT(farthest_from_rounded_square(out), 0.001) << tc.name << "\n" << out;
      s.ramp_mode = RampMode::Helix;
      const std::string helix_out = apply_cnc_tabs_to_body(helix, s);
      ASSERT_NE(helix_out, helix) << tc.name;
      EXPECT_LT(farthest_from_rounded_square(helix_out), 0.001) << tc.name << " (helix)\n" << helix_out;
    }
  }
}

}  // namespace tab_rewrite_tests
}  // namespace core::gcode::cnc_tabs
