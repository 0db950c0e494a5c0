#include "core/gcode/pocket/pocket_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/gcode/pocket/centre_limits.hpp"
#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/polygon.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace pocket_cache_tests {

using test_config::pocket_mm_config;
using test_config::rect;

using core::gcode::gcode::GCodeConfig;
using core::gcode::tool_compensation::ProfileType;

std::size_t count_of(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = body.find(what); pos != std::string::npos; pos = body.find(what, pos + 1)) ++n;
  return n;
}

// --- rest plan ------------------------------------------------------------------

TEST(PairClearingPlan, Cases) {
  const PolygonF64 rectangle{rect(0, 0, 40, 20), {}};
  GCodeConfig config = pocket_mm_config(6.0f);
  config.pocket_rest_from_tool_diameter = 6.00005f;
  EXPECT_TRUE(std::holds_alternative<pair_clearing::NotRest>(pair_clearing::pair_clearing_plan(rectangle, config)));
  config.pocket_rest_from_tool_diameter = 6.001f;
  EXPECT_FALSE(std::holds_alternative<pair_clearing::NotRest>(pair_clearing::pair_clearing_plan(rectangle, config)));

  GCodeConfig narrow = pocket_mm_config(3.0f);
  narrow.pocket_rest_from_tool_diameter = 10.0f;
  const PolygonF64 slot{rect(0, 0, 40, 8), {}};
  EXPECT_TRUE(std::holds_alternative<pair_clearing::LargeToolCannotEnter>(
      pair_clearing::pair_clearing_plan(slot, narrow)));
}

TEST(PairClearingPlan, RectangleRestSitsInTheCorners) {
  const PolygonF64 rectangle{rect(0, 0, 40, 20), {}};
  GCodeConfig config = pocket_mm_config(3.0f);
  config.pocket_rest_from_tool_diameter = 10.0f;
  const auto plan = pair_clearing::pair_clearing_plan(rectangle, config);
  ASSERT_TRUE(std::holds_alternative<pair_clearing::Rest>(plan));
  const Polygons& regions = std::get<pair_clearing::Rest>(plan).regions;
  EXPECT_EQ(regions.size(), 4u);
  for (const PolygonF64& region : regions) {
    EXPECT_GE(core::geometry::polygon_area(region), 0.05);
    const auto c = core::geometry::polygon_centroid(region);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->x < 5 || c->x > 35) << c->x;
    EXPECT_TRUE(c->y < 5 || c->y > 15) << c->y;
  }
  const std::string body = pair_clearing::emit_rest_tool_center_clearing(regions, config);
  EXPECT_EQ(body.rfind("(Pocket rest machining — leftover the larger tool cannot reach)\n", 0), 0u);
  EXPECT_EQ(count_of(body, "(Pocket rest outline)"), 4u);

  GCodeConfig tapered = config;
  tapered.pocket_tapered_rest = true;
  const auto tplan = pair_clearing::pair_clearing_plan(rectangle, tapered);
  ASSERT_TRUE(std::holds_alternative<pair_clearing::Rest>(tplan));
  const std::string tbody =
      pair_clearing::emit_rest_tool_center_clearing(std::get<pair_clearing::Rest>(tplan).regions, tapered);
  EXPECT_EQ(tbody.find("(Pocket rest — cross raster)"), std::string::npos);
}

TEST(PairClearingPlan, RestSpacing) {
  GCodeConfig config = pocket_mm_config(6.0f);
  config.step_over = 2.4f;
  EXPECT_NEAR(pair_clearing::rest_row_spacing(config), 1.98f, 1e-5);
}

