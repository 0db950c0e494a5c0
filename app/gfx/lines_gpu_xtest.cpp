// Draws 3D lines with the real driver under a virtual display and reads the
// pixels back from a framebuffer of the test's own.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/lines_gpu.hpp"
#include "app/gfx/testing/offscreen_target.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/projection.hpp"

namespace app::gfx::lines {
namespace lines_gpu_xtest {

constexpr int kW = 200;
constexpr int kH = 100;

class LinesRender : public gfx_testing::OffscreenTargetTest<kW, kH> {
 protected:
  // Alpha of pixel (x, y), y from the top.
  int alpha_at(const std::vector<std::uint8_t>& px, int x, int y) const {
    return px[static_cast<std::size_t>(((kH - 1 - y) * kW + x) * 4 + 3)];
  }
};

// Top view, one point a unit, world (0, 0) at the middle of the target.
sim3d::LineUniforms top_view(bool show_rapids) {
  sim3d::Projection p;
  p.scale = 1.0f;
  const auto view = sim3d::view_uniforms(p, -1.0f, 1.0f, sim3d::PixelRect{0, 0, kW, kH}, 1.0f);
  return sim3d::line_uniforms(view, 0.0f, 1.0f, show_rapids);
}

TEST_F(LinesRender, AFourPointLineCoversItsColumns) {
  auto gpu = LinesGpu::create();
  ASSERT_TRUE(gpu) << gpu.error().message;
  // A vertical line at x = 10 (pixel column 110) from y = -30 to 30.
  const sim3d::LineInstance line{{10, -30, 0}, {10, 30, 0}, {255, 255, 255, 255}, 4.0f, 0};
  (*gpu)->upload({line});
  (*gpu)->draw(top_view(true), 1);
  const auto px = gl_program::read_target(framebuffer_, kW, kH);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kW * kH * 4));
  // Columns 108..111 are fully covered (centre 110, half width 2), the
  // next ones out are empty.
  for (int x = 108; x <= 111; ++x) EXPECT_EQ(alpha_at(px, x, 50), 255) << x;
  EXPECT_EQ(alpha_at(px, 105, 50), 0);
  EXPECT_EQ(alpha_at(px, 114, 50), 0);
  // The ends reach half a width past the move.
  EXPECT_EQ(alpha_at(px, 110, 50 - 31), 255);
  EXPECT_EQ(alpha_at(px, 110, 50 - 34), 0);
}

TEST_F(LinesRender, HiddenRapidsLeaveNoPixelsAndBuffersGrow) {
  auto gpu = LinesGpu::create();
  ASSERT_TRUE(gpu) << gpu.error().message;
  std::vector<sim3d::LineInstance> lines(17, {{-50, 0, 0}, {50, 0, 0}, {255, 0, 0, 255}, 2.0f, sim3d::kFlagRapid});
  (*gpu)->upload(lines);
  EXPECT_EQ((*gpu)->capacity(), 32u);
  EXPECT_EQ((*gpu)->length(), 17u);
  (*gpu)->draw(top_view(false), 17);
  auto px = gl_program::read_target(framebuffer_, kW, kH);
  for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 0) << i;
  (*gpu)->draw(top_view(true), 17);
  px = gl_program::read_target(framebuffer_, kW, kH);
  EXPECT_EQ(alpha_at(px, 100, 50), 255);
  (*gpu)->upload({});
  EXPECT_EQ((*gpu)->length(), 0u);
  EXPECT_EQ((*gpu)->capacity(), 32u);
}

// A horizontal 4-point line through the middle, camera depth 0.5 in a depth
// range of -1..1 (buffer depth 0.25), painted depth-tested over a target
// whose left half holds something nearer (buffer depth 0.1).
class DepthTestedLines : public LinesRender {
 protected:
  void SetUp() override {
    LinesRender::SetUp();
    attach_depth();
    fill_depth_columns(0, kW / 2, 0.1);
  }
  std::vector<std::uint8_t> paint(float hidden_alpha, bool depth_tested,
                                  std::vector<sim3d::LineInstance> highlight = {}) {
    auto gpu = LinesGpu::create();
    EXPECT_TRUE(gpu) << gpu.error().message;
    if (!gpu) return {};
    glClear(GL_COLOR_BUFFER_BIT);
    (*gpu)->upload({{{-60, 0, 0.5f}, {60, 0, 0.5f}, {255, 255, 255, 255}, 4.0f, 0}});
    (*gpu)->upload_highlight(highlight);
    LinesPaint paint;
    paint.view = top_view(true).view;
    paint.count = 1;
    paint.depth_tested = depth_tested;
    paint.hidden_alpha = hidden_alpha;
    (*gpu)->paint(paint);
    return gl_program::read_target(framebuffer_, kW, kH);
  }
};

TEST_F(DepthTestedLines, TheHiddenPartIsDrawnFaintOnlyWithAHiddenAlpha) {
  const auto faint = paint(0.25f, true);
  ASSERT_FALSE(faint.empty());
  EXPECT_NEAR(alpha_at(faint, 70, 50), 64, 1);  // behind the near left half
  EXPECT_EQ(alpha_at(faint, 130, 50), 255);     // in front on the right
  EXPECT_EQ(alpha_at(faint, 130, 55), 0);       // beside the line

  const auto no_hidden = paint(0.0f, true);
  EXPECT_EQ(alpha_at(no_hidden, 70, 50), 0);
  EXPECT_EQ(alpha_at(no_hidden, 130, 50), 255);

  const auto over_everything = paint(0.25f, false);
  EXPECT_EQ(alpha_at(over_everything, 70, 50), 255);
  EXPECT_EQ(alpha_at(over_everything, 130, 50), 255);
}

TEST_F(DepthTestedLines, TheHighlightListIsDrawnInEveryPass) {
  // A vertical highlight at x = -40 (column 60), as deep as the line.
  const auto px = paint(0.25f, true, {{{-40, -30, 0.5f}, {-40, 30, 0.5f}, {0, 255, 0, 255}, 2.0f, 0}});
  ASSERT_FALSE(px.empty());
  EXPECT_NEAR(alpha_at(px, 60, 30), 64, 1);
  // At the near plane (camera depth 1, buffer depth 0) a line is drawn over
  // a depth of 0; one at the far end (buffer depth 1) is not.
  fill_depth_columns(0, kW, 0.0);
  glClear(GL_COLOR_BUFFER_BIT);
  auto gpu = LinesGpu::create();
  ASSERT_TRUE(gpu) << gpu.error().message;
  (*gpu)->upload({{{-60, 20, 1.0f}, {60, 20, 1.0f}, {255, 255, 255, 255}, 4.0f, 0},
                  {{-60, -20, -1.0f}, {60, -20, -1.0f}, {255, 255, 255, 255}, 4.0f, 0}});
  LinesPaint near_far;
  near_far.view = top_view(true).view;
  near_far.count = 2;
  near_far.depth_tested = true;
  (*gpu)->paint(near_far);
  const auto depth_px = gl_program::read_target(framebuffer_, kW, kH);
  EXPECT_EQ(alpha_at(depth_px, 100, 30), 255);
  EXPECT_EQ(alpha_at(depth_px, 100, 70), 0);
}

}  // namespace lines_gpu_xtest
}  // namespace app::gfx::lines
