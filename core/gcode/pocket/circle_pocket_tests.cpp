/*
 * Checks the G-code text that the circle pocket generator returns, line by line and by geometry.
 * Each test adjusts one small metric configuration, generates a body, splits it into lines, and
 * then either compares whole lines or measures how far the cutter centre travels from the circle's
 * centre. The expected path radius at the wall is the circle radius less half the cutter diameter,
 * so a 13 mm circle with a 6 mm cutter ends at 10 mm. Header comments, pass counts and arc words
 * are compared as exact text, so a change of wording or decimals breaks these tests as surely as a
 * change of path.
 */
#include "core/gcode/pocket/circle_pocket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <variant>

#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/gcode/pocket/robust_offset.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {
namespace circle_pocket_tests {

using core::gcode::gcode::GCodeConfig;

// A 6 mm end mill, 3 mm step-over, roughing only.
GCodeConfig six_mm() {
  GCodeConfig c = test_config::pocket_mm_config(6.0f);
  c.step_over = 3.0f;
  return c;
}

// A final newline yields no extra empty entry, so the size of the result is the number of lines
// written; several tests count on that.
std::vector<std::string> lines_of(const std::string& body) {
  std::vector<std::string> out;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Compares the whole line, not a part of it; tests that want a fragment use find on the body
// instead.
bool has_line(const std::string& body, const std::string& line) {
  for (const std::string& l : lines_of(body))
    if (l == line) return true;
  return false;
}

// Reads the first blank-separated word that begins with the letter. The default NAN makes a later
// EXPECT_NEAR fail when the word is absent, while a caller that passes the current coordinate gets
// the modal meaning: an axis not named keeps its place.
double word(const std::string& line, char letter, double missing = NAN) {
  std::istringstream in(line);
  for (std::string w; in >> w;)
    if (w[0] == letter) return std::stod(w.substr(1));
  return missing;
}

// How far the cutter centre gets from (cx, cy) over every feed move, arcs
// taken whole; fails the test when an arc is not about (cx, cy).
double reach(const std::string& body, double cx, double cy) {
  double x = 0, y = 0, most = 0;
  for (const std::string& l : lines_of(body)) {
    // The blank after the number keeps codes such as G20 or G21 from being read as motion.
    const bool arc = l.rfind("G2 ", 0) == 0 || l.rfind("G3 ", 0) == 0;
    if (!arc && l.rfind("G0 ", 0) != 0 && l.rfind("G1 ", 0) != 0) continue;
    const double nx = word(l, 'X', x), ny = word(l, 'Y', y);
    if (arc) {
      EXPECT_NEAR(x + word(l, 'I'), cx, 0.002) << l;
      EXPECT_NEAR(y + word(l, 'J'), cy, 0.002) << l;
      // With its centre confirmed at (cx, cy), an arc stays at one distance throughout, so its
      // radius is its reach. Measuring end points alone would do for such arcs too, but would miss
      // a bulge if the centre were wrong.
      most = std::max(most, std::hypot(word(l, 'I'), word(l, 'J')));
    } else if (l[1] == '1') {
      // Distance from a fixed point along a straight line is greatest at an end, so measuring the
      // end of the feed is enough. Rapids only update the position and add nothing to the reach.
      most = std::max(most, std::hypot(nx - cx, ny - cy));
    }
    x = nx;
    y = ny;
  }
  return most;
}

TEST(CirclePocket, TooSmallForTheCutter) {
  // With a cutter radius of 3, these leave path radii of 0, -1 and NaN. NaN matters because it
  // compares false with everything, so a plain "not greater than zero" test written the wrong way
  // round would let it through.
  for (const float r : {3.0f, 2.0f, NAN}) {
    EXPECT_EQ(generate_circle_pocket_at_contact(six_mm(), 10, 10, r),
              "(Pocket clearing - Strategy: Offset (Spiral) - Center-Outward)\n"
              "(Tool diameter: 6.000, Step over: 3.000, Step distance: 3.000)\n"
              "(Circle too small for pocket with current tool)\n")
        << r;
  }
}

TEST(CirclePocket, RingsFromTheFloorToTheWall) {
  const std::string body = generate_circle_pocket_at_contact(six_mm(), 0, 0, 13);
  std::vector<std::string> comments;
  for (const std::string& l : lines_of(body))
    if (l.rfind("(", 0) == 0) comments.push_back(l);
  const std::vector<std::string> expected{
      "(Pocket clearing - Strategy: Offset (Spiral) - Center-Outward)",
      "(Tool diameter: 6.000, Step over: 3.000, Step distance: 3.000)",
      "(Inner roughing floor radius: 2.760 — center clearance inset ~0.240)",
      "(Pass 1 - radius: 2.760)",
      "(Pass 2 - radius: 5.173)",
      "(Pass 3 - radius: 7.587)",
      "(Pass 4 - radius: 10.000)",
      "(Offset clearing complete - 4 passes)",
  };
  // Comparing the full list also fixes the order, from the centre outward, and rules out further
  // comment lines.
  EXPECT_EQ(comments, expected);
  EXPECT_NEAR(reach(body, 0, 0), 10.0, 0.002);
  for (const std::string& l : lines_of(body)) {
    if (l.rfind("G2", 0) == 0 || l.rfind("G3", 0) == 0) {
      // The feed word is expected on every arc, not only on the first one after a change.
      EXPECT_NE(l.find(" F1000"), std::string::npos) << l;
    }
  }
}

// For a flat cutter the distance between rings is the diameter less the step-over, 6 - 2.4 = 3.6,
// held between 0.1 and 0.7071 of the diameter: 6 - 5.8 = 0.2 becomes 0.6, and 6 - 0 = 6 becomes
// 4.243. For a shaped cutter the step-over is itself the distance, and zero stands for a whole
// diameter.
TEST(CirclePocket, StepDistance) {
  struct Case {
    const char* name;
    float step_over;
    bool shaped;
    const char* line;
  };
  const Case cases[] = {
      {"flat, 2.4", 2.4f, false, "(Tool diameter: 6.000, Step over: 2.400, Step distance: 3.600)"},
      {"flat, 5.8 raised to 0.1 D", 5.8f, false, "(Tool diameter: 6.000, Step over: 5.800, Step distance: 0.600)"},
      {"flat, 0 held to 0.7071 D", 0.0f, false, "(Tool diameter: 6.000, Step over: 0.000, Step distance: 4.243)"},
      {"shaped, 2.4", 2.4f, true, "(Tool diameter: 6.000, Step over: 2.400, Step distance: 2.400)"},
      {"shaped, 0 steps a diameter", 0.0f, true, "(Tool diameter: 6.000, Step over: 0.000, Step distance: 6.000)"},
  };
  for (const Case& c : cases) {
    GCodeConfig config = six_mm();
    config.step_over = c.step_over;
    config.shaped_cutter = c.shaped;
    // The second line is the one that states the tool and its steps; at() throws if the body is
    // shorter, instead of reading past the end.
    EXPECT_EQ(lines_of(generate_circle_pocket_at_contact(config, 0, 0, 13)).at(1), c.line) << c.name;
  }
}

// The end points follow from a 60° turn at radius 2.76: the half radius is 1.380 and the other leg
// 2.390. From (52.760, 20) a clockwise arc therefore ends at (51.380, 17.610) and the climb arc at
// (51.380, 22.390); from the top, (50, 22.760), it ends at (52.390, 21.380).
TEST(CirclePocket, StartIndexAndDirection) {
  struct Case {
    const char* name;
    std::uint64_t index;
    bool climb;
    const char* first_arc;  // of the innermost ring, radius 2.76 about (50, 20)
  };
  const Case cases[] = {
      // Index 2 starts at (cx + ρ, cy); G2 runs 60° clockwise from there.
      {"index 2, conventional", 2, false, "G2 X51.380 Y17.610 I-2.760 J0.000 F1000"},
      {"index 2, climb", 2, true, "G3 X51.380 Y22.390 I-2.760 J0.000 F1000"},
      // Index 0 starts at the top.
      {"index 0, conventional", 0, false, "G2 X52.390 Y21.380 I0.000 J-2.760 F1000"},
  };
  for (const Case& c : cases) {
    GCodeConfig config = six_mm();
    config.start_point_index = c.index;
    config.climb = c.climb;
    const std::string body = generate_circle_pocket_at_contact(config, 50, 20, 13);
    std::vector<std::string> arcs;
    for (const std::string& l : lines_of(body))
      if (l.rfind("G2", 0) == 0 || l.rfind("G3", 0) == 0) arcs.push_back(l);
    ASSERT_FALSE(arcs.empty()) << c.name;
    EXPECT_EQ(arcs.front(), c.first_arc) << c.name;
    // Every ring starts at the same angle: the I and J of each ring's
    // first arc point the same way.
    for (std::size_t k = 0; k < arcs.size(); k += 6) {
      const double i = word(arcs[k], 'I'), j = word(arcs[k], 'J');
      const double rho = std::hypot(i, j);
      EXPECT_NEAR(i / rho, word(arcs[0], 'I') / 2.76, 1e-3) << c.name << " " << arcs[k];
      EXPECT_NEAR(j / rho, word(arcs[0], 'J') / 2.76, 1e-3) << c.name << " " << arcs[k];
    }
  }
}

// Start angle 0 is the point (2, 0), and G3 turns 60° to (1, 1.732). The sixth arc begins at (1,
// -1.732), hence its offsets I-1 J1.732, and ends back at (2, 0).
TEST(CirclePocket, FullCircleArcs) {
  GCodeConfig config = six_mm();
  const std::string ccw = generate_full_circle_arcs(0, 0, 2, "G3", config, 0.0);
  const std::vector<std::string> l = lines_of(ccw);
  // Six lines and no more also shows that the function writes no move to the start point.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "G3 X1.000 Y1.732 I-2.000 J0.000 F1000");
  // The sixth arc closes the circle at its start.
  EXPECT_NEAR(word(l[5], 'X'), 2.0, 1e-9);
  EXPECT_NEAR(word(l[5], 'Y'), 0.0, 1e-9);
  EXPECT_NE(l[5].find(" I-1.000 J1.732 F1000"), std::string::npos) << l[5];
}

// With rings the last pass already runs along the wall when no stock is held back, so a finishing
// circle would repeat it and is left out. A zigzag leaves a stepped edge, so its circle is cut
// whenever the contour is asked for, even with zero stock or without the finishing pass.
TEST(CirclePocket, WhenTheFinishingCircleIsCut) {
  struct Case {
    const char* name;
    bool zigzag;
    bool finishing_pass;
    float allowance;
    bool emit_contour;
    bool finishing_circle;
  };
  const Case cases[] = {
      {"rings, stock 0.25", false, true, 0.25f, true, true},
      {"rings, zero stock", false, true, 0.0f, true, false},
      {"rings, no finishing pass", false, false, 0.25f, true, false},
      {"zigzag, zero stock", true, true, 0.0f, true, true},
      {"zigzag, no finishing pass", true, false, 0.0f, true, true},
      {"zigzag, contour not asked for", true, true, 0.25f, false, false},
  };
  for (const Case& c : cases) {
    GCodeConfig config = six_mm();
    config.zigzag = c.zigzag;
    config.pocket_finishing_pass = c.finishing_pass;
    config.pocket_finishing_allowance = c.allowance;
    config.pocket_emit_finishing_contour = c.emit_contour;
    const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 13);
    EXPECT_EQ(has_line(body, "(Finishing pass - final boundary cut)"), c.finishing_circle) << c.name;
    EXPECT_EQ(has_line(body, c.zigzag ? "(Zigzag roughing complete)" : "(Offset clearing complete - 4 passes)"),
              true)
        << c.name << "\n"
        << body;
    // The stock holds the roughing back; the finishing circle reaches the wall.
    const double wall = c.finishing_circle ? 10.0 : 10.0 - c.allowance * c.finishing_pass;
    // The expected radius multiplies the allowance by the finishing flag, so stock counts only
    // when that pass is on: rings without the pass reach 10, while the zigzag with stock but no
    // contour stops at 9.75.
    const double r = reach(body, 0, 0);
    // The outer limit is the tighter one, covering only the rounding to three decimals; the inner
    // one gives a little more slack.
    EXPECT_LE(r, wall + 0.002) << c.name;
    EXPECT_GE(r, wall - 0.01) << c.name;
  }
}

TEST(CirclePocket, StockAllowanceLine) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.25f;
  const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 13);
  EXPECT_TRUE(has_line(body, "(Stock allowance: 0.250mm for finishing pass)")) << body;
  EXPECT_TRUE(has_line(body, "(Pass 4 - radius: 9.750)")) << body;
  // The finishing circle follows the last ring at depth with a feed move.
  const std::vector<std::string> l = lines_of(body);
  const auto it = std::find(l.begin(), l.end(), "(Finishing pass - final boundary cut)");
  // The iterator must be valid before the next line is read through it + 1.
  ASSERT_NE(it, l.end());
  // The last ring ends at (0, 9.75), so this is a short 0.25 mm step outward; a rapid here would
  // move through material.
  EXPECT_EQ(*(it + 1), "G1 X0.000 Y10.000 F1000");
  config.pocket_finishing_allowance = 0.0f;
  EXPECT_FALSE(has_line(generate_circle_pocket_at_contact(config, 0, 0, 13), "(Stock allowance: 0.000mm for finishing pass)"));
}

