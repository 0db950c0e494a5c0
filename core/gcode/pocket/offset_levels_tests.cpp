/*
 * Checks the offset settings and ring levels against figures worked out by hand from simple
 * shapes. Most cases build a configuration with the flat helper, derive settings from it and pass
 * both to the level maker, then compare offsets, widths and the comment text added to the program
 * body. Settings and configuration travel separately, which lets the plan test alter one without
 * the other. Tests that change the thread's multiplier or plan slot put it back, as later tests
 * share that state.
 */
#include "core/gcode/pocket/offset_levels.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace offset_levels_tests {

using core::gcode::gcode::GCodeConfig;

// Closed and counter-clockwise, with the first corner repeated; the area functions count an open
// ring as 0.
RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

GCodeConfig flat(float diameter, float step_over) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.cutter_diameter = diameter;
  c.step_over = step_over;
  // Without this the level maker leaves the bounds unset, and the tests that look at shells and
  // islands would fail.
  c.pocket_inner_clearing = true;
  return c;
}

TEST(OffsetPocketSettings, RingStepFollowsTheStepOverWithinItsLimits) {
  struct Case {
    const char* name;
    bool shaped;
    float step_over;
    double expected;
  };
  // The first expectation widens 2.4f because the float differs from 2.4 by about 1e-7, far more
  // than the 1e-12 tolerance. For a step-over of 0.3 the plain difference 5.7 is cut to about
  // 4.243; for 5.9 the difference 0.1 is raised to 0.6.
  const Case cases[] = {
      {"flat, step-over 2.4", false, 2.4f, 6.0 - static_cast<double>(2.4f)},
      {"flat, step-over 0.3: at most D/sqrt 2", false, 0.3f, 0.7071067811865476 * 6},
      {"flat, step-over 5.9: at least 0.1 D", false, 5.9f, 0.6},
      {"shaped, step-over 0: the diameter", true, 0.0f, 6.0},
      {"shaped, step-over 8: the diameter", true, 8.0f, 6.0},
      {"shaped, step-over 2", true, 2.0f, 2.0},
  };
  for (const Case& c : cases) {
    GCodeConfig config = flat(6, c.step_over);
    config.shaped_cutter = c.shaped;
    EXPECT_NEAR(offset_pocket_ring_step(config), c.expected, 1e-12) << c.name;
  }
  EXPECT_NEAR(offset_pocket_ring_step(flat(6, 2.4f)), 3.6, 1e-6);
}

TEST(OffsetPocketSettings, AllowanceNeverExceedsTheStepOver) {
  GCodeConfig config = flat(6, 0.3f);
  config.pocket_finishing_allowance = 0.5f;
  // With no finishing pass the allowance of 0.5 is ignored.
  EXPECT_EQ(offset_pocket_allowance(config), 0.0);
  config.pocket_finishing_pass = true;
  // The pass is now on, and 0.5 is capped at the step-over of 0.3.
  EXPECT_EQ(offset_pocket_allowance(config), static_cast<double>(0.3f));
  config.pocket_finishing_allowance = -1.0f;
  EXPECT_EQ(offset_pocket_allowance(config), 0.0);
  config.pocket_extra_stock = 0.25f;
  // The extra stock stands alone here, since the negative allowance counts as 0; it also survives
  // when the pass is switched off below.
  EXPECT_EQ(offset_pocket_allowance(config), 0.25);
  config.pocket_finishing_pass = false;
  EXPECT_EQ(offset_pocket_allowance(config), 0.25);
}

TEST(OffsetPocketSettings, InchProjectsScaleMillimetreThresholds) {
  const PolygonF64 box{rect(0, 0, 4, 2), {}};
  GCodeConfig config = flat(0.25f, 0.1f);
  config.unit = core_types::units::Unit::Inch;
  // The length of a millimetre follows the thread's multiplier, so the inch multiplier has to be
  // in force before the settings are derived.
  core::geometry::ClipperMultiplierScope scope(core::geometry::clipper_multiplier_for_unit_text("in"));
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  EXPECT_EQ(s.unit_scale, 0.03937008f);
  EXPECT_NEAR(s.mm, 1 / 25.4, 1e-9);
  // The ring step is 0.25 - 0.1 = 0.15, and 2 % of it, 0.003, exceeds the scaled floor of about
  // 0.0008.
  EXPECT_NEAR(s.min_step, 0.02 * (0.25 - static_cast<double>(0.1f)), 1e-12);
  EXPECT_NEAR(s.arc_tolerance, 0.00125, 1e-9);  // r / 100 beats 0.01 mm
  EXPECT_EQ(s.disk_area, 8.0);
}

