/*
 * Turns each line instance into six vertices that form a quad with soft edges, and blends it into
 * the bound framebuffer. The normal and the highlight list each have their own vertex array and
 * buffer, while one program and one uniform buffer serve both. Uploads set the length that later
 * bounds drawing, so they come before draw or paint. The first makes a single pass with the normal
 * list; the second goes through the depth passes and draws both lists in each.
 */
#include "app/gfx/lines_gpu.hpp"

#include "app/gfx/gl_program.hpp"
#include "app/gfx/view_shader.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <span>
#include <string>

namespace app::gfx::lines {
namespace {

// Closes the uniform block that view_uniforms_head leaves open. The shader adds params.x to the
// depth, multiplies alpha by params.y and drops flagged lines when params.z is below 0.5.
constexpr const char* kUniformMembers = R"(  vec4 params;
};
)";

constexpr const char* kVertexMain = R"(layout(location = 0) in vec3 a;
layout(location = 1) in vec3 b;
layout(location = 2) in vec4 color;
layout(location = 3) in float width;
layout(location = 4) in uint flags;
out vec4 v_color;
out float v_across;
out float v_half;
const vec2 corners[6] = vec2[6](vec2(0, -1), vec2(0, 1), vec2(1, -1), vec2(1, -1), vec2(0, 1), vec2(1, 1));
void main() {
  if ((flags & 1u) != 0u && params.z < 0.5) {
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    v_color = vec4(0.0);
    v_across = 0.0;
    v_half = 0.0;
    return;
  }
  vec3 pa = view_pixels(a);
  vec3 pb = view_pixels(b);
  vec2 d = pb.xy - pa.xy;
  vec2 dir = length(d) > 1e-4 ? d / length(d) : vec2(1.0, 0.0);
  vec2 normal = vec2(-dir.y, dir.x);
  float half_w = width * 0.5 * depth_max_viewport.w;
  float reach = half_w + 1.0;
  vec2 c = corners[gl_VertexID];
  vec3 base = pa + (pb - pa) * c.x;
  vec2 pixel = base.xy + normal * c.y * reach + dir * (c.x * 2.0 - 1.0) * half_w;
  gl_Position = view_clip(pixel, base.z + params.x);
  v_color = vec4(color.rgb, color.a * params.y);
  v_across = c.y * reach;
  v_half = half_w;
}
)";

// Coverage falls from 1 to 0 over one pixel centred on the line's edge. With v_half 2 it is 1 at a
// distance of 1.5, 0.5 at 2 and 0 at 2.5.
constexpr const char* kFragment = R"(#version 330 core
in vec4 v_color;
in float v_across;
in float v_half;
out vec4 out_color;
void main() {
  float coverage = clamp(v_half + 0.5 - abs(v_across), 0.0, 1.0);
  float alpha = v_color.a * coverage;
  if (alpha <= 0.0) discard;
  out_color = vec4(v_color.rgb * alpha, alpha);
}
)";

const std::string& vertex_source() {
  // Being static, the joined string outlives the call, so the pointer from lines_vertex_source
  // stays valid. The block has to be closed before the view functions begin.
  static const std::string source = std::string(view_shader::view_uniforms_head) + kUniformMembers +
                                    view_shader::view_functions + kVertexMain;
  return source;
}

}  // namespace

const char* lines_vertex_source() { return vertex_source().c_str(); }
const char* lines_fragment_source() { return kFragment; }

core_types::Result<std::unique_ptr<LinesGpu>> LinesGpu::create() {
  auto program = gl_program::build_program(vertex_source().c_str(), kFragment, "The 3D line shader");
  if (!program) return program.error();
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<LinesGpu> gpu(new LinesGpu());
  gpu->program_ = *program;
  sim3d::LineUniforms zero{};
  // set_uniforms writes with glBufferSubData, which cannot enlarge a buffer, so it starts out from
  // a whole zeroed block.
  gpu->uniform_buffer_ = gl_program::make_uniform_buffer(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&zero), sizeof zero));
  gpu->make_buffer(gpu->lines_);
  gpu->make_buffer(gpu->highlight_);
  return gpu;
}