// The larger tool of a bevelled rest stays base_offset + flank_tan × reach
// further from the wall, where reach is the depth of its deepest level held
// between the final depth and depth_limit. On the long wall of a 40 × 20
// rectangle after a 10 mm tool, the rest is a band from the small cutter's
// centre line (1.5) to that distance.
TEST(PairClearingPlan, BevelRestFollowsTheLargerToolsReach) {
  struct Case {
    const char* name;
    float base_offset, flank_tan, level_step, depth_limit;
    double inside_y, outside_y;  // probes at x = 20; inside_y < 0: nothing left at all
  };
  const Case cases[] = {
      // The larger tool's round corner reaches the small cutter's corners too.
      {"no extra", 0.0f, 0.0f, 1.0f, 10.0f, -1.0, 1.6},
      {"base offset 2.5", 2.5f, 0.0f, 1.0f, 10.0f, 2.3, 2.7},
      {"flank: two levels of 1.5 reach 3", 0.0f, 1.0f, 1.5f, 10.0f, 2.8, 3.2},
      {"flank: depth limit 2.5 caps the reach", 0.0f, 1.0f, 1.5f, 2.5f, 2.3, 2.7},
      {"flank: never less than the final depth 2", 0.0f, 1.0f, 1.5f, 1.0f, 1.8, 2.2},
  };
  const PolygonF64 rectangle{rect(0, 0, 40, 20), {}};
  for (const Case& c : cases) {
    GCodeConfig config = pocket_mm_config(3.0f);
    config.pocket_rest_from_tool_diameter = 10.0f;
    config.rest_bevel = core::gcode::gcode::RestBevel{c.flank_tan, c.level_step, c.base_offset, c.depth_limit};
    const auto plan = pair_clearing::pair_clearing_plan(rectangle, config);
    if (c.inside_y < 0) {
      EXPECT_TRUE(std::holds_alternative<pair_clearing::NothingLeft>(plan)) << c.name;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<pair_clearing::Rest>(plan)) << c.name;
    const Polygons& regions = std::get<pair_clearing::Rest>(plan).regions;
    auto in_rest = [&](double y) {
      return std::any_of(regions.begin(), regions.end(),
                         [&](const PolygonF64& r) { return core::geometry::point_in_filled_area({20.0, y}, r); });
    };
    EXPECT_TRUE(in_rest(c.inside_y)) << c.name;
    EXPECT_FALSE(in_rest(c.outside_y)) << c.name;
  }
}

// --- limits ---------------------------------------------------------------------

TEST(CentreLimits, ClampAndLimit) {
  const Polygons centres{{rect(0, 0, 10, 10), {}}};
  EXPECT_EQ(clamp_tool_centres_to(centres, {}, 1.0f), centres);
  EXPECT_EQ(tool_centre_limit({rect(0, 0, 10, 10), {}}, 1e-9), (Polygons{{rect(0, 0, 10, 10), {}}}));
  // A limit that leaves a sliver of 0.005 × 0.01 and a real piece: the sliver goes.
  const Polygons limit{{rect(5, -1, 20, 11), {}}, {rect(-1, 9.995, 0.005, 20), {}}};
  const Polygons clamped = clamp_tool_centres_to(centres, limit, 1.0f);
  ASSERT_EQ(clamped.size(), 1u);
  EXPECT_NEAR(core::geometry::polygon_area(clamped[0]), 50.0, 1e-6);
}

// --- zigzag driver ----------------------------------------------------------------

GCodeConfig zigzag_config() {
  GCodeConfig c = pocket_mm_config(3.0f);
  c.zigzag = true;
  c.step_over = 1.2f;
  return c;
}

// Without stock a link may not bite deeper into the wall than 0.01 mm: the
// rows and contours already reach the wall, so anything more is a gouge.
TEST(ZigzagDriver, BulgeLimits) {
  struct Case {
    double stock;
    float unit_scale;
    double limit;
  };
  const Case cases[] = {
      {0.0, 1.0f, 0.005},
      {0.2, 1.0f, 0.205},
      {0.0, 0.03937008f, 0.005 * double(0.03937008f)},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(zigzag::zigzag_driver_bulge_limit(c.stock, c.unit_scale), c.limit) << c.stock;
  }
}

