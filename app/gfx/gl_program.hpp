#pragma once
// The OpenGL set-up the GPU drawers share: a vertex and fragment program
// with its block "Uniforms" at binding 0, a uniform buffer, and a texture
// drawn into through a framebuffer of its own. Needs a current OpenGL 3.3
// core context.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"

namespace app::gl_program {

// Compiles both stages and links them, binding the block "Uniforms" to
// binding point 0. `what` names the program in the messages, e.g. "The
// canvas's shape shader" gives "The canvas's shape shader did not link: …".
// Nothing is left behind on failure.
core_types::Result<std::uint32_t> build_program(const char* vertex_source, const char* fragment_source,
                                                std::string_view what);

// A new uniform buffer holding `bytes` (dynamic draw); the uniform buffer
// binding is left at 0.
std::uint32_t make_uniform_buffer(std::span<const std::uint8_t> bytes);

// How a target's texture is sampled when it is shown.
enum class Filter : std::uint8_t { linear, nearest };

// Gives `texture` a `width` × `height` RGBA8 image (clamped edges, sampled
// by `filter`) and attaches it as colour 0 of `framebuffer`, leaving both
// bound.
void size_target(std::uint32_t framebuffer, std::uint32_t texture, int width, int height,
                 Filter filter = Filter::linear);

// The state a pass into a texture target changes: the draw and read
// framebuffers, program, vertex array, 2D texture, viewport, scissor box and
// clear colour, and whether blending and the scissor and depth tests are
// on. `restore` puts it back as saved.
struct SavedPassState {
  std::int32_t framebuffer = 0;
  std::int32_t read_framebuffer = 0;
  std::int32_t program = 0;
  std::int32_t vertex_array = 0;
  std::int32_t texture = 0;
  std::int32_t viewport[4] = {};
  std::int32_t scissor_box[4] = {};
  float clear_colour[4] = {};
  bool blend = false;
  bool scissor = false;
  bool depth = false;

  static SavedPassState save();
  void restore() const;
};

// The framebuffer's `width` × `height` RGBA pixels, bottom row first; the
// read framebuffer binding is restored.
std::vector<std::uint8_t> read_target(std::uint32_t framebuffer, int width, int height);

}  // namespace app::gl_program
