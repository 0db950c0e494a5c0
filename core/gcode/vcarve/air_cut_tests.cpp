#include "core/gcode/vcarve/air_cut.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::vcarve {
namespace air_cut_tests {

const CleanupParams kParams{3, 1.0, 5.0f, 100.0f};
constexpr double kTau = 0.05;
constexpr const char* kVBit = "(SIM_VBIT_ANGLE=60 TIP=0 MAX=6)\n";

// Cuts X10..X90 at Z −1, then runs X0..X100 at the same depth: the second
// pass cuts only near its ends.
const std::string kTwice = std::string(kVBit) +
                           "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG1 X90 F300\nG0 Z5\n"
                           "G0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG1 Y5\nG0 Z5\n";

TEST(AirCuts, ProgramsWithoutCutsOrWithUnreadableLinesStayUnchanged) {
  const std::string above = "(SIM_TOOL_DIAMETER=6)\nG0 X1 Y1\nG0 X2 Y2\nG1 Z0 F100\nG1 X5 Z1\n";
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, above, kParams), above);
  std::string dwell = kTwice;
  dwell.insert(dwell.find("G1 Y5"), "G4 P1\n");
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, dwell, kParams), dwell);
}

TEST(AirCuts, SecondPassOverACutGrooveLiftsOverTheAir) {
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, kTwice, kParams),
            std::string(kVBit) +
                "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG1 X90 F300\nG0 Z5\n"
                "G0 X0 Y0\nG1 Z-1 F100\n"
                "G1 X11.000 Y0.000 Z-1.000 F300.000\n"
                "G0 Z5.000\nG0 X89.000 Y0.000\nG1 Z-1.000 F100.000\n"
                "G1 X100.000 Y0.000 Z-1.000 F300.000\n"
                "G1 Y5\nG0 Z5\n");
  // Asking for a saving larger than the 13 seconds on offer keeps the pass.
  EXPECT_EQ(drop_air_cuts_from(0.3, std::nullopt, kTwice, kParams), kTwice);
}

// Words split at every blank the other readers of programs split at: a line
// that holds U+00A0 or another Unicode blank between its words is read like
// one with a space.
TEST(AirCuts, UnicodeBlanksSeparateWords) {
  const struct {
    const char* name;
    const char* blank;
  } blanks[] = {{"tab", "\t"}, {"U+00A0", "\xC2\xA0"}, {"U+2007", "\xE2\x80\x87"}, {"U+3000", "\xE3\x80\x80"}};
  const std::string plain = drop_air_cuts_from(kTau, std::nullopt, kTwice, kParams);
  ASSERT_NE(plain, kTwice);
  for (const auto& b : blanks) {
    std::string text = kTwice;
    const std::size_t second = text.find("G1 X100 F300");
    text.replace(second, 12, std::string("G1") + b.blank + "X100" + b.blank + "F300");
    EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, text, kParams), plain) << b.name;

    const auto motion = parse_motion(std::string("G1") + b.blank + "X5" + b.blank + "Z-1");
    ASSERT_TRUE(motion) << b.name;
    EXPECT_EQ(motion->x, 5.0) << b.name;
    EXPECT_EQ(motion->z, -1.0) << b.name;
  }
}

TEST(AirCuts, FeedIsRestatedAfterAPlungeAtThePlungeRate) {
  // The plunge after the lift runs at the plunge rate; the feed line after it
  // states the cutting feed again.
  const std::string text = std::string(kVBit) +
                           "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG1 X90 F300\nG0 Z5\n"
                           "G0 X0 Y0\nG1 Z-1 F300\nG1 X100\nG1 Y5\nG0 Z5\n";
  const std::string out = drop_air_cuts_from(kTau, std::nullopt, text, CleanupParams{3, 1.0, 5.0f, 50.0f});
  EXPECT_NE(out.find("G0 X89.000 Y0.000\nG1 Z-1.000 F50.000\nG1 X100.000 Y0.000 Z-1.000 F300.000\nG1 Y5\n"),
            std::string::npos)
      << out;
}

TEST(AirCuts, EndMillMovesGoOnlyOverAPriorProgramsClearing) {
  const std::string twice =
      "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n"
      "G0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n";
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, twice, kParams), twice);

  const std::string prior = "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG1 X100 F300\nG0 Z5\n";
  const std::string smaller =
      "(SIM_TOOL_DIAMETER=3)\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n"
      "G0 X0 Y10\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n";
  const std::string out = drop_air_cuts_from(kTau, prior, smaller, kParams);
  EXPECT_EQ(out,
            "(SIM_TOOL_DIAMETER=3)\nG0 Z5\n"
            "G0 X0 Y10\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n");
}

TEST(AirCuts, FinishingPassesAndArcsAreNeverRemoved) {
  std::string finishing = kTwice;
  finishing.insert(finishing.find("G0 X0 Y0"), "(Finishing pass)\n");
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, finishing, kParams), finishing);

  const std::string arcs = std::string(kVBit) +
                           "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG2 X-10 Y0 I-10 J0 F300\nG0 Z5\n"
                           "G0 X10 Y0\nG1 Z-1 F100\nG2 X-10 Y0 I-10 J0 F300\nG0 Z5\n";
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, arcs, kParams), arcs);
}

