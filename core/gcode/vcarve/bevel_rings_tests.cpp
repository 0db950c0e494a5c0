/*
 * Pins the bevel functions one layer at a time, from depth levels and offsets through rings and
 * clipping to the written G-code. The small builders below make tools, configs and squares whose
 * results can be worked out by hand, and the tests compare against those numbers. A 90° bit is
 * used throughout because its radius grows by exactly one unit per unit of depth. The precision
 * multiplier is ambient state: tests that need inches set it for a scope, and the others run under
 * the millimetre value. The last test reads cutting moves back from the program text and measures
 * them against the walls.
 */
#include "core/gcode/vcarve/bevel_rings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/body_cuts.hpp"
#include "core/geometry/precision.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace bevel_rings_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;

// `tip` is a diameter like `diameter`, so 0.2 gives a tip radius of 0.1 in the expected offsets
// below.
ToolInfo vbit(float angle, float diameter, float tip = 0.0f, bool ball = false) {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = angle;
  t.diameter = diameter;
  t.tip_diameter = tip;
  t.ball_nose = ball;
  return t;
}

// The helper takes finish, step, start, so the order changes here. The config refers to its tool
// by pointer, which is why each test keeps the ToolInfo in a named local that outlives the config.
VCarveEmitConfig settings(const ToolInfo& tool, float start, float finish, float step) {
  return testing::carve_settings(tool, finish, step, start);
}

