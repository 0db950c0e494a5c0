// Makes the 3D renderers with the real driver under a virtual display and
// paints placed models into a rectangle of a framebuffer of the test's own.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/testing/offscreen_target.hpp"
#include "app/gfx/viewport_3d_gfx.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "app/model/slots/sim3d_slots.hpp"

namespace app::gfx::viewport_3d {
namespace viewport_3d_gfx_xtest {

constexpr int kW = 200;
constexpr int kH = 100;

class Viewport3d : public gfx_testing::OffscreenTargetTest<kW, kH> {
 protected:
  // Alpha of pixel (x, y), y from the top.
  static int alpha_at(const std::vector<std::uint8_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(((kH - 1 - y) * kW + x) * 4 + 3)];
  }
};

// A cube far larger than the rectangle, seen from above, filling it.
sim3d::ModelsCall big_cube_in(const canvas::Rect& rect) {
  sim3d::ModelDraw draw;
  draw.mesh = std::make_shared<const sim3d::DisplayMesh>(sim3d::build_display_mesh(sim3d::testing::unit_cube()));
  draw.linear = {{{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1}}};
  draw.translation = {-500, -500, -1};
  sim3d::ModelsCall call;
  call.draws.push_back(draw);
  call.projection.scale = 1.0f;
  call.depth_min = -2.0f;
  call.depth_max = 1.0f;
  call.rect = rect;
  return call;
}

TEST_F(Viewport3d, MakingTheRenderersSetsTheReadyFlag) {
  ui_memory::UiMemory memory;
  const core_types::Status made = initialize_viewport_3d_gfx(memory);
  ASSERT_TRUE(made) << made.message();
  EXPECT_TRUE(memory.get_or(slots::viewport_3d_gfx_ready, false));
  EXPECT_NE(resources().lines, nullptr);
  EXPECT_NE(resources().models, nullptr);
}

TEST_F(Viewport3d, ModelsArePaintedOnlyInsideTheirRectangleCountedFromTheTop) {
  ui_memory::UiMemory memory;
  ASSERT_TRUE(initialize_viewport_3d_gfx(memory));
  // Points 20..120 across and 10..40 down; two pixels a point.
  paint_models(big_cube_in({10, 5, 60, 20}), {kW, kH, 2.0f});
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, kW, kH);
  const auto px = gl_program::read_target(framebuffer_, kW, kH);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kW * kH * 4));
  EXPECT_EQ(alpha_at(px, 70, 25), 255);
  EXPECT_EQ(alpha_at(px, 21, 11), 255);
  EXPECT_EQ(alpha_at(px, 118, 38), 255);
  for (const auto& [x, y] : {std::pair{70, 8}, std::pair{70, 42}, std::pair{18, 25}, std::pair{122, 25},
                             std::pair{70, 75}}) {
    EXPECT_EQ(alpha_at(px, x, y), 0) << x << ", " << y;
  }
}

// A vertical line through world x, 4 points wide, seen from above with one
// point a unit over the whole target.
sim3d::LinesCall vertical_line(const sim3d::LineSet& set, sim3d::LineOwner owner) {
  sim3d::LinesCall call;
  call.set = set;
  call.draw_limit = set.size();
  call.owner = owner;
  call.rect = {0, 0, kW, kH};
  return call;
}

sim3d::LineSet line_at(float x) {
  return sim3d::LineSet::make({{{x, -30, 0}, {x, 30, 0}, {255, 255, 255, 255}, 4.0f, 0}});
}

TEST_F(Viewport3d, EachViewKeepsItsOwnLinesAndTheHighlightsDrawWithoutThem) {
  ui_memory::UiMemory memory;
  ASSERT_TRUE(initialize_viewport_3d_gfx(memory));
  const sim3d::LineSet left = line_at(-50);
  const sim3d::LineSet right = line_at(50);
  const PaintTarget target{kW, kH, 1.0f};
  paint_lines(vertical_line(left, sim3d::LineOwner::simulator), target);
  paint_lines(vertical_line(right, sim3d::LineOwner::canvas), target);
  glClear(GL_COLOR_BUFFER_BIT);
  // The same set again: drawn from what the view's buffer still holds.
  paint_lines(vertical_line(left, sim3d::LineOwner::simulator), target);
  auto px = gl_program::read_target(framebuffer_, kW, kH);
  EXPECT_EQ(alpha_at(px, 50, 50), 255);
  EXPECT_EQ(alpha_at(px, 150, 50), 0);

  // The playhead at 0 draws only the highlight list.
  glClear(GL_COLOR_BUFFER_BIT);
  sim3d::LinesCall highlight_only = vertical_line(left, sim3d::LineOwner::simulator);
  highlight_only.draw_limit = 0;
  highlight_only.highlight = *right.instances;
  paint_lines(highlight_only, target);
  px = gl_program::read_target(framebuffer_, kW, kH);
  EXPECT_EQ(alpha_at(px, 50, 50), 0);
  EXPECT_EQ(alpha_at(px, 150, 50), 255);
}

}  // namespace viewport_3d_gfx_xtest
}  // namespace app::gfx::viewport_3d