TEST(AirCuts, AirRunThatTheToolLeavesLowIsKept) {
  // The second pass finds only air, but an arc follows it at depth: lifting
  // over the pass would start the arc from the wrong place.
  const std::string text = std::string(kVBit) +
                           "G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG0 Z5\n"
                           "G0 X0 Y0\nG1 Z-1 F100\nG1 X100 F300\nG2 X100 Y-10 I0 J-5\nG0 Z5\n";
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, text, kParams), text);
}

TEST(AirCuts, ArcsAreCutIntoTheStock) {
  // A straight pass along the bottom of an arc's groove finds only air.
  const std::string text = std::string(kVBit) +
                           "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG2 X-10 Y0 I-10 J0 F300\nG0 Z5\n"
                           "G0 X-10 Y0\nG1 Z-1 F100\nG1 X-10 Y-40 F300\nG0 Z5\n";
  Stock stock = Stock::over({-12, -12, 12, 12}, 1.0);
  SimState state;
  cut_program(stock, state, text.substr(0, text.find("G0 X-10")));
  // The grid point nearest (0, −10), on the arc, is down near Z −1.
  const std::size_t i = static_cast<std::size_t>(std::lround(12 / stock.spacing()));
  const std::size_t j = static_cast<std::size_t>(std::lround(2 / stock.spacing()));
  EXPECT_LT(stock.height(i, j), -0.8f);
  EXPECT_EQ(stock.height(i, i), 0.0f);  // the centre is untouched
}

TEST(AirCuts, RapidRunsCollapse) {
  const std::string text = "(SIM_TOOL_DIAMETER=2)\nG0 X1 Y1\nG0 X2 Y2\nG0 Z5\nG1 Z-1 F100\nG0 Z5\n(end)\nG0 Z5\n";
  EXPECT_EQ(drop_air_cuts_from(kTau, std::nullopt, text, kParams),
            "(SIM_TOOL_DIAMETER=2)\nG0 X2 Y2\nG0 Z5\nG1 Z-1 F100\nG0 Z5\n(end)\n");
}

TEST(AirCuts, StockGridFollowsTheSpacingRule) {
  struct Case {
    const char* name;
    CutBounds bounds;
    double mm;
    double spacing;
    std::size_t columns, rows;
  } cases[] = {
      {"10 mm square", {0, 0, 10, 10}, 1.0, 0.15, 68, 68},
      {"inch units", {0, 0, 1, 2}, 1 / 25.4, 0.15 / 25.4, 171, 340},
      {"ten metres square", {0, 0, 10000, 10000}, 1.0, 2.5, 4002, 4002},
  };
  for (const auto& c : cases) {
    const Stock s = Stock::over(c.bounds, c.mm);
    EXPECT_DOUBLE_EQ(s.spacing(), c.spacing) << c.name;
    EXPECT_EQ(s.columns(), c.columns) << c.name;
    EXPECT_EQ(s.rows(), c.rows) << c.name;
  }
}

// Every grid point lowered by every move, with no tiles and no shortcuts:
// what the stock's cuts and contact searches must agree with.
struct PlainGrid {
  CutBounds bounds;
  double spacing;
  std::size_t nx, ny;
  std::vector<float> h;

  explicit PlainGrid(const Stock& s, const CutBounds& b)
      : bounds(b), spacing(s.spacing()), nx(s.columns()), ny(s.rows()), h(nx * ny, 0.0f) {}
  double px(std::size_t i) const { return bounds.min_x + spacing * static_cast<double>(i); }
  double py(std::size_t j) const { return bounds.min_y + spacing * static_cast<double>(j); }

  double cut(const SimPoint& a, const SimPoint& b, const SimTool& tool) {
    const double z_low = std::min(a.z, b.z);
    if (!(z_low < 0.0)) return 0.0;
    const double r = tool.reach(z_low);
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double removed = 0.0;
    for (std::size_t j = 0; j < ny; ++j) {
      for (std::size_t i = 0; i < nx; ++i) {
        const double t = l2 <= 1e-14 ? (a.z <= b.z ? 0.0 : 1.0)
                                     : std::clamp(((px(i) - a.x) * dx + (py(j) - a.y) * dy) / l2, 0.0, 1.0);
        const double ex = px(i) - (a.x + t * dx), ey = py(j) - (a.y + t * dy);
        const double d = std::sqrt(ex * ex + ey * ey);
        if (!(d <= r)) continue;
        double z = a.z + (b.z - a.z) * t;
        if (tool.kind == SimTool::Kind::VBit) z += std::max(d - tool.tip_radius, 0.0) / tool.tan_half;
        float& height = h[j * nx + i];
        if (static_cast<double>(height) - z > 0.0) {
          removed = std::max(removed, static_cast<double>(height) - z);
          height = static_cast<float>(z);
        }
      }
    }
    return removed;
  }