// Counter-clockwise for x0 < x1 and y0 < y1, and closed by repeating the first point, which is
// what makes a path count as a ring.
RingF64 square_ring(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

PolygonF64 square(double x0, double y0, double x1, double y1) { return {square_ring(x0, y0, x1, y1), {}}; }

PolygonF64 square_with_hole(double size, double h0, double h1) {
  PolygonF64 p = square(0, 0, size, size);
  RingF64 hole = square_ring(h0, h0, h1, h1);
  // Turns the hole clockwise, opposite to the exterior. Reversing keeps it closed, since the first
  // and last points are equal.
  std::reverse(hole.begin(), hole.end());
  p.holes.push_back(hole);
  return p;
}

TEST(BevelLevels, StepDownLevelsEndAtTheSpan) {
  struct Case {
    const char* name;
    float start, finish, step;
    VCarveEmitQuality quality;
    bool inch;
    std::vector<float> levels;
  };
  // The 0.05 mm minimum step in inches, about 0.00197. Two steps reach 0.00394 and a third would
  // pass the 0.005 span, so the span itself is the third level.
  const float inch_step = 0.05f / 25.4f;
  const Case cases[] = {
      {"whole steps", 0.0f, -3.0f, 1.0f, VCarveEmitQuality::Fine, false, {1, 2, 3}},
      {"last step shorter", 0.0f, -2.5f, 1.0f, VCarveEmitQuality::Fine, false, {1, 2, 2.5f}},
      {"multiple within 0.0001 of the span", 0.0f, -2.00005f, 1.0f, VCarveEmitQuality::Fine, false, {1, 2}},
      {"coarse cuts the span at once", 0.0f, -3.0f, 1.0f, VCarveEmitQuality::Coarse, false, {3}},
      {"span counted from the carve top", -1.0f, -3.0f, 1.0f, VCarveEmitQuality::Fine, false, {1, 2}},
      {"no step-down: 0.05 mm", 0.0f, -0.2f, 0.0f, VCarveEmitQuality::Fine, false, {0.05f, 0.1f, 0.15f, 0.2f}},
      {"no step-down in inches: 0.05 mm too", 0.0f, -0.005f, 0.0f, VCarveEmitQuality::Fine, true,
       {inch_step, 2 * inch_step, 0.005f}},
      {"negative step-down counts by size", 0.0f, -2.0f, -1.0f, VCarveEmitQuality::Fine, false, {1, 2}},
      {"step larger than the span", 0.0f, -0.5f, 2.0f, VCarveEmitQuality::Fine, false, {0.5f}},
      {"no span: 0.0001", 0.0f, 0.0f, 1.0f, VCarveEmitQuality::Fine, false, {0.0001f}},
      {"no span, coarse", 0.0f, 0.0f, 1.0f, VCarveEmitQuality::Coarse, false, {0.0001f}},
  };
  const ToolInfo tool = vbit(90.0f, 6.0f);
  for (const Case& c : cases) {
    // Must be open before the levels are computed: the same zero step-down has to give 0.05 under
    // the millimetre multiplier and 0.05 / 25.4 under the inch one.
    core::geometry::ClipperMultiplierScope scope(c.inch ? core::geometry::kInchClipperMultiplier
                                                        : core::geometry::kMillimeterClipperMultiplier);
    VCarveEmitConfig config = settings(tool, c.start, c.finish, c.step);
    config.quality = c.quality;
    const std::vector<float> got = bevel_depth_levels(config);
    ASSERT_EQ(got.size(), c.levels.size()) << c.name;
    // The tolerance has to stay well under 0.00005, or the case with span 2.00005 could not tell
    // the kept multiple, 2, from the span.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[i], 2e-6f) << c.name << " level " << i;
  }
}

// Tip radius 0.1 plus depth gives 1.1, 2.1 and 3.1 at the three levels; a reach of 2 caps the last
// two.
TEST(BevelCuts, OffsetFollowsTheConeUpToTheReach) {
  const ToolInfo flat_tip = vbit(90.0f, 10.0f, 0.2f);
  const VCarveEmitConfig c = settings(flat_tip, 0.0f, -3.0f, 1.0f);
  // The limit itself, 0.0001, already gives no cuts.
  EXPECT_TRUE(bevel_cuts_finish_only(c, 0.0001).empty());
  EXPECT_TRUE(bevel_cuts_finish_only(c, 0.0).empty());
  // NaN compares false with everything, so a guard written as `reach <= 0.0001` would let it
  // through; the test must be whether reach is greater.
  EXPECT_TRUE(bevel_cuts_finish_only(c, NAN).empty());

  const std::vector<BevelCut> cuts = bevel_cuts_finish_only(c, 2.0);
  ASSERT_EQ(cuts.size(), 3u);
  EXPECT_NEAR(cuts[0].offset, 1.1, 1e-6);
  EXPECT_NEAR(cuts[1].offset, 2.0, 1e-9) << "min(2.1, reach 2)";
  EXPECT_NEAR(cuts[2].offset, 2.0, 1e-9) << "min(3.1, reach 2)";
  EXPECT_EQ(cuts[0].z, -1.0f);
  EXPECT_EQ(cuts[2].z, -3.0f);
}

// Either sign puts the top at -0.5, leaving a span of 3 down to -3.5. These values are exact in
// float, so the Z values can be compared for equality.
TEST(BevelCuts, LevelsCountDownFromTheCarveTopWhicheverSignTheStartHas) {
  const ToolInfo tool = vbit(90.0f, 10.0f);
  for (const float start : {0.5f, -0.5f}) {
    const std::vector<BevelCut> cuts = bevel_cuts_finish_only(settings(tool, start, -3.5f, 1.0f), 5.0);
    ASSERT_EQ(cuts.size(), 3u) << start;
    EXPECT_EQ(cuts[0].z, -1.5f) << start;
    EXPECT_EQ(cuts[2].z, -3.5f) << start;
  }
}

TEST(BevelCuts, TheOffsetNeverFallsBelowAFlatTipButABallTipGoesLower) {
  // A span of 0.01: the cone is hardly open there.
  const ToolInfo flat_tip = vbit(90.0f, 10.0f, 0.2f);
  VCarveEmitConfig c = settings(flat_tip, 0.0f, -0.01f, 1.0f);
  ASSERT_EQ(bevel_cuts_finish_only(c, 5.0).size(), 1u);
  EXPECT_NEAR(bevel_cuts_finish_only(c, 5.0)[0].offset, 0.11, 1e-6);
  // The order of the limits matters: the cone's 0.11 is first capped to the reach, 0.05, then
  // raised to the tip radius, 0.1.
  EXPECT_NEAR(bevel_cuts_finish_only(c, 0.05)[0].offset, 0.1, 1e-6) << "the tip radius, even above the reach";

  const ToolInfo ball_tip = vbit(90.0f, 10.0f, 0.2f, true);
  // Only the tool changes. At depth 0.01 a ball of radius 0.1 is √0.0019 ≈ 0.044 wide, so the flat
  // tip's lower limit must not apply to it.
  c.tool = &ball_tip;
  const std::vector<BevelCut> cuts = bevel_cuts_finish_only(c, 5.0);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NEAR(cuts[0].offset, std::sqrt(2 * 0.1 * 0.01 - 0.01 * 0.01), 1e-5) << "on the ball, inside the tip radius";
}

// Shrinking by 1 moves the exterior in to 1..9 and widens the hole to 3..7, so the two rings stay
// apart and come back exterior first.
TEST(RegionRings, ShrunkRingsRunWithTheMillingDirection) {
  const PolygonF64 region = square_with_hole(10, 4, 6);
  for (const bool climb : {true, false}) {
    const std::vector<RingPath> rings = region_rings(region, climb, 1.0);
    ASSERT_EQ(rings.size(), 2u) << climb;
    const double outer = core::geometry::ring_shoelace_signed_area(rings[0]);
    const double hole = core::geometry::ring_shoelace_signed_area(rings[1]);
    EXPECT_EQ(outer > 0, climb) << "exterior counter-clockwise when climbing";
    EXPECT_EQ(hole < 0, climb) << "hole clockwise when climbing";
    const EdgeIndex walls(region);
    for (const RingPath& ring : rings) {
      // Both rings must stand 1 from the nearest wall; the 0.02 leaves room for the chords that
      // approximate round corners.
      for (const PointF64& p : ring) EXPECT_NEAR(walls.distance(p.x, p.y), 1.0, 0.02);
    }
  }
  EXPECT_TRUE(region_rings(square(0, 0, 10, 10), true, 5.5).empty()) << "wider than half the square";
}

TEST(ClipRing, EmptyAreaGivesNothing) {
  const RegionEdges nothing({});
  EXPECT_TRUE(nothing.empty());
  EXPECT_TRUE(clip_ring_to_region(square_ring(1, 1, 2, 2), nothing).empty());
}

TEST(ClipRing, PiecesInsideTheArea) {
  const RegionEdges plain({square(0, 0, 10, 10)});
  const RegionEdges holed({square_with_hole(10, 4, 6)});
  struct Case {
    const char* name;
    const RegionEdges* area;
    RingPath ring;
    std::vector<RingPath> pieces;
  };
  // Pieces are compared in order and point by point. In the hole case the ring starts at (1, 4.5),
  // inside the area, so its first stretch, up to x = 4, is joined to the end of its last one. The
  // joined piece therefore starts at (4, 5.5) and comes after the piece right of the hole.
  const Case cases[] = {
      {"wholly inside: the ring itself", &plain, square_ring(2, 2, 8, 8), {square_ring(2, 2, 8, 8)}},
      {"wholly outside", &plain, square_ring(12, 2, 18, 8), {}},
      {"crossing twice, starting outside: one open piece",
       &plain,
       {{-5, 2}, {5, 2}, {5, 8}, {-5, 8}, {-5, 2}},
       {{{0, 2}, {5, 2}, {5, 8}, {0, 8}}}},
      {"crossing twice, starting inside: the stretches around the start joined",
       &plain,
       {{5, 2}, {5, 8}, {-5, 8}, {-5, 2}, {5, 2}},
       {{{0, 2}, {5, 2}, {5, 8}, {0, 8}}}},
      {"across a hole: even-odd over all rings",
       &holed,
       {{1, 4.5}, {9, 4.5}, {9, 5.5}, {1, 5.5}, {1, 4.5}},
       {{{6, 4.5}, {9, 4.5}, {9, 5.5}, {6, 5.5}}, {{4, 5.5}, {1, 5.5}, {1, 4.5}, {4, 4.5}}}},
      // A stretch along the boundary is decided by its midpoint: a ray from
      // the bottom edge meets the right-hand wall, one from the top edge
      // passes over it.
      {"along the bottom edge: inside", &plain, square_ring(2, 0, 8, 5), {square_ring(2, 0, 8, 5)}},
      {"along the top edge: outside",
       &plain,
       {{2, 5}, {8, 5}, {8, 10}, {2, 10}, {2, 5}},
       {{{2, 10}, {2, 5}, {8, 5}, {8, 10}}}},
  };
  for (const Case& c : cases) {
    const std::vector<RingPath> got = clip_ring_to_region(c.ring, *c.area);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.pieces[i].size()) << c.name << " piece " << i;
      for (std::size_t k = 0; k < got[i].size(); ++k) {
        EXPECT_NEAR(got[i][k].x, c.pieces[i][k].x, 1e-9) << c.name << " piece " << i << " point " << k;
        EXPECT_NEAR(got[i][k].y, c.pieces[i][k].y, 1e-9) << c.name << " piece " << i << " point " << k;
      }
    }
  }
}

