/*
 * Pins down the packed records and line lists by exact value, index and count. The stock tests
 * rely on the order of output: top grid lines along y, then along x, four outline edges, then the
 * lines of each visible side. The camera block is compared slot by slot, because its layout
 * matters as much as its values.
 */
#include "app/model/sim3d/gpu_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace app::sim3d {
namespace gpu_blocks_tests {

// Three distinct colours, so that counting by colour tells grid, axis and edge lines apart.
const StockColours kColours{{10, 10, 10, 255}, {200, 0, 0, 255}, {0, 0, 200, 255}};

int count_colour(const std::vector<LineInstance>& lines, const std::array<std::uint8_t, 4>& colour) {
  int n = 0;
  for (const auto& l : lines) n += l.color == colour ? 1 : 0;
  return n;
}

TEST(StockLines, TopGridWithAxisLinesAndOutlineFromAbove) {
  // The identity orientation leaves the side normals at z = 0, below the facing threshold.
  const auto lines = stock_lines({0, 0, -10}, {100, 100, 0}, 10.0f, {0, 0, 0, 1}, kColours);
  // 11 lines each way, then the outline; no side faces the viewer.
  ASSERT_EQ(lines.size(), 11u + 11u + 4u);
  EXPECT_EQ(count_colour(lines, kColours.axis), 2);
  for (const auto& l : lines) {
    EXPECT_EQ(l.a[2], 0.0f);
    EXPECT_EQ(l.b[2], 0.0f);
    EXPECT_EQ(l.flags, 0u);
  }
  const auto& x_axis = lines[0];  // x = 0, along y
  EXPECT_EQ(x_axis.color, kColours.axis);
  EXPECT_EQ(x_axis.width, 2.0f);
  EXPECT_EQ(x_axis.a, (Vec3f{0, 0, 0}));
  EXPECT_EQ(x_axis.b, (Vec3f{0, 100, 0}));
  // Index 11 is the first line of the second direction, after the eleven for x = 0 to 100.
  const auto& y_axis = lines[11];  // y = 0, along x
  EXPECT_EQ(y_axis.color, kColours.axis);
  EXPECT_EQ(y_axis.b, (Vec3f{100, 0, 0}));
  EXPECT_EQ(lines[5].width, 1.0f);
  EXPECT_EQ(lines[5].color, kColours.grid);
}

TEST(StockLines, TooFineAGridLeavesOnlyOutlineAndEdges) {
  // Spacing 0.001 asks for 10,000 steps over 10 units, past the limit of 2000; zero and NaN are
  // raised to 1e-6, which asks for ten million.
  for (float spacing : {0.001f, 0.0f, NAN}) {
    const auto lines = stock_lines({0, 0, -1}, {10, 10, 0}, spacing, {0, 0, 0, 1}, kColours);
    EXPECT_EQ(lines.size(), 4u) << spacing;
    EXPECT_EQ(count_colour(lines, kColours.edge), 4) << spacing;
  }
}

TEST(StockLines, SidesFacingTheViewerAreDrawn) {
  // From the front (looking along +y) only the y = y0 side faces the viewer.
  const Quatf front{-0.70710678f, 0.0f, 0.0f, 0.70710678f};
  // This quarter turn about x takes the normal (0, -1, 0) to (0, 0, 1), while both x normals stay
  // at z = 0.
  const auto lines = stock_lines({0, 0, -10}, {20, 20, 0}, 10.0f, front, kColours);
  // Top: 3 + 3 grid + 4 outline; side: 2 corner edges + 3 grid + bottom edge.
  ASSERT_EQ(lines.size(), 10u + 6u);
  // The ten top lines take indices 0 to 9, so the side begins here with its x0 corner.
  const auto& corner = lines[10];
  EXPECT_EQ(corner.a, (Vec3f{0, 0, 0}));
  EXPECT_EQ(corner.b, (Vec3f{0, 0, -10}));
  const auto& bottom = lines.back();
  EXPECT_EQ(bottom.a, (Vec3f{0, 0, -10}));
  EXPECT_EQ(bottom.b, (Vec3f{20, 0, -10}));
}

TEST(InstanceBuffer, GrowsToPowersOfTwoFromSixteen) {
  struct Case {
    std::size_t capacity, n, want;
  };
  // Among these are an exact fit, an empty request, growth from nothing, and a buffer larger than
  // needed that must not shrink.
  const std::vector<Case> cases{{16, 17, 32}, {16, 16, 16}, {16, 0, 16}, {0, 3, 16}, {32, 1000, 1024}, {64, 33, 64}};
  for (const auto& c : cases) EXPECT_EQ(grown_capacity(c.capacity, c.n), c.want) << c.capacity << " " << c.n;
  EXPECT_EQ(uploaded_instances(2000000), 2000000u);
  EXPECT_EQ(uploaded_instances(2000001), 0u);
}

TEST(GpuBlocks, CameraAndLineUniformsLayout) {
  Projection p;
  p.orbit_quat = {0.1f, 0.2f, 0.3f, 0.9f};
  p.center = {1, 2, 3};
  p.scale = 4;
  p.pcx = 5;
  p.pcy = 6;
  // The zero width must come out as 1 in slot 13, while the height of 300 passes through.
  const auto view = view_uniforms(p, -7, 8, PixelRect{0, 0, 0, 300}, 2.0f);
  const auto* f = reinterpret_cast<const float*>(&view);
  const std::array<float, 16> want{1, 2, 3, 0, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6, -7, 8, 1, 300, 2};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], want[i]) << i;
  const auto lines = line_uniforms(view, 0.05f, 0.3f, false);
  EXPECT_EQ(lines.params, (Vec4f{0.05f, 0.3f, 0.0f, 0.0f}));
  EXPECT_EQ(line_uniforms(view, 0, 1, true).params[2], 1.0f);
}

