#include "core/gcode/pocket/region_matching.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace core::gcode::pocket {
namespace region_matching_tests {

RingF64 rect(double x0, double y0, double w, double h) {
  return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

PolygonF64 square_of_area(double area, double cx, double cy) {
  const double s = std::sqrt(area);
  return {rect(cx - s / 2, cy - s / 2, s, s), {}};
}

TEST(LooselySameOffsetRing, AreaAndCentreTolerances) {
  struct Case {
    const char* name;
    PolygonF64 a, b;
    bool same;
  };
  const Case cases[] = {
      {"100 and 107 mm², centres 0.5 apart", square_of_area(100, 0, 0), square_of_area(107, 0.5, 0), true},
      {"100 and 109 mm², centres 0.5 apart", square_of_area(100, 0, 0), square_of_area(109, 0.5, 0), false},
      {"equal areas, centres 1.1 apart", square_of_area(100, 0, 0), square_of_area(100, 1.1, 0), false},
      {"two rings without area", {{{0, 0}, {1, 1}, {2, 2}, {0, 0}}, {}}, {{{50, 50}, {60, 60}, {50, 50}}, {}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(polygons_loosely_same_offset_ring(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(polygons_loosely_same_offset_ring(c.b, c.a), c.same) << c.name << " (swapped)";
  }
}

TEST(FinishIndexForRoughRegion, ChoosesTheSmallestHoldingComponent) {
  const PolygonF64 rough{rect(45, 45, 10, 10), {}};  // centre (50, 50), area 100
  const Polygons nested{PolygonF64{rect(0, 0, 100, 100), {}}, PolygonF64{rect(40, 40, 20, 20), {}},
                        PolygonF64{rect(200, 0, 10, 10), {}}};
  EXPECT_EQ(pocket_finish_index_for_rough_region(rough, nested), (FinishChoice{1, true}));

  // Only the large one holds the centre: chosen, but 10000 > 4 × 100 + 2.
  const Polygons large_only{PolygonF64{rect(200, 0, 10, 10), {}}, PolygonF64{rect(0, 0, 100, 100), {}}};
  EXPECT_EQ(pocket_finish_index_for_rough_region(rough, large_only), (FinishChoice{1, false}));

  // A hole around the centre disqualifies its component.
  const Polygons holed{PolygonF64{rect(0, 0, 100, 100), {rect(48, 48, 4, 4)}}};
  FinishChoice choice = pocket_finish_index_for_rough_region(rough, holed);
  EXPECT_EQ(choice.index, 0u);

  EXPECT_EQ(pocket_finish_index_for_rough_region(rough, {}), (FinishChoice{0, false}));
}

TEST(FinishIndexForRoughRegion, NearestCentreWhenNoneHoldsIt) {
  // A C-shaped region whose centroid lies in its own notch.
  const PolygonF64 c_region{{{0, 0}, {20, 0}, {20, 4}, {4, 4}, {4, 16}, {20, 16}, {20, 20}, {0, 20}, {0, 0}}, {}};
  const Polygons parts{PolygonF64{rect(100, 100, 5, 5), {}}, PolygonF64{rect(0, 0, 3, 20), {}}};
  EXPECT_EQ(pocket_finish_index_for_rough_region(c_region, parts), (FinishChoice{1, true}));
  // Farther than 0.75 × 20 from the centre: not plausible.
  const Polygons far{PolygonF64{rect(100, 100, 5, 5), {}}, PolygonF64{rect(40, 0, 3, 20), {}}};
  EXPECT_EQ(pocket_finish_index_for_rough_region(c_region, far), (FinishChoice{1, false}));
}

}  // namespace region_matching_tests
}  // namespace core::gcode::pocket