TEST(ClipRing, ARingInsideComesBackUnchanged) {
  // Not rebuilt from the cut points: the very same coordinates.
  const RegionEdges area({square(0, 0, 10, 10)});
  // Decimals like these have no exact binary form, so recomputed points could differ in the last
  // bits and fail the exact comparison.
  const RingPath ring{{1.1, 1.3}, {8.7, 1.9}, {7.3, 8.1}, {1.1, 1.3}};
  EXPECT_EQ(clip_ring_to_region(ring, area), std::vector<RingPath>{ring});
}

TEST(LetterRings, GrownLettersStayInTheFieldAndClearOfTheOutline) {
  // One square letter standing in a field 10 × 10.
  const PolygonF64 field = square_with_hole(10, 1.5, 3.5);
  const PolygonF64 outline = square(0, 0, 10, 10);
  const std::vector<PolygonF64> letters{square(1.5, 1.5, 3.5, 3.5)};

  // Grown by 1 the letter reaches x = 0.5: inside the field, but not 1 inside the outline.
  const std::vector<RingPath> in_field = letter_offset_rings(letters, field, outline, true, true, 1.0);
  ASSERT_EQ(in_field.size(), 1u);
  EXPECT_EQ(in_field[0].front(), in_field[0].back()) << "whole ring, closed";
  EXPECT_LT(core::geometry::ring_shoelace_signed_area(in_field[0]), 0.0) << "clockwise when climbing";
  EXPECT_GT(core::geometry::ring_shoelace_signed_area(letter_offset_rings(letters, field, outline, true, false, 1.0)[0]),
            0.0);

  // The grown letter spans 0.5..4.5 and the shrunk outline 1..9, so the left and bottom sides are
  // cut away. What remains runs between about (1, 4.37) and (4.37, 1), where the round corners
  // cross the limits.
  const std::vector<RingPath> clear = letter_offset_rings(letters, field, outline, false, true, 1.0);
  ASSERT_FALSE(clear.empty());
  for (const RingPath& piece : clear) {
    EXPECT_NE(piece.front(), piece.back()) << "cut open at the shrunk outline";
    for (const PointF64& p : piece) {
      EXPECT_GE(p.x, 1.0 - 1e-6);
      EXPECT_GE(p.y, 1.0 - 1e-6);
    }
  }

  // The outline is only 5 from centre to side, so shrinking it by 5.5 leaves nothing to clip to.
  EXPECT_TRUE(letter_offset_rings(letters, field, outline, false, true, 5.5).empty()) << "outline shrinks away";
  EXPECT_TRUE(letter_offset_rings({}, field, outline, true, true, 1.0).empty()) << "no letters";
}