TEST(ZigzagDriver, RegionsInOrderWithPerimeterAndFinishing) {
  GCodeConfig config = zigzag_config();
  config.pocket_emit_finishing_contour = true;
  config.pocket_emit_roughing_perimeter = true;
  const PolygonF64 one{rect(0, 0, 20, 10), {}};
  const std::string single = zigzag::generate_pocket_gcode_zigzag_per_region_within(one, config, std::nullopt);
  EXPECT_EQ(single.rfind("(Zigzag pocket segment 1 of 1)\n", 0), 0u) << single;
  // Finishing contour on and finishing pass off: still a contour.
  EXPECT_NE(single.find("(Finishing pass)"), std::string::npos);

  // Two lobes joined by a slot the cutter cannot pass; the right lobe listed first.
  const PolygonF64 lobes{{{40, 0}, {60, 0}, {60, 20}, {40, 20}, {40, 11}, {20, 11}, {20, 20}, {0, 20}, {0, 0},
                          {20, 0}, {20, 9}, {40, 9}, {40, 0}},
                         {}};
  const std::string two = zigzag::generate_pocket_gcode_zigzag_per_region_within(lobes, config, std::nullopt);
  const auto s1 = two.find("(Zigzag pocket segment 1 of 2)");
  const auto s2 = two.find("(Zigzag pocket segment 2 of 2)");
  ASSERT_NE(s1, std::string::npos);
  ASSERT_NE(s2, std::string::npos);
  const auto p1 = two.find("(Pocket roughing perimeter)", s1);
  const auto f1 = two.find("(Finishing pass)", s1);
  EXPECT_LT(p1, s2);
  EXPECT_LT(f1, s2);
  // The first lobe cut is the left one: its first G1 lies at x < 20.
  const auto g = two.find("X", two.find("G1 ", s1));
  EXPECT_LT(std::stod(two.substr(g + 1)), 20.0);
}

// The largest X of the G1 moves in [from, to) of the body.
double max_feed_x(const std::string& body, std::size_t from = 0, std::size_t to = std::string::npos) {
  double best = -1e300;
  for (std::size_t pos = body.find("G1 ", from); pos < to && pos != std::string::npos; pos = body.find("G1 ", pos + 1)) {
    const std::size_t end = body.find('\n', pos);
    const std::size_t x = body.find(" X", pos);
    if (x < end) best = std::max(best, std::stod(body.substr(x + 2)));
  }
  return best;
}

TEST(ZigzagDriver, LimitPolygonKeepsTheCentresInside) {
  const PolygonF64 pocket{rect(0, 0, 40, 20), {}};
  const PolygonF64 left_half{rect(-5, -5, 20, 25), {}};
  GCodeConfig config = zigzag_config();
  const std::string plain = zigzag::generate_pocket_gcode_zigzag_per_region_within(pocket, config, left_half);
  EXPECT_LE(max_feed_x(plain), 20.01) << plain;
  EXPECT_GE(max_feed_x(plain), 19.9) << plain;

  // With finishing stock the rows keep the stock from the limit too; the
  // finishing contour goes up to the limit itself.
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.2f;
  const std::string stocked = zigzag::generate_pocket_gcode_zigzag_per_region_within(pocket, config, left_half);
  const std::size_t finishing = stocked.find("(Finishing pass)");
  ASSERT_NE(finishing, std::string::npos) << stocked;
  EXPECT_LE(max_feed_x(stocked, 0, finishing), 19.81) << stocked;
  EXPECT_GE(max_feed_x(stocked, 0, finishing), 19.7) << stocked;
  EXPECT_LE(max_feed_x(stocked, finishing), 20.01) << stocked;

  // A limit the cutter cannot reach inside the pocket leaves nothing to cut.
  config.pocket_finishing_pass = false;
  config.pocket_emit_finishing_contour = false;
  EXPECT_EQ(zigzag::generate_pocket_gcode_zigzag_per_region_within(pocket, config, PolygonF64{rect(50, 0, 60, 20), {}}),
            "(Polygon too small for zigzag clearing)\n");
}

TEST(ZigzagDriver, RestMachiningReachesWhatTheRowsMissed) {
  // A 3.1 mm alcove behind a 2 mm neck: the 3 mm cutter cannot pass the neck,
  // and the scrap of centres inside the alcove is too small to be roughed.
  const PolygonF64 alcove{{{0, 0}, {20, 0}, {20, 9}, {25, 9}, {25, 8.45}, {28.1, 8.45}, {28.1, 11.55}, {25, 11.55},
                           {25, 11}, {20, 11}, {20, 20}, {0, 20}, {0, 0}},
                          {}};
  const GCodeConfig config = zigzag_config();
  const std::string body = zigzag::generate_pocket_gcode_zigzag_per_region_within(alcove, config, std::nullopt);
  // The alcove may come as its piece and a sliver of it.
  const std::size_t rest = body.find("(Rest machining \xe2\x80\x94 ");
  ASSERT_NE(rest, std::string::npos) << body;
  EXPECT_LT(max_feed_x(body, 0, rest), 20.0);
  EXPECT_GT(max_feed_x(body, rest), 26.0) << body.substr(rest);

  const std::string square =
      zigzag::generate_pocket_gcode_zigzag_per_region_within(PolygonF64{rect(0, 0, 20, 20), {}}, config, std::nullopt);
  EXPECT_EQ(square.find("(Rest machining"), std::string::npos);
}

