#include "core/gcode/profile/shared/offset_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace core::gcode::profile::shared::offset_helpers {
namespace offset_helpers_tests {

TEST(AdaptiveFilletArc, ReducedToWhatTheShorterEdgeAllows) {
  // Right angle with edges 10 and 2: limit 2·sin 45°/(1 + sin 45°) ≈ 0.828.
  std::optional<FilletArc> arc = calculate_adaptive_fillet_arc({10, 0}, {0, 0}, {0, 2}, 5.0f, 1.0f);
  ASSERT_TRUE(arc);
  EXPECT_NEAR(arc->radius, 0.8284271f, 1e-5f);
  EXPECT_NEAR(arc->center.x, arc->radius, 1e-5f);
  EXPECT_NEAR(arc->center.y, arc->radius, 1e-5f);
  // Radius 10: the limit is below a tenth of it.
  EXPECT_FALSE(calculate_adaptive_fillet_arc({10, 0}, {0, 0}, {0, 2}, 10.0f, 1.0f));
  // A radius that fits is kept.
  std::optional<FilletArc> fits = calculate_adaptive_fillet_arc({10, 0}, {0, 0}, {0, 10}, 1.0f, 1.0f);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->radius, 1.0f);
  // Straight and degenerate corners give none.
  EXPECT_FALSE(calculate_adaptive_fillet_arc({-10, 0}, {0, 0}, {10, 0}, 1.0f, 1.0f));
  EXPECT_FALSE(calculate_adaptive_fillet_arc({0, 0}, {0, 0}, {10, 0}, 1.0f, 1.0f));
}

TEST(OffsetRegularFillet, ConcentricWithTheContoursRounding) {
  // Contour corner rounded with radius 2, path one unit outward.
  std::optional<FilletArc> arc =
      calculate_offset_regular_fillet({10, 0}, {0, 0}, {0, 10}, {10, -1}, {-1, -1}, {-1, 10}, 2.0f, 1.0f);
  ASSERT_TRUE(arc);
  EXPECT_NEAR(arc->center.x, 2.0f, 1e-5f);
  EXPECT_NEAR(arc->center.y, 2.0f, 1e-5f);
  EXPECT_NEAR(arc->start.x, 2.0f, 1e-5f);
  EXPECT_NEAR(arc->start.y, -1.0f, 1e-5f);
  EXPECT_NEAR(arc->end.x, -1.0f, 1e-5f);
  EXPECT_NEAR(arc->end.y, 2.0f, 1e-5f);
  EXPECT_NEAR(arc->radius, 3.0f, 1e-5f);
  EXPECT_TRUE(arc->clockwise);
  // One unit inward: radius 1.
  std::optional<FilletArc> inner =
      calculate_offset_regular_fillet({10, 0}, {0, 0}, {0, 10}, {10, 1}, {1, 1}, {1, 10}, 2.0f, 1.0f);
  ASSERT_TRUE(inner);
  EXPECT_NEAR(inner->radius, 1.0f, 1e-5f);
}

TEST(OffsetRegularFillet, Refusals) {
  // Tangent distance 2 of an edge of 2.1 is more than 95 % of it, though it fits.
  EXPECT_FALSE(calculate_offset_regular_fillet({2.1f, 0}, {0, 0}, {0, 10}, {2.1f, -1}, {-1, -1}, {-1, 10}, 2, 1));
  // An offset path three units inward leaves the centre (2, 2) outside it.
  EXPECT_FALSE(calculate_offset_regular_fillet({10, 0}, {0, 0}, {0, 10}, {10, 3}, {3, 3}, {3, 10}, 2, 1));
  // An offset segment without length.
  EXPECT_FALSE(calculate_offset_regular_fillet({10, 0}, {0, 0}, {0, 10}, {-1, -1}, {-1, -1}, {-1, 10}, 2, 1));
}

TEST(AngleBetweenVectors, RadiansAndShortVectors) {
  EXPECT_NEAR(calculate_angle_between_vectors({1, 0}, {0, 3}), 1.5707964f, 1e-6f);
  EXPECT_NEAR(calculate_angle_between_vectors({1, 0}, {-2, 0}), 3.1415927f, 1e-6f);
  // Lengths 1e-4 and 1e-3: their product is below 1e-6.
  EXPECT_EQ(calculate_angle_between_vectors({1e-4f, 0}, {0, 1e-3f}), 0.0f);
}

}  // namespace offset_helpers_tests
}  // namespace core::gcode::profile::shared::offset_helpers
