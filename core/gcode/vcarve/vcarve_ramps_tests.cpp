#include "core/gcode/vcarve/vcarve_ramps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "core/gcode/vcarve/air_cut.hpp"

namespace core::gcode::vcarve {
namespace vcarve_ramps_tests {

const RampParams kRamp{10.0, 3, 1.0};

const std::string kFlatCut =
    "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG1 X20 F1000\nG1 Y10\nG0 Z5\n";

TEST(Ramps, PlungeIntoFreshStockRampsForwardAndBack) {
  EXPECT_EQ(ramp_into_cuts(kFlatCut, kRamp),
            "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\n"
            "G1 Z0.000 F100.000\n"
            "G1 X10.000 Y0.000 Z-1.000 F1000.000\n"
            "G1 X0.000 Y0.000 Z-2.000\n"
            "G1 Z-2 F100\nG1 X20 F1000\nG1 Y10\nG0 Z5\n");
}

TEST(Ramps, BodiesThatStayAsTheyAre) {
  struct Case {
    const char* name;
    std::string body;
    RampParams params;
  } cases[] = {
      {"distance 0", kFlatCut, {0.0, 3, 1.0}},
      {"unreadable G line", kFlatCut + "G4 P1\n", kRamp},
      {"nothing below Z 0", "G0 Z5\nG0 X0 Y0\nG1 Z0 F100\nG1 X20 F1000\n", kRamp},
      {"plunge followed by a rapid", "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG0 Z5\n", kRamp},
      {"cut shorter than half a millimetre",
       "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG1 X0.4 F1000\nG0 Z5\n", kRamp},
  };
  for (const auto& c : cases) EXPECT_EQ(ramp_into_cuts(c.body, c.params), c.body) << c.name;
}

TEST(Ramps, PlungeIntoAlreadyCutStockStaysPlain) {
  // Three passes clear a band wider than the tool reaches around the second
  // plunge's cut; the first plunge ramps, the second does not.
  const std::string clearing =
      "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X-5 Y-1.5\nG1 Z-2 F100\nG1 X25 F1000\nG1 Y0\nG1 X-5\nG1 Y1.5\n"
      "G1 X25\nG0 Z5\n";
  const std::string again = "G0 X0 Y0\nG1 Z-2 F100\nG1 X20 F1000\nG0 Z5\n";
  const std::string out = ramp_into_cuts(clearing + again, kRamp);
  EXPECT_NE(out.find("G1 Z0.000 F100.000\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("G0 Z5\n" + again)) << out;
}

// A shallow plunge of `depth` into fresh stock, with the cut far from a
// second move that only widens the stock's bounds (and so its grid spacing).
std::string shallow(const std::string& tool, double depth, double far) {
  std::string body = tool + "\nG0 Z5\nG0 X0 Y0\nG1 Z-" + std::to_string(depth) + " F100\nG1 X20 F1000\nG0 Z5\n";
  if (far > 0) body += "G0 X" + std::to_string(far) + " Y" + std::to_string(far) + "\nG1 Z-0.1 F100\nG0 Z5\n";
  return body;
}

TEST(Ramps, OnlyAVBitKeepsAMarginThatGrowsWithTheGridSpacing) {
  // A 60-degree V-bit on a 0.15 mm grid needs 0.02 + 0.37 mm of material;
  // with bounds of about 4 m the spacing is near 1 mm and it needs 2.45 mm.
  const std::string vbit = "(SIM_VBIT_ANGLE=60 TIP=0 MAX=12)";
  const std::string flat = "(SIM_TOOL_DIAMETER=6)";
  struct Case {
    const char* name;
    std::string body;
    bool ramps;
  } cases[] = {
      {"flat tool, 0.3 deep", shallow(flat, 0.3, 0), true},
      {"V-bit, 0.3 deep", shallow(vbit, 0.3, 0), false},
      {"V-bit, 1 deep, fine grid", shallow(vbit, 1.0, 0), true},
      {"V-bit, 1 deep, coarse grid", shallow(vbit, 1.0, 4000), false},
  };
  for (const auto& c : cases) {
    const bool ramped = ramp_into_cuts(c.body, kRamp) != c.body;
    EXPECT_EQ(ramped, c.ramps) << c.name;
  }
}

TEST(Ramps, NextFeedLineRestatesTheFeed) {
  const std::string body = "(SIM_TOOL_DIAMETER=6)\nG0 Z5\nG0 X0 Y0\nG1 Z-2 F100\nG1 X5\nG1 X20 F1000\nG0 Z5\n";
  const std::string out = ramp_into_cuts(body, kRamp);
  EXPECT_NE(out.find("G1 X0.000 Y0.000 Z-2.000\nG1 Z-2 F100\nG1 X5 F100.000\nG1 X20 F1000\n"), std::string::npos)
      << out;
}

// Generated V-carve-like bodies: straight cuts along rows, each with a depth
// that changes linearly, some repeated shallower over an earlier row.
struct GeneratedCut {
  double y, length, z0, z1;
};

TEST(Ramps, RampsOfGeneratedBodiesStayAboveThePathAndSinkNoFasterThanThePlunge) {
  constexpr double kPlunge = 300.0, kFeed = 1000.0;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> length(2.0, 14.0), depth(0.5, 4.0), slope(-0.2, 0.2);
  std::vector<GeneratedCut> cuts;
  std::string body = "(SIM_VBIT_ANGLE=60 TIP=0.2 MAX=12)\n";
  for (int k = 0; k < 40; ++k) {
    const double y = k % 3 == 2 ? cuts.back().y : 10.0 * k;
    const double l = length(random);
    const double z0 = -depth(random);
    const double z1 = std::min(-0.1, z0 + slope(random) * l);
    cuts.push_back({y, l, z0, z1});
    body += "G0 Z5\nG0 X0 Y" + std::to_string(y) + "\nG1 Z" + std::to_string(z0) + " F300\n";
    for (int s = 1; s <= 5; ++s) {
      body += "G1 X" + std::to_string(l * s / 5) + " Z" + std::to_string(z0 + (z1 - z0) * s / 5);
      body += s == 1 ? " F1000\n" : "\n";
    }
  }
  body += "G0 Z5\n";
  const std::string out = ramp_into_cuts(body, RampParams{10.0, 4, 1.0});
  ASSERT_NE(out, body);

  // Path depth under a point of a row: the deepest cut of that row there.
  const auto path_z = [&](double x, double y) {
    std::optional<double> z;
    for (const auto& c : cuts) {
      if (std::abs(c.y - y) > 1e-6 || x > c.length + 1e-3) continue;
      const double at = c.z0 + (c.z1 - c.z0) * x / c.length;
      z = z ? std::min(*z, at) : at;
    }
    return z;
  };
  SimPoint at;
  double feed = 0.0;
  int ramp_moves = 0;
  for (std::string_view line : split_body_lines(out)) {
    const auto m = parse_motion(line);
    if (!m) continue;
    if (m->f) feed = *m->f;
    const SimPoint to{m->x.value_or(at.x), m->y.value_or(at.y), m->z.value_or(at.z)};
    // Ramp moves are the ones written with all three axes.
    if (m->kind == SimMotion::Kind::Feed && m->x && m->y && m->z) {
      ++ramp_moves;
      const auto below = path_z(to.x, to.y);
      ASSERT_TRUE(below) << line;
      EXPECT_GE(to.z, *below - 1e-4) << line;
      const double descent = at.z - to.z;
      if (descent > 1e-9) {
        const double len = std::sqrt((to.x - at.x) * (to.x - at.x) + (to.y - at.y) * (to.y - at.y) + descent * descent);
        EXPECT_LE(feed * descent / len, kPlunge * (1 + 1e-3)) << line;
      }
      EXPECT_LE(feed, kFeed) << line;
    }
    at = to;
  }
  EXPECT_GT(ramp_moves, 20);
}

}  // namespace vcarve_ramps_tests
}  // namespace core::gcode::vcarve
