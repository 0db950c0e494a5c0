#include "core/shape_geometry/fill_island_click.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace core::geometry::fill_tune {
namespace fill_island_click_tests {

using namespace core::drawing;
using core_types::units::Unit;

Ring square_ring(float half, bool clockwise = false) {
  Ring r{{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}};
  if (clockwise) std::reverse(r.begin(), r.end());
  return r;
}

IslandRing island_ring(const Ring& ring) {
  IslandRing out;
  for (Point p : ring) out.push_back({p.x, p.y});
  return out;
}

// A 20 × 20 square with a 10 × 10 hole, centred on the origin.
Shape framed_square() {
  Region region;
  region.components = {RegionComponent{square_ring(10), {square_ring(5, true)}}};
  Shape s("frame", 0, region);
  s.geometry_revision = 900001;
  return s;
}

float area_of(const IslandRing& ring) {
  float sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& a = ring[i];
    const auto& b = ring[(i + 1) % ring.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return std::fabs(sum / 2);
}

TEST(FillIslandClick, SelectedSquareWithAHole) {
  const std::vector<Shape> shapes{framed_square()};
  const std::vector<std::uint64_t> selected{0};

  // In the band: the square with its hole is switched off, then back.
  auto band = apply_manual_pocket_click(shapes, selected, {}, Unit::Millimeter, 7.5f, 0);
  ASSERT_TRUE(band);
  EXPECT_EQ(band->shape_index, 0u);
  EXPECT_EQ(band->selected, selected);
  ASSERT_EQ(band->switches.size(), 1u);
  EXPECT_FALSE(band->switches[0].add);
  EXPECT_NEAR(area_of(band->switches[0].exterior), 400, 1e-3);
  EXPECT_EQ(band->switches[0].holes.size(), 1u);
  auto again = apply_manual_pocket_click(shapes, selected, band->switches, Unit::Millimeter, 7.5f, 0);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->switches.empty());

  // In the hole: the hole is cleared too.
  auto hole = apply_manual_pocket_click(shapes, selected, {}, Unit::Millimeter, 0, 0);
  ASSERT_TRUE(hole);
  ASSERT_EQ(hole->switches.size(), 1u);
  EXPECT_TRUE(hole->switches[0].add);
  EXPECT_NEAR(area_of(hole->switches[0].exterior), 100, 1e-3);
  EXPECT_TRUE(hole->switches[0].holes.empty());
  // With the square switched off, the same click removes that switch.
  auto host_off = apply_manual_pocket_click(shapes, selected, band->switches, Unit::Millimeter, 0, 0);
  ASSERT_TRUE(host_off);
  EXPECT_TRUE(host_off->switches.empty());

  // On the outer boundary: not inside anything.
  EXPECT_FALSE(apply_manual_pocket_click(shapes, selected, {}, Unit::Millimeter, 10, 0));
  EXPECT_FALSE(apply_manual_pocket_click(shapes, selected, {}, Unit::Millimeter, 30, 0));
}

TEST(FillIslandClick, UnselectedShapesJoinTheSelection) {
  Shape big("big", 0, Circle{0, 0, 20});
  big.geometry_revision = 900002;
  Shape small("small", 0, Circle{0, 0, 5});
  small.geometry_revision = 900003;
  const std::vector<Shape> shapes{big, small};

  // Both hold the point: the smaller island wins.
  auto click = apply_manual_pocket_click(shapes, {}, {}, Unit::Millimeter, 1, 0);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->shape_index, 1u);
  EXPECT_EQ(click->selected, (std::vector<std::uint64_t>{1}));
  EXPECT_TRUE(click->switches.empty());  // its only fill polygon is the one clicked

  // A selected shape wins over a smaller unselected one.
  const std::vector<std::uint64_t> big_selected{0};
  auto selected_first = island_and_shape_at_click(shapes, Unit::Millimeter, big_selected, 1, 0);
  ASSERT_TRUE(selected_first);
  EXPECT_EQ(selected_first->first, 0u);
}

TEST(FillIslandClick, HitOfOneShape) {
  Shape c("c", 0, Circle{0, 0, 10});
  c.geometry_revision = 900004;
  const std::vector<Shape> shapes{c};
  const auto inside = hit_shape_fill(shapes, 0, Unit::Millimeter, 0, 0);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->add);
  EXPECT_NEAR(area_of(inside->exterior), 314.159f, 1.0f);
  EXPECT_FALSE(hit_shape_fill(shapes, 0, Unit::Millimeter, 10.5f, 0));  // within the margin, outside the fill
  EXPECT_FALSE(hit_shape_fill(shapes, 0, Unit::Millimeter, 50, 0));
  EXPECT_FALSE(hit_shape_fill(shapes, 5, Unit::Millimeter, 0, 0));
}

TEST(FillIslandClick, ToggleRemovesAMatchOrAppends) {
  std::vector<FillManualIsland> switches;
  const FillManualIsland island{island_ring(square_ring(5)), {}, true};
  toggle_fill_island(switches, island, false, Unit::Millimeter);
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_FALSE(switches[0].add);
  // Moved by less than 1 mm: still the same island.
  FillManualIsland moved = island;
  for (auto& p : moved.exterior) p.first += 0.5f;
  toggle_fill_island(switches, moved, true, Unit::Millimeter);
  EXPECT_TRUE(switches.empty());
}

TEST(FillIslandClick, IslandAtClickTakesTheSmallestRing) {
  const std::vector<IslandRing> rings{island_ring(square_ring(10)), island_ring(square_ring(3)),
                                      IslandRing{{0, 0}, {1, 0}}};
  auto island = island_at_click(rings, 0.5f, 0.5f);
  ASSERT_TRUE(island);
  EXPECT_NEAR(area_of(island->exterior), 36, 1e-4);
  EXPECT_FALSE(island_at_click(rings, 20, 0));
}

}  // namespace fill_island_click_tests
}  // namespace core::geometry::fill_tune
