/*
 * Checks the retry over arc tolerances, the search for the largest step and the conversion of
 * results back to float polygons. A scripted inflater stands in for the clipping library where the
 * exact tolerances and distances asked for matter, and one search runs on the library itself with
 * a real square. The remaining tests feed small shapes with known areas through the conversion,
 * the area window and the circle builder.
 */
#include "core/gcode/pocket/robust_offset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "core/geometry/convert.hpp"

namespace core::gcode::pocket {
namespace robust_offset_tests {

RingF64 square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
}

ClipperPolygons paths_of(const RingF64& ring) {
  return core::geometry::polygon_to_clipper_polygons(PolygonF64{ring, {}});
}

// An inflater that answers like a region which survives offsets down to
// `deepest` (in magnitude) and only at arc tolerances of at least
// `finest_tolerance`, and records what it was asked.
struct FakeInflater {
  // With both defaults each finite offset succeeds at its first tolerance.
  explicit FakeInflater(double deepest_ = INFINITY, double finest_tolerance_ = 0.0)
      : deepest(deepest_), finest_tolerance(finest_tolerance_) {}
  double deepest;
  double finest_tolerance;
  std::vector<double> tolerances;
  // A set, so the six tolerance retries of one distance count once. It shows which distances were
  // asked for, not their order.
  std::set<double> deltas;
  Inflater fn() {
    // Captures this, so the fake must outlive the function it hands out.
    return [this](const ClipperPolygons&, double delta, double, double tol) {
      tolerances.push_back(tol);
      deltas.insert(delta);
      if (std::fabs(delta) > deepest || tol < finest_tolerance) return ClipperPolygons{};
      // The same unit square whatever the delta; only its not being empty carries meaning.
      return paths_of(square(0, 0, 1));
    };
  }
};

TEST(TryClipperInflate, RetriesWithOtherArcTolerances) {
  const ClipperPolygons region = paths_of(square(0, 0, 10));
  {
    FakeInflater fake(INFINITY, 0.02);
    // 0.01 lies below the finest tolerance and fails; 0.02 equals it and succeeds, which ends the
    // retries.
    EXPECT_FALSE(try_clipper_inflate(region, -1, 2, 0.01, fake.fn()).empty());
    EXPECT_EQ(fake.tolerances, (std::vector<double>{0.01, 0.02}));
  }
  {
    FakeInflater fake(INFINITY, 1.0);
    // The coarsest retry, 8 × 0.01 = 0.08, is still below 1.0, so all six factors are used up in
    // their order.
    EXPECT_TRUE(try_clipper_inflate(region, -1, 2, 0.01, fake.fn()).empty());
    EXPECT_EQ(fake.tolerances, (std::vector<double>{0.01, 0.02, 0.04, 0.08, 0.005, 0.0025}));
  }
  {
    FakeInflater fake;
    try_clipper_inflate(region, -1, 2, NAN, fake.fn());
    EXPECT_EQ(fake.tolerances, (std::vector<double>{1e-6}));
  }
}

TEST(TryClipperInflateLargestStep, SearchOrder) {
  const ClipperPolygons region = paths_of(square(0, 0, 10));
  {
    FakeInflater fake;
    EXPECT_FALSE(try_clipper_inflate_largest_step(region, 0.0, 2, 0.01, 0.1, fake.fn()));
    // No recorded delta shows that the zero offset returns before the inflater is called.
    EXPECT_TRUE(fake.deltas.empty());
  }
  {
    // Survives 0.9999 of the delta: that result, without a bisection.
    FakeInflater fake(4.0 * 0.99995);
    // The limit is 3.9998. The steps 3.99999996 and 3.999996 lie above it and come back empty,
    // while 3.9996 passes.
    auto r = try_clipper_inflate_largest_step(region, -4.0, 2, 0.01, 0.1, fake.fn());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->distance, -4.0 * 0.9999);
    EXPECT_FALSE(r->polygons.empty());
    // A bisection would have added the minimum step, -0.1, to the set.
    EXPECT_EQ(fake.deltas, (std::set<double>{-4.0, -4.0 * 0.99999999, -4.0 * 0.999999, -4.0 * 0.9999}));
  }
  {
    // Even the minimum step empties the region.
    FakeInflater fake(0.05);
    EXPECT_FALSE(try_clipper_inflate_largest_step(region, -4.0, 2, 0.01, 0.1, fake.fn()));
  }
  {
    // Bisection between the minimum step and the delta.
    FakeInflater fake(2.5);
    auto r = try_clipper_inflate_largest_step(region, -4.0, 2, 0.01, 0.1, fake.fn());
    ASSERT_TRUE(r);
    EXPECT_LE(-r->distance, 2.5);
    // The search stops once its bounds are within 0.000401 of each other with 2.5 between them, so
    // the result falls short by no more than that.
    EXPECT_NEAR(-r->distance, 2.5, 4.0 * 1e-4 + 1e-6);
  }
  {
    // Growing works the same way, with the sign kept.
    FakeInflater fake(2.5);
    auto r = try_clipper_inflate_largest_step(region, 4.0, 2, 0.01, 0.1, fake.fn());
    ASSERT_TRUE(r);
    EXPECT_GT(r->distance, 2.4);
  }
}