TEST(BevelWorkers, ResultsInCutOrderUnderTheCallersPrecision) {
  // hardware_concurrency() may return 0 when the count is unknown; at least one worker is still
  // expected.
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  std::vector<BevelCut> cuts;
  // More cuts than workers, so threads must be reused. Each offset is its cut's index, which lets
  // the results show their order.
  for (std::size_t i = 0; i < 3 * hardware + 1; ++i) cuts.push_back({static_cast<double>(i), 0.0f});
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::set<double> multipliers;
  const auto rings = core::geometry::with_clipper_multiplier(core::geometry::kInchClipperMultiplier, [&] {
    return rings_of_cuts(cuts, [&](const BevelCut& cut) {
      {
        // The callback runs on several threads at once, so the shared sets need the lock; the
        // inner block releases it before the result is built.
        std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
        multipliers.insert(core::geometry::clipper_multiplier());
      }
      return std::vector<RingPath>{{{cut.offset, 0.0}}};
    });
  });
  ASSERT_EQ(rings.size(), cuts.size());
  for (std::size_t i = 0; i < rings.size(); ++i) EXPECT_EQ(rings[i][0][0].x, static_cast<double>(i));
  // A single worker running under another multiplier would add a second value to the set.
  EXPECT_EQ(multipliers, std::set<double>{core::geometry::kInchClipperMultiplier});
  EXPECT_LE(threads.size(), hardware);
  EXPECT_EQ(core::geometry::clipper_multiplier(), core::geometry::kMillimeterClipperMultiplier);
}

