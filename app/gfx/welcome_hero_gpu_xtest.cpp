// Renders the welcome animation with the real driver under a virtual
// display (run by app/tests/xvfb_run.sh) and compares frames.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/gfx/welcome_hero_gpu.hpp"
#include "app/gfx/testing/gl_context.hpp"

namespace app::welcome_screen::hero_shader {
namespace welcome_hero_gpu_xtest {

class HeroRender : public gfx_testing::GlContextTest {
 protected:
  // The animation's pixels at `t` seconds of a 320 x 180 area.
  static std::vector<std::uint8_t> frame_at(WelcomeHeroGpu& gpu, float t, bool dark) {
    HeroUniforms u;
    u.time = std::min(t, kHeroDuration);
    u.fade = hero_fade(t);
    u.dark = dark ? 1.0f : 0.0f;
    u.resolution_x = 320.0f;
    u.resolution_y = 180.0f;
    gpu.render(u);
    return gpu.read_pixels().value_or(std::vector<std::uint8_t>{});
  }
};

TEST_F(HeroRender, RestsFromTwelveSecondsOnAndMovesBefore) {
  auto gpu = WelcomeHeroGpu::create();
  ASSERT_TRUE(gpu.ok()) << gpu.message();
  const std::vector<std::uint8_t> at12 = frame_at(**gpu, 12.0f, true);
  ASSERT_EQ(at12.size(), 320u * 180u * 4u);
  EXPECT_EQ((*gpu)->width(), 320);
  EXPECT_EQ((*gpu)->height(), 180);
  const std::vector<std::uint8_t> at1 = frame_at(**gpu, 1.0f, true);
  const std::vector<std::uint8_t> at20 = frame_at(**gpu, 20.0f, true);
  EXPECT_EQ(at12, at20);
  EXPECT_NE(at1, at12);

  // Not a blank picture: the bed's grain varies, and every pixel is opaque.
  std::size_t distinct_rows = 0;
  for (std::size_t y = 1; y < 180; ++y) {
    if (std::memcmp(&at1[y * 320 * 4], &at1[(y - 1) * 320 * 4], 320 * 4) != 0) ++distinct_rows;
  }
  EXPECT_GT(distinct_rows, 100u);
  for (std::size_t i = 3; i < at1.size(); i += 4) ASSERT_EQ(at1[i], 255) << i;
}

TEST_F(HeroRender, DarkAndLightDiffer) {
  auto gpu = WelcomeHeroGpu::create();
  ASSERT_TRUE(gpu.ok()) << gpu.message();
  const std::vector<std::uint8_t> dark = frame_at(**gpu, 3.0f, true);
  const std::vector<std::uint8_t> light = frame_at(**gpu, 3.0f, false);
  ASSERT_FALSE(dark.empty());
  EXPECT_NE(dark, light);
  // The light bed is the brighter one.
  std::uint64_t dark_sum = 0, light_sum = 0;
  for (std::size_t i = 0; i < dark.size(); i += 4) {
    dark_sum += dark[i] + dark[i + 1] + dark[i + 2];
    light_sum += light[i] + light[i + 1] + light[i + 2];
  }
  EXPECT_GT(light_sum, dark_sum * 2);
}

}  // namespace welcome_hero_gpu_xtest
}  // namespace app::welcome_screen::hero_shader
