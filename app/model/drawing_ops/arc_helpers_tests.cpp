/*
 * Checks the arc routines against each other and against hand-worked arcs. Sampled points are
 * compared with the separately computed bounds and with exact angles, and arcs found from a bulge
 * are sampled again to see that they reach it. Both values of the direction flag are exercised
 * throughout, since a sign mix-up would still give points on the right circle.
 */
#include "app/model/drawing_ops/arc_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/model/shape_geometry/shape_bounds.hpp"

namespace app::drawing_ops {
namespace arc_helpers_tests {

constexpr float kPi = std::numbers::pi_v<float>;

// The sampled points of one arc stay inside the box of the same arc, for
// both ways of travel and an arc in every quadrant: the sampler and the
// bounds read `clockwise` alike.
TEST(ArcHelpers, SampledPointsLieWithinTheBoundsOfTheSameArc) {
  struct Quadrant {
    float start;
    float end;
  };
  const Quadrant quadrants[] = {{0.0f, kPi / 2}, {kPi / 2, kPi}, {kPi, 3 * kPi / 2}, {-kPi / 2, 0.0f}};
  // With `clockwise` false the same angle pairs describe the remaining three quarters of the
  // circle, so the long sweeps are covered too.
  for (const bool clockwise : {false, true}) {
    for (const Quadrant q : quadrants) {
      const std::vector<PointF32> points = generate_arc_points(clockwise, 32, 2.0f, -1.0f, 5.0f, q.start, q.end);
      const ShapeBounds box = calculate_arc_bounds(clockwise, 2.0f, -1.0f, 5.0f, q.start, q.end, 0.0f);
      ASSERT_EQ(points.size(), 33u);
      for (const PointF32 p : points) {
        // The 1e-4 margin allows for float rounding where a sample falls on the edge of the box.
        EXPECT_TRUE(p.x >= box.min_x - 1e-4f && p.x <= box.max_x + 1e-4f && p.y >= box.min_y - 1e-4f &&
                    p.y <= box.max_y + 1e-4f)
            << "clockwise " << clockwise << " from " << q.start << " to " << q.end << ": (" << p.x << ", " << p.y
            << ")";
      }
    }
  }
}

TEST(ArcHelpers, ClockwiseQuarterStepsUpAndTheOtherWayTakesTheLongSweep) {
  const std::vector<PointF32> up = generate_arc_points(true, 4, 0.0f, 0.0f, 1.0f, 0.0f, kPi / 2);
  ASSERT_EQ(up.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const float angle = kPi / 8 * static_cast<float>(i);
    EXPECT_NEAR(up[i].x, std::cos(angle), 1e-5f) << i;
    EXPECT_NEAR(up[i].y, std::sin(angle), 1e-5f) << i;
  }
  const std::vector<PointF32> down = generate_arc_points(false, 4, 0.0f, 0.0f, 1.0f, 0.0f, kPi / 2);
  ASSERT_EQ(down.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // The difference of pi/2 is positive, so travelling downwards it loses a turn: pi/2 - 2pi =
    // -3pi/2, or -3pi/8 for each of the four steps.
    const float angle = -3 * kPi / 8 * static_cast<float>(i);
    EXPECT_NEAR(down[i].x, std::cos(angle), 1e-5f) << i;
    EXPECT_NEAR(down[i].y, std::sin(angle), 1e-5f) << i;
  }
}

// Equal angles must mean a sweep of zero and not a full turn, whichever way the arc travels; the
// point count still follows the number of segments.
TEST(ArcHelpers, EqualAnglesAndNoSegmentsStayAtTheStart) {
  for (const bool clockwise : {false, true}) {
    const std::vector<PointF32> same = generate_arc_points(clockwise, 3, 1.0f, 1.0f, 2.0f, 0.5f, 0.5f);
    ASSERT_EQ(same.size(), 4u);
    for (const PointF32 p : same) {
      EXPECT_NEAR(p.x, 1.0f + 2.0f * std::cos(0.5f), 1e-6f);
      EXPECT_NEAR(p.y, 1.0f + 2.0f * std::sin(0.5f), 1e-6f);
    }
    EXPECT_EQ(generate_arc_points(clockwise, 0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f).size(), 1u);
  }
}

TEST(ArcHelpers, ArcThroughFixedEndpointsFollowsTheBulge) {
  struct Case {
    PointF32 start;
    PointF32 end;
    PointF32 bulge;
    std::optional<FixedEndpointArc> want;
    const char* what;
  };
  // Both half circles have the same centre, radius and angles; only the flag tells the upper one
  // from the lower one.
  const FixedEndpointArc upper{5.0f, 0.0f, 5.0f, kPi, 0.0f, false};
  const FixedEndpointArc lower{5.0f, 0.0f, 5.0f, kPi, 0.0f, true};
  // The bulge at height 20 is cut to 5, half the chord, and so must give the same arc as the first
  // case. The flat case is 0.05 from the chord, under the limit of 0.1.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, 5}, upper, "bulge of half the chord"},
      {{0, 0}, {10, 0}, {5, 20}, upper, "bulge limited to half the chord"},
      {{0, 0}, {10, 0}, {5, -5}, lower, "bulge below the chord"},
      {{0, 0}, {10, 0}, {5, 0.05f}, std::nullopt, "too flat"},
      {{3, 3}, {3, 3}, {5, 5}, std::nullopt, "coinciding ends"},
      {{0, 0}, {10, 0}, {5, NAN}, std::nullopt, "bulge not a number"},
  };
  for (const Case& c : cases) {
    const std::optional<FixedEndpointArc> got = calculate_arc_from_fixed_endpoints(c.start, c.end, c.bulge);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    // The assertion above has matched the two, so an empty result here is the wanted one.
    if (!got) continue;
    EXPECT_NEAR(got->center_x, c.want->center_x, 1e-5f) << c.what;
    EXPECT_NEAR(got->center_y, c.want->center_y, 1e-5f) << c.what;
    EXPECT_NEAR(got->radius, c.want->radius, 1e-5f) << c.what;
    EXPECT_NEAR(got->start_angle, c.want->start_angle, 1e-5f) << c.what;
    EXPECT_NEAR(got->end_angle, c.want->end_angle, 1e-5f) << c.what;
    EXPECT_EQ(got->clockwise, c.want->clockwise) << c.what;
  }
}

// A smaller bulge gives a flatter arc whose centre lies on the far side of
// the chord, and sampling the found arc passes through the bulge point.
TEST(ArcHelpers, FoundArcPassesThroughABulgeWithinHalfTheChord) {
  // The last bulge stays just under the limit of 5, where the centre would lie on the chord and
  // the product tested below would be 0.
  for (const PointF32 bulge : {PointF32{5, 2}, PointF32{5, -2}, PointF32{5, 4.9f}}) {
    const std::optional<FixedEndpointArc> arc = calculate_arc_from_fixed_endpoints({0, 0}, {10, 0}, bulge);
    ASSERT_TRUE(arc);
    EXPECT_LT(arc->center_y * bulge.y, 0.0f);
    // Two segments put points[1] at half the sweep, the top of the arc. It meets the bulge because
    // each bulge here lies straight above or below the middle of the chord.
    const std::vector<PointF32> points = generate_arc_points(arc->clockwise, 2, arc->center_x, arc->center_y,
                                                             arc->radius, arc->start_angle, arc->end_angle);
    EXPECT_NEAR(points[1].x, bulge.x, 1e-4f);
    EXPECT_NEAR(points[1].y, bulge.y, 1e-4f);
    // None of these arcs crosses the jump of atan2 at pi, so the plain difference of the angles is
    // the size of the sweep and the flag gives its sign. For the bulge (5, 2) it is about -1.52.
    EXPECT_NEAR(arc_preview_sweep(arc->clockwise, {0, 0}, {10, 0}, {arc->center_x, arc->center_y}),
                arc->clockwise ? std::fabs(arc->end_angle - arc->start_angle)
                               : -std::fabs(arc->end_angle - arc->start_angle),
                1e-4f);
  }
}

}  // namespace arc_helpers_tests
}  // namespace app::drawing_ops