// The end points of the feed moves below the surface, with their depth.
struct FeedPoint {
  double x, y, z;
};
std::vector<FeedPoint> feed_points(const std::string& body) {
  std::vector<FeedPoint> out;
  double x = 0.0, y = 0.0, z = 0.0;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] != 'G') continue;
    auto word = [&](char w, double& v) {
      const std::size_t k = line.find(std::string(" ") + w);
      if (k != std::string::npos) v = std::stod(line.substr(k + 2));
    };
    word('X', x), word('Y', y), word('Z', z);
    if (line.rfind("G0", 0) != 0 && z < 0.0) out.push_back({x, y, z});
  }
  return out;
}

// Strokes narrower than the cutter and twice the finishing stock get no
// rows. The finishing contour still has to follow their walls at the
// cutter radius, and at each depth level, since nothing cleared them first.
TEST(ZigzagDriver, FinishingFollowsStrokesTooNarrowForTheStock) {
  struct Case {
    const char* name;
    PolygonF64 pocket;
    double end_x;  // the tool centre at the far end of the stroke
  };
  const Case cases[] = {
      // The square's roughing region is 0.6 mm across, far smaller than
      // the arm's centres: the contour belongs to the whole L.
      {"a 4 mm square with a 30 mm arm 3.2 mm wide",
       {{{0, 0}, {4, 0}, {4, 0.4}, {34, 0.4}, {34, 3.6}, {4, 3.6}, {4, 4}, {0, 4}, {0, 0}}, {}}, 32.5},
      // The 2.9 mm neck parts the strip's centres from the square's.
      {"a 3.2 mm strip beyond a 2.9 mm neck",
       {{{0, 0}, {20, 0}, {20, 8.55}, {22, 8.55}, {22, 8.4}, {40, 8.4}, {40, 11.6}, {22, 11.6}, {22, 11.45},
         {20, 11.45}, {20, 20}, {0, 20}, {0, 0}},
        {}},
       38.5},
  };
  for (const bool inch : {false, true}) {
    // The same job in inches: every length over 25.4.
    const double k = inch ? 1.0 / 25.4 : 1.0;
    const float kf = static_cast<float>(k);
    GCodeConfig config = zigzag_config();
    config.pocket_finishing_pass = true;
    config.pocket_emit_finishing_contour = true;
    config.pocket_finishing_allowance = 0.2f * kf;
    if (inch) {
      config.unit = core_types::units::Unit::Inch;
      config.decimals = 5;
      config.cutter_diameter = config.tool_diameter = 3.0f * kf;
      config.step_over *= kf;
      config.finish_depth *= kf;
      config.step_down *= kf;
      config.safe_z *= kf;
    }
    for (const Case& c : cases) {
      PolygonF64 pocket = c.pocket;
      for (PointF64& p : pocket.exterior) p = {p.x * k, p.y * k};
      const std::string name = std::string(c.name) + (inch ? " (inches)" : "");
      const std::string body = core::geometry::with_clipper_unit_precision(config.unit, [&] {
        return zigzag::generate_pocket_gcode_zigzag_per_region_within(pocket, config, std::nullopt);
      });
      ASSERT_NE(body.find("(Finishing pass)"), std::string::npos) << name << "\n" << body;
      ASSERT_NE(body.find("G1 ", body.find("(Zigzag pocket segment 1 of 1)")), std::string::npos) << name;
      // A contour through strokes nothing cleared is cut at each level. In
      // inches the L's region passes the area rule of the pairing (its slack
      // of 2 is in square project units), so its contour follows the rows
      // at the final depth alone, as every accepted pairing's does.
      for (const double level : {-1.0, -2.0}) {
        if (inch && level > -2.0) continue;
        double reach = -1e300;
        for (const FeedPoint& p : feed_points(body))
          if (std::fabs(p.z - level * k) < 1e-6) reach = std::max(reach, p.x / k);
        EXPECT_GE(reach, c.end_x - 0.02) << name << " at " << level << " mm\n" << body;
        EXPECT_LE(reach, c.end_x + 0.01) << name << " at " << level << " mm";
      }
    }
  }
}

// --- entry ----------------------------------------------------------------------

