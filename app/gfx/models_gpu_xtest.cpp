// Draws a placed model with the real driver under a virtual display and
// reads the shade of its top face back from a framebuffer of the test's own.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/models_gpu.hpp"
#include "app/gfx/testing/offscreen_target.hpp"
#include "app/model/sim3d/display_mesh.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/projection.hpp"
#include "app/model/sim3d/testing/meshes.hpp"

namespace app::gfx::models {
namespace models_gpu_xtest {

constexpr int kW = 120;
constexpr int kH = 100;

class ModelsRender : public gfx_testing::OffscreenTargetTest<kW, kH> {};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST_F(ModelsRender, TheTopOfACubeSeenFromAboveHasTheLitShade) {
  auto gpu = ModelsGpu::create();
  ASSERT_TRUE(gpu) << gpu.error().message;
  auto mesh = std::make_shared<const sim3d::DisplayMesh>(sim3d::build_display_mesh(sim3d::testing::unit_cube()));
  sim3d::Projection top;
  top.center = {0.5f, 0.5f, 0.5f};
  top.scale = 40.0f;
  const auto view = sim3d::view_uniforms(top, -1.0f, 1.0f, sim3d::PixelRect{0, 0, kW, kH}, 1.0f);
  const sim3d::Vec4f colour{0.80f, 0.72f, 0.58f, 1.0f};
  const auto uniforms = sim3d::model_uniforms(view, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, colour, 0, 1, 0);
  (*gpu)->draw({{mesh, uniforms}});
  EXPECT_EQ((*gpu)->meshes_held(), 1u);
  const auto px = gl_program::read_target(framebuffer_, kW, kH);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kW * kH * 4));

  // The top face's normal faces the viewer: the key and fill lights and
  // the highlight of the key give its shade.
  const double n[3] = {0, 0, 1};
  double key[3] = {-0.45, 0.55, 0.70};
  double fill[3] = {0.6, -0.2, 0.75};
  const double lk = std::sqrt(dot(key, key));
  const double lf = std::sqrt(dot(fill, fill));
  for (double& v : key) v /= lk;
  for (double& v : fill) v /= lf;
  double half[3] = {key[0], key[1], key[2] + 1.0};
  const double lh = std::sqrt(dot(half, half));
  for (double& v : half) v /= lh;
  const double diffuse = dot(n, key) * 0.75 + dot(n, fill) * 0.2;
  const double specular = std::pow(dot(n, half), 40.0) * 0.12;
  const auto centre = static_cast<std::size_t>((kH / 2 * kW + kW / 2) * 4);
  for (int c = 0; c < 3; ++c) {
    const double want = (colour[c] * (0.28 + diffuse) + specular) * 255.0;
    EXPECT_NEAR(px[centre + c], want, 2.0) << c;
  }
  EXPECT_EQ(px[centre + 3], 255);
  // Outside the 40-pixel square nothing is drawn.
  EXPECT_EQ(px[static_cast<std::size_t>((kH / 2 * kW + 5) * 4 + 3)], 0);

  // A frame without the mesh lets its buffer go.
  (*gpu)->draw({});
  EXPECT_EQ((*gpu)->meshes_held(), 0u);
}

}  // namespace models_gpu_xtest
}  // namespace app::gfx::models