TEST(BevelWorkers, AFailedComputationEndsTheGeneration) {
  const std::vector<BevelCut> cuts(5, BevelCut{1.0, -1.0f});
  try {
    // The callback's own message must not reach the caller. An exception escaping a std::thread
    // would end the process, so the failure has to be carried back to the calling thread and
    // raised there.
    rings_of_cuts(cuts, [](const BevelCut&) -> std::vector<RingPath> { throw std::runtime_error("offset failed"); });
    FAIL() << "no fault raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bevel rings");
  }
  // With no cuts the callback must not run: its logic_error is outside the try block and would
  // fail the test.
  EXPECT_TRUE(rings_of_cuts({}, [](const BevelCut&) -> std::vector<RingPath> { throw std::logic_error("unused"); })
                  .empty());
}

// The deepest ring stands 3 from the walls. The band between exterior and hole is 8 wide, so the
// two rings never meet and each level keeps both, giving six plunges.
TEST(IslandWalls, EveryRingPutsTheConeOnTheTopEdgeOfTheWall) {
  const ToolInfo tool = vbit(90.0f, 10.0f);
  for (const float start : {0.5f, -0.5f}) {
    const VCarveEmitConfig c = settings(tool, start, -3.5f, 1.0f);
    const PolygonF64 region = square_with_hole(20, 8, 12);
    std::string out;
    emit_island_v_walls(out, region, c, static_cast<double>(c.r_max()));
    EXPECT_EQ(testing::count_lines_starting(out, "("), 0u) << "no comment line";
    EXPECT_EQ(testing::count_lines_starting(out, "G1 Z"), 6u) << "exterior and hole ring at three levels";
    const EdgeIndex walls(region);
    const VBitShape v = VBitShape::of(tool);
    double previous_z = 0.0;
    for (const testing::BodyCut& cut : testing::body_cuts(out)) {
      // Many moves share one level, so equal Z values are allowed; only a step back up fails.
      EXPECT_LE(cut.z, previous_z) << "levels in order";
      previous_z = cut.z;
      // The radius depends on the height from the tip to the carve top, not to Z 0: a cut at -3.5
      // under a top at -0.5 has height 3 and so stands 3 from the wall.
      const float height = static_cast<float>(c.top_z() - cut.z);
      EXPECT_NEAR(walls.distance(cut.x, cut.y), v.radius_at_depth(height), 0.02) << cut.x << " " << cut.y;
    }
    // Also shows that the loop saw cuts at all, since `previous_z` would otherwise still be 0.
    EXPECT_DOUBLE_EQ(previous_z, -3.5);
  }
}

}  // namespace bevel_rings_tests
}  // namespace core::gcode::vcarve
