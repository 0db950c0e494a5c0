#pragma once
// The timing of the welcome screen's gantry animation and the values its
// shader reads each frame. The animation runs for twelve seconds after the
// welcome screen is first painted, the machine parts fading out over the
// last 2.25, and then rests; leaving the welcome screen removes its start
// time, so coming back plays it again from the start.

#include <array>
#include <cstdint>
#include <optional>

#include "app/model/base/ui_memory.hpp"

namespace app::welcome_screen {

inline constexpr float kHeroDuration = 12.0f;
inline constexpr float kHeroFadeStart = 9.75f;
// Areas smaller than this (either side, in points) get no animation.
inline constexpr float kHeroMinimumSide = 8.0f;

// The shader's uniform block (std140, 32 bytes): time, dark, fade,
// duration, resolution, then two floats of padding.
struct HeroUniforms {
  float time = 0.0f;
  float dark = 1.0f;
  float fade = 1.0f;
  float duration = kHeroDuration;
  float resolution_x = 1.0f;
  float resolution_y = 1.0f;
};

// The 32 bytes as they are uploaded: the six floats little-endian, then
// eight zero bytes.
std::array<std::uint8_t, 32> uniform_bytes(const HeroUniforms& uniforms);

// Visibility of the machine parts after `t` seconds: 1 up to 9.75, then
// falling linearly to 0 at 12, and 0 from there on.
float hero_fade(float t);

// One frame of the animation.
struct HeroFrame {
  HeroUniforms uniforms;
  // Another frame is wanted soon: the animation still moves.
  bool wants_repaint = false;
};

// The frame for an area of `width` x `height` points at `now` seconds of
// the interface clock, or none when the area is under 8 points on a side or
// the animation's GPU resources are not ready (then the caller paints the
// grid background instead). The first frame stores its start time under
// "welcome_hero_started_at".
std::optional<HeroFrame> hero_frame(ui_memory::UiMemory& memory, double now, float width, float height,
                                    bool dark, float pixels_per_point);

}  // namespace app::welcome_screen