  double first_contact(const SimTool& tool, double x, double y) const {
    const bool vbit = tool.kind == SimTool::Kind::VBit;
    const double slack = spacing * std::sqrt(0.5);
    const double r = (vbit ? tool.max_radius : tool.radius) + slack;
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < ny; ++j) {
      for (std::size_t i = 0; i < nx; ++i) {
        const double d = std::sqrt((px(i) - x) * (px(i) - x) + (py(j) - y) * (py(j) - y));
        if (!(d <= r)) continue;
        double contact = static_cast<double>(h[j * nx + i]);
        if (vbit) contact -= std::max(d - slack - tool.tip_radius, 0.0) / tool.tan_half;
        best = std::max(best, contact);
      }
    }
    return best;
  }
};

// Crossing, overlapping and repeated moves of three tools, some starting
// off the grid, a vertical plunge and a pass above the surface.
struct GridMove {
  SimTool tool;
  SimPoint from, to;
};
const CutBounds kGridBounds{-6.0, -4.0, 30.0, 9.0};
const SimTool kGridVBit = *parse_tool("(SIM_VBIT_ANGLE=60 TIP=0.4 MAX=8)");
const SimTool kGridBall = *parse_tool("(SIM_VBIT_ANGLE=90 TIP=0 MAX=6 BALL=1)");
const SimTool kGridFlat = *parse_tool("(SIM_TOOL_DIAMETER=3)");
const GridMove kGridMoves[] = {
    {kGridVBit, {0, 0, -1}, {20, 0, -2}},      {kGridVBit, {20, 0, -2}, {20, 5, -0.5}},
    {kGridVBit, {0, 0, -0.5}, {20, 0, -1}},    {kGridBall, {-9, 3, -1.5}, {12, 3, -1.5}},
    {kGridBall, {5, 6, 1}, {5, 6, -2.5}},      {kGridFlat, {24, -6, -0.7}, {24, 12, -0.7}},
    {kGridFlat, {2, 1, 0.5}, {8, 1, 0.5}},     {kGridVBit, {14, 2, -3}, {14, 2, -3}},
    {kGridVBit, {10, -1, -2.5}, {27, 7, -0.2}},
};
const SimPoint kGridProbes[] = {{0, 0, 0},      {10, 0.3, 0},  {20, 5, 0},  {5, 6, 0},   {14.1, 2.07, 0},
                                {24, 3, 0},     {-5.9, -3.9, 0}, {31, 10, 0}, {3, 7.5, 0}, {-20, 0, 0}};

TEST(AirCuts, StockCutsAndContactsMatchEveryPointOfThePlainGrid) {
  // The tiles that the stock skips must hold nothing that a move would
  // have cut, and no contact search may miss its highest point.
  Stock stock = Stock::over(kGridBounds, 1.0);
  PlainGrid plain(stock, kGridBounds);
  for (const auto& m : kGridMoves) EXPECT_EQ(stock.cut(m.from, m.to, m.tool), plain.cut(m.from, m.to, m.tool));
  for (std::size_t j = 0; j < plain.ny; ++j) {
    for (std::size_t i = 0; i < plain.nx; ++i) {
      ASSERT_EQ(stock.height(i, j), plain.h[j * plain.nx + i]) << "grid point " << i << ", " << j;
    }
  }

  for (const SimTool& tool : {kGridVBit, kGridBall, kGridFlat}) {
    for (const SimPoint& p : kGridProbes) {
      const double expected = plain.first_contact(tool, p.x, p.y);
      EXPECT_EQ(stock.first_contact(tool, p.x, p.y), expected) << p.x << ", " << p.y;
      // A floor below the answer leaves it; one above it is the answer.
      EXPECT_EQ(stock.first_contact(tool, p.x, p.y, -2.0), std::max(expected, -2.0)) << p.x << ", " << p.y;
      EXPECT_EQ(stock.first_contact(tool, p.x, p.y, -0.01), std::max(expected, -0.01)) << p.x << ", " << p.y;
    }
  }
}

TEST(AirCuts, CutsMadeLaterLeaveTheSameStock) {
  // Deferred moves mixed with immediate ones and with contact searches
  // halfway: every answer and every height is the one of cutting at once.
  Stock now = Stock::over(kGridBounds, 1.0);
  Stock later = Stock::over(kGridBounds, 1.0);
  std::size_t k = 0;
  for (const auto& m : kGridMoves) {
    now.cut(m.from, m.to, m.tool);
    if (k % 4 == 3) {
      later.cut(m.from, m.to, m.tool);
    } else {
      later.cut_later(m.from, m.to, m.tool);
    }
    if (k == 4) {
      for (const SimPoint& p : kGridProbes) {
        EXPECT_EQ(later.first_contact(kGridVBit, p.x, p.y), now.first_contact(kGridVBit, p.x, p.y)) << p.x;
      }
    }
    ++k;
  }
  Stock copy = later;  // a copy carries the waiting moves along
  for (std::size_t j = 0; j < now.rows(); ++j) {
    for (std::size_t i = 0; i < now.columns(); ++i) {
      ASSERT_EQ(later.height(i, j), now.height(i, j)) << "grid point " << i << ", " << j;
      ASSERT_EQ(copy.height(i, j), now.height(i, j)) << "grid point " << i << ", " << j;
    }
  }
}

