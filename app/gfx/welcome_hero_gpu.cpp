/*
 * Draws the animation with one full-screen triangle into a texture the object owns; the whole
 * picture is computed per pixel in the fragment shader from the uniform block. create builds the
 * program and makes the GL objects, but the texture has no size until the first render. render
 * turns the uniforms into bytes, compares them with the last bytes drawn and, if they differ,
 * sizes the target, uploads the bytes and draws between saving and restoring the caller's state.
 * read_pixels reads that same framebuffer, so it shows the last frame drawn.
 */
#include "app/gfx/welcome_hero_gpu.hpp"

#include "app/gfx/gl_program.hpp"

// Has to stand before the GL headers: glext.h declares the newer functions for direct calls only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace app::welcome_screen::hero_shader {
namespace {

// The corners come from gl_VertexID, so no vertex buffer is needed. The corner at 3 gets uv (3 +
// 1) * 0.5 = 2, which makes uv run from 0 to 1 across the visible part.
constexpr const char* kVertexSource = R"(#version 330 core
out vec2 uv;
void main() {
  // One triangle over the whole viewport: (-1, -1), (3, -1), (-1, 3).
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  uv = (corner + 1.0) * 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// In std140 the four floats lie at bytes 0 to 15, resolution at 16 and the padding at 24, 32 bytes
// in all; a change to the block must be matched in uniform_bytes. Shapes are masks from sstep with
// its edges reversed, 1 inside and 0 outside: for the spindle body, sstep(0.055, 0.028, r) is 1 up
// to r = 0.028, 0.5 at 0.0415 and 0 from 0.055. Layers are painted in order, each over the earlier
// ones, and `parts` scales the moving machine and rails but not the bed.
constexpr const char* kFragmentSource = R"(#version 330 core
layout(std140) uniform Uniforms {
  float time;
  float dark;
  float fade;
  float duration;
  vec2 resolution;
  vec2 _pad2;
};
in vec2 uv;
out vec4 out_colour;

// smoothstep with either edge order (GLSL leaves edge0 >= edge1 undefined).
float sstep(float e0, float e1, float x) {
  float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float sq(float x) { return x * x; }
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453123); }
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fbm(vec2 p) {
  float v = 0.0;
  float a = 0.5;
  for (int i = 0; i < 5; ++i) {
    v += a * noise(p);
    p *= 2.03;
    a *= 0.5;
  }
  return v;
}
vec2 centered_uv(vec2 q) { return (q * resolution - 0.5 * resolution) / max(resolution.y, 1.0); }
float vignette(vec2 p, float inner, float outer) { return sstep(outer, inner, length(p)); }

void main() {
  float aspect = resolution.x / max(resolution.y, 1.0);
  vec2 p = vec2(uv.x * aspect, uv.y);
  float t = time;
  float d = dark;
  float parts = fade;

  // Bed with its grain, and the T-slots.
  float grain = fbm(vec2(p.x * 2.4, p.y * 16.0));
  vec3 light_bed = mix(vec3(0.82, 0.74, 0.58), vec3(0.70, 0.60, 0.42), grain);
  vec3 dark_bed = mix(vec3(0.20, 0.15, 0.10), vec3(0.09, 0.06, 0.04), grain);
  vec3 colour = mix(light_bed, dark_bed, d);
  float s = sstep(0.045, 0.0, abs(fract(p.x * 3.2) - 0.5) - 0.018);
  colour = mix(colour, colour * mix(0.40, 0.42, d), s * 0.75);

  // Motion.
  float gantry_y = 0.5 + 0.28 * sin(0.35 * t);
  float spindle_x = aspect * (0.5 + 0.32 * sin(0.55 * t + 1.2));

  // Rails.
  float rails = max(sstep(0.035, 0.0, abs(p.x - 0.08 * aspect)), sstep(0.035, 0.0, abs(p.x - 0.92 * aspect)));
  colour = mix(colour, mix(vec3(0.22, 0.24, 0.28), vec3(0.52, 0.58, 0.68), d), rails * 0.95 * parts);

  // Gantry beam.
  float dy = p.y - gantry_y;
  float beam = sstep(0.055, 0.0, abs(dy) - 0.03);
  float edge = sstep(0.012, 0.0, abs(abs(dy) - 0.03));
  float highlight = exp(-sq((dy + 0.012) * 70.0));
  colour = mix(colour, mix(vec3(0.14, 0.16, 0.20), vec3(0.42, 0.50, 0.62), d), beam * parts);
  colour += mix(vec3(0.42, 0.46, 0.52), vec3(0.55, 0.68, 0.88), d) * highlight * beam * parts;
  colour += mix(vec3(0.06, 0.07, 0.08), vec3(0.35, 0.48, 0.70), d) * edge * parts;

  // Shadow below the beam.
  float shadow = exp(-sq((dy + 0.08) * 8.0)) * mix(0.28, 0.12, d);
  colour *= 1.0 - shadow * parts;

  // Spindle seen from above.
  float r = distance(p, vec2(spindle_x, gantry_y));
  float body = sstep(0.055, 0.028, r);
  float collet = sstep(0.022, 0.012, r);
  colour = mix(colour, mix(vec3(0.28, 0.30, 0.34), vec3(0.72, 0.78, 0.88), d), body * parts);
  colour = mix(colour, mix(vec3(0.88, 0.90, 0.94), vec3(0.92, 0.95, 1.0), d), collet * parts);
  colour += mix(vec3(0.20, 0.22, 0.26), vec3(0.45, 0.62, 0.95), d) * exp(-sq(14.0 * r)) * mix(0.28, 0.45, d) * parts;

  // Turning flutes.
  float f = 0.5 + 0.5 * sin(4.0 * atan(dy, p.x - spindle_x) + 16.0 * t);
  colour += f * body * mix(0.08, 0.16, d) * parts;

  // Bit.
  float b = sstep(0.012, 0.004, r);
  colour = mix(colour, mix(vec3(0.15, 0.16, 0.18), vec3(0.08, 0.09, 0.12), d), b * parts);

  colour *= mix(0.84, mix(1.04, 0.78, d), vignette(centered_uv(uv), 0.1, 1.35));
  colour *= mix(1.0, 0.858, d);
  out_colour = vec4(colour, 1.0);
}
)";

}  // namespace