TEST(CirclePocket, StockLeavingNoRoomCutsTheWallOnly) {
  // r 3.5 with a 6 mm cutter: rc 0.5; a stock of 0.5 leaves no ring, so the
  // finishing circle alone cuts the pocket, level by level.
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.5f;
  const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 3.5f);
  EXPECT_TRUE(has_line(body, "(Offset clearing complete - 0 passes)")) << body;
  EXPECT_TRUE(has_line(body, "(Finishing pass - final boundary cut)")) << body;
  EXPECT_EQ(body.find("(Pass "), std::string::npos) << body;
  // The reach of 0.5 is the full wall radius, 3.5 - 3, so dropping the rings has not dropped the
  // cut to size.
  EXPECT_NEAR(reach(body, 0, 0), 0.5, 0.002);
  // A smaller stock leaves one ring at the outer roughing radius.
  config.pocket_finishing_allowance = 0.2f;
  const std::string one = generate_circle_pocket_at_contact(config, 0, 0, 3.5f);
  // The ring lies at 0.5 - 0.2 = 0.3, with no separate inner floor ring.
  EXPECT_TRUE(has_line(one, "(Pass 1 - radius: 0.300)")) << one;
  EXPECT_TRUE(has_line(one, "(Offset clearing complete - 1 passes)")) << one;
}

