/*
 * Runs whole bodies through the stay-down pass and compares the resulting text exactly. Most cases
 * share one pair of rows in a 40 mm square and vary the retract, the rapid or the plunge, so the
 * outcome hangs on that one line. Further tests cover line endings and non-pocket bodies, the wall
 * distance in both units, and the recognition of bare Z rapids.
 */
#include "core/gcode/pocket/stay_down.hpp"

#include <gtest/gtest.h>

#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace stay_down_tests {

using core::gcode::gcode::GCodeConfig;

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Feed 1000 and plunge 300 enter the time estimate, so changing them can flip cases that are
// decided by time. Three decimals give the X20.000 form of the expected links.
GCodeConfig pocket_config(float diameter = 3.0f) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = diameter;
  c.tool_diameter = diameter;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  return c;
}

// Cut a row, retract, rapid, plunge, cut the next row.
std::string two_rows(const std::string& retract, const std::string& rapid, const std::string& plunge) {
  // The link under test runs from X20 Y10 to the rapid's target, mostly X20 Y20, which is 10 mm at
  // Z-1.
  return "G0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X20 Y10 F1000\n" + retract + "\n" + rapid + "\n" + plunge +
         "\nG1 X30 Y20 F1000\n";
}

TEST(StayDownBetweenPieces, Cases) {
  const PolygonF64 open_square{rect(0, 0, 40, 40), {}};
  // The island covers X18 to 22 and Y14 to 16, right across the link at X20.
  const PolygonF64 with_island{rect(0, 0, 40, 40), {rect(18, 14, 22, 16)}};
  // The lines before and after the link, which must come through unchanged.
  const std::string head = "G0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X20 Y10 F1000\n";
  const std::string tail = "G1 X30 Y20 F1000\n";
  // Each refused case breaks one condition. The wall case runs at Y1, inside the 1.498 the tool
  // needs. The long link is refused on time alone: its 41.7 mm take 0.0417 at feed, against
  // 41.9/3000 + 2.1/300 = 0.021 for a retract to just Z0.1.
  struct Case {
    const char* name;
    const PolygonF64* pocket;
    std::string body;
    std::string expected;  // empty: unchanged
  } cases[] = {
      {"back to the same depth", &open_square, two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-1 F300"),
       head + "G1 X20.000 Y20.000 F1000\n" + tail},
      {"several retracts before the plunge", &open_square,
       head + "G0 Z5\nG0 X20 Y20\nG0 Z2\nG0 Z0.5\nG1 Z-1 F300\n" + tail, head + "G1 X20.000 Y20.000 F1000\n" + tail},
      {"plunge one deeper", &open_square, two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-2 F300"),
       head + "G1 X20.000 Y20.000 F1000\nG1 Z-2 F300\n" + tail},
      {"plunge within 1e-4 above", &open_square, two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-0.99995 F300"),
       head + "G1 X20.000 Y20.000 F1000\n" + tail},
      {"across an island", &with_island, two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-1 F300"), ""},
      {"closer than the radius to a wall", &open_square,
       "G0 Z5\nG0 X10 Y1\nG1 Z-1 F300\nG1 X20 Y1 F1000\nG0 Z5\nG0 X30 Y1\nG1 Z-1 F300\nG1 X35 Y1 F1000\n", ""},
      {"rapid with Z", &open_square, two_rows("G0 Z5", "G0 X20 Y20 Z5", "G1 Z-1 F300"), ""},
      {"plunge with X and Y", &open_square, two_rows("G0 Z5", "G0 X20 Y20", "G1 X20 Y20 Z-1 F300"), ""},
      {"plunge higher", &open_square, two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-0.5 F300"), ""},
      {"retract below the surface", &open_square, two_rows("G0 Z-0.5", "G0 X20 Y20", "G1 Z-1 F300"), ""},
      {"nothing seen yet", &open_square, "G0 Z5\nG0 X20 Y20\nG1 Z-1 F300\n", ""},
      {"rapid is the last line", &open_square, head + "G0 Z5\nG0 X20 Y20\n", ""},
      {"long link, quicker to retract", &open_square,
       "G0 Z5\nG0 X5 Y5\nG1 Z-0.1 F300\nG1 X6 Y5 F1000\nG0 Z0.1\nG0 X35 Y35\nG1 Z-0.1 F300\n", ""},
  };
  for (const Case& c : cases) {
    const std::string got = stay_down_between_pieces(c.body, *c.pocket, pocket_config());
    // An empty expectation stands for the body itself, so a refused link must leave every
    // character as it was.
    EXPECT_EQ(got, c.expected.empty() ? c.body : c.expected) << c.name;
  }
}

TEST(StayDownBetweenPieces, LineEndsAndNonPocketBodies) {
  const PolygonF64 open_square{rect(0, 0, 40, 40), {}};
  // The closing note has no motion, so it shows that such lines are copied as well.
  const std::string crlf = "G0 Z5\r\nG0 X10 Y10\r\nG1 Z-1 F300\r\nG1 X20 Y10 F1000\r\n(note)\r\n";
  const std::string lf = "G0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X20 Y10 F1000\n(note)\n";
  // Used without its final line feed below, to check that the ending is also kept when a run has
  // been merged.
  const std::string merged = two_rows("G0 Z5", "G0 X20 Y20", "G1 Z-1 F300");
  const std::string merged_out =
      "G0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X20 Y10 F1000\nG1 X20.000 Y20.000 F1000\nG1 X30 Y20 F1000";
  struct Case {
    const char* name;
    bool is_pocket;
    std::string body;
    std::string expected;
  } cases[] = {
      {"CRLF becomes LF", true, crlf, lf},
      {"missing final line feed stays missing", true, lf.substr(0, lf.size() - 1), lf.substr(0, lf.size() - 1)},
      {"merged, missing final line feed", true, merged.substr(0, merged.size() - 1), merged_out},
      {"empty body", true, "", ""},
      {"not a pocket: unchanged, CRLF kept", false, crlf, crlf},
      {"not a pocket: no link", false, merged, merged},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, as the pocket flag differs between them.
    GCodeConfig config = pocket_config();
    config.is_pocket = c.is_pocket;
    EXPECT_EQ(stay_down_between_pieces(c.body, open_square, config), c.expected) << c.name;
  }
}

// The link runs along a wall at a distance just above and just below the
// contact radius less the unit's tolerance (0.002 mm; 0.002 mm in inches),
// so that any other tolerance moves one of the two to the other side.
TEST(StayDownBetweenPieces, WallToleranceOfTheUnit) {
  struct Case {
    const char* units;
    double multiplier;
    float diameter;
    double size;
    // The lower heights lie more than 1e-6 under c, so they also fall outside the slack of the
    // sampled distance check: 1.49299 is below 1.492999, and 0.0623195 is below 0.0623203.
    const char* stays;    // row height that keeps the tool down
    const char* retract;  // row height that retracts
    const char* depth;
    const char* retract_height;
    float feed;
    float plunge;
  } cases[] = {
      // c = 1.495 − 0.002 = 1.493
      {"mm", core::geometry::kMillimeterClipperMultiplier, 2.99f, 50.0, "1.49301", "1.49299", "-1", "5", 1000, 300},
      // c = 0.0624 − 7.874015718698502e-05 = 0.06232126
      {"in", core::geometry::kInchClipperMultiplier, 0.1248f, 2.0, "0.0623215", "0.0623195", "-0.1", "0.2", 60, 10},
  };
  for (const Case& c : cases) {
    GCodeConfig config = pocket_config(c.diameter);
    config.unit = core::gcode::gcode::unit_of_text(c.units);
    config.decimals = 4;
    config.feed_rate = c.feed;
    config.plunge_rate = c.plunge;
    const PolygonF64 square{rect(0, 0, c.size, c.size), {}};
    // The link covers 0.35 to 0.6 of the side, 12.5 mm or 0.5 in, far from the side walls. Staying
    // down is quicker in both units, so only the distance to the lower wall decides.
    const double x0 = c.size * 0.3, x1 = c.size * 0.35, x2 = c.size * 0.6, x3 = c.size * 0.65;
    for (const bool stays : {true, false}) {
      const std::string y = stays ? c.stays : c.retract;
      // to_string prints six decimals, which is enough for X. The row height stays text because
      // 0.0623215 would lose its last digit.
      auto word = [](double v) { return std::to_string(v); };
      const std::string body = "G0 Z" + std::string(c.retract_height) + "\nG0 X" + word(x0) + " Y" + y + "\nG1 Z" +
                               c.depth + " F1\nG1 X" + word(x1) + " Y" + y + " F1\nG0 Z" + c.retract_height +
                               "\nG0 X" + word(x2) + " Y" + y + "\nG1 Z" + c.depth + " F1\nG1 X" + word(x3) + " Y" +
                               y + " F1\n";
      // The centre region is built through the clipping library, so its multiplier has to match
      // the unit while the pass runs.
      const std::string got = core::geometry::with_clipper_multiplier(
          c.multiplier, [&] { return stay_down_between_pieces(body, square, config); });
      // The body has plain line feeds and a final one, so it comes back identical unless a link
      // was made.
      EXPECT_EQ(got != body, stays) << c.units << " row at " << y << "\n" << got;
    }
  }
}

TEST(RapidZ, Lines) {
  // Covers the finer points of reading: an unreadable Z gives way to the next one, a word inside a
  // comment does not count as X, lower case and G00 are accepted, and a G0 without Z yields
  // nothing.
  struct Case {
    const char* line;
    std::optional<float> z;
  } cases[] = {
      {"G0 Z5", 5.0f},      {"  G0 Z-1.5 ", -1.5f}, {"G0 Zfoo Z2", 2.0f}, {"G0 X1 Z5", std::nullopt},
      {"G0 Y1 Z5", std::nullopt}, {"G1 Z5", std::nullopt}, {"G0", std::nullopt}, {"G00 Z5", 5.0f},
      {"G0 F100", std::nullopt},  {"g0 z5", 5.0f},  {"G0 Z5 (X1)", 5.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(rapid_z(c.line), c.z) << c.line;
}

}  // namespace stay_down_tests
}  // namespace core::gcode::pocket