TEST(GpuBlocks, NormalRowsFollowMirroredPlacements) {
  const ViewUniforms view{};
  // Scaling x by 2: normals scale by the cofactors (y z plane area).
  const auto plain = model_uniforms(view, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {7, 8, 9}, {1, 1, 1, 1}, -5, 0, 0.5f);
  EXPECT_EQ(plain.m[0], (Vec4f{2, 0, 0, 7}));
  EXPECT_EQ(plain.m[2], (Vec4f{0, 0, 1, 9}));
  // For diag(2, 1, 1) the cofactors are 1 for x and 2 for y and z, so the rows are not unit
  // length.
  EXPECT_EQ(plain.n[0], (Vec4f{1, 0, 0, 0}));
  EXPECT_EQ(plain.n[1], (Vec4f{0, 2, 0, 0}));
  EXPECT_EQ(plain.tint, (Vec4f{-5, 0, 0.5f, 0}));
  // Mirrored in x (det < 0): the rows are negated so an outward +x normal
  // maps to -x, still outward after the mirror.
  const auto mirrored = model_uniforms(view, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, {1, 1, 1, 1}, 0, 1, 0);
  // The cofactors are diag(1, -1, -1) and the determinant is -1, so negating gives diag(-1, 1, 1).
  EXPECT_EQ(mirrored.n[0], (Vec4f{-1, 0, 0, 0}));
  EXPECT_EQ(mirrored.n[1], (Vec4f{0, 1, 0, 0}));
  EXPECT_EQ(mirrored.n[2], (Vec4f{0, 0, 1, 0}));
  // A turn about z keeps the normal rows equal to the rotation itself.
  const auto turned = model_uniforms(view, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, {1, 1, 1, 1}, 0, 1, 0);
  EXPECT_EQ(turned.n[0], (Vec4f{0, -1, 0, 0}));
  EXPECT_EQ(turned.n[1], (Vec4f{1, 0, 0, 0}));
}

TEST(LinePasses, HiddenPartsGetAFaintPassOnlyWhenDepthTestedWithAnAlpha) {
  using T = LineDepthTest;
  struct Case {
    bool depth_tested;
    float hidden_alpha;
    std::vector<LinePass> passes;
  };
  // NaN and negative alphas behave like zero. Where there are two passes, the hidden one comes
  // first.
  const std::vector<Case> cases{
      {false, 0.3f, {{T::always, 1.0f}}},
      {true, 0.0f, {{T::less_equal, 1.0f}}},
      {true, NAN, {{T::less_equal, 1.0f}}},
      {true, -0.5f, {{T::less_equal, 1.0f}}},
      {true, 0.25f, {{T::greater, 0.25f}, {T::less_equal, 1.0f}}},
  };
  for (const Case& c : cases) {
    const std::vector<LinePass> passes = line_passes(c.depth_tested, c.hidden_alpha);
    ASSERT_EQ(passes.size(), c.passes.size()) << c.depth_tested << " " << c.hidden_alpha;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      EXPECT_EQ(passes[i].test, c.passes[i].test) << i;
      EXPECT_FLOAT_EQ(passes[i].alpha, c.passes[i].alpha) << i;
    }
  }
}

}  // namespace gpu_blocks_tests
}  // namespace app::sim3d
