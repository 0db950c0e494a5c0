/*
 * Checks nesting, filtering, ordering and the finishing offset on small shapes whose areas and
 * centroids can be worked out by hand. Nesting and filtering are first tested alone, then together
 * through the functions that chain them. Rings are fed in as separate exteriors, so a hole can be
 * recognised only by where it lies.
 */
#include "core/gcode/pocket/offset_components.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/gcode/pocket/robust_offset.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace offset_components_tests {

// Closed ring, counter-clockwise as long as x0 < x1 and y0 < y1.
RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Loose rings, one clipping polygon each, as offsets return them.
ClipperPolygons loose(const std::vector<RingF64>& rings) {
  ClipperPolygons out;
  for (const RingF64& r : rings) {
    ClipperPolygons p = core::geometry::polygon_to_clipper_polygons(PolygonF64{r, {}});
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

TEST(OffsetComponents, NestingByContainment) {
  // Outline with a hole.
  Polygons c = pocket_clipper_polys_to_geo_components(loose({rect(0, 0, 100, 100), rect(20, 20, 80, 80)}));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].holes.size(), 1u);
  EXPECT_NEAR(core::geometry::polygon_area(c[0]), 10000.0 - 3600.0, 1e-6);

  // An island inside the hole is not emitted.
  c = pocket_clipper_polys_to_geo_components(
      loose({rect(40, 40, 60, 60), rect(0, 0, 100, 100), rect(20, 20, 80, 80)}));
  // The island comes first in the input, so the result cannot depend on rings arriving from the
  // outside in. Its 400 would show up in the area below if it were emitted.
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].holes.size(), 1u);
  EXPECT_NEAR(core::geometry::polygon_area(c[0]), 6400.0, 1e-6);

  // Equal areas never parent each other, even overlapping.
  c = pocket_clipper_polys_to_geo_components(loose({rect(0, 0, 10, 10), rect(1, 1, 11, 11)}));
  // Both squares measure 100 and each holds the other's centroid, so only the area margin keeps
  // them apart.
  EXPECT_EQ(c.size(), 2u);

  // A thin C inside a thick C: its centroid falls in the container's notch,
  // outside the container, and it is still parented through its vertices.
  const RingF64 thick{{0, 0}, {50, 0}, {50, 10}, {10, 10}, {10, 40}, {50, 40}, {50, 50}, {0, 50}, {0, 0}};
  const RingF64 thin{{1, 1}, {49, 1}, {49, 3}, {3, 3}, {3, 47}, {49, 47}, {49, 49}, {1, 49}, {1, 1}};
  // The areas are 1300 and 280. The thin ring's centroid is near (17.8, 25), inside the notch that
  // spans x 10 to 50 and y 10 to 40, while its first vertex (1, 1) lies within the thick ring.
  c = pocket_clipper_polys_to_geo_components(loose({thick, thin}));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].holes.size(), 1u);

  EXPECT_TRUE(pocket_clipper_polys_to_geo_components({}).empty());
  // A single ring takes the branch that skips nesting.
  EXPECT_EQ(pocket_clipper_polys_to_geo_components(loose({rect(0, 0, 5, 5)})).size(), 1u);
}

