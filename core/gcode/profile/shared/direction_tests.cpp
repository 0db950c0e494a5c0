#include "core/gcode/profile/shared/direction.hpp"

#include <gtest/gtest.h>

namespace core::gcode::profile::shared::direction {
namespace direction_tests {

// A clockwise square of side 10, closed (last = first).
const std::vector<PointF32> kSquare{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

struct Request {
  std::vector<PointF32> path = kSquare;
  CornerRadii radii;
  CornerTypes types;
  bool use_default_radius = false;
  bool closed = true;
  std::optional<std::vector<PointF32>> contour;
  bool use_contour = false;
  ProfileType side = ProfileType::Inside;
  bool contour_clockwise = true;
  std::optional<std::uint64_t> start_index;
  float default_radius = 0.0f;
  PointF32 start_position;

  AdjustedStart run() const {
    return calculate_adjusted_start_and_reorder_points(path, radii, types, use_default_radius, closed, contour,
                                                       use_contour, side, contour_clockwise, start_index,
                                                       default_radius, start_position, 1.0f);
  }
};

TEST(AdjustedStart, ClosedSquareRotatedToTheStartVertex) {
  Request r;
  r.start_index = 2;
  const AdjustedStart a = r.run();
  EXPECT_EQ(a.points, (std::vector<PointF32>{kSquare[2], kSquare[3], kSquare[0], kSquare[1], kSquare[2]}));
  EXPECT_EQ(a.start, kSquare[2]);
  EXPECT_TRUE(a.radii.empty());
}

TEST(AdjustedStart, RadiusEntriesFollowTheRotation) {
  Request r;
  r.start_index = 2;
  r.radii = {{3, 1.5f}, {0, 2.0f}, {4, 9.0f}};  // 4 is the closing duplicate: dropped
  EXPECT_EQ(r.run().radii, (CornerRadii{{1, 1.5f}, {2, 2.0f}}));
}

TEST(AdjustedStart, RoundedStartVertexIsLeftAtTheEndOfItsArc) {
  Request r;
  r.start_index = 2;
  r.use_default_radius = true;
  r.default_radius = 1.0f;
  // Vertex 2 (10, 10) leads on to (10, 0): one unit along that edge.
  const AdjustedStart a = r.run();
  EXPECT_NEAR(a.start.x, 10.0f, 1e-5f);
  EXPECT_NEAR(a.start.y, 9.0f, 1e-5f);
  // An explicit radius entry wins over the default.
  r.radii = {{2, 2.0f}};
  EXPECT_NEAR(r.run().start.y, 8.0f, 1e-5f);
}

TEST(AdjustedStart, StartPositionPicksTheNearestVertex) {
  struct Case {
    const char* name;
    PointF32 position;
    PointF32 expected_first;
  };
  const Case cases[] = {
      {"nearer vertex 1", {1, 7}, {0, 10}},
      {"tie between vertices 1 and 2", {5, 10}, {0, 10}},
      {"at vertex 3", {10, 0}, {10, 0}},
  };
  for (const Case& c : cases) {
    Request r;
    r.start_position = c.position;
    EXPECT_EQ(r.run().points.front(), c.expected_first) << c.name;
  }
}

TEST(AdjustedStart, TwoPointsComeBackUnchanged) {
  Request r;
  r.path = {{0, 0}, {5, 0}};
  r.radii = {{1, 2.0f}};
  r.start_position = {3, 3};
  r.start_index = 1;
  const AdjustedStart a = r.run();
  EXPECT_EQ(a.points, r.path);
  EXPECT_EQ(a.start, (PointF32{3, 3}));
  EXPECT_EQ(a.radii, r.radii);
}

TEST(AdjustedStart, OpenPathStartsAtItsLastInnerCorner) {
  Request r;
  r.closed = false;
  r.path = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  r.start_index = 1;
  r.radii = {{0, 1.0f}, {2, 1.0f}};
  const AdjustedStart a = r.run();
  EXPECT_EQ(a.points, (std::vector<PointF32>{{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  EXPECT_EQ(a.radii, (CornerRadii{{3, 1.0f}, {1, 1.0f}}));
  // The last inner corner (10, 10) is rounded with radius 1.
  EXPECT_NEAR(a.start.x, 9.0f, 1e-5f);
  EXPECT_NEAR(a.start.y, 10.0f, 1e-5f);
  // Started at the second-to-last point no corner lies ahead.
  r.start_index = 2;
  r.start_position = {4, 4};
  EXPECT_EQ(r.run().start, (PointF32{4, 4}));
}

TEST(AdjustedStart, ContourRoundingCarriedOntoTheToolPath) {
  // Tool-centre path one unit outside the contour square; the contour's
  // rounding of radius 2 at vertex 2 becomes an arc of radius 3 on the path,
  // which leaves it at (11, 8).
  Request r;
  r.contour = kSquare;
  r.use_contour = true;
  r.side = ProfileType::Outside;
  r.path = {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}};
  r.radii = {{2, 2.0f}};
  r.start_index = 2;
  AdjustedStart a = r.run();
  EXPECT_NEAR(a.start.x, 11.0f, 1e-5f);
  EXPECT_NEAR(a.start.y, 8.0f, 1e-5f);
  // Without an explicit radius an outside cut rounds its convex corner by the
  // default radius on the path itself.
  r.radii.clear();
  r.use_default_radius = true;
  r.default_radius = 1.0f;
  a = r.run();
  EXPECT_NEAR(a.start.x, 11.0f, 1e-5f);
  EXPECT_NEAR(a.start.y, 10.0f, 1e-5f);
  // A type other than Regular rounds on the path with the explicit radius.
  r.radii = {{2, 2.0f}};
  r.types = {{2, FilletType::DogBone}};
  a = r.run();
  EXPECT_NEAR(a.start.y, 9.0f, 1e-5f);
}

TEST(ReversalMap, ClosedAndOpenPaths) {
  const CornerRadii radii{{0, 1.0f}, {1, 2.0f}, {3, 3.0f}, {4, 4.0f}};
  // Closed 5-point square: 4 vertices, 0 stays, 1 ↔ 3, the duplicate dropped.
  EXPECT_EQ(map_corner_fillets_for_reversal_with_points(radii, 5, true, kSquare),
            (CornerRadii{{0, 1.0f}, {3, 2.0f}, {1, 3.0f}}));
  // Closed ring without the duplicate point: 5 vertices.
  const std::vector<PointF32> open_ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -5}};
  EXPECT_EQ(map_corner_fillets_for_reversal_with_points(radii, 5, true, open_ring),
            (CornerRadii{{0, 1.0f}, {4, 2.0f}, {2, 3.0f}, {1, 4.0f}}));
  // Open path of 5 points: i → 4 − i.
  EXPECT_EQ(map_corner_fillets_for_reversal_with_points(radii, 5, false, open_ring),
            (CornerRadii{{4, 1.0f}, {3, 2.0f}, {1, 3.0f}, {0, 4.0f}}));
}

TEST(NaturalOutsideCorner, OnlyRegularOutsideCornersAtTheGlobalRadius) {
  struct Case {
    const char* name;
    ProfileType side;
    bool applies;
    CornerRadii radii;
    CornerTypes types;
    bool expected;
  };
  const Case cases[] = {
      {"no settings", ProfileType::Outside, true, {}, {}, true},
      {"radius equal to the global one", ProfileType::Outside, true, {{1, 2.0f}}, {{1, FilletType::Regular}}, true},
      {"other radius", ProfileType::Outside, true, {{1, 2.5f}}, {}, false},
      {"entry for another corner", ProfileType::Outside, true, {{0, 2.5f}}, {}, true},
      {"dog-bone", ProfileType::Outside, true, {}, {{1, FilletType::DogBone}}, false},
      {"inside cut", ProfileType::Inside, true, {}, {}, false},
      {"does not apply", ProfileType::Outside, false, {}, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_global_natural_outside_corner(c.side, c.applies, c.radii, c.types, 1, 2.0f), c.expected) << c.name;
}

}  // namespace direction_tests
}  // namespace core::gcode::profile::shared::direction
