/*
 * Checks how stamp_for and its helpers prepare moves for the sweep, without cutting any stock.
 * Small builders make moves along one line across a grid of 0.5 cells, and tables of cases compare
 * the resulting radius, edge, flags and cell rectangle with values worked out by hand.
 * Edge::of_cut_part and CutterShape::profile are also called directly, so a wrong stamp can be
 * told apart from a wrong formula.
 */
#include "app/model/sim/material_removal/tool_stamps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {
namespace tool_stamps_tests {

// A 20 by 20 grid of 0.5 cells at the origin.
MaterialRemovalSimulator half_cell_grid() {
  // The origin and unit scale keep their defaults, and the expected values rest on these: the
  // rectangles need an origin of 0, the edges a cut level of -0.08.
  MaterialRemovalSimulator sim;
  sim.cell = 0.5f;
  sim.extent[0] = sim.extent[1] = 10.0f;
  sim.thickness = 10.0f;
  allocate_heightmap(sim);
  return sim;
}

// Leaves the tool diameter at its default, which has to be above 0 for the ramps that use this
// move as a flat cutter to get a stamp.
ToolpathSegment line(float x0, float z0, float x1, float z1) {
  ToolpathSegment s;
  s.kind = SimMoveKind::Linear;
  s.start = {x0, 5.0f, z0};
  s.end = {x1, 5.0f, z1};
  return s;
}

// At 90 degrees the slope is 1, so the radius is half the tip plus the depth, up to 10: a tip of
// 0.2 at -2 gives 2.1.
ToolpathSegment vee(float z, float tip) {
  ToolpathSegment s = line(2.0f, z, 8.0f, z);
  s.vbit = SimVbit{90.0f, tip, 20.0f, false};
  return s;
}

ToolpathSegment ball(float z, float diameter) {
  ToolpathSegment s = line(2.0f, z, 8.0f, z);
  s.ball_diameter = diameter;
  return s;
}

ToolpathSegment flat(float z, float diameter) {
  ToolpathSegment s = line(2.0f, z, 8.0f, z);
  s.tool_diameter = diameter;
  return s;
}

TEST(ToolStamps, EffectiveRadiusAndMissingStamps) {
  struct Case {
    std::string name;
    ToolpathSegment segment;
    std::optional<float> radius;
  };
  // Apart from its kind this is a valid cut, so only the rapid test can refuse it.
  ToolpathSegment rapid = flat(-1.0f, 6.0f);
  rapid.kind = SimMoveKind::Rapid;
  ToolpathSegment tapered = line(2.0f, -1.0f, 8.0f, -1.0f);
  // The ball of radius 0.5 meets the 15 degree flank at radius 0.483 and height 0.371. The other
  // 0.629 of depth adds 0.169, so the expected radius is about 0.652.
  tapered.vbit = SimVbit{30.0f, 1.0f, 6.0f, true};
  const std::vector<Case> cases = {
      {"shallow Vee takes half a cell", vee(-0.01f, 0.2f), 0.25f},
      {"deep Vee", vee(-2.0f, 0.2f), 2.1f},
      {"Vee capped at its largest radius", vee(-15.0f, 0.2f), 10.0f},
      {"Vee at the stock top", vee(0.0f, 0.2f), std::nullopt},
      {"flat of diameter 0", flat(-1.0f, 0.0f), std::nullopt},
      {"flat has no half-cell minimum", flat(-1.0f, 0.2f), 0.1f},
      {"ball of diameter 0 takes half a cell", ball(-1.0f, 0.0f), 0.25f},
      {"ball shallower than its radius", ball(-1.0f, 6.0f), 2.2360680f},
      {"ball deeper than its radius", ball(-4.0f, 6.0f), 3.0f},
      {"rapid", rapid, std::nullopt},
      {"tapered ball below its ball", tapered, 0.5f * 0.9659258f + (1.0f - 0.5f * (1.0f - 0.2588190f)) * 0.2679492f},
  };
  const MaterialRemovalSimulator sim = half_cell_grid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto st = stamp_for(sim, c.segment, 0.0f, 1.0f);
    // Asserted before the radius is read, so that both optionals are known to hold a value or both
    // to be empty.
    ASSERT_EQ(st.has_value(), c.radius.has_value());
    if (st) { EXPECT_NEAR(st->radius, *c.radius, 1e-4f); }
  }
}

