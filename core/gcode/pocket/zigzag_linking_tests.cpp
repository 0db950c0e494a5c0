#include "core/gcode/pocket/zigzag_linking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core::gcode::pocket::zigzag {
namespace zigzag_linking_tests {

using core::geometry::RingF64;

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

const UnionSet kNoUnion;

TEST(ZigzagLinkTests, SampleCount) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    PointF64 a, b;
    double step;
    std::size_t n;
  };
  const Case cases[] = {
      {"zero length: four samples of one point", {1, 1}, {1, 1}, 0.1, 3},
      {"short axis-parallel", {0, 0}, {10, 0}, 1.0, 10},
      {"short axis-parallel, fine step", {0, 0}, {0, 10}, 0.01, 64},
      {"short axis-parallel, coarse step", {0, 0}, {10, 0}, 100.0, 3},
      {"long axis-parallel", {0, 0}, {30, 0}, 0.1, 128},
      {"long axis-parallel, coarse step", {0, 0}, {30, 0}, 100.0, 8},
      {"oblique", {0, 0}, {3, 4}, 1.0, 8},
      {"oblique, fine step", {0, 0}, {3, 4}, 0.01, 128},
      {"step not a number", {0, 0}, {10, 0}, nan, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(zigzag_segment_sample_count(c.a, c.b, c.step), c.n) << c.name;
}

TEST(ZigzagLinkTests, PointsAndSegments) {
  // A hole that touches the exterior along its left edge.
  const PolygonF64 region{rect(0, 0, 10, 10), {rect(0, 4, 2, 6)}};
  struct Case {
    const char* name;
    PointF64 a, b;
    bool inside;
  };
  const Case cases[] = {
      {"zero length inside", {5, 5}, {5, 5}, true},
      {"zero length outside", {11, 5}, {11, 5}, false},
      {"zero length inside the hole", {1, 5}, {1, 5}, false},
      {"on the hole's boundary", {2, 4.5}, {2, 5.5}, true},
      {"on the exterior where the hole touches it", {0, 4.5}, {0, 5.5}, true},
      {"across the hole", {1, 3}, {1, 7}, false},
      {"along the exterior", {0, 0}, {10, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zigzag_segment_fully_inside_pocket(region, c.a, c.b, 0.1), c.inside) << c.name;
    EXPECT_EQ(zigzag_segment_inside_link_discovery(region, kNoUnion, c.a, c.b, 0.1), c.inside) << c.name;
    EXPECT_EQ(zigzag_segment_inside_link_discovery(region, UnionSet{Polygons{}}, c.a, c.b, 0.1), c.inside)
        << c.name << " (empty union list)";
  }

  // A union set replaces the pocket; a union polygon without exterior
  // accepts nothing, the others still do.
  const UnionSet union_set{Polygons{PolygonF64{}, PolygonF64{rect(20, 0, 30, 10), {}}}};
  EXPECT_TRUE(zigzag_segment_inside_link_discovery(region, union_set, {21, 1}, {29, 9}, 0.1));
  EXPECT_FALSE(zigzag_segment_inside_link_discovery(region, union_set, {5, 5}, {6, 6}, 0.1));
  EXPECT_FALSE(zigzag_segment_fully_inside_pocket(PolygonF64{}, {5, 5}, {5, 5}, 0.1));
}

TEST(ZigzagLinkTests, StrictValidation) {
  const PolygonF64 region{rect(0, 0, 10, 10), {rect(4, 4, 6, 6)}};
  // Empty list: only start → end, and nothing at all when they are close.
  EXPECT_TRUE(zigzag_strict_validate_feed_link(region, kNoUnion, {}, {1, 1}, {9, 1}, 0.001f, 0.1));
  EXPECT_FALSE(zigzag_strict_validate_feed_link(region, kNoUnion, {}, {1, 5}, {9, 5}, 0.001f, 0.1));
  EXPECT_TRUE(zigzag_strict_validate_feed_link(region, kNoUnion, {}, {20, 20}, {20.0005f, 20}, 0.001f, 0.1));
  // Round the island.
  EXPECT_TRUE(zigzag_strict_validate_feed_link(region, kNoUnion, {{1, 8}, {9, 8}}, {1, 5}, {9, 5}, 0.001f, 0.1));
  // A waypoint within the minimum leg is skipped and the next leg starts from
  // the earlier point: (3, 3) → (9, 6.5) crosses the island.
  EXPECT_TRUE(zigzag_strict_validate_feed_link(region, kNoUnion, {{3, 6.5f}}, {3, 3}, {9, 6.5f}, 0.001f, 0.1));
  EXPECT_FALSE(zigzag_strict_validate_feed_link(region, kNoUnion, {{3, 6.5f}}, {3, 3}, {9, 6.5f}, 4.0f, 0.1));
}

TEST(ZigzagLinkTests, ChordCheck) {
  const PolygonF64 region{rect(0, 0, 10, 10), {rect(4, 4, 6, 6)}};
  const auto close = zigzag_chord_interior_waypoints(region, kNoUnion, 0, {20, 20}, {20, 20.000005}, 0.1);
  ASSERT_TRUE(close);
  EXPECT_TRUE(close->empty());
  const auto clear = zigzag_chord_interior_waypoints(region, kNoUnion, 0, {1, 1}, {9, 1}, 0.1);
  ASSERT_TRUE(clear);
  EXPECT_EQ(*clear, (std::vector<PointF64>{{9, 1}}));
  EXPECT_FALSE(zigzag_chord_interior_waypoints(region, kNoUnion, 0, {1, 5}, {9, 5}, 0.1));
  EXPECT_FALSE(zigzag_chord_interior_waypoints(region, kNoUnion, 0, {1, 4.5}, {9, 5.5}, 0.1));
}

TEST(ZigzagInPlaneLinks, Searches) {
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  // Nearly coincident ends outside the region: every leg too short to test.
  auto w = zigzag_in_plane_link_waypoints(square, kNoUnion, {}, {}, {20, 20}, {20.000009, 20.000015}, 0.1);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{20.000009f, 20.000015f}}));

  // An almost vertical link through an island that lies right of the middle:
  // the centroid is left of the link, so the link moves left until its
  // vertical leg runs along the island's wall.
  const PolygonF64 island{rect(0, 0, 10, 10), {rect(4.95, 4, 5.3, 6)}};
  w = zigzag_in_plane_link_waypoints(island, kNoUnion, {}, {}, {5, 2}, {5.0001, 8}, 0.1);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{4.95f, 2}, {4.95f, 8}, {5.0001f, 8}}));

  // A wide island: corners fail, the VHV bridges through the middle and the
  // ends fail; up to six candidate ordinates are tried in their own order,
  // so 9 is tried before the cheaper 8.
  const PolygonF64 wide{rect(0, 0, 10, 10), {rect(1, 3, 9, 7)}};
  w = zigzag_in_plane_link_waypoints(wide, kNoUnion, {9, 8, 1}, {}, {0.5, 4}, {9.5, 6}, 0.1);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{0.5f, 9}, {9.5f, 9}, {9.5f, 6}}));
  EXPECT_FALSE(zigzag_in_plane_link_waypoints(wide, kNoUnion, {}, {}, {2, 1}, {20, 5}, 0.1));
}