// A 10 mm cutter fits a 13 mm circle, its centre path having radius 13 - 5 = 8, and a circle has
// no corners it could not reach. The rest pass therefore has no area to clear, only the wall.
TEST(CirclePocket, RestPassCutsTheWallOnly) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_rest_from_tool_diameter = 10.0f;
  const PolygonF64 disc = circle_tool_center_polygon(96, 0, 0, 13);
  // These two checks secure the premise: with either of those outcomes the generator would take
  // another route and the expectations below would test something else.
  ASSERT_FALSE(std::holds_alternative<pair_clearing::NotRest>(pair_clearing::pair_clearing_plan(disc, config)));
  ASSERT_FALSE(
      std::holds_alternative<pair_clearing::LargeToolCannotEnter>(pair_clearing::pair_clearing_plan(disc, config)));
  const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 13);
  const std::vector<std::string> l = lines_of(body);
  ASSERT_GE(l.size(), 4u);
  // Index 2 comes right after the two header lines, so no roughing comment stands between.
  EXPECT_EQ(l[2], "(Pocket finishing contour)");
  EXPECT_EQ(body.find("(Pass"), std::string::npos);
  // The wall circle starts at the top, (0, 10), and its first 60° clockwise end at (10·sin 60°,
  // 10·cos 60°) = (8.660, 5.000).
  EXPECT_NE(body.find("G2 X8.660 Y5.000 I0.000 J-10.000 F1000"), std::string::npos) << body;
  // Without finishing the comment stays alone.
  config.pocket_finishing_pass = false;
  EXPECT_EQ(lines_of(generate_circle_pocket_at_contact(config, 0, 0, 13)).size(), 3u);
}