TEST(ToolStamps, FractionsAndGridLimits) {
  const MaterialRemovalSimulator sim = half_cell_grid();
  const ToolpathSegment s = flat(-1.0f, 2.0f);
  EXPECT_FALSE(stamp_for(sim, s, 0.5f, 0.5f));
  EXPECT_FALSE(stamp_for(sim, s, 0.7f, 0.3f));
  // The start of -1 is clamped to 0, so the part covers the first half of the 6 long move, from x
  // 2 to 5.
  const auto part = stamp_for(sim, s, -1.0f, 0.5f);
  ASSERT_TRUE(part);
  EXPECT_FLOAT_EQ(part->start[0], 2.0f);
  EXPECT_FLOAT_EQ(part->delta[0], 3.0f);
  // Wholly left of the grid.
  ToolpathSegment off = s;
  off.start[0] = -30.0f;
  off.end[0] = -20.0f;
  EXPECT_FALSE(stamp_for(sim, off, 0.0f, 1.0f));
  // The rectangle: x from 2 - 1 - 1.5 to 8 + 1 + 1.5 (reach has the ramp).
  const auto whole = stamp_for(sim, s, 0.0f, 1.0f);
  ASSERT_TRUE(whole);
  EXPECT_FLOAT_EQ(whole->reach, 2.5f);
  // In cells, x runs from -1 to 21 and is cut to 0 and 19, the last column. y runs from 2.5 to
  // 7.5, which is cells 5 to 15 and needs no cut.
  EXPECT_EQ(whole->col0, 0u);
  EXPECT_EQ(whole->col1, 19u);
  EXPECT_EQ(whole->row0, 5u);
  EXPECT_EQ(whole->row1, 15u);
}

TEST(ToolStamps, CutLevelDecidesTheEdge) {
  struct Case {
    std::string name;
    ToolpathSegment segment;
    bool edge;
    float edge_length;
    bool feeds_step;
    bool feeds_ball;
  };
  // The level itself does not count as below, hence the pair at -0.08 and -0.0801. The ramp runs
  // from 0 to -1 once clamped and loses its first 0.08, which leaves an edge of 5.52; being
  // neither level nor a plunge, it does not feed the step fields.
  const std::vector<Case> cases = {
      {"flat exactly at the cut level", flat(-0.08f, 2.0f), false, 0.0f, false, false},
      {"flat just below the cut level", flat(-0.0801f, 2.0f), true, 6.0f, true, false},
      {"flat ramp from above the stock", [] { auto s = line(2.0f, 1.0f, 8.0f, -1.0f); return s; }(), true,
       6.0f * (1.0f - 0.08f), false, false},
      {"ball with its centre above the cut level", ball(-1.0f, 3.0f), false, 0.0f, false, false},
      {"ball with its centre below the cut level", ball(-2.0f, 3.0f), true, 6.0f, false, true},
      {"Vee never has an edge", vee(-3.0f, 0.2f), false, 0.0f, false, false},
  };
  const MaterialRemovalSimulator sim = half_cell_grid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto st = stamp_for(sim, c.segment, 0.0f, 1.0f);
    ASSERT_TRUE(st);
    ASSERT_EQ(st->edge.has_value(), c.edge);
    EXPECT_EQ(st->feeds_step, c.feeds_step);
    EXPECT_EQ(st->feeds_ball, c.feeds_ball);
    // Edge keeps the squared length, so the root is taken before comparing.
    if (st->edge) { EXPECT_NEAR(std::sqrt(st->edge->len2), c.edge_length, 1e-4f); }
  }
}