TEST(ZigzagInPlaneLinks, Helpers) {
  const PointF64 a{0, 0};
  const PointF64 b{10, 5};
  EXPECT_EQ(zigzag_vhv_waypoints(a, b, 5), (std::vector<PointF32>{{0, 5}, {10, 5}, {10, 5}}));
  EXPECT_EQ(zigzag_vhv_waypoints(a, {0.000005, 5}, 0), (std::vector<PointF32>{{0.000005f, 5}}));
  EXPECT_EQ(zigzag_hvh_waypoints(a, b, 3), (std::vector<PointF32>{{3, 0}, {3, 5}, {10, 5}}));
  EXPECT_EQ(shifted_link(a, b, {0.00005, 0}, {4, 5}, 1e-4), (std::vector<PointF32>{{4, 5}, {10, 5}}));

  // Costs of x: |x| + |10 − x| + 5, smallest between 0 and 10.
  const std::vector<double> six{30, -5, 2, 20, 12, 8};
  EXPECT_EQ(zigzag_pick_best_candidates_by_cost(six, a, b), six);
  const std::vector<double> seven{30, -5, 2, 20, 12, 8, 25};
  EXPECT_EQ(zigzag_pick_best_candidates_by_cost(seven, a, b), (std::vector<double>{2, 8, 12, -5, 20, 25}));
  EXPECT_EQ(zigzag_pick_best_ordinates_by_cost(seven, a, b), (std::vector<double>{2, 8, -5, 12, 20, 25}));

  std::vector<double> values;
  for (int i = 0; i < 200; ++i) values.push_back(i * 0.5);
  const auto sub = zigzag_subsample_sorted_f64(values, 128);
  ASSERT_FALSE(sub.empty());
  EXPECT_LE(sub.size(), 128u);
  EXPECT_EQ(sub.front(), 0.0);
  EXPECT_EQ(sub.back(), 99.5);
  EXPECT_EQ(zigzag_subsample_sorted_f64(values, 0).size(), 0u);
  EXPECT_EQ(zigzag_subsample_sorted_f64({1, 2}, 5), (std::vector<double>{1, 2}));
}