TEST(AirCuts, TensOfThousandsOfCutsMadeLaterLeaveTheSameStock) {
  // A long body's worth of short deferred moves, a wandering path at
  // falling depths, so that the waiting moves and their tile entries run
  // to tens of thousands; read back at the end, every height is the one of
  // cutting at once.
  Stock now = Stock::over(kGridBounds, 1.0);
  Stock later = Stock::over(kGridBounds, 1.0);
  SimPoint at{0.0, 0.0, -0.1};
  for (int k = 0; k < 24000; ++k) {
    const double heading = 0.37 * k + 0.001 * k * k;
    const SimPoint to{std::clamp(at.x + 0.8 * std::cos(heading), -6.0, 30.0),
                      std::clamp(at.y + 0.8 * std::sin(heading), -4.0, 9.0), -0.1 - 2.0 * k / 24000.0};
    now.cut(at, to, kGridVBit);
    later.cut_later(at, to, kGridVBit);
    at = to;
  }
  for (std::size_t j = 0; j < now.rows(); ++j) {
    for (std::size_t i = 0; i < now.columns(); ++i) {
      ASSERT_EQ(later.height(i, j), now.height(i, j)) << "grid point " << i << ", " << j;
    }
  }
}

TEST(AirCuts, MovesCutTogetherLeaveWhatTheyLeaveOneByOne) {
  // Thousands of moves of the three tools across the grid, many crossing
  // and some starting off it or above the surface: enough tile visits to
  // be shared among worker threads. Each move's depth removed, and every
  // height after all of them, are those of cutting the moves one at a time
  // on the plain grid; a stock with moves still waiting makes them first.
  std::uint64_t state = 12345;
  const auto next = [&](double lo, double hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  const SimTool* tools[] = {&kGridVBit, &kGridBall, &kGridFlat};
  std::vector<Stock::Move> moves;
  for (int k = 0; k < 6000; ++k) {
    const SimPoint from{next(-9, 33), next(-7, 12), next(-3, 0.5)};
    // Mostly short moves, as a carve makes them, and now and then a long one.
    const double span = k % 50 == 0 ? 30.0 : 3.0;
    const SimPoint to{from.x + next(-span, span), from.y + next(-span, span), next(-3, 0.5)};
    moves.push_back({from, to, tools[k % 3]});
  }

  Stock together = Stock::over(kGridBounds, 1.0);
  Stock waiting = Stock::over(kGridBounds, 1.0);
  PlainGrid plain(together, kGridBounds);
  for (const auto& m : kGridMoves) {
    plain.cut(m.from, m.to, m.tool);
    together.cut(m.from, m.to, m.tool);
    waiting.cut_later(m.from, m.to, m.tool);
  }
  std::vector<double> expected;
  for (const Stock::Move& m : moves) expected.push_back(plain.cut(m.from, m.to, *m.tool));
  EXPECT_EQ(together.cut_each(moves), expected);
  EXPECT_EQ(waiting.cut_each(moves), expected);
  for (std::size_t j = 0; j < plain.ny; ++j) {
    for (std::size_t i = 0; i < plain.nx; ++i) {
      ASSERT_EQ(together.height(i, j), plain.h[j * plain.nx + i]) << "grid point " << i << ", " << j;
      ASSERT_EQ(waiting.height(i, j), plain.h[j * plain.nx + i]) << "grid point " << i << ", " << j;
    }
  }
  EXPECT_TRUE(together.cut_each({}).empty());
}

TEST(AirCuts, MovesThatCarryOnAtOneDepthLeaveWhatTheyLeaveOneByOne) {
  // Paths of short steps at one depth, as pocket rings are, each step
  // starting where the last one ended: curves both ways, a sharp turn back,
  // steps along X and along Y and all but along either, and paths that
  // cross earlier ones. Every height is the one of cutting the steps one at
  // a time, and each step's depth removed is that one's within float
  // rounding.
  const SimTool* tools[] = {&kGridVBit, &kGridBall, &kGridFlat};
  std::vector<Stock::Move> moves;
  const auto path = [&](const SimTool* tool, SimPoint at, double heading, double step, double turn, int steps) {
    for (int k = 0; k < steps; ++k) {
      if (k == steps / 2 && turn == 0.0) heading += 3.0;  // nearly back on itself
      const SimPoint to{at.x + step * std::cos(heading), at.y + step * std::sin(heading), at.z};
      moves.push_back({at, to, tool});
      at = to;
      heading += turn;
    }
  };
  for (int t = 0; t < 3; ++t) {
    path(tools[t], {2, 3, -0.8 - 0.3 * t}, 0.2 * t, 0.14, 0.05, 120);
    path(tools[t], {25, 1, -1.2}, 2.0, 0.3, -0.08, 60);
    path(tools[t], {0, -2, -0.6}, 0.0, 0.25, 0.0, 80);                  // along X, then back
    path(tools[t], {15, -3, -1.5}, std::acos(0.0), 0.2, 0.0, 50);       // along Y, then back
    path(tools[t], {8, 8, -0.9}, -std::acos(0.0) + 1e-7, 0.6, 0.0, 20);  // all but along Y
    path(tools[t], {-5, 6.5, -1.1}, 3e-6, 0.7, 0.0, 40);                  // all but along X
  }

  Stock together = Stock::over(kGridBounds, 1.0);
  PlainGrid plain(together, kGridBounds);
  std::vector<double> expected;
  for (const Stock::Move& m : moves) expected.push_back(plain.cut(m.from, m.to, *m.tool));
  const std::vector<double> removed = together.cut_each(moves);
  ASSERT_EQ(removed.size(), expected.size());
  for (std::size_t k = 0; k < moves.size(); ++k) EXPECT_NEAR(removed[k], expected[k], 1e-6) << "move " << k;
  for (std::size_t j = 0; j < plain.ny; ++j) {
    for (std::size_t i = 0; i < plain.nx; ++i) {
      ASSERT_EQ(together.height(i, j), plain.h[j * plain.nx + i]) << "grid point " << i << ", " << j;
    }
  }
}

// A sharp 90° V-bit: its reach at a depth is that depth.
const SimTool kWideVBit = *parse_tool("(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)");
const SimTool kNarrowFlat = *parse_tool("(SIM_TOOL_DIAMETER=1.6)");
const SimTool kWideFlat = *parse_tool("(SIM_TOOL_DIAMETER=6)");
constexpr double kEnough = 0.02;

TEST(AirCuts, NarrowedMovesCallNoCutAir) {
  // A level V-bit move cut only within 0.5 of its path, at Z −2, where a
  // flat mill already cleared 0.8 each side of it to Z −5: its band meets
  // nothing, but its cone, 2 wide each side, takes up to 1.2 mm off the
  // flanks. Each case's depth must tell that.
  const Stock::Move groove{{1, 2, -2}, {9, 2, -2}, &kWideVBit, 0.5};
  const struct Case {
    const char* name;
    std::vector<Stock::Move> before;  // cut exactly, ahead of the batch
    std::vector<Stock::Move> batch;   // the narrowed move first
    bool cuts;
  } cases[] = {
      {"flanks left standing", {{{0, 2, -5}, {10, 2, -5}, &kNarrowFlat}}, {groove}, true},
      {"flanks cleared later in the same batch",
       {{{0, 2, -5}, {10, 2, -5}, &kNarrowFlat}},
       {groove, {{0, 2, -5}, {10, 2, -5}, &kWideFlat}},
       true},
      {"flanks cleared by the whole cone before", {{{0, 2, -2}, {10, 2, -2}, &kWideVBit}}, {groove}, false},
      {"flanks cleared below the cone before", {{{0, 2, -5}, {10, 2, -5}, &kWideFlat}}, {groove}, false},
  };
  for (const Case& c : cases) {
    Stock stock = Stock::over(kGridBounds, 1.0);
    PlainGrid plain(stock, kGridBounds);
    for (const Stock::Move& m : c.before) {
      stock.cut(m.from, m.to, *m.tool);
      plain.cut(m.from, m.to, *m.tool);
    }
    const double whole = plain.cut(groove.from, groove.to, *groove.tool);
    ASSERT_EQ(whole > kEnough, c.cuts) << c.name;
    const std::vector<double> depths = stock.cut_each(c.batch, kEnough);
    EXPECT_EQ(depths.front() > kEnough, c.cuts) << c.name << ": " << depths.front();
  }
}

TEST(AirCuts, NarrowedLevelPathsLeaveTheStockAboveTheCutters) {
  // Rings of short steps at three levels, as a V-bit pocket makes them,
  // 0.4 apart, and straight passes across the deepest, in one batch; then
  // passes back over those a little higher, which meet only air, and a
  // sloped move, in the next. Each level step is cut only within 0.3 of
  // its path, against the plain grid's whole cutters. No height falls below
  // the plain grid's, and the rings leave it far above nowhere they pass; a
  // move that the narrowed cut gives no more than `enough` removes no more
  // in the plain grid either, and the passes over air are found.
  std::vector<Stock::Move> rings, passes;
  const auto ring = [&](double cx, double cy, double radius, double z) {
    const int steps = 48;
    SimPoint at{cx + radius, cy, z};
    for (int k = 1; k <= steps; ++k) {
      const double a = 6.283185307179586 * k / steps;
      const SimPoint to{cx + radius * std::cos(a), cy + radius * std::sin(a), z};
      rings.push_back({at, to, &kWideVBit, 0.3});
      at = to;
    }
  };
  for (const double z : {-0.5, -1.0, -1.5}) {
    for (double radius = 0.4; radius < 5.0; radius += 0.4) ring(8, 2.5, radius, z);
  }
  for (const double y : {1.0, 2.5, 4.0}) rings.push_back({{5, y, -1.5}, {11, y, -1.5}, &kWideVBit, 0.3});
  for (const double y : {1.0, 2.5, 4.0}) passes.push_back({{11, y, -1.2}, {5, y, -1.2}, &kWideVBit, 0.3});
  passes.push_back({{8, -2, -0.2}, {8, 7, -1.8}, &kWideVBit});  // sloped: cut whole

  Stock stock = Stock::over(kGridBounds, 1.0);
  PlainGrid plain(stock, kGridBounds);
  int air = 0;
  for (const std::vector<Stock::Move>* batch : {&rings, &passes}) {
    std::vector<double> whole;
    for (const Stock::Move& m : *batch) whole.push_back(plain.cut(m.from, m.to, *m.tool));
    const std::vector<double> depths = stock.cut_each(*batch, kEnough);
    ASSERT_EQ(depths.size(), batch->size());
    for (std::size_t k = 0; k < depths.size(); ++k) {
      if (depths[k] <= kEnough) {
        ++air;
        EXPECT_LE(whole[k], kEnough) << "move " << k << " was called air";
      }
    }
  }
  EXPECT_GE(air, 3) << "the passes over air were not found";
  for (std::size_t j = 0; j < plain.ny; ++j) {
    for (std::size_t i = 0; i < plain.nx; ++i) {
      ASSERT_GE(stock.height(i, j), plain.h[j * plain.nx + i]) << "grid point " << i << ", " << j;
      if (std::hypot(plain.px(i) - 8, plain.py(j) - 2.5) < 4.6) {
        ASSERT_LE(stock.height(i, j), plain.h[j * plain.nx + i] + 0.25) << "grid point " << i << ", " << j;
      }
    }
  }
}

TEST(AirCuts, SettledMovesAreCutWhereALaterMoveReads) {
  // Two grooves, then a pass along the first a little higher, which meets
  // air but near its ends. With the grooves settled, the pass must meet
  // the stock that cutting every move leaves, in one batch or the next;
  // a groove that no later move reads is left uncut.
  const Stock::Move groove{{2, 2, -1}, {12, 2, -1}, &kGridVBit};
  const Stock::Move far_groove{{2, 7, -1}, {12, 7, -1}, &kGridVBit};
  const Stock::Move pass{{0, 2, -0.8}, {14, 2, -0.8}, &kGridVBit};
  const struct Case {
    const char* name;
    std::vector<Stock::Move> moves;
    std::vector<bool> settled;
    std::size_t split;  // the second batch starts here
    bool groove_cut, far_groove_cut;
  } cases[] = {
      {"one batch", {groove, far_groove, pass}, {true, true, false}, 3, true, false},
      {"the pass in the next batch", {groove, far_groove, pass}, {true, true, false}, 2, true, false},
      {"a batch each", {groove, far_groove, pass}, {true, true, false}, 1, true, false},
      {"far groove measured", {groove, far_groove, pass}, {true, false, false}, 3, true, true},
      {"the pass first", {pass, groove}, {false, true}, 2, false, false},
      {"a settled move after the last read, in the next batch",
       {groove, {{0, 7, -0.8}, {14, 7, -0.8}, &kGridVBit}, far_groove},
       {true, false, true},
       2,
       false,
       false},
  };
  const auto grid_point = [](const Stock& stock, double x, double y) {
    return std::pair{static_cast<std::size_t>(std::lround((x - kGridBounds.min_x) / stock.spacing())),
                     static_cast<std::size_t>(std::lround((y - kGridBounds.min_y) / stock.spacing()))};
  };
  for (const Case& c : cases) {
    Stock plain = Stock::over(kGridBounds, 1.0);
    const std::vector<double> expected = plain.cut_each(c.moves, kEnough);

    Stock stock = Stock::over(kGridBounds, 1.0);
    std::vector<Stock::Move> moves = c.moves;
    for (std::size_t k = 0; k < moves.size(); ++k) {
      moves[k].settled = c.settled[k];
      if (!c.settled[k]) stock.note_read(moves[k], k);
    }
    const std::vector<Stock::Move> first(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(c.split));
    const std::vector<Stock::Move> second(moves.begin() + static_cast<std::ptrdiff_t>(c.split), moves.end());
    std::vector<double> depths = stock.cut_each(first, kEnough, 0);
    for (const double d : stock.cut_each(second, kEnough, c.split)) depths.push_back(d);
    ASSERT_EQ(depths.size(), moves.size()) << c.name;
    for (std::size_t k = 0; k < moves.size(); ++k) {
      if (c.settled[k]) {
        EXPECT_EQ(depths[k], std::numeric_limits<double>::infinity()) << c.name << ", move " << k;
      } else {
        EXPECT_EQ(depths[k], expected[k]) << c.name << ", move " << k;
      }
    }
    const auto [gi, gj] = grid_point(stock, 7, 2);
    EXPECT_EQ(stock.height(gi, gj) < -0.9f, c.groove_cut) << c.name;
    const auto [fi, fj] = grid_point(stock, 7, 7);
    EXPECT_EQ(stock.height(fi, fj) < -0.9f, c.far_groove_cut) << c.name;
  }
}

// Square rings 1.25 apart in short steps at three levels, each level one
// run, as a V-bit pocket cuts them; then, at the floor, passes back along
// a ring (air), across the rings (cutting their ridges) and, higher up,
// across the whole floor (air again), each run of them starting with a
// plunge. Long enough to be cut in several batches, narrowed.
std::string ring_pocket_program() {
  std::string text = "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\nG0 Z5\n";
  const auto move = [&](const char* word, double x, double y, std::optional<double> z) {
    text += word;
    text += " X" + std::to_string(x) + " Y" + std::to_string(y);
    if (z) text += " Z" + std::to_string(*z);
    text += " F600\n";
  };
  const auto ring_points = [](double half) {
    std::vector<std::pair<double, double>> points;
    const int steps = static_cast<int>(std::ceil(8.0 * half / 0.7));
    for (int k = 0; k <= steps; ++k) {
      const double along = 8.0 * half * k / steps;
      const double side = std::floor(along / (2.0 * half)), at = along - side * 2.0 * half - half;
      const double x = side == 0 ? at : side == 1 ? half : side == 2 ? -at : -half;
      const double y = side == 0 ? -half : side == 1 ? at : side == 2 ? half : -at;
      points.emplace_back(50.0 + x, 50.0 + y);
    }
    return points;
  };
  for (const double z : {-1.0, -2.0, -3.0}) {
    text += "G0 X50 Y48.75\nG1 Z" + std::to_string(z) + " F100\n";
    for (double half = 1.25; half < 30.0; half += 1.25) {
      for (const auto& [x, y] : ring_points(half)) move("G1", x, y, std::nullopt);
    }
    text += "G0 Z5\n";
  }
  text += "G0 X30 Y30\nG1 Z-3 F100\n";
  for (const auto& [x, y] : ring_points(20.0)) move("G1", x, y, std::nullopt);
  move("G1", 70, 30, std::nullopt);
  move("G1", 30, 70, std::nullopt);
  text += "G0 Z5\nG0 X22 Y22\nG1 Z-1 F100\n";
  move("G1", 78, 78, std::nullopt);
  move("G1", 78, 22, std::nullopt);
  text += "G0 Z5\n";
  return text;
}

TEST(AirCuts, MovesShownToCutLeaveTheProgramAsMeasuringThemWould) {
  // An earlier program that cuts nothing leaves the stock as it was, but
  // every piece is then measured on the grid: the moves shown to cut
  // without it must change nothing.
  const std::string program = ring_pocket_program();
  ASSERT_GT(std::count(program.begin(), program.end(), '\n'), 2 * 4096);
  const std::string shown = drop_air_cuts_from(kTau, std::nullopt, program, kParams);
  EXPECT_NE(shown, program) << "no air was found";
  EXPECT_EQ(shown, drop_air_cuts_from(kTau, std::string_view(""), program, kParams));
}

TEST(AirCuts, SavingNearlyAsLargeAsAskedDecidesAsMeasured) {
  // The pass over the groove offers 0.226 minutes; a stretch of pieces too
  // short in feed time to be lifted over is never measured, and the asked
  // savings either side of that must still be told apart.
  const struct {
    double minutes;
    bool lifted;
  } cases[] = {{0.05, true}, {0.2, true}, {0.22, true}, {0.23, false}, {0.3, false}};
  for (const auto& c : cases) {
    const std::string out = drop_air_cuts_from(c.minutes, std::nullopt, kTwice, kParams);
    EXPECT_EQ(out.find("G0 X89.000 Y0.000\n") != std::string::npos, c.lifted) << c.minutes << "\n" << out;
  }
}

TEST(AirCuts, PassJustBelowAGrooveIsAirUnlessItTakesMoreThanAFiftiethOfAMillimetre) {
  const struct {
    const char* depth;
    bool lifted;
  } cases[] = {{"-1", true}, {"-1.01", true}, {"-1.019", true}, {"-1.03", false}, {"-1.1", false}};
  for (const auto& c : cases) {
    const std::string text = std::string(kVBit) +
                             "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG1 X90 F300\nG0 Z5\n"
                             "G0 X0 Y0\nG1 Z" + c.depth + " F100\nG1 X100 F300\nG1 Y5\nG0 Z5\n";
    const std::string out = drop_air_cuts_from(kTau, std::nullopt, text, kParams);
    EXPECT_EQ(out.find("G0 X89.000 Y0.000\n") != std::string::npos, c.lifted) << c.depth << "\n" << out;
  }
}

TEST(AirCuts, ToolLines) {
  const auto vbit = parse_tool("(SIM_VBIT_ANGLE=90 TIP=0.2 MAX=12)");
  ASSERT_TRUE(vbit);
  EXPECT_EQ(vbit->kind, SimTool::Kind::VBit);
  EXPECT_NEAR(vbit->tan_half, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(vbit->tip_radius, 0.1);
  EXPECT_DOUBLE_EQ(vbit->max_radius, 6.0);
  EXPECT_DOUBLE_EQ(vbit->reach(-2.0), 2.1);
  EXPECT_DOUBLE_EQ(vbit->reach(-10.0), 6.0);

  const auto ball = parse_tool("(SIM_VBIT_ANGLE=30 TIP=1 MAX=6 BALL=1)");
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->tip_radius, 0.0);

  const auto flat = parse_tool("(SIM_TOOL_DIAMETER=6.35)");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->kind, SimTool::Kind::Flat);
  EXPECT_DOUBLE_EQ(flat->radius, 3.175);

  for (const char* bad : {"(SIM_VBIT_ANGLE=60 MAX=6)", "(SIM_TOOL_DIAMETER=-6)", "(SIM_TOOL_DIAMETER=1.2.3)",
                          "(SIM_TOOL_DIAM)", "(Finishing pass here)"}) {
    EXPECT_FALSE(parse_tool(bad)) << bad;
  }
}