TEST(TryClipperInflateLargestStep, RealSquareSurvivesJustUnderHalfItsSide) {
  // Uses the default inflater. A square of side 10 vanishes at an inset of 5, so -6 and the three
  // steps close to it fail, and the bisection from 1 to 6 has to settle just short of 5.
  auto r = try_clipper_inflate_largest_step(paths_of(square(0, 0, 10)), -6.0, 2, 0.01, 1.0);
  ASSERT_TRUE(r);
  EXPECT_LT(r->distance, -4.9);
  EXPECT_GE(r->distance, -5.0);
  EXPECT_FALSE(r->polygons.empty());
}

TEST(ClipperPolygonToGeoRings, DropsShortPathsAndTinyRings) {
  using core::geometry::ClipperPath;
  const ClipperPath two{{{0, 0}, {1000, 0}}, true};
  const ClipperPath tiny{{{0, 0}, {1, 0}, {0, 1}}, true};  // 0.00005 mm²
  // 1000 integer units come back as 10 mm, which gives the area of 100 checked below.
  const ClipperPath big{{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true};
  EXPECT_TRUE(clipper_polygon_to_geo_rings({two}).empty());
  EXPECT_EQ(clipper_polygon_to_geo_rings({tiny}).size(), 1u);  // above 1e-9 mm²
  // Three points pass the count test, but the repeated one leaves no area, so the area test drops
  // the ring.
  const ClipperPath tinier{{{0, 0}, {1, 0}, {1, 0}}, true};
  EXPECT_TRUE(clipper_polygon_to_geo_rings({tinier}).empty());
  // A hole path becomes a polygon of its own, closed exactly.
  Polygons rings = clipper_polygon_to_geo_rings({big, tiny});
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].exterior.front(), rings[0].exterior.back());
  EXPECT_NEAR(core::geometry::polygon_area(rings[0]), 100.0, 1e-9);
}

TEST(CollectOffsetPolygons, AreaWindowAgainstTheReference) {
  ClipperPolygons result = paths_of(square(0, 0, 10));
  const ClipperPolygons small = paths_of(square(20, 0, 2));
  result.insert(result.end(), small.begin(), small.end());
  const Bounds unused{};
  EXPECT_EQ(collect_offset_polygons_from_inflate_result(result, unused, false, 100.0, 1.0f).size(), 2u);
  // The limit is now 99.8998, so the square of area 100 goes and the one of area 4 stays.
  Polygons kept = collect_offset_polygons_from_inflate_result(result, unused, false, 99.8, 1.0f);
  ASSERT_EQ(kept.size(), 1u);  // 100 > 1.001 × 99.8
  EXPECT_NEAR(core::geometry::polygon_area(kept[0]), 4.0, 1e-9);
}

TEST(PolygonOuterFilledDiskArea, IgnoresHolesAndClosesTheRing) {
  // The outer ring is given open, and the hole of area 1 must not reduce the 16.
  PolygonF64 p{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {square(1, 1, 1)}};
  EXPECT_DOUBLE_EQ(polygon_outer_filled_disk_area(p), 16.0);
  EXPECT_DOUBLE_EQ(polygon_outer_filled_disk_area(PolygonF64{}), 0.0);
}

TEST(CircleToolCenterPolygon, AtLeastTwelveSegments) {
  // 0 and 5 are raised to 12 segments; 12 and 20 are used as given.
  for (std::uint64_t n : {0u, 5u, 12u, 20u}) {
    const PolygonF64 c = circle_tool_center_polygon(n, 1, 2, 3);
    const std::uint64_t m = std::max<std::uint64_t>(n, 12);
    const double a = 2 * std::numbers::pi / static_cast<double>(m);
    EXPECT_EQ(c.exterior.front(), c.exterior.back()) << n;
    // Closing may or may not add a point after the last computed one, so both sizes are accepted.
    EXPECT_GE(c.exterior.size(), m + 1) << n;
    EXPECT_LE(c.exterior.size(), m + 2) << n;
    EXPECT_NEAR(c.exterior[1].x, 1 + 3 * std::cos(a), 1e-12) << n;
    EXPECT_NEAR(c.exterior[1].y, 2 + 3 * std::sin(a), 1e-12) << n;
  }
}

}  // namespace robust_offset_tests
}  // namespace core::gcode::pocket
