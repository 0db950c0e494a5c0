#include "core/gcode/pocket/interior_clearing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {
namespace interior_clearing_tests {

using core::gcode::gcode::GCodeConfig;
using core::geometry::RingF64;
using test_config::rect;

PolygonF64 square_loop(double x0, double y0, double x1, double y1) { return PolygonF64{rect(x0, y0, x1, y1), {}}; }

GCodeConfig clearing_config(float diameter = 6.0f, float step_over = 1.0f) {
  GCodeConfig c = test_config::pocket_mm_config(diameter);
  c.step_over = step_over;
  return c;
}

std::vector<std::string> lines_starting(const std::string& body, const std::string& prefix) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    at = end + 1;
  }
  return out;
}

InteriorClearing clear(const PolygonF64& loop, const GCodeConfig& config,
                       std::optional<ProfilePath> profile = std::nullopt) {
  return core::geometry::with_clipper_multiplier(100.0, [&] {
    return generate_interior_clearing_from_boundary(loop, loop, config, std::move(profile));
  });
}

TEST(InteriorClearingStep, StepDistanceByCutterKind) {
  struct Case {
    const char* name;
    bool shaped;
    float step_over;
    double expected;
  };
  const Case cases[] = {
      {"cone, no step-over: the whole cutter", true, 0.0f, 6.0},
      {"cone, step-over is the ring distance", true, 2.5f, 2.5},
      {"cone, step-over above the cutter is capped", true, 9.0f, 6.0},
      {"end mill: cutter minus step-over", false, 1.0f, 5.0},
      {"end mill: never below a tenth of the cutter", false, 5.5f, 0.6},
  };
  for (const Case& c : cases) {
    GCodeConfig config = clearing_config(6.0f, c.step_over);
    config.shaped_cutter = c.shaped;
    EXPECT_NEAR(interior_clearing_step(config), c.expected, 1e-6) << c.name;
    const std::string body = clear(square_loop(0, 0, 40, 30), config).body;
    const auto header = lines_starting(body, "(Tool diameter:");
    ASSERT_EQ(header.size(), 1u) << c.name;
    char expected[64];
    std::snprintf(expected, sizeof expected, "Step distance: %.3f)", c.expected);
    EXPECT_NE(header[0].find(expected), std::string::npos) << c.name << ": " << header[0];
  }
}

TEST(InteriorClearing, PassesCountFromTheInnermostRingOutward) {
  const InteriorClearing out = clear(square_loop(0, 0, 40, 30), clearing_config(6.0f, 1.0f));
  const auto passes = lines_starting(out.body, "(Pass ");
  ASSERT_GE(passes.size(), 3u);
  const std::regex pattern(R"(\(Pass (\d+) - offset: (-?[0-9.]+), area: ([0-9]+\.[0-9]{2})\))");
  double last_area = -1.0;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(passes[i], m, pattern)) << passes[i];
    EXPECT_EQ(std::stoul(m[1]), i + 1);
    const double area = std::stod(m[3]);
    EXPECT_GE(area, last_area) << passes[i];
    last_area = area;
  }
  // The last pass is the loop itself: no allowance.
  EXPECT_TRUE(std::regex_search(passes.back(), std::regex("offset: -?0.000, area: 1200.00"))) << passes.back();
  EXPECT_EQ(out.body.find("(Stock allowance"), std::string::npos);
  EXPECT_NE(out.body.find("(Offset clearing complete - " + std::to_string(passes.size()) + " passes)"),
            std::string::npos);
  ASSERT_TRUE(out.end.has_value());
}

TEST(InteriorClearing, AllowanceKeepsTheRingsOffTheLoop) {
  GCodeConfig config = clearing_config(6.0f, 1.0f);
  config.pocket_finishing_pass = true;
  config.pocket_finishing_allowance = 0.25f;
  const InteriorClearing out = clear(square_loop(0, 0, 40, 30), config);
  EXPECT_NE(out.body.find("(Stock allowance: 0.250mm for finishing pass)\n"), std::string::npos);
  const auto passes = lines_starting(out.body, "(Pass ");
  ASSERT_FALSE(passes.empty());
  EXPECT_NE(passes.back().find("offset: -0.250"), std::string::npos) << passes.back();
  // Finishing stays with the caller: no retract after the rings.
  EXPECT_EQ(out.body.find("G0 Z5.000\n(Rest"), std::string::npos);
}

TEST(InteriorClearing, ClosingProfileReplacesTheOutermostRing) {
  const PolygonF64 loop = square_loop(0, 0, 40, 30);
  // The exact profile, traced from a corner the rings do not start at.
  const ProfilePath profile{{40, 30}, "G1 X0.000 Y30.000 F1000\nG1 X0.000 Y0.000 F1000\nG1 X40.000 Y0.000 F1000\n"
                                      "G1 X40.000 Y30.000 F1000\n"};
  const GCodeConfig config = clearing_config(6.0f, 1.0f);
  const InteriorClearing with = clear(loop, config, profile);
  const InteriorClearing without = clear(loop, config);

  // The ring passes are commented alike; the cutting differs only at the end.
  EXPECT_EQ(lines_starting(with.body, "(Pass ").size(), lines_starting(without.body, "(Pass ").size());
  const std::size_t rest = with.body.find("(Rest machining");
  const std::string cut = with.body.substr(0, rest);
  // The profile is cut last and the tool then leaves the material.
  const std::size_t profile_at = cut.rfind("G1 X0.000 Y30.000");
  ASSERT_NE(profile_at, std::string::npos);
  const std::size_t retract = cut.find("G0 Z5.000\n", profile_at);
  ASSERT_NE(retract, std::string::npos);
  EXPECT_EQ(cut.find("G1 X", retract), std::string::npos);
  EXPECT_EQ(cut.substr(retract), "G0 Z5.000\n");

  // With finishing left to the caller the profile is not used.
  GCodeConfig finishing = config;
  finishing.pocket_finishing_pass = true;
  const InteriorClearing kept = clear(loop, finishing, profile);
  EXPECT_EQ(kept.body, clear(loop, finishing).body);
}