TEST(AirCuts, MotionListGivesBackEveryLinesMotion) {
  // Lines that are motions with every mix of words, and lines that are
  // not, one after another: each comes back as the line alone reads.
  const std::vector<std::string_view> lines = {
      "G0 Z5",          "(a comment)", "G1 X1.5 Y-2 Z-0.25 F300", "G0",   "G2 X10 Y0 I5 J0 F120",
      "M3 S10000",      "",            "G03 X-1 Y2 Z-3 I-0.5 J7", "G1 F80", "G00 X4 Y5",
      "G1 Z-1e-3",      "G4 P1",       "G1 X0 Y0 Z0 F0 I0 J0",
  };
  const MotionList motions(lines);
  ASSERT_EQ(motions.size(), lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::optional<SimMotion> expected = parse_motion(lines[n]);
    const std::optional<SimMotion> got = motions[n];
    ASSERT_EQ(got.has_value(), expected.has_value()) << lines[n];
    if (!expected) continue;
    EXPECT_EQ(got->kind, expected->kind) << lines[n];
    EXPECT_EQ(got->x, expected->x) << lines[n];
    EXPECT_EQ(got->y, expected->y) << lines[n];
    EXPECT_EQ(got->z, expected->z) << lines[n];
    EXPECT_EQ(got->f, expected->f) << lines[n];
    EXPECT_EQ(got->i, expected->i) << lines[n];
    EXPECT_EQ(got->j, expected->j) << lines[n];
  }
}

