/*
 * Checks how a selection of nested shapes becomes composite pocket regions. Most tests build a few
 * concentric shapes, plan them through plan_of and compare the region areas, the hole counts and
 * the set of absorbed indices with values worked out by hand. Others call the stages beneath the
 * plan directly: the fill group, the parent map and the probe point. Planning runs under a
 * precision multiplier held by the thread, so the test that plans from ready-made fills sets one
 * itself, and the last test checks that the caller's value comes back.
 */
#include "core/gcode/pocket/composite_pocket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/precision.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::composite_pocket {
namespace composite_pocket_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::region_shape;
using core::drawing::testing::square;
using core::drawing::testing::square_ring;
using core::geometry::PointF64;
using core::geometry::RingF64;
using tool_compensation::ProfileType;

// A square ring: the outer square with a square hole.
Shape ring_shape(float outer_half, float inner_half) {
  // square_ring takes half a side where square takes a whole one, so ring_shape(10, 5) spans −10
  // to 10 with a hole from −5 to 5.
  return region_shape(square_ring(0, 0, outer_half), {square_ring(0, 0, inner_half)}, "ring");
}

// Holes are already taken off by polygon_area, but polygons that overlap each other count twice in
// this sum.
double total_area(const std::vector<PolygonF64>& polygons) {
  double a = 0.0;
  for (const PolygonF64& p : polygons) a += core::geometry::polygon_area(p);
  return a;
}

CompositePocketPlan plan_of(const std::vector<Shape>& shapes, std::vector<std::size_t> selected,
                            ProfileType profile = ProfileType::Pocket, Unit unit = Unit::Millimeter) {
  return plan_composite_pockets(shapes, selected, unit, profile);
}

TEST(CompositePlan, SelectionsThatCannotNestGiveAnEmptyPlan) {
  const std::vector<Shape> nest{square(0, 0, 20), square(0, 0, 10)};
  struct Case {
    const char* name;
    std::vector<std::size_t> selected;
    ProfileType profile;
  };
  // The last case has three indices, so it passes the check on the selection's size; 7 and 9 are
  // then dropped and a single shape is left, which has nothing to nest in.
  const Case cases[] = {
      {"one shape", {0}, ProfileType::Pocket},
      {"inside profile", {0, 1}, ProfileType::Inside},
      {"outside profile", {0, 1}, ProfileType::Outside},
      {"on-line profile", {0, 1}, ProfileType::OnLine},
      {"indices past the list", {0, 7, 9}, ProfileType::Pocket},
  };
  for (const Case& c : cases) {
    const CompositePocketPlan plan = plan_of(nest, c.selected, c.profile);
    EXPECT_TRUE(plan.empty()) << c.name;
  }
  // An empty plan and a refusal here must go together: one index gives false, the nested pair
  // gives true.
  EXPECT_FALSE(selection_emits_composite_inverted_pocket(nest, std::vector<std::size_t>{0}, Unit::Millimeter));
  EXPECT_TRUE(selection_emits_composite_inverted_pocket(nest, std::vector<std::size_t>{0, 1}, Unit::Millimeter));
}

TEST(CompositePlan, SquareInSquareIsTheOuterWithAHole) {
  const std::vector<Shape> shapes{square(0, 0, 20), square(0, 0, 10)};
  // The order of the selection does not decide which one is the root.
  for (const std::vector<std::size_t>& selected : {std::vector<std::size_t>{0, 1}, std::vector<std::size_t>{1, 0}}) {
    const CompositePocketPlan plan = plan_of(shapes, selected);
    ASSERT_EQ(plan.fills.size(), 1u);
    ASSERT_TRUE(plan.fills.contains(0));
    const auto& region = plan.fills.at(0);
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].holes.size(), 1u);
    // The side of 20 gives 400 and the hole of 10 takes out 100, which leaves 300.
    EXPECT_NEAR(total_area(region), 300.0, 1e-6);
    EXPECT_EQ(plan.absorbed, (std::set<std::size_t>{1}));
  }
}

