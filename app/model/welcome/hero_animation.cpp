/*
 * Turns a start time kept in interface memory into the values for one animation frame. hero_frame
 * checks the area and the GPU flag, reads or stores the start, and derives the elapsed time behind
 * the uniforms, the fade and the repaint request. uniform_bytes packs such uniforms for upload.
 */
#include "app/model/welcome/hero_animation.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/model/slots/welcome_slots.hpp"

namespace app::welcome_screen {

std::array<std::uint8_t, 32> uniform_bytes(const HeroUniforms& u) {
  const float values[6] = {u.time, u.dark, u.fade, u.duration, u.resolution_x, u.resolution_y};
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[i]);
    // Shifting puts the low byte first on any host: 1.0f, bits 0x3F800000, becomes 00 00 80 3F.
    for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

float hero_fade(float t) {
  if (t >= kHeroDuration) return 0.0f;
  if (t <= kHeroFadeStart) return 1.0f;
  return std::clamp((kHeroDuration - t) / (kHeroDuration - kHeroFadeStart), 0.0f, 1.0f);
}

std::optional<HeroFrame> hero_frame(ui_memory::UiMemory& memory, double now, float width, float height, bool dark,
                                    float pixels_per_point) {
  // The negated comparisons also refuse a NaN side.
  if (!(width >= kHeroMinimumSide) || !(height >= kHeroMinimumSide)) return std::nullopt;
  if (!memory.get_or(slots::welcome_hero_gfx_ready, false)) return std::nullopt;
  std::optional<double> started = memory.get(slots::welcome_hero_started_at);
  if (!started) {
    // Reached only past both checks, so waiting for the GPU does not use up the animation.
    memory.set(slots::welcome_hero_started_at, now);
    started = now;
  }
  // Subtracted as doubles first, because a large clock value would lose its fractions in a float.
  const float t = static_cast<float>(now - *started);
  HeroFrame frame;
  frame.uniforms.time = std::clamp(t, 0.0f, kHeroDuration);
  frame.uniforms.dark = dark ? 1.0f : 0.0f;
  frame.uniforms.fade = hero_fade(t);
  frame.uniforms.duration = kHeroDuration;
  frame.uniforms.resolution_x = std::max(width * pixels_per_point, 1.0f);
  frame.uniforms.resolution_y = std::max(height * pixels_per_point, 1.0f);
  frame.wants_repaint = t < kHeroDuration;
  return frame;
}

}  // namespace app::welcome_screen