TEST(AirCuts, ProgramMinutes) {
  // Rapid plunge to 2 mm, then 3 mm at the plunge feed; 10 mm at F1000; 6 mm up.
  const double minutes =
      program_minutes("G0 Z5", "G0 X0 Y0\nG1 Z-1 F100\nG1 X10 F1000\nG0 Z5\n", kParams, false, 500.0);
  EXPECT_NEAR(minutes, 3.0 / 3000 + 3.0 / 100 + 10.0 / 1000 + 6.0 / 3000, 1e-12);
}

TEST(AirCuts, PlugCleanUpDropsAirAndMerges) {
  const std::string out = clean_plug_program(kTwice, "mm", 3, 5.0f, 100.0f);
  EXPECT_NE(out.find("G0 X89.000 Y0.000\n"), std::string::npos) << out;
}

// The mappings of this process that ask the system for huge pages, by the
// address range /proc lists them under; none where the system does not say.
std::vector<std::string> huge_page_mappings() {
  std::ifstream smaps("/proc/self/smaps");
  std::vector<std::string> found;
  std::string range;
  std::string line;
  while (std::getline(smaps, line)) {
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef-") == space) {
      range = line.substr(0, space);
    } else if (line.starts_with("VmFlags:") && (line + " ").find(" hg ") != std::string::npos) {
      found.push_back(range);
    }
  }
  return found;
}

TEST(AirCuts, TheStockAsksForNoHugePages) {
  // Huge pages for a fresh stock stalled the check while the system gathered
  // them; the stock stays in ordinary pages. A stock of sixteen million
  // points spans many whole huge pages.
  const std::vector<std::string> before = huge_page_mappings();
  Stock stock = Stock::over({0, 0, 2000, 2000}, 1.0);
  EXPECT_EQ(stock.height(5, 5), 0.0f);
  EXPECT_EQ(huge_page_mappings(), before);
}

}  // namespace air_cut_tests
}  // namespace core::gcode::vcarve