TEST(ToolStamps, RampIsClampedAtTheStockTop) {
  const MaterialRemovalSimulator sim = half_cell_grid();
  const auto st = stamp_for(sim, line(2.0f, 1.0f, 8.0f, -1.0f), 0.0f, 1.0f);
  ASSERT_TRUE(st);
  // Exact comparison is fine because the clamped ends, 0 and -1, come out of the interpolation
  // without rounding.
  EXPECT_EQ(st->z0, 0.0f);
  EXPECT_EQ(st->dz, -1.0f);
  ASSERT_TRUE(st->edge);
  // The clamped ramp runs from 0 to -1 and passes -0.08 at t = 0.08.
  EXPECT_NEAR(st->edge->x, 2.0f + 6.0f * 0.08f, 1e-4f);
}

TEST(ToolStamps, EdgeOfCutPart) {
  struct Case {
    std::string name;
    float z0;
    float dz;
    std::optional<std::array<float, 2>> interval;
  };
  // Each interval is the fraction of the move below -0.5. A level move at exactly that height has
  // none, and the climb from 0 crosses it at -0.5, before its start, so nothing is left.
  const std::vector<Case> cases = {
      {"level below", -1.0f, 0.0f, std::array<float, 2>{0.0f, 1.0f}},
      {"level at the level", -0.5f, 0.0f, std::nullopt},
      {"down through the level", 0.0f, -1.0f, std::array<float, 2>{0.5f, 1.0f}},
      {"up through the level", -1.0f, 1.0f, std::array<float, 2>{0.0f, 0.5f}},
      {"up and wholly above", 0.0f, 1.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The move is 10 long and runs along x alone, so x and dx are ten times the fractions and len2
    // is dx squared.
    const auto e = Edge::of_cut_part(0.0f, 0.0f, c.z0, 10.0f, 0.0f, c.dz, -0.5f);
    ASSERT_EQ(e.has_value(), c.interval.has_value());
    if (!e) continue;
    EXPECT_FLOAT_EQ(e->x, 10.0f * (*c.interval)[0]);
    EXPECT_FLOAT_EQ(e->dx, 10.0f * ((*c.interval)[1] - (*c.interval)[0]));
    EXPECT_FLOAT_EQ(e->len2, e->dx * e->dx);
  }
}

TEST(ToolStamps, CutterProfiles) {
  // The fields are set by hand, so these checks do not depend on CutterShape::of.
  CutterShape vee_shape;
  vee_shape.kind = CutterKind::Vee;
  vee_shape.rt = 0.5f;
  vee_shape.s = 0.5f;
  EXPECT_FLOAT_EQ(vee_shape.profile(0.3f, -2.0f), -2.0f);
  // The flat tip ends at 0.5; the remaining distance of 1 divided by the slope of 0.5 raises the
  // height by 2, from -2 to 0.
  EXPECT_FLOAT_EQ(vee_shape.profile(1.5f, -2.0f), 0.0f);
  CutterShape ball_shape;
  ball_shape.kind = CutterKind::Ball;
  ball_shape.big_r = 2.0f;
  // At its full radius the ball's underside is level with its centre, which is 2 above the tip.
  EXPECT_FLOAT_EQ(ball_shape.profile(2.0f, -3.0f), -1.0f);
  EXPECT_FLOAT_EQ(ball_shape.profile(0.0f, -3.0f), -3.0f);
  ToolpathSegment s;
  s.vbit = SimVbit{60.0f, 2.0f, 10.0f, true};
  const CutterShape tb = CutterShape::of(s);
  EXPECT_EQ(tb.kind, CutterKind::TaperedBall);
  // On the ball, then on the cone: continuous where they meet.
  EXPECT_NEAR(tb.profile(tb.c, 0.0f), tb.hb, 1e-5f);
  // One unit out on the cone the height rises by 1 / tan(30 degrees), about 1.732, from 0.5 to
  // 2.232.
  EXPECT_NEAR(tb.profile(tb.c + 1.0f, 0.0f), tb.hb + 1.0f / tb.s, 1e-5f);
}

}  // namespace tool_stamps_tests
}  // namespace app::sim::material_removal