TEST(OffsetPocketLevels, RectangleGivesEightLevelsEndingAtTheLastWideRing) {
  const PolygonF64 box = ensure_ccw_outer(PolygonF64{rect(0, 0, 100, 60), {}});
  const GCodeConfig config = flat(6, 2.4f);
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  std::string body;
  const OffsetRingLevels levels = offset_ring_levels(box, config, s, body);
  // Level i lies at -(3 + 3.6 i) and is 54 - 7.2 i wide. The eighth, at -28.2, is 3.6 wide: a
  // further full step needs 7.2, and 3.6 is under the 4.5 limit for trying a shorter one, so the
  // loop ends.
  ASSERT_EQ(levels.levels.size(), 8u);
  for (std::size_t i = 0; i < levels.levels.size(); ++i) {
    EXPECT_NEAR(levels.levels[i].offset, -3.0 - 3.6 * static_cast<double>(i), 1e-5) << i;
    ASSERT_EQ(levels.levels[i].rings.size(), 1u);
    EXPECT_NEAR(narrow_width(levels.levels[i].rings[0]), 54.0 - 7.2 * static_cast<double>(i), 1e-3) << i;
  }
  EXPECT_EQ(body, "");
  ASSERT_TRUE(levels.bounds.has_value());
  EXPECT_EQ(levels.bounds->shells.size(), 1u);
  EXPECT_TRUE(levels.bounds->islands.empty());

  const OffsetPocketOutput out = generate_offset_pocket(box, config);
  // Position 0 shows that no warning or fallback line was written ahead of the header.
  EXPECT_EQ(out.body.find("(Center-outward clearing - 8 passes)\n"), 0u);
}

TEST(OffsetPocketLevels, VBitFloorRingsRoundAReflexCornerKeepFewPoints) {
  // An L: the rings turn round its reflex corner at (40, 40) on arcs that
  // grow by a step from ring to ring. Each ring is the L's own inset by its
  // whole distance, its arc no denser than the arc tolerance asks.
  const PolygonF64 ell =
      ensure_ccw_outer(PolygonF64{{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}, {0, 0}}, {}});
  GCodeConfig config = flat(2, 1.27f);
  // Makes the ring step the step-over itself, 1.27; a flat cutter would get 2 - 1.27 = 0.73.
  config.shaped_cutter = true;
  config.vbit_level = true;
  core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
  const OffsetPocketSettings s = offset_pocket_settings(ell, config);
  std::string body;
  const OffsetRingLevels levels = offset_ring_levels(ell, config, s, body);
  // Offsets run -1, -2.27, -3.54 and so on. The arms, 40 wide, close at a depth of 20, and the
  // fifteenth level at -18.78 still fits within them.
  ASSERT_GE(levels.levels.size(), 15u);
  for (const OffsetLevel& level : levels.levels) {
    ASSERT_EQ(level.rings.size(), 1u) << level.offset;
    // The reference is a single inset of the original shape, so any drift built up from ring to
    // ring would show as a difference in area.
    const Polygons inset = offset_round({ell}, level.offset);
    ASSERT_EQ(inset.size(), 1u) << level.offset;
    // The ring's area against the inset's: within 0.01 mm along the ring.
    const double length = 2.0 * (narrow_width(inset[0]) + 100.0);
    EXPECT_NEAR(ring_region_area(level.rings[0]), ring_region_area(inset[0]), 0.01 * length) << level.offset;
    // Six corners and a quarter-turn arc drawn to the arc tolerance: a few
    // dozen points at most, however many rings lie outside.
    if (level.offset < -5.0) {
      EXPECT_LE(level.rings[0].exterior.size(), 40u) << level.offset;
    }
  }
}

TEST(OffsetPocketLevels, StopsAtFiveHundredAndOneLevelsWithAWarning) {
  const PolygonF64 box = ensure_ccw_outer(PolygonF64{rect(0, 0, 80, 80), {}});
  const GCodeConfig config = flat(0.1f, 0.03f);  // ring step 0.07: 571 levels would fit
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  std::string body;
  const OffsetRingLevels levels = offset_ring_levels(box, config, s, body);
  // The last level made lies at -35.05, where the square is still 9.9 wide, so it is the cap that
  // ends the loop and not a collapse.
  EXPECT_EQ(levels.levels.size(), kMaxOffsetLevels);
  EXPECT_EQ(body, "(Warning: Maximum contours reached)\n");
}