TEST(OffsetComponents, RoughingFilter) {
  const Bounds bounds{0, 0, 10, 10};
  const double side = std::sqrt(0.049);
  struct Case {
    const char* name;
    PolygonF64 component;
    double reference_area;
    float unit_scale;
    bool passes;
  };
  // Each case sits just to one side of a limit. 99.8 × 1.001 is about 99.9, below the component's
  // 100. The margin is 0.5 in millimetres and about 0.0197 in inches, where 0.6 mm is about 0.0236
  // and 0.4 mm about 0.0157. The poking shapes have areas well within range, so the bounds alone
  // decide.
  const Case cases[] = {
      {"0.049 mm²", {rect(5, 5, 5 + side, 5 + side), {}}, 100, 1.0f, false},
      {"0.051 mm²", {rect(5, 5, 5 + std::sqrt(0.051), 5 + std::sqrt(0.051)), {}}, 100, 1.0f, true},
      {"above 1.001 × the reference", {rect(0, 0, 10, 10), {}}, 99.8, 1.0f, false},
      {"pokes 0.6 outside", {rect(-0.6, 2, 3, 4), {}}, 100, 1.0f, false},
      {"pokes 0.4 outside", {rect(-0.4, 2, 3, 4), {}}, 100, 1.0f, true},
      {"pokes 0.4 above", {rect(2, 2, 3, 10.4), {}}, 100, 1.0f, true},
      {"inch: pokes 0.6 mm outside", {rect(-0.6 / 25.4, 2, 3, 4), {}}, 100, 0.03937008f, false},
      {"inch: pokes 0.4 mm outside", {rect(-0.4 / 25.4, 2, 3, 4), {}}, 100, 0.03937008f, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(pocket_component_passes_roughing_filter(k.component, bounds, k.reference_area, k.unit_scale), k.passes)
        << k.name;
  }
}

TEST(OffsetComponents, FilteredComponentsComeOutByCentroid) {
  core::gcode::gcode::GCodeConfig config;
  config.unit = core_types::units::Unit::Millimeter;
  const PolygonF64 reference{rect(0, 0, 100, 100), {}};
  // The rings are disjoint, so each forms its own component. The last one's area of 121 is
  // acceptable, but its corner at 101 passes the limit of 100.5.
  const ClipperPolygons result = loose({rect(60, 10, 70, 20), rect(10, 60, 20, 70), rect(10, 10, 20, 20),
                                        rect(40, 40, 40.1, 40.1),  // 0.01 mm²: debris
                                        rect(90, 90, 101, 101)});  // leaks out of the reference
  const Polygons c = pocket_filtered_offset_components(result, reference, config);
  ASSERT_EQ(c.size(), 3u);
  auto centre = [](const PolygonF64& p) { return *polygon_centre(p); };
  // The two components at x 15 tie and are ordered by y, 15 before 65; the one at x 65 follows
  // although it is lower than the second.
  EXPECT_NEAR(centre(c[0]).x, 15, 1e-9);
  EXPECT_NEAR(centre(c[0]).y, 15, 1e-9);
  EXPECT_NEAR(centre(c[1]).x, 15, 1e-9);
  EXPECT_NEAR(centre(c[1]).y, 65, 1e-9);
  EXPECT_NEAR(centre(c[2]).x, 65, 1e-9);
  // An empty reference yields nothing, even with usable rings.
  EXPECT_TRUE(pocket_filtered_offset_components(result, PolygonF64{}, config).empty());
}

TEST(OffsetComponents, FinishToolCentreComponents) {
  core::gcode::gcode::GCodeConfig config;
  config.unit = core_types::units::Unit::Millimeter;
  config.cutter_diameter = 6;
  // Two rooms joined by a narrow door: two components, left one first.
  const PolygonF64 rooms{{{0, 0}, {20, 0}, {20, 8}, {24, 8}, {24, 0}, {44, 0}, {44, 20}, {24, 20}, {24, 12},
                          {20, 12}, {20, 20}, {0, 20}, {0, 0}},
                         {}};
  // The centre must stay 3 from every wall, and the door is 4 wide, so no path leads through it.
  // The centroids end up near x 10 and x 34.
  const Polygons c = pocket_finish_tool_center_components(rooms, config);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_LT(polygon_centre(c[0])->x, polygon_centre(c[1])->x);
  // Too narrow for the cutter, fallback included.
  EXPECT_TRUE(pocket_finish_tool_center_components(PolygonF64{rect(0, 0, 5, 40), {}}, config).empty());
}

}  // namespace offset_components_tests
}  // namespace core::gcode::pocket