void LinesGpu::make_buffer(InstanceBuffer& b) {
  glGenVertexArrays(1, &b.vertex_array);
  glGenBuffers(1, &b.buffer);
  glBindVertexArray(b.vertex_array);
  glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
  b.capacity = 16;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(16 * sizeof(sim3d::LineInstance)), nullptr, GL_DYNAMIC_DRAW);
  // The offsets below must match the layout of LineInstance: two points at 0 and 12, four colour
  // bytes at 24, the width at 28 and the flags at 32. Colour bytes are normalised, so 255 reaches
  // the shader as 1.0.
  constexpr GLsizei stride = sizeof(sim3d::LineInstance);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
  glEnableVertexAttribArray(4);
  glVertexAttribIPointer(4, 1, GL_UNSIGNED_INT, stride, reinterpret_cast<void*>(32));
  // Divisor 1 advances the attributes once an instance, so the six vertices share one line and
  // differ only in gl_VertexID.
  for (GLuint i = 0; i < 5; ++i) glVertexAttribDivisor(i, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

LinesGpu::~LinesGpu() {
  for (InstanceBuffer* b : {&lines_, &highlight_}) {
    glDeleteBuffers(1, &b->buffer);
    glDeleteVertexArrays(1, &b->vertex_array);
  }
  glDeleteBuffers(1, &uniform_buffer_);
  glDeleteProgram(program_);
}

void LinesGpu::write(InstanceBuffer& b, const std::vector<sim3d::LineInstance>& instances, std::size_t n) {
  glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
  // New storage goes under the same buffer name, so the vertex array's pointers stay valid.
  // Capacity does not shrink: 17 lines raise it from 16 to 32, and an empty upload then leaves it
  // at 32 with length 0.
  if (n > b.capacity) {
    b.capacity = sim3d::grown_capacity(b.capacity, n);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.capacity * sizeof(sim3d::LineInstance)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  if (n > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(sim3d::LineInstance)), instances.data());
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  b.length = n;
}

void LinesGpu::upload(const std::vector<sim3d::LineInstance>& instances) {
  // When this count is 0, draw returns at once, but paint still shows the highlight.
  write(lines_, instances, sim3d::uploaded_instances(instances.size()));
}

void LinesGpu::upload_highlight(const std::vector<sim3d::LineInstance>& instances) {
  write(highlight_, instances, instances.size());
}

void LinesGpu::set_uniforms(const sim3d::LineUniforms& uniforms) {
  glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof uniforms, &uniforms);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  // The model renderer uses binding point 0 as well, so the buffer is bound there again before
  // drawing.
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniform_buffer_);
}

void LinesGpu::draw_instances(const InstanceBuffer& b, std::size_t n) {
  if (n == 0) return;
  glBindVertexArray(b.vertex_array);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(n));
}

void LinesGpu::draw(const sim3d::LineUniforms& uniforms, std::size_t count) {
  const std::size_t n = std::min(count, lines_.length);
  if (n == 0) return;
  set_uniforms(uniforms);
  glUseProgram(program_);
  glEnable(GL_BLEND);
  // The fragment shader has already multiplied colour by alpha, so the source factor is one.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  draw_instances(lines_, n);
  glBindVertexArray(0);
  glUseProgram(0);
}

void LinesGpu::paint(const LinesPaint& paint) {
  const std::size_t n = std::min(paint.count, lines_.length);
  if (n == 0 && highlight_.length == 0) return;
  glUseProgram(program_);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // With depth writes off, lines cannot hide one another, and each pass tests against the same
  // scene depth.
  glDepthMask(GL_FALSE);
  for (const sim3d::LinePass& pass : sim3d::line_passes(paint.depth_tested, paint.hidden_alpha)) {
    switch (pass.test) {
      case sim3d::LineDepthTest::always: glDisable(GL_DEPTH_TEST); break;
      case sim3d::LineDepthTest::less_equal:
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        break;
      case sim3d::LineDepthTest::greater:
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GREATER);
        break;
    }
    // Alpha differs between passes, so the block is written for each. A line at buffer depth 0.25
    // behind something at 0.1 fails less_equal and passes greater; with a hidden alpha of 0.25,
    // opaque white ends up at about 64 of 255.
    set_uniforms(sim3d::line_uniforms(paint.view, paint.depth_bias, pass.alpha, paint.show_rapids));
    draw_instances(lines_, n);
    draw_instances(highlight_, highlight_.length);
  }
  // Depth state goes back to the OpenGL defaults; blending stays enabled.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace app::gfx::lines