TEST(PocketEntry, TooNarrowIsSkipped) {
  const PolygonF64 slot{rect(0, 0, 20, 2), {}};
  GCodeConfig config = pocket_mm_config(3.0f);
  const std::string skip =
      "(Pocket skipped — tool diameter too large for this opening; no tool-center clearance inside boundary)\n";
  EXPECT_EQ(generate_pocket_gcode_uncached(slot, config), skip);
  config.pocket_area_clear = false;
  EXPECT_EQ(generate_pocket_gcode_uncached(slot, config), skip);
}

TEST(PocketEntry, AreaClearOffGivesTheContour) {
  GCodeConfig config = pocket_mm_config(3.0f);
  config.pocket_area_clear = false;
  const PolygonF64 square{rect(0, 0, 20, 20), {}};
  EXPECT_EQ(generate_pocket_gcode_uncached(square, config), "(Pocket finishing contour)\n");
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  const std::string body = generate_pocket_gcode_uncached(square, config);
  EXPECT_EQ(body.rfind("(Pocket finishing contour)\nG0 Z", 0), 0u) << body;
}

TEST(PocketEntry, NothingLeftWritesTheHeading) {
  GCodeConfig config = pocket_mm_config(3.0f);
  config.pocket_rest_from_tool_diameter = 3.5f;
  // A disc: the larger tool reaches everything the smaller can.
  RingF64 disc;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * std::numbers::pi * i / 64;
    disc.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  disc.push_back(disc.front());
  const PolygonF64 shape{disc, {}};
  ASSERT_TRUE(std::holds_alternative<pair_clearing::NothingLeft>(pair_clearing::pair_clearing_plan(shape, config)));
  EXPECT_EQ(generate_pocket_gcode_uncached(shape, config), "(Pocket finishing contour)\n");
}

TEST(PocketEntry, OffsetFinishingNeedsStock) {
  GCodeConfig config = pocket_mm_config(3.0f);
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  const PolygonF64 square{rect(0, 0, 30, 30), {}};
  config.pocket_finishing_allowance = 0.0f;
  const std::string none = generate_pocket_gcode_uncached(square, config);
  EXPECT_EQ(none.rfind("(Pocket clearing - Strategy: Offset (Spiral))\n", 0), 0u);
  EXPECT_EQ(none.find("(Finishing pass)"), std::string::npos) << none;
  config.pocket_finishing_allowance = 0.2f;
  EXPECT_NE(generate_pocket_gcode_uncached(square, config).find("(Finishing pass)"), std::string::npos);
}

TEST(PocketEntry, OffsetFinishingStockThresholdPerUnit) {
  struct Case {
    const char* units;
    float allowance;
    bool finishing;
  };
  const Case cases[] = {
      {"mm", 2e-6f, true},
      {"mm", 5e-7f, false},
      {"in", 5e-8f, true},
      {"in", 3e-8f, false},
  };
  for (const Case& c : cases) {
    GCodeConfig config = pocket_mm_config(3.0f);
    config.unit = core::gcode::gcode::unit_of_text(c.units);
    config.pocket_finishing_pass = true;
    config.pocket_emit_finishing_contour = true;
    config.pocket_finishing_allowance = c.allowance;
    const double u = config.is_inch() ? 1.0 / 25.4 : 1.0;
    config.cutter_diameter = config.tool_diameter = static_cast<float>(3 * u);
    config.step_over = static_cast<float>(1 * u);
    config.safe_z = static_cast<float>(5 * u);
    config.finish_depth = static_cast<float>(2 * u);
    config.step_down = static_cast<float>(1 * u);
    const PolygonF64 square{rect(0, 0, 30 * u, 30 * u), {}};
    const std::string body = core::geometry::with_clipper_unit_precision(
        config.unit, [&] { return generate_pocket_gcode_uncached(square, config); });
    EXPECT_EQ(body.find("(Finishing pass)") != std::string::npos, c.finishing) << c.units << " " << c.allowance;
  }
}

