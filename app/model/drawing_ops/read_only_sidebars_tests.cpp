/*
 * Checks the measurement texts, the points offered at each stage of a measurement and the joined
 * path summary. The text cases pass literal points, while the step test carries one MeasureState
 * from idle through both points to cleared, so its stages must run in this order.
 */
#include "app/model/drawing_ops/read_only_sidebars.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace read_only_sidebars_tests {

using state::PointF32;

TEST(MeasureSidebar, ValuesBetweenTheTwoPoints) {
  struct Case {
    PointF32 second;
    const char* distance;
    const char* angle;
    const char* delta;
  };
  // The cases are a 3-4-5 triangle, a move straight left (180 degrees, not 0), one straight down
  // (a negative angle) and two equal points, which must give zeros.
  const Case cases[] = {
      {{3, 4}, "5.000 mm", "53.1\u00b0", "X 3.000, Y 4.000 mm"},
      {{-2, 0}, "2.000 mm", "180.0\u00b0", "X -2.000, Y 0.000 mm"},
      {{0, -7}, "7.000 mm", "-90.0\u00b0", "X 0.000, Y -7.000 mm"},
      {{0, 0}, "0.000 mm", "0.0\u00b0", "X 0.000, Y 0.000 mm"},
  };
  for (const Case& c : cases) {
    const MeasureValues values = measure_values({0, 0}, c.second, 3, "mm");
    EXPECT_EQ(values.distance, c.distance);
    EXPECT_EQ(values.angle, c.angle);
    EXPECT_EQ(values.delta, c.delta);
  }
  // Starting at (1, 1) shows that the offsets are second minus first rather than the second point
  // itself.
  EXPECT_EQ(measure_values({1, 1}, {2, 1}, 4, "in").delta, "X 1.0000, Y 0.0000 in");
  EXPECT_EQ(measure_point_text({1.5f, -2}, 3, "mm"), "(1.500, -2.000) mm");
}

TEST(MeasureSidebar, PointsFollowTheMeasuringSteps) {
  state::MeasureState measure;
  measure.mode = 0;
  measure.first = {9, 9};  // left from an earlier measurement
  EXPECT_FALSE(measure_points(measure).first);
  measure.live = PointF32{1, 2};
  EXPECT_EQ(measure_points(measure).cursor, (PointF32{1, 2}));

  measure.mode = 1;
  measure.first = {3, 3};
  EXPECT_EQ(measure_points(measure).first, (PointF32{3, 3}));
  EXPECT_FALSE(measure_points(measure).second);

  measure.second = PointF32{4, 4};
  const MeasurePoints both = measure_points(measure);
  EXPECT_EQ(both.first, (PointF32{3, 3}));
  EXPECT_EQ(both.second, (PointF32{4, 4}));

  clear_measurement(measure);
  const MeasurePoints cleared = measure_points(measure);
  EXPECT_FALSE(cleared.first || cleared.second || cleared.cursor);
  // clear_measurement sets mode 0, so this also fixes that a default MeasureState has some other
  // mode.
  EXPECT_NE(measure.mode, state::MeasureState{}.mode) << "the tool stays on";
}

TEST(JoinedPathSidebar, SummaryCountsSegments) {
  core::drawing::JoinedPath path;
  path.segments.push_back(core::drawing::JoinedPathSegment{core::drawing::LineSegment{{0, 0}, {10, 0}}});
  path.segments.push_back(core::drawing::JoinedPathSegment{core::drawing::ArcSegment{5, 0, 5, 0, 3.14f, false, 0}});
  const std::optional<JoinedPathSummary> open = joined_path_summary(core::drawing::Shape("Path", 0, path));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->segments, 2u);
  EXPECT_FALSE(open->closed);
  // A shape of another kind gives no summary at all, which differs from a path with zero segments.
  EXPECT_FALSE(joined_path_summary(core::drawing::Shape("Circle", 0, core::drawing::Circle{0, 0, 1})));
}

}  // namespace read_only_sidebars_tests
}  // namespace app::drawing_ops