// A 30 mm cutter has a radius of 15, more than the circle's 13, so it can have cleared nothing.
// The smaller tool must then cut the whole pocket, even though area clearing is switched off in
// the configuration.
TEST(CirclePocket, LargeToolCannotEnterCutsTheFullPocket) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.25f;
  config.pocket_area_clear = false;
  config.pocket_rest_from_tool_diameter = 30.0f;
  GCodeConfig full = config;
  full.pocket_rest_from_tool_diameter = 0.0f;
  full.pocket_area_clear = true;
  full.pocket_full_clear = true;
  const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 13);
  // Equality with the plain full-clear job covers every line; the pass count checked next keeps
  // two equally empty bodies from passing.
  EXPECT_EQ(body, generate_circle_pocket_at_contact(full, 0, 0, 13));
  EXPECT_TRUE(has_line(body, "(Offset clearing complete - 4 passes)")) << body;
}

// Both the comment and the reach are checked: the wall must still be cut at 10 when no ring is
// made.
TEST(CirclePocket, WithoutAreaClearingTheWallAlone) {
  GCodeConfig config = six_mm();
  config.pocket_area_clear = false;
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  const std::string body = generate_circle_pocket_at_contact(config, 0, 0, 13);
  EXPECT_TRUE(has_line(body, "(Pocket finishing contour)"));
  EXPECT_EQ(body.find("(Pass"), std::string::npos);
  EXPECT_NEAR(reach(body, 0, 0), 10.0, 0.002);
}