TEST(InteriorClearing, ClosingProfileAloneWhenNoRingFits) {
  // A loop too narrow for any inner ring (and for the direction probe, whose
  // outward rings must not be grown on and on): the profile is the only path.
  const PolygonF64 loop = square_loop(0, 0, 2, 2);
  const ProfilePath profile{{0, 0}, "G1 X2.000 Y0.000 F1000\nG1 X2.000 Y2.000 F1000\nG1 X0.000 Y2.000 F1000\n"
                                    "G1 X0.000 Y0.000 F1000\n"};
  const InteriorClearing out = clear(loop, clearing_config(6.0f, 1.0f), profile);
  EXPECT_EQ(lines_starting(out.body, "(Pass ").size(), 1u);
  EXPECT_NE(out.body.find("G1 X2.000 Y0.000 F1000\nG1 X2.000 Y2.000 F1000\n"), std::string::npos);
}

TEST(InteriorClearing, RingsBeyondTheGrownBoxAreDropped) {
  // A sliver traced four times: no inward offset survives the probe, so the
  // rings grow outward, and their areas stay below the four-fold disk area.
  // Only the box (the sliver's bounds grown by 0.5 mm) stops them.
  RingF64 ring;
  for (int k = 0; k < 4; ++k) {
    ring.insert(ring.end(), {{0, 0}, {10, 0}, {10, 0.5}, {0, 0.5}});
  }
  ring.push_back({0, 0});
  GCodeConfig config = clearing_config(3.0f, 2.7f);  // ring distance 0.3
  const InteriorClearing out = clear(PolygonF64{ring, {}}, config);
  const auto passes = lines_starting(out.body, "(Pass ");
  ASSERT_EQ(passes.size(), 2u) << out.body;
  EXPECT_NE(passes[0].find("offset: 0.300"), std::string::npos) << passes[0];
  EXPECT_NE(passes[1].find("offset: 0.000"), std::string::npos) << passes[1];
}

TEST(InteriorClearing, RestRegionsAreClampedToTheLimit) {
  // A wide L: the ring chain leaves its inner corner and the far ends.
  const PolygonF64 loop{{{0, 0}, {60, 0}, {60, 12}, {12, 12}, {12, 60}, {0, 60}, {0, 0}}, {}};
  const GCodeConfig config = clearing_config(6.0f, 0.5f);
  const auto run = [&](const PolygonF64& limit) {
    return core::geometry::with_clipper_multiplier(100.0, [&] {
      return generate_interior_clearing_from_boundary(loop, limit, config, std::nullopt);
    });
  };
  const InteriorClearing inside = run(loop);
  ASSERT_NE(inside.body.find("(Rest machining"), std::string::npos) << inside.body;
  // A limit far away from the loop leaves no rest region.
  const InteriorClearing away = run(square_loop(200, 200, 260, 260));
  EXPECT_EQ(away.body.find("(Rest machining"), std::string::npos);
  EXPECT_EQ(lines_starting(away.body, "(Pass ").size(), lines_starting(inside.body, "(Pass ").size());
}

TEST(InteriorClearing, EmptyLoopWritesOnlyTheHeader) {
  const InteriorClearing out = clear(PolygonF64{}, clearing_config());
  EXPECT_EQ(out.body, "(Tool diameter: 6.000, Step over: 1.000, Step distance: 5.000)\n");
  EXPECT_FALSE(out.end.has_value());
}

TEST(PartBoundaryFromToolCentreLoop, GrowsByTheToolRadiusEitherWinding) {
  for (const bool reversed : {false, true}) {
    RingF64 ring = rect(0, 0, 20, 10);
    if (reversed) std::reverse(ring.begin(), ring.end());
    const auto part = core::geometry::with_clipper_multiplier(100.0, [&] {
      return pocket_part_boundary_from_tool_center_loop(PolygonF64{ring, {}}, clearing_config(6.0f));
    });
    ASSERT_TRUE(part.has_value());
    // 26 × 16 with round corners of radius 3.
    const double expected = 20 * 10 + 2 * 3 * (20 + 10) + 9 * 3.14159265;
    EXPECT_NEAR(core::geometry::polygon_area(*part), expected, 0.5) << reversed;
  }
  GCodeConfig point = clearing_config(0.0f);
  const auto same = pocket_part_boundary_from_tool_center_loop(square_loop(0, 0, 5, 5), point);
  ASSERT_TRUE(same.has_value());
  EXPECT_NEAR(core::geometry::polygon_area(*same), 25.0, 1e-9);
}

}  // namespace interior_clearing_tests
}  // namespace core::gcode::pocket