TEST(PocketCache, OrientationSharesAnEntryAndKeyedFieldsSplit) {
  const GCodeConfig config = pocket_mm_config(3.0f);
  const PolygonF64 ccw{rect(0, 0, 17, 13), {}};
  PolygonF64 cw = ccw;
  std::reverse(cw.exterior.begin(), cw.exterior.end());
  const std::string first = generate_pocket_gcode_in_clipper_units(ccw, config);
  const std::string key = pocket_cache_key(ccw, config, core::geometry::clipper_multiplier());
  EXPECT_TRUE(pocket_body_cache().contains(key));
  pocket_body_cache().store(key, "(stored)\n");
  EXPECT_EQ(generate_pocket_gcode_in_clipper_units(cw, config), "(stored)\n");
  EXPECT_FALSE(first.empty());

  // One polygon as a Pocket and as an On-line pocket with climb inverted.
  GCodeConfig online = config;
  online.profile_type = ProfileType::OnLine;
  online.climb = !config.climb;
  EXPECT_NE(pocket_cache_key(ccw, online, 100.0), pocket_cache_key(ccw, config, 100.0));
  GCodeConfig valleys = config;
  valleys.vbit_pocket_valleys = true;
  EXPECT_NE(pocket_cache_key(ccw, valleys, 100.0), pocket_cache_key(ccw, config, 100.0));
  EXPECT_NE(pocket_cache_key(ccw, config, 1000.0), pocket_cache_key(ccw, config, 100.0));
}

// One polygon and configuration cut at two precisions: the coarser one
// rounds the 0.004 mm notch away, so the bodies differ and neither may be
// served for the other.
TEST(PocketCache, PrecisionMultiplierSplitsEntries) {
  pocket_body_cache().clear();
  const GCodeConfig config = pocket_mm_config(3.0f);
  const PolygonF64 notched{{{0, 0}, {12.0, 0}, {12.0, 8.0}, {6.004, 8.0}, {6.004, 7.996}, {6.0, 7.996},
                            {6.0, 8.0}, {0, 8.0}, {0, 0}},
                           {}};
  std::string bodies[2];
  const double multipliers[2] = {100.0, 1000.0};
  for (int k = 0; k < 2; ++k) {
    bodies[k] = core::geometry::with_clipper_multiplier(multipliers[k], [&] {
      return generate_pocket_gcode_uncached(notched, config);
    });
  }
  ASSERT_NE(bodies[0], bodies[1]);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(core::geometry::with_clipper_multiplier(
                  multipliers[k], [&] { return generate_pocket_gcode_in_clipper_units(notched, config); }),
              bodies[k])
        << multipliers[k];
  }
}

// Every key filed under one hash: each is still found with its own body,
// replaced on its own and evicted on its own.
TEST(PocketCache, KeysOfOneHashKeepTheirOwnBodies) {
  PocketBodyCache cache(3, [](std::string_view) { return std::uint64_t{7}; });
  const GCodeConfig config = pocket_mm_config(3.0f);
  GCodeConfig climb = config;
  climb.climb = !config.climb;
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  const std::string a = pocket_cache_key(square, config, 100.0);
  const std::string b = pocket_cache_key(square, climb, 100.0);
  const std::string c = pocket_cache_key(square, config, 2540.0);
  cache.store(a, "A");
  cache.store(b, "B");
  EXPECT_EQ(cache.find(a), std::optional<std::string>("A"));
  EXPECT_EQ(cache.find(b), std::optional<std::string>("B"));
  EXPECT_FALSE(cache.contains(c));
  EXPECT_EQ(cache.find(c), std::nullopt);
  cache.store(b, "B2");
  cache.store(c, "C");
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(a), std::optional<std::string>("A"));
  EXPECT_EQ(cache.find(b), std::optional<std::string>("B2"));
  EXPECT_EQ(cache.find(c), std::optional<std::string>("C"));
}

TEST(PocketCache, EvictsOneWhenFull) {
  PocketBodyCache cache(256);
  const auto key = [](int k) { return "key " + std::to_string(k); };
  for (int k = 0; k < 256; ++k) cache.store(key(k), "b");
  cache.store(key(17), "again");
  EXPECT_EQ(cache.size(), 256u);
  for (int k = 0; k < 256; ++k) EXPECT_TRUE(cache.contains(key(k)));
  EXPECT_EQ(cache.find(key(17)), std::optional<std::string>("again"));
  cache.store(key(1000), "new");
  EXPECT_EQ(cache.size(), 256u);
  EXPECT_TRUE(cache.contains(key(1000)));
  std::size_t gone = 0;
  for (int k = 0; k < 256; ++k) gone += cache.contains(key(k)) ? 0 : 1;
  EXPECT_EQ(gone, 1u);
}

}  // namespace pocket_cache_tests
}  // namespace core::gcode::pocket