TEST(ZigzagBoundaryChains, ClosestPoints) {
  const std::vector<PointF64> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto [p, edge] = zigzag_closest_point_on_ring(square, 4, {0.1, -1});
  EXPECT_EQ(p, (PointF64{0.1, 0}));
  EXPECT_EQ(edge, 0u);
  std::tie(p, edge) = zigzag_closest_point_on_ring(square, 4, {-1, -1});
  EXPECT_EQ(p, (PointF64{0, 0}));
  EXPECT_EQ(edge, 0u) << "the first edge wins ties";
  const auto hit = zigzag_closest_on_all_rings({{{0, 0}, {1, 0}}, square, {{5, 5}, {6, 5}, {6, 6}}}, {0.5, 0.9});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ring, 1u);
  EXPECT_EQ(hit->edge, 2u);
  EXPECT_FALSE(zigzag_closest_on_all_rings({{{0, 0}, {1, 0}}}, {0, 0}));
  EXPECT_EQ(zigzag_polyline_len({{0, 0}, {3, 4}, {3, 5}}), 6.0);
  EXPECT_EQ(zigzag_polyline_len({{1, 1}}), 0.0);
}

TEST(ZigzagBoundaryChains, Chains) {
  const double inf = std::numeric_limits<double>::infinity();
  const PolygonF64 unit{rect(0, 0, 1, 1), {}};

  // Seeing each other: straight.
  auto w = zigzag_boundary_chain_waypoints(unit, kNoUnion, {0.1, 0.1}, {0.9, 0.9}, 0.05, 0.0, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{0.9f, 0.9f}}));

  // Only a band along the bottom and left edges may be crossed: the chain
  // goes the shorter way round, through the corner (0, 0).
  const UnionSet corner_band{Polygons{PolygonF64{
      {{0, 0}, {1, 0}, {1, 0.05}, {0.05, 0.05}, {0.05, 1}, {0, 1}, {0, 0}}, {}}}};
  w = zigzag_boundary_chain_waypoints(unit, corner_band, {0.1, 0}, {0, 0.2}, 0.01, 0.0, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{0, 0}, {0, 0.2f}}));

  // Both ways round equally long: forward.
  const UnionSet ring_band{Polygons{PolygonF64{rect(0, 0, 1, 1), {rect(0.1, 0.1, 0.9, 0.9)}}}};
  w = zigzag_boundary_chain_waypoints(unit, ring_band, {0.5, 0}, {0.5, 1}, 0.01, 0.0, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{1, 0}, {1, 1}, {0.5f, 1}}));

  // A notch 0.1 deep, shallower than the tolerance 0.15, in the bottom edge.
  const PolygonF64 notched{{{0, 0}, {4, 0}, {5, 0.1}, {6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {}};
  w = zigzag_boundary_chain_waypoints(notched, kNoUnion, {2, 0}, {8, 0}, 0.05, 0.15, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{8, 0}}));
  w = zigzag_boundary_chain_waypoints(notched, kNoUnion, {2, 0}, {8, 0}, 0.05, 0.15, 0.05);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{5, 0.1f}, {8, 0}}));
  // A negative tolerance keeps every bend.
  w = zigzag_boundary_chain_waypoints(notched, kNoUnion, {2, 0}, {8, 0}, 0.05, -1.0, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{4, 0}, {5, 0.1f}, {6, 0}, {8, 0}}));

  // A nearest to an island, B to the exterior: the chain follows the
  // exterior, and fails when a second island stops A reaching it.
  const PolygonF64 islands{rect(0, 0, 10, 10), {rect(2, 2, 8, 8)}};
  w = zigzag_boundary_chain_waypoints(islands, kNoUnion, {5, 1.9}, {9.5, 5}, 0.05, 0.15, inf);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (std::vector<PointF32>{{5, 0}, {10, 0}, {10, 5}, {9.5f, 5}}));
  const PolygonF64 blocked{rect(0, 0, 10, 10), {rect(2, 2, 8, 8), rect(4, 0.5, 6, 1.5)}};
  EXPECT_FALSE(zigzag_boundary_chain_waypoints(blocked, kNoUnion, {5, 1.9}, {9.5, 5}, 0.05, 0.15, inf));
}

}  // namespace zigzag_linking_tests
}  // namespace core::gcode::pocket::zigzag
