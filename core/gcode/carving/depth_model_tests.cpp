/*
 * Pins the V-carve depth arithmetic to worked numbers: how a bit's shape turns a carve radius into
 * a depth and back, how start and finish depths bound the resulting Z, and how finely paths are
 * sampled. One helper builds a tool and another wraps it in an emit config, which the tests then
 * query. Lengths are in millimetres until the end of the spacing test, which switches to inches.
 */
#include "core/gcode/carving/depth_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/toolpath/tool_info.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve {
namespace depth_model_tests {

using core::project_store::ToolInfo;

ToolInfo vbit(float angle, float diameter, float tip_diameter, bool ball = false, std::string name = "V-bit") {
  ToolInfo t;
  t.name = std::move(name);
  t.included_angle_deg = angle;
  t.diameter = diameter;
  t.tip_diameter = tip_diameter;
  t.ball_nose = ball;
  return t;
}

// The config keeps a pointer to the tool, so the tool must outlive it; a temporary passed here
// would leave that pointer dangling.
VCarveEmitConfig carving(const ToolInfo& tool, float start, float finish) {
  VCarveEmitConfig c;
  c.units = "mm";
  c.tool = &tool;
  c.start_depth = start;
  c.finish_depth = finish;
  return c;
}

TEST(VCarveDepthModel, FlatTipDepthAndTipRadiusGivesTheTop) {
  const ToolInfo tool = vbit(90.0f, 6.0f, 0.2f);
  const VBitShape v = VBitShape::of(tool);
  ASSERT_FALSE(v.ball_tip);
  // The flat has radius 0.1 and a 90° bit widens by 1 per unit of depth: (1.1 − 0.1) / tan 45° =
  // 1.
  EXPECT_NEAR(*v.depth_at_radius(1.1f), 1.0f, 1e-6f);
  EXPECT_FALSE(v.depth_at_radius(0.05f).has_value()) << "below the flat tip there is no depth";

  for (float start : {0.0f, 0.5f, -0.5f}) {
    SCOPED_TRACE(start);
    const VCarveEmitConfig c = carving(tool, start, -3.0f);
    EXPECT_EQ(*c.z_for_radius(0.05), -std::fabs(start)) << "the radius is raised to the tip radius";
  }
}

TEST(VCarveDepthModel, BallTipSphereThenCone) {
  const ToolInfo tool = vbit(30.0f, 6.0f, 2.0f, true, "Tapered ball 15");
  const VBitShape v = VBitShape::of(tool);
  ASSERT_TRUE(v.ball_tip);
  EXPECT_NEAR(*v.depth_at_radius(0.5f), 1.0 - std::sqrt(0.75), 1e-6);
  EXPECT_NEAR(v.radius_at_depth(*v.depth_at_radius(0.5f)), 0.5f, 1e-5f);

  const float on_cone = *v.depth_at_radius(2.0f);
  // The sphere of radius 1 meets the cone at depth 1 − sin 15°, about 0.741, where the radius is
  // cos 15°, about 0.966.
  EXPECT_GT(on_cone, 1.0f - std::sin(15.0f * 0.017453292f)) << "radius 2 is past the sphere";
  EXPECT_NEAR(v.radius_at_depth(on_cone), 2.0f, 1e-5f);
  EXPECT_FALSE(v.depth_at_radius(-0.01f).has_value());

  // A ball nose named as an end mill is no tapered ball: the flat formulas apply.
  const ToolInfo mill = vbit(30.0f, 6.0f, 2.0f, true, "Tapered ball end mill");
  EXPECT_FALSE(VBitShape::of(mill).ball_tip);
}

TEST(VCarveDepthModel, StartDepthOfEitherSignGivesTheSameCarve) {
  const ToolInfo tool = vbit(90.0f, 20.0f, 0.0f);
  for (float start : {0.5f, -0.5f}) {
    SCOPED_TRACE(start);
    const VCarveEmitConfig c = carving(tool, start, -3.0f);
    EXPECT_FLOAT_EQ(c.depth_span(), 2.5f);
    EXPECT_EQ(c.top_z(), -0.5f);
    for (double r = 0.0; r <= 4.0; r += 0.125) {
      const float z = *c.z_for_radius(r);
      EXPECT_GE(z, -3.0f) << r;
      EXPECT_LE(z, -0.5f) << r;
    }
    EXPECT_EQ(*c.z_for_radius(0.0), -0.5f);
    // At 90° depth equals radius, so radius 10 would go 10 deep and is held to the span of 2.5
    // below −0.5.
    EXPECT_EQ(*c.z_for_radius(10.0), -3.0f) << "the carve reaches the finish depth";
    EXPECT_FLOAT_EQ(*c.z_for_radius(1.0), -1.5f);
  }
}

TEST(VCarveDepthModel, RadiusCapAndFloorDepth) {
  const ToolInfo tool = vbit(60.0f, 6.0f, 0.0f);
  const VCarveEmitConfig deep = carving(tool, 0.0f, 10.0f);
  EXPECT_NEAR(VBitShape::of(tool).radius_at_depth(10.0f), 5.7735f, 1e-3f);
  // The cone reaches 10 · tan 30° = 5.77 at the full span, so half the diameter caps it, and the
  // floor lies at 3 / tan 30° = 5.196.
  EXPECT_EQ(deep.r_max(), 3.0f);
  EXPECT_NEAR(deep.floor_depth(), 5.196f, 1e-3f);

  const VCarveEmitConfig flat = carving(tool, 1.0f, -1.0f);
  EXPECT_EQ(flat.depth_span(), 0.0f);
  EXPECT_EQ(flat.floor_depth(), 0.0001f);

  const ToolInfo ball = vbit(30.0f, 6.0f, 2.0f, true, "ball");
  EXPECT_EQ(carving(ball, 1.0f, 1.0f).r_max(), 0.0f) << "no span, no radius";
}

TEST(VCarveDepthModel, SampleSpacingPerLevelAndUnit) {
  EXPECT_DOUBLE_EQ(sample_spacing(VCarveEmitQuality::Fine, 6.35f), 0.5);
  EXPECT_NEAR(sample_spacing(VCarveEmitQuality::Coarse, 6.35f), 1.905, 1e-6);
  EXPECT_DOUBLE_EQ(sample_spacing(VCarveEmitQuality::Fine, 1.0f), 0.35);
  // The scope lasts to the end of the test, so the millimetre checks must stand above it. The
  // 0.01969 below is 0.5 / 25.4.
  core::geometry::ClipperMultiplierScope inch(core::geometry::kInchClipperMultiplier);
  EXPECT_NEAR(sample_spacing(VCarveEmitQuality::Fine, 0.25f), 0.01969, 1e-5);
}

TEST(VCarveDepthModel, DensifyCutsLongPiecesEvenly) {
  using core::geometry::PointF64;
  const std::vector<PointF64> line{{0, 0}, {1, 0}};
  const auto fine = densify_polyline(line, 0.3);
  // 1 / 0.3 rounds up to 4 pieces of 0.25, which makes five points.
  ASSERT_EQ(fine.size(), 5u);
  for (std::size_t i = 1; i < fine.size(); ++i) EXPECT_NEAR(fine[i].x - fine[i - 1].x, 0.25, 1e-12);
  EXPECT_EQ(fine.back(), line.back());
  EXPECT_EQ(densify_polyline(line, 1.0), line);
  EXPECT_TRUE(densify_polyline({}, 1.0).empty());
  EXPECT_EQ(densify_polyline({{2, 3}}, 1.0).size(), 1u);
  EXPECT_EQ(densify_polyline(line, 0.0), line) << "no usable spacing keeps the pieces whole";
}

}  // namespace depth_model_tests
}  // namespace core::gcode::vcarve