TEST(OffsetPocketLevels, AllowanceThatDoesNotFitFallsBackToTheOuterInset) {
  // 6.6 wide: the cutter (6) fits, the cutter and 0.5 of stock do not.
  const PolygonF64 slot = ensure_ccw_outer(PolygonF64{rect(0, 0, 6.6, 40), {}});
  GCodeConfig config = flat(6, 2.4f);
  config.pocket_finishing_pass = true;
  config.pocket_finishing_allowance = 0.5f;
  const OffsetPocketSettings s = offset_pocket_settings(slot, config);
  std::string body;
  const OffsetRingLevels levels = offset_ring_levels(slot, config, s, body);
  ASSERT_EQ(levels.levels.size(), 1u);
  // Half the slot is 3.3, so the first inset at -3.5 leaves nothing. The fallback has to settle
  // between the bare radius and that failed distance.
  EXPECT_GT(levels.levels[0].offset, -3.5);
  EXPECT_LE(levels.levels[0].offset, -3.0);
  EXPECT_EQ(body, "(Outer inset only \xe2\x80\x94 inner spiral regions collapsed)\n");
  // The bounds of an empty first inset hold nothing.
  ASSERT_TRUE(levels.bounds.has_value());
  EXPECT_TRUE(levels.bounds->shells.empty());
}

TEST(OffsetPocketLevels, BoundsSkipHolesShorterThanFourPoints) {
  // The first hole is already closed with three points and is skipped; the second is a square of
  // side 10.
  const PolygonF64 region{rect(0, 0, 40, 40), {RingF64{{10, 10}, {12, 10}, {10, 10}}, rect(20, 20, 30, 30)}};
  const ToolCenterBounds b = tool_center_bounds({region}, 0.1);
  ASSERT_EQ(b.shells.size(), 1u);
  EXPECT_TRUE(b.shells[0].holes.empty());
  ASSERT_EQ(b.islands.size(), 1u);
  EXPECT_NEAR(narrow_width(b.islands[0]), 9.8, 1e-6);  // shrunk by the min step
  // An island the shrink removes stays as it is.
  const PolygonF64 tiny{rect(0, 0, 40, 40), {rect(5, 5, 5.1, 5.1)}};
  // Taking 0.1 from both sides of a 0.1 square leaves nothing, which triggers the branch that
  // keeps the hole itself.
  const ToolCenterBounds t = tool_center_bounds({tiny}, 0.1);
  ASSERT_EQ(t.islands.size(), 1u);
  EXPECT_NEAR(narrow_width(t.islands[0]), 0.1, 1e-9);
}

TEST(OffsetPocketLevels, StoredPlanIsReusedOnlyForTheSameRingStep) {
  const PolygonF64 box = ensure_ccw_outer(PolygonF64{rect(0, 0, 100, 60), {}});
  GCodeConfig config = flat(6, 2.4f);
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  std::string body;
  // Not armed: nothing is kept.
  (void)offset_ring_levels(box, config, s, body);
  EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_holds_plan());

  // Arming has to come before the call whose levels are to be kept.
  shaped_cutter_xy_cache::arm_plan_slot();
  const OffsetRingLevels first = offset_ring_levels(box, config, s, body);
  EXPECT_TRUE(shaped_cutter_xy_cache::plan_slot_holds_plan());

  // A deeper level of a tapered cutter: its own first inset lies further in.
  OffsetPocketSettings deeper = s;
  // With radius 6 and no allowance the first inset would lie at -6. The stored level at -3 is too
  // shallow for that, so the seven from -6.6 inward are returned.
  deeper.radius = 6.0;
  const OffsetRingLevels reused = offset_ring_levels(box, config, deeper, body);
  // Missing bounds mark a reused plan, and their presence below marks levels made afresh.
  EXPECT_FALSE(reused.bounds.has_value());
  ASSERT_EQ(reused.levels.size(), 7u);
  EXPECT_EQ(reused.levels[0], first.levels[1]);

  OffsetPocketSettings other_step = s;
  // A difference of 2e-6 in the step is already enough to turn the stored plan down.
  other_step.ring_step = s.ring_step + 2e-6;
  const OffsetRingLevels fresh = offset_ring_levels(box, config, other_step, body);
  EXPECT_TRUE(fresh.bounds.has_value());
  // Leaves the slot empty, so that no later test on this thread picks up these levels.
  shaped_cutter_xy_cache::clear_plan_slot();
  EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_holds_plan());
}

}  // namespace offset_levels_tests
}  // namespace core::gcode::pocket
