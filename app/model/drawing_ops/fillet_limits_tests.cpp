#include "app/model/drawing_ops/fillet_limits.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace app::drawing_ops {
namespace fillet_limits_tests {

using core::drawing::CornerMap;

TEST(FilletCap, CornerOfASquareWithAndWithoutNeighbours) {
  // Corner (0, 10) of the square 0..10, neighbours (0, 0) and (10, 10), the
  // diagonal corner beyond both.
  const PointF32 diagonal{10, 0};
  struct Case {
    const char* name;
    float rb;
    float rd;
    float expected;
  };
  const Case cases[] = {
      {"free edges", 0.0f, 0.0f, 4.1421356f},
      {"both neighbours at 3", 3.0f, 3.0f, 2.8994949f},
      {"one neighbour at 3", 3.0f, 0.0f, 2.8994949f},
      {"neighbour uses the whole edge", 10.0f, 0.0f, 0.0f},
      {"neighbour beyond the edge", 12.0f, 0.0f, 0.0f},
      {"negative neighbour counts as none", -3.0f, 0.0f, 4.1421356f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ui_cap_fillet_with_neighbors(diagonal, {0, 0}, {0, 10}, {10, 10}, diagonal, c.rb, c.rd), c.expected,
                1e-4f)
        << c.name;
  }
}

TEST(FilletCap, StraightFoldedAndDegenerateCornersHaveNone) {
  struct Case {
    const char* name;
    PointF32 b;
    PointF32 c;
    PointF32 d;
  };
  const Case cases[] = {
      {"straight through", {0, 0}, {5, 0}, {10, 0}},
      {"folded back", {0, 0}, {5, 0}, {1, 0}},
      {"previous neighbour on the corner", {5, 5}, {5, 5}, {10, 0}},
      {"both neighbours on the corner", {5, 5}, {5, 5}, {5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui_cap_fillet_with_neighbors({-5, 3}, c.b, c.c, c.d, {12, 7}, 0.0f, 0.0f), 0.0f) << c.name;
  }
}

TEST(FilletCap, PolygonTakesTheLeastOverPickedCornersInRange) {
  // A square standing on a vertex: vertex radius 10 gives sides of 10·√2.
  const float side = 10.0f * 1.4142135f;
  const float free_cap = side * 0.70710677f / 1.70710677f;
  EXPECT_NEAR(ui_min_fillet_cap_polygon(4, 10.0f, {}, {0}), free_cap, 1e-3f);
  // Vertex 1 carries a fillet of 3: corner 0 and corner 2 lose 3 of the
  // shared edge; corner 3 keeps its edges free.
  const CornerMap<float> radii{{1, 3.0f}};
  const float beside = (side - 3.0f) * 0.70710677f / 1.70710677f;
  EXPECT_NEAR(ui_min_fillet_cap_polygon(4, 10.0f, radii, {3}), free_cap, 1e-3f);
  EXPECT_NEAR(ui_min_fillet_cap_polygon(4, 10.0f, radii, {0, 3}), beside, 1e-3f);
  EXPECT_NEAR(ui_min_fillet_cap_polygon(4, 10.0f, radii, {3, 7, 2}), beside, 1e-3f);
  EXPECT_EQ(ui_min_fillet_cap_polygon(4, 10.0f, radii, {4, 9}), kNoFilletLimit);
  EXPECT_EQ(ui_min_fillet_cap_polygon(2, 10.0f, {}, {0}), kNoFilletLimit);
  EXPECT_EQ(ui_min_fillet_cap_polygon(0, 10.0f, {}, {0}), kNoFilletLimit);
}

TEST(FilletCap, OpenPolylineCapsOnlyInteriorPoints) {
  const std::vector<PointF32> points{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  EXPECT_NEAR(ui_min_fillet_cap_polyline(points, {}, {1}), 4.1421356f, 1e-4f);
  EXPECT_EQ(ui_min_fillet_cap_polyline(points, {}, {0}), kNoFilletLimit);
  EXPECT_EQ(ui_min_fillet_cap_polyline(points, {}, {3, 8}), kNoFilletLimit);
  // The next point is interior and carries 3: it takes 3 of edge 1–2.
  EXPECT_NEAR(ui_min_fillet_cap_polyline(points, {{2, 3.0f}}, {1}), 2.8994949f, 1e-4f);
  // An end point's radius is no fillet and takes nothing.
  EXPECT_NEAR(ui_min_fillet_cap_polyline(points, {{0, 3.0f}, {3, 3.0f}}, {1, 2}), 4.1421356f, 1e-4f);
  const std::vector<PointF32> straight{{0, 0}, {5, 0}, {10, 0}};
  EXPECT_EQ(ui_min_fillet_cap_polyline(straight, {}, {1}), 0.0f);
  const std::vector<PointF32> two{{0, 0}, {5, 0}};
  EXPECT_EQ(ui_min_fillet_cap_polyline(two, {}, {0, 1}), kNoFilletLimit);
}

TEST(FilletCap, ClosedPolylineTreatsTheRepeatedPointAsCornerZero) {
  const std::vector<PointF32> ring{{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}};
  const CornerMap<float> radii{{1, 3.0f}};
  const float at_zero = ui_min_fillet_cap_polyline(ring, radii, {0});
  EXPECT_NEAR(at_zero, 2.8994949f, 1e-4f);
  EXPECT_EQ(ui_min_fillet_cap_polyline(ring, radii, {4}), at_zero);
  // Corner 0's neighbours wrap: point 3 before it, point 1 after it.
  EXPECT_NEAR(ui_min_fillet_cap_polyline(ring, {{3, 3.0f}, {1, 3.0f}}, {0}), 2.8994949f, 1e-4f);
  // Three points with the first repeated are an open chain.
  const std::vector<PointF32> short_ring{{0, 0}, {10, 0}, {0, 0}};
  EXPECT_EQ(ui_min_fillet_cap_polyline(short_ring, {}, {0}), kNoFilletLimit);
}

TEST(FilletCap, SquareRadiiSettleBesideEachOther) {
  struct Case {
    const char* name;
    std::array<float, 4> radii;
    float width;
    float height;
    float rotation;
    std::array<float, 4> expected;
  };
  const float cap = 4.1421356f;
  const Case cases[] = {
      {"radii that fit stay", {1, 2, 3, 0}, 10, 10, 0, {1, 2, 3, 0}},
      {"negative radii become 0", {-1, 2, -5, 0}, 10, 10, 0, {0, 2, 0, 0}},
      {"zero height", {1, 2, 3, 4}, 10, 0, 0, {0, 0, 0, 0}},
      {"negative width", {1, 2, 3, 4}, -10, 10, 0, {0, 0, 0, 0}},
      {"one huge corner", {50, 0, 0, 0}, 10, 10, 0, {cap, 0, 0, 0}},
      {"one huge corner turned", {50, 0, 0, 0}, 10, 10, 33, {cap, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> out = clamp_square_corner_radii_for_ui(c.radii, 3, -2, c.width, c.height, c.rotation);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-3f) << c.name << " corner " << i;
  }
}

TEST(FilletCap, OversizedSquareRadiiSettleWithinThePasses) {
  // Every corner starts far too large: the first corners of the first pass
  // find their edges used up by their neighbours and drop to 0, the last
  // takes what the short side of 8 allows; radii never grow back.
  const std::array<float, 4> out = clamp_square_corner_radii_for_ui({100, 100, 100, 100}, 0, 0, 20, 8, 15);
  const float short_side_cap = 8.0f * 0.70710677f / 1.70710677f;
  const std::array<float, 4> expected{0, 0, 0, short_side_cap};
  const std::array<PointF32, 4> corners = square_corner_points(0, 0, 20, 8, 15);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i], expected[i], 1e-3f) << i;
    EXPECT_LE(out[i], square_corner_cap(corners, out, i) + 1e-4f) << i;
  }
  // Two large neighbours on one side: the first is capped beside the
  // second's 9, the second then fits in what the first left.
  const std::array<float, 4> pair = clamp_square_corner_radii_for_ui({9, 9, 0, 0}, 0, 0, 20, 20, 0);
  const float first = 11.0f * 0.70710677f / 1.70710677f;
  EXPECT_NEAR(pair[0], first, 1e-3f);
  EXPECT_NEAR(pair[1], (20.0f - first) * 0.70710677f / 1.70710677f, 1e-3f);
}

}  // namespace fillet_limits_tests
}  // namespace app::drawing_ops
