#include "core/gcode/pocket/region_matching.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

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

TEST(FinishingComponentHolding, PairsARegionWithTheComponentAroundIt) {
  // A comb of centres: a 1 × 1 mm roughing region at the back, narrow teeth
  // far longer than it. The area comparison finds the pairing implausible;
  // the region still lies wholly inside the comb.
  const PolygonF64 comb{{{0, 0}, {0.2, 0}, {0.2, 40}, {1, 40}, {1, 0}, {1.2, 0}, {1.2, 41}, {0, 41}, {0, 0}}, {}};
  const PolygonF64 back{rect(0.1, 40.0, 1.0, 0.9), {}};
  // A C-shaped region whose centre lies outside it, in its notch.
  const PolygonF64 c_region{{{0, 0}, {20, 0}, {20, 4}, {4, 4}, {4, 16}, {20, 16}, {20, 20}, {0, 20}, {0, 0}}, {}};
  struct Case {
    const char* name;
    PolygonF64 rough;
    Polygons finishing;
    std::optional<std::size_t> holder;
  };
  const Case cases[] = {
      {"small region in a long comb, after a component elsewhere", back,
       {PolygonF64{rect(50, 0, 5, 5), {}}, comb}, 1u},
      {"C-shaped region whose centre lies in the component in its notch", c_region,
       {PolygonF64{rect(5, 5, 14, 10), {}}, PolygonF64{rect(-1, -1, 22, 22), {rect(4.5, 4.5, 16, 11)}}}, 1u},
      {"region on its component's boundary (no stock)", PolygonF64{rect(0, 0, 10, 10), {}},
       {PolygonF64{rect(0, 0, 10, 10), {}}}, 0u},
      {"region outside every component", back, {PolygonF64{rect(50, 0, 5, 5), {}}}, std::nullopt},
      {"no components", back, {}, std::nullopt},
      {"region without points", PolygonF64{}, {comb}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finishing_component_holding(c.rough, c.finishing), c.holder) << c.name;
  }
  // The area rule alone turns the comb's pairing down.
  EXPECT_FALSE(pocket_finish_index_for_rough_region(back, {comb}).plausible);
}

}  // namespace region_matching_tests
}  // namespace core::gcode::pocket
