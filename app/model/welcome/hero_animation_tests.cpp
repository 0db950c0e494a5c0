/*
 * Checks the fade curve, the byte layout of the uniforms and the life of the stored start time.
 * The HeroFrameTest cases use a fixture whose memory already has the GPU flag set, and pass
 * made-up clock values to hero_frame, so twelve seconds go by without waiting. The order of calls
 * matters, because the first accepted one fixes the start that later ones are measured from.
 */
#include "app/model/welcome/hero_animation.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "app/model/slots/welcome_slots.hpp"

namespace app::welcome_screen {
namespace hero_animation_tests {

TEST(HeroFade, FullUntil975ThenLinearToZeroAt12) {
  const struct {
    float t, fade;
  } cases[] = {{0.0f, 1.0f}, {9.75f, 1.0f}, {10.875f, 0.5f}, {12.0f, 0.0f}, {20.0f, 0.0f}, {-1.0f, 1.0f}};
  // Halfway through the fade, (12 - 10.875) / 2.25 = 0.5. A time before the start, -1, stays fully
  // visible.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(hero_fade(c.t), c.fade) << c.t;
}

TEST(HeroUniforms, SixLittleEndianFloatsThenEightZeroBytes) {
  const HeroUniforms u{12.0f, 1.0f, 0.5f, 12.0f, 1600.0f, 900.0f};
  const std::array<std::uint8_t, 32> bytes = uniform_bytes(u);
  const float expected[6] = {12.0f, 1.0f, 0.5f, 12.0f, 1600.0f, 900.0f};
  for (int i = 0; i < 6; ++i) {
    std::uint32_t bits = 0;
    // Rebuilds the bits from the highest byte down, so the loop itself does not depend on the
    // host's byte order.
    for (int b = 3; b >= 0; --b) bits = (bits << 8) | bytes[i * 4 + b];
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    EXPECT_EQ(value, expected[i]) << i;
  }
  for (int i = 24; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

class HeroFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { memory.set(app::slots::welcome_hero_gfx_ready, true); }
  // 800 x 600 points at 2 pixels per point make the 1600 x 1200 resolution expected below.
  std::optional<HeroFrame> at(double now) { return hero_frame(memory, now, 800.0f, 600.0f, true, 2.0f); }
  ui_memory::UiMemory memory;
};

TEST_F(HeroFrameTest, RunsTwelveSecondsFromItsFirstFrameAndAsksForRepaintsOnlyMeanwhile) {
  const double start = 1000.0;
  const struct {
    double after;
    float time, fade;
    bool repaint;
  } cases[] = {{0.0, 0.0f, 1.0f, true},     {9.75, 9.75f, 1.0f, true}, {10.875, 10.875f, 0.5f, true},
               {11.99, 11.99f, 0.00444f, true}, {12.0, 12.0f, 0.0f, false}, {20.0, 12.0f, 0.0f, false}};
  // The cases run in order on one memory, and the first stores 1000 as the start. At 11.99 the
  // fade is 0.01 / 2.25 = 0.00444; from 12 on the time stays at 12 and no repaint is asked for.
  for (const auto& c : cases) {
    const std::optional<HeroFrame> frame = at(start + c.after);
    ASSERT_TRUE(frame) << c.after;
    EXPECT_NEAR(frame->uniforms.time, c.time, 1e-4) << c.after;
    EXPECT_NEAR(frame->uniforms.fade, c.fade, 1e-4) << c.after;
    EXPECT_EQ(frame->wants_repaint, c.repaint) << c.after;
    EXPECT_EQ(frame->uniforms.duration, 12.0f);
    EXPECT_EQ(frame->uniforms.dark, 1.0f);
    EXPECT_EQ(frame->uniforms.resolution_x, 1600.0f);
    EXPECT_EQ(frame->uniforms.resolution_y, 1200.0f);
  }
  EXPECT_EQ(memory.get(app::slots::welcome_hero_started_at), start);
}

TEST_F(HeroFrameTest, ReenteringTheScreenRestartsAtZero) {
  ASSERT_TRUE(at(50.0));
  // Twenty seconds after the start at 50, so this run is over.
  EXPECT_FALSE(at(70.0)->wants_repaint);
  // What the frame loop does when the welcome screen hands over.
  memory.remove(app::slots::welcome_hero_started_at);
  const std::optional<HeroFrame> again = at(90.0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->uniforms.time, 0.0f);
  EXPECT_EQ(again->uniforms.fade, 1.0f);
  EXPECT_TRUE(again->wants_repaint);
}

TEST_F(HeroFrameTest, SmallAreasOrMissingResourcesGetTheGridInstead) {
  EXPECT_FALSE(hero_frame(memory, 1.0, 7.9f, 600.0f, false, 1.0f));
  EXPECT_FALSE(hero_frame(memory, 1.0, 600.0f, 7.0f, false, 1.0f));
  EXPECT_FALSE(memory.contains(app::slots::welcome_hero_started_at)) << "the clock starts only with the animation";
  // Exactly 8 points is large enough, and 8 * 0.1 = 0.8 pixels is raised to 1.
  const std::optional<HeroFrame> light = hero_frame(memory, 1.0, 8.0f, 8.0f, false, 0.1f);
  ASSERT_TRUE(light);
  EXPECT_EQ(light->uniforms.dark, 0.0f);
  EXPECT_EQ(light->uniforms.resolution_x, 1.0f) << "at least one pixel";

  ui_memory::UiMemory not_ready;
  // An absent flag counts as not ready, just like false.
  EXPECT_FALSE(hero_frame(not_ready, 1.0, 800.0f, 600.0f, true, 1.0f));
  not_ready.set(app::slots::welcome_hero_gfx_ready, false);
  EXPECT_FALSE(hero_frame(not_ready, 1.0, 800.0f, 600.0f, true, 1.0f));
}

}  // namespace hero_animation_tests
}  // namespace app::welcome_screen
