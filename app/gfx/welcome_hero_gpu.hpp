#pragma once
// The welcome screen's gantry animation on the GPU: one shader program
// (GLSL 330) drawing a full-screen triangle whose fragments read the
// 32-byte std140 block of hero_animation.hpp, rendered into a texture of
// its own that the screen shows as an image. Needs a current OpenGL 3.3
// core context for every call, the destructor included.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/welcome/hero_animation.hpp"
#include "core_types/result.hpp"

namespace app::welcome_screen::hero_shader {

class WelcomeHeroGpu {
 public:
  // Compiles and links the program and makes the uniform buffer (holding
  // time 0, dark 1, fade 1, duration 12, resolution 1 x 1).
  static core_types::Result<std::unique_ptr<WelcomeHeroGpu>> create();
  ~WelcomeHeroGpu();
  WelcomeHeroGpu(const WelcomeHeroGpu&) = delete;
  WelcomeHeroGpu& operator=(const WelcomeHeroGpu&) = delete;

  // Draws one frame into the texture, sized to the uniforms' resolution
  // (whole pixels), and returns the texture. A frame equal to the last one
  // drawn is not drawn again. The framebuffer binding, viewport and program
  // in use are restored afterwards.
  std::uint32_t render(const HeroUniforms& uniforms);

  // The texture's pixels as RGBA rows, bottom row first (for tests).
  std::optional<std::vector<std::uint8_t>> read_pixels() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  WelcomeHeroGpu() = default;

  std::uint32_t program_ = 0;
  std::uint32_t vertex_array_ = 0;
  std::uint32_t uniform_buffer_ = 0;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::optional<std::array<std::uint8_t, 32>> last_drawn_;
};

// The shader sources, for the record of what runs.
const char* hero_vertex_source();
const char* hero_fragment_source();

}  // namespace app::welcome_screen::hero_shader