TEST(CompositePlan, ThreeConcentricSquaresClearTheInnermostAgain) {
  const std::vector<Shape> shapes{square(0, 0, 30), square(0, 0, 20), square(0, 0, 10)};
  // The selection starts with the innermost square, so the root has to come from the nesting and
  // not from the first index.
  const CompositePocketPlan plan = plan_of(shapes, {2, 0, 1});
  ASSERT_EQ(plan.fills.size(), 1u);
  const auto& region = plan.fills.at(0);
  ASSERT_EQ(region.size(), 2u);
  EXPECT_EQ(region[0].holes.size(), 1u);
  EXPECT_NEAR(core::geometry::polygon_area(region[0]), 900.0 - 400.0, 1e-6);
  // The inner square is appended as it is, not merged into the ring.
  EXPECT_TRUE(region[1].holes.empty());
  EXPECT_NEAR(core::geometry::polygon_area(region[1]), 100.0, 1e-6);
  // Both inner squares are absorbed, the island and the one cleared again, since region 0 already
  // accounts for them; left out of the set, they would be cut a second time.
  EXPECT_EQ(plan.absorbed, (std::set<std::size_t>{1, 2}));
}

TEST(CompositePlan, EqualSquaresNeverNest) {
  const std::vector<Shape> shapes{square(0, 0, 10), square(0, 0, 10)};
  // Each square's probe lies in the other's fill, so only the demand for a strictly larger parent
  // keeps the two from becoming each other's parent.
  EXPECT_TRUE(plan_of(shapes, {0, 1}).empty());
  EXPECT_TRUE(nested_shape_indices_in_selection(shapes, std::vector<std::size_t>{0, 1}, Unit::Millimeter).empty());
}

TEST(CompositePlan, ACircleInTwoRectanglesTakesTheSmallerAsParentAndIsClearedAgain) {
  const std::vector<Shape> shapes{circle(0, 0, 2), square(0, 0, 40), square(0, 0, 20)};
  const FillGroup group = fill_group_for_selection(shapes, std::vector<std::size_t>{0, 1, 2}, Unit::Millimeter);
  const ParentMap parents = parent_map_for_fill_group(shapes, group);
  // The circle's probe lies in both squares; the one of area 400 wins over the one of 1600. The
  // chain is then 0 in 2 in 1, which puts the circle at depth two, where material is cleared
  // again.
  EXPECT_EQ(parents.at(0), std::optional<std::size_t>(2));
  EXPECT_EQ(parents.at(2), std::optional<std::size_t>(1));
  EXPECT_EQ(parents.at(1), std::nullopt);

  const CompositePocketPlan plan = plan_of(shapes, {0, 1, 2});
  ASSERT_EQ(plan.fills.size(), 1u);
  const auto& region = plan.fills.at(1);
  ASSERT_EQ(region.size(), 2u);
  EXPECT_NEAR(core::geometry::polygon_area(region[0]), 1600.0 - 400.0, 1e-6);
  EXPECT_NEAR(core::geometry::polygon_area(region[1]), M_PI * 4.0, 0.2);  // a sampled circle
  EXPECT_EQ(plan.absorbed, (std::set<std::size_t>{0, 2}));
}

TEST(CompositePlan, ADiscInARingsHoleIsARootOfItsOwn) {
  const std::vector<Shape> shapes{ring_shape(10, 5), circle(0, 0, 2)};
  const FillGroup group = fill_group_for_selection(shapes, std::vector<std::size_t>{0, 1}, Unit::Millimeter);
  const ParentMap parents = parent_map_for_fill_group(shapes, group);
  // The disc's probe falls in the ring's hole, which is no part of the ring's fill, so the disc
  // has no parent although the ring's outline surrounds it.
  EXPECT_EQ(parents.at(1), std::nullopt);
  EXPECT_TRUE(plan_of(shapes, {0, 1}).empty());
}