const char* hero_vertex_source() { return kVertexSource; }
const char* hero_fragment_source() { return kFragmentSource; }

core_types::Result<std::unique_ptr<WelcomeHeroGpu>> WelcomeHeroGpu::create() {
  std::unique_ptr<WelcomeHeroGpu> gpu(new WelcomeHeroGpu());
  auto program = gl_program::build_program(kVertexSource, kFragmentSource, "The welcome animation's shader");
  // On this path the other handles are still 0, so the destructor has nothing to delete.
  if (!program) return program.error();
  gpu->program_ = *program;

  // Gives the buffer its 32 bytes of storage; render only overwrites them, since glBufferSubData
  // cannot enlarge a buffer.
  const std::array<std::uint8_t, 32> initial = uniform_bytes(HeroUniforms{});
  gpu->uniform_buffer_ = gl_program::make_uniform_buffer(initial);
  glGenVertexArrays(1, &gpu->vertex_array_);
  glGenFramebuffers(1, &gpu->framebuffer_);
  glGenTextures(1, &gpu->texture_);
  return gpu;
}

WelcomeHeroGpu::~WelcomeHeroGpu() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (vertex_array_) glDeleteVertexArrays(1, &vertex_array_);
  if (uniform_buffer_) glDeleteBuffers(1, &uniform_buffer_);
  if (program_) glDeleteProgram(program_);
}

std::uint32_t WelcomeHeroGpu::render(const HeroUniforms& uniforms) {
  const std::array<std::uint8_t, 32> bytes = uniform_bytes(uniforms);
  // Rounded to whole pixels and at least 1: 319.6 gives 320, and 0.3 rounds to 0 and becomes 1.
  const int width = std::max(1, static_cast<int>(std::lround(uniforms.resolution_x)));
  const int height = std::max(1, static_cast<int>(std::lround(uniforms.resolution_y)));
  // last_drawn_ is empty before the first frame and so equals no bytes, which means the first call
  // draws.
  if (last_drawn_ == bytes && width == width_ && height == height_) return texture_;

  // Taken before the first GL call below, so that it holds the caller's state and not this pass's.
  const gl_program::SavedPassState saved = gl_program::SavedPassState::save();

  glBindTexture(GL_TEXTURE_2D, texture_);
  // width_ and height_ start at 0 while the new size is at least 1 x 1, so the first frame also
  // comes through here.
  if (width != width_ || height != height_) {
    gl_program::size_target(framebuffer_, texture_, width, height);
    width_ = width;
    height_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width, height);
  // Left on by the caller, blending would mix the frame with the old picture and a scissor
  // rectangle would cut it off.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes.size(), bytes.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  // A uniform block reads from binding point 0 unless its program assigns another.
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniform_buffer_);
  glUseProgram(program_);
  // The core profile refuses to draw without a vertex array bound, even though this one holds no
  // attributes.
  glBindVertexArray(vertex_array_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  last_drawn_ = bytes;

  saved.restore();
  return texture_;
}

std::optional<std::vector<std::uint8_t>> WelcomeHeroGpu::read_pixels() const {
  // The size is 0 until the first render, when there is no picture to read.
  if (width_ == 0 || height_ == 0) return std::nullopt;
  return gl_program::read_target(framebuffer_, width_, height_);
}

}  // namespace app::welcome_screen::hero_shader
