/*
 * Checks how selected shapes are sorted into plain and raised regions, and the steps beneath:
 * repairing crossed outlines, filleting corners, simplifying large rings and choosing a text
 * tolerance. The planning tests go through `plan`, then compare region counts, point counts or
 * areas with values worked out by hand, leaving slack where curves are flattened into segments.
 * Tests that call `vcarve_fill_polygons` directly set a multiplier themselves, because that
 * function runs at the caller's. Region counts are asserted before a region is indexed, so a wrong
 * count ends the test instead of reading past the vector.
 */
#include "core/gcode/vcarve/region_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/precision.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::vcarve {
namespace region_plan_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::region_shape;
using core::drawing::testing::square;
using core::drawing::testing::square_ring;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// A closed ring of `count` points in all (the closing point included) on a
// circle: every point lies far closer to its neighbours' chord than the
// simplification tolerance.
core::drawing::Ring fine_circle(std::size_t count) {
  // `count` must be at least 2, since closing the ring needs a first point to copy.
  core::drawing::Ring ring;
  // For 1000 points this places 999 distinct ones about 0.36° apart, each roughly 0.0002 from its
  // neighbours' chord at radius 10.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count - 1);
    ring.push_back({static_cast<float>(10.0 * std::cos(a)), static_cast<float>(10.0 * std::sin(a))});
  }
  // Copying the first point closes the ring exactly, which a rounded sine of a full turn might
  // not.
  ring.push_back(ring.front());
  return ring;
}

// Holes count as missing area, but polygons that overlap each other would be counted twice.
double total_area(const std::vector<PolygonF64>& polygons) {
  double a = 0.0;
  for (const PolygonF64& p : polygons) a += core::geometry::polygon_area(p);
  return a;
}

VCarvePlan plan(const std::vector<Shape>& shapes, std::vector<std::uint64_t> selected, bool inch = false) {
  return plan_vcarve_regions(shapes, selected, inch);
}

TEST(VCarveRegionPlan, LoneShapesAreCarvedAsTheyAre) {
  const std::vector<Shape> shapes{region_shape(square_ring(0, 0, 10), {square_ring(0, 0, 5)}), circle(40, 0, 3)};
  // One shape with a hole: its polygon as it is.
  const VCarvePlan one = plan(shapes, {0});
  ASSERT_EQ(one.regions.size(), 1u);
  EXPECT_EQ(one.regions[0].holes.size(), 1u);
  EXPECT_TRUE(one.raised_regions.empty());
  // A frame and a circle beside it: neither lies in the other.
  const VCarvePlan two = plan(shapes, {0, 1, 5});
  // Index 5 names no shape, so it adds no region.
  ASSERT_EQ(two.regions.size(), 2u);
  EXPECT_TRUE(two.raised_regions.empty());
  EXPECT_NEAR(total_area({two.regions[1]}), M_PI * 9.0, 0.2);
}

TEST(VCarveRegionPlan, ACircleInARectangleMakesARaisedRegion) {
  // The inner circle comes first in both list and selection, so the outer shape must be found by
  // containment, not by order.
  const std::vector<Shape> shapes{circle(0, 0, 3), square(0, 0, 20)};
  const VCarvePlan p = plan(shapes, {0, 1});
  EXPECT_TRUE(p.regions.empty());
  ASSERT_EQ(p.raised_regions.size(), 1u);
  EXPECT_EQ(p.raised_regions[0].holes.size(), 1u);
  EXPECT_NEAR(total_area(p.raised_regions), 400.0 - M_PI * 9.0, 0.2);
  EXPECT_TRUE(plan(shapes, {}).empty());
}

TEST(VCarveRegionPlan, OnlyPolygonsAboveAThousandPointsAreSimplified) {
  // These counts sit on either side of the limit, which is exclusive: 1000 points pass through
  // untouched, 1001 are thinned.
  for (std::size_t count : {std::size_t{1000}, std::size_t{1001}}) {
    const std::vector<Shape> shapes{region_shape(fine_circle(count))};
    const VCarvePlan p = plan(shapes, {0});
    ASSERT_EQ(p.regions.size(), 1u) << count;
    if (count <= kLargePolygonPoints) {
      EXPECT_EQ(p.regions[0].exterior.size(), count);
    } else {
      EXPECT_LT(p.regions[0].exterior.size(), count / 2);
      EXPECT_GE(p.regions[0].exterior.size(), 4u);
    }
  }
}