// Bounds the path from both sides in both units: not past the wall, and not short of it. The
// narrowest case leaves a path radius of only 3.2 - 3 = 0.2, and the inch cases 0.75 - 0.125 =
// 0.625.
TEST(CirclePocket, StaysInsideTheWall) {
  struct Case {
    const char* name;
    const char* units;
    float radius;
    float diameter;
    float step_over;
    bool zigzag;
    float allowance;
  };
  const Case cases[] = {
      {"mm rings", "mm", 13.0f, 6.0f, 3.0f, false, 0.0f},
      {"mm zigzag with stock", "mm", 13.0f, 6.0f, 2.0f, true, 0.3f},
      {"mm zigzag", "mm", 13.0f, 6.0f, 2.0f, true, 0.0f},
      {"mm barely wider than the tool", "mm", 3.2f, 6.0f, 1.0f, false, 0.0f},
      {"inch rings", "in", 0.75f, 0.25f, 0.1f, false, 0.01f},
      {"inch zigzag", "in", 0.75f, 0.25f, 0.1f, true, 0.0f},
  };
  for (const Case& c : cases) {
    GCodeConfig config = six_mm();
    config.unit = core::gcode::gcode::unit_of_text(c.units);
    config.decimals = 4;
    config.cutter_diameter = config.tool_diameter = c.diameter;
    config.step_over = c.step_over;
    config.zigzag = c.zigzag;
    config.pocket_finishing_pass = true;
    config.pocket_emit_finishing_contour = true;
    config.pocket_finishing_allowance = c.allowance;
    config.step_down = config.finish_depth = c.diameter / 4;
    // The generator uses the precision of the calling thread, so the call is wrapped to set the
    // one that fits the unit.
    const std::string body = core::geometry::with_clipper_unit_precision(
        config.unit, [&] { return generate_circle_pocket_at_contact(config, 5, -3, c.radius); });
    const double rc = c.radius - c.diameter / 2.0;
    // A body without feed moves has a reach of 0 and would satisfy the upper limit, so cutting
    // motion is required first.
    ASSERT_NE(body.find("G1 "), std::string::npos) << c.name;
    // Zigzag links may bow out by their bulge limit of 0.01 mm.
    const double bulge = c.zigzag ? (config.is_inch() ? 0.01 / 25.4 : 0.01) : 0.0;
    EXPECT_LE(reach(body, 5, -3), rc + bulge + 0.0002) << c.name;
    EXPECT_GE(reach(body, 5, -3), rc - 0.0002) << c.name;
  }
}

}  // namespace circle_pocket_tests
}  // namespace core::gcode::pocket