TEST(CompositePlan, ProbeOfAnOFallsBackToTheGrid) {
  const std::vector<Shape> shapes{ring_shape(10, 5)};
  const FillGroup group = fill_group_for_selection(shapes, std::vector<std::size_t>{0}, Unit::Millimeter);
  ASSERT_EQ(group.size(), 1u);
  // The centroid (0, 0) lies in the counter; the first grid point of the
  // lowest row lies in the ring.
  const PointF64 p = probe_point(shapes[0], group[0].polygons);
  // Six grid points divide the box's 20 into sevenths, so the first lies at −10 + 20/7, about
  // −7.143, on both axes: beyond the hole's edge at −5 and still within the ring.
  EXPECT_DOUBLE_EQ(p.x, -10.0 + 20.0 * 1.0 / 7.0);
  EXPECT_DOUBLE_EQ(p.y, -10.0 + 20.0 * (1.0 / 7.0));

  // A polygon whose grid misses it gives way to the next polygon, and with
  // none left the shape's centre is the probe.
  PolygonF64 thin;
  // The outline runs out and back along one segment and encloses no area, so neither its centroid
  // nor a grid point can lie inside it.
  thin.exterior = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
  const PointF64 centre = probe_point(circle(3, 4, 1), {thin});
  EXPECT_EQ(centre, (PointF64{3, 4}));
}

TEST(CompositePlan, AChildCoveringItsParentLeavesBothAlone) {
  // The parent's two copies of one square count twice in its area, so the
  // slightly larger square inside it is its child and covers it whole.
  PolygonF64 small;
  small.exterior = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}};
  PolygonF64 larger;
  larger.exterior = {{-6, -6}, {6, -6}, {6, 6}, {-6, 6}, {-6, -6}};
  const std::vector<Shape> shapes{square(0, 0, 10), square(0, 0, 12)};
  // The group is written by hand to get the doubled polygon: 100 + 100 = 200 beats the 144 of the
  // larger square, whereas one copy would make the nesting run the other way.
  const FillGroup group{{0, {small, small}}, {1, {larger}}};
  const ParentMap parents = parent_map_for_fill_group(shapes, group);
  ASSERT_EQ(parents.at(1), std::optional<std::size_t>(0));
  // plan_composite_from_fills works at the thread's multiplier and sets none, unlike
  // plan_composite_pockets, so the test supplies it. Taking the 12 square out of the 10 square
  // leaves nothing, and then neither a fill nor an absorbed index may be recorded.
  const CompositePocketPlan plan =
      core::geometry::with_clipper_multiplier(100.0, [&] { return plan_composite_from_fills(shapes, group); });
  EXPECT_TRUE(plan.empty());
}

TEST(CompositePlan, NestedIndicesCoverEveryDepthWithoutAlternation) {
  const std::vector<Shape> shapes{square(0, 0, 30), square(0, 0, 20), square(0, 0, 10), circle(50, 0, 3)};
  const auto nested =
      nested_shape_indices_in_selection(shapes, std::vector<std::size_t>{0, 1, 2, 3, 12}, Unit::Millimeter);
  // Index 2 is listed although a plan would clear it again, because only being inside another
  // shape counts here. The circle at x = 50 is clear of the largest square, which ends at 15, and
  // index 12 is past the list.
  EXPECT_EQ(nested, (std::set<std::size_t>{1, 2}));
}

TEST(CompositePlan, PlanningRestoresTheCallersMultiplier) {
  const std::vector<Shape> shapes{square(0, 0, 1), square(0, 0, 0.5f)};
  const double before = core::geometry::clipper_multiplier();
  core::geometry::with_clipper_multiplier(7.0, [&] {
    const CompositePocketPlan plan = plan_of(shapes, {0, 1}, ProfileType::Pocket, Unit::Inch);
    EXPECT_EQ(plan.fills.size(), 1u);
    // Half an inch at 2540 per inch survives; at the caller's 7 it would not.
    EXPECT_NEAR(total_area(plan.fills.at(0)), 0.75, 1e-3);
    // Checked inside the callback, because with_clipper_multiplier puts back its own caller's
    // value on return and would hide a value the planner left behind.
    EXPECT_EQ(core::geometry::clipper_multiplier(), 7.0);
  });
  EXPECT_EQ(core::geometry::clipper_multiplier(), before);
}

}  // namespace composite_pocket_tests
}  // namespace core::gcode::composite_pocket