TEST(VCarveRegionPlan, AFigureEightBecomesTheUnionOfItsLoops) {
  core::drawing::Polyline bow;
  // The diagonals cross at (5, 5), leaving two triangles of area 25 wound in opposite directions.
  // The raw ring's signed area is therefore 0, and 50 comes out only if both loops are kept.
  bow.points = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  const Shape shape("bow", 0, bow);
  const auto polygons = core::geometry::with_clipper_multiplier(100.0, [&] { return vcarve_fill_polygons(shape, false); });
  ASSERT_EQ(polygons.size(), 2u);
  for (const PolygonF64& p : polygons) EXPECT_FALSE(ring_crosses_itself(p.exterior));
  EXPECT_NEAR(total_area(polygons), 50.0, 1e-6);
}

TEST(VCarveRegionPlan, ARoundedSquareComesFromItsFilletedOutline) {
  const Shape rounded = square(0, 0, 10, 2);
  const auto polygons = core::geometry::with_clipper_multiplier(100.0, [&] { return vcarve_fill_polygons(rounded, false); });
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_GT(polygons[0].exterior.size(), 8u);
  // Each corner of radius 2 loses 4 - π, about 0.86, so four leave about 96.57.
  EXPECT_NEAR(total_area(polygons), 100.0 - (4.0 - M_PI) * 4.0, 0.2);  // sampled arcs
  EXPECT_FALSE(filleted_fill_polygons(square(0, 0, 10)).has_value());
}

TEST(VCarveRegionPlan, RingCrossings) {
  struct Case {
    const char* name;
    RingF64 ring;
    bool crosses;
  };
  // Only a true crossing counts. Meeting again at (2, 2) or retracing the stretch from (2, 0) to
  // (4, 0) does not, while the vertical strokes cut the bottom edge at (3, 0) and (2, 0).
  const Case cases[] = {
      {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, false},
      {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}}, true},
      {"touching at a corner", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}, {0, 0}}, false},
      {"doubling back along itself", {{0, 0}, {4, 0}, {2, 0}, {2, 3}, {0, 0}}, false},
      {"vertical stroke through a later edge", {{0, 0}, {6, 0}, {6, 1}, {3, 1}, {3, -2}, {2, -2}, {2, 2}, {0, 2}, {0, 0}}, true},
      {"too short", {{0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ring_crosses_itself(c.ring), c.crosses) << c.name;
}

TEST(VCarveRegionPlan, TextToleranceFollowsTheFontSizeWithinItsBounds) {
  struct Case {
    float size;
    bool inch;
    float tolerance;
  };
  // In millimetres, size 5 gives 0.03 and is raised to 0.08, 20 gives 0.12, and 100 gives 0.6 and
  // is cut to 0.18. For inches the bounds are converted but the factor 0.006 is not.
  const Case cases[] = {
      {5.0f, false, 0.08f},   {20.0f, false, 0.12f}, {100.0f, false, 0.18f},
      {0.2f, true, 0.08f * 0.03937008f}, {1.0f, true, 0.006f}, {10.0f, true, 0.18f * 0.03937008f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(text_fill_tolerance(c.size, c.inch), c.tolerance) << c.size << (c.inch ? " in" : " mm");
  }
}

TEST(VCarveRegionPlan, PlanningRestoresTheCallersMultiplier) {
  const std::vector<Shape> shapes{circle(0, 0, 0.1f), square(0, 0, 1)};
  core::geometry::with_clipper_multiplier(3.0, [&] {
    const VCarvePlan p = plan(shapes, {0, 1}, true);
    // A failed ASSERT returns from the lambda only, which must return void for it to compile.
    ASSERT_EQ(p.raised_regions.size(), 1u);
    EXPECT_NEAR(total_area(p.raised_regions), 1.0 - M_PI * 0.01, 0.002);
    EXPECT_EQ(core::geometry::clipper_multiplier(), 3.0);
  });
}

}  // namespace region_plan_tests
}  // namespace core::gcode::vcarve
