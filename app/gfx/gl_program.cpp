/*
 * Builds shader programs, uniform buffers and texture targets from raw GL names, which the caller
 * then owns and deletes. A pass into a texture saves the state first, since sizing a target
 * rebinds the framebuffer and texture, then draws and restores. Shader failures come back as
 * errors carrying the driver's log, with the objects made so far deleted.
 */
#include "app/gfx/gl_program.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <string>

namespace app::gl_program {
namespace {

// On success the caller owns the shader; on failure it is deleted here, after its log has been
// read.
core_types::Result<GLuint> compile(GLenum kind, const char* source, std::string_view what) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // Holds 1,023 characters and the terminator; a longer log is cut short.
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  glDeleteShader(shader);
  return core_types::Error(std::string(what) + " did not compile: " + log);
}

}  // namespace

core_types::Result<std::uint32_t> build_program(const char* vertex_source, const char* fragment_source,
                                                std::string_view what) {
  auto vertex = compile(GL_VERTEX_SHADER, vertex_source, what);
  if (!vertex) return vertex.error();
  auto fragment = compile(GL_FRAGMENT_SHADER, fragment_source, what);
  if (!fragment) {
    // The vertex stage has already compiled, so it must be freed before leaving.
    glDeleteShader(*vertex);
    return fragment.error();
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, *vertex);
  glAttachShader(program, *fragment);
  glLinkProgram(program);
  // An attached shader is only flagged for deletion and goes with its program, so both can be
  // released before the link result is known.
  glDeleteShader(*vertex);
  glDeleteShader(*fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    return core_types::Error(std::string(what) + " did not link: " + log);
  }
  const GLuint block = glGetUniformBlockIndex(program, "Uniforms");
  if (block == GL_INVALID_INDEX) {
    glDeleteProgram(program);
    return core_types::Error(std::string(what) + " has no uniform block.");
  }
  // The binding is stored in the program, so drawing only needs a buffer bound at indexed point 0.
  glUniformBlockBinding(program, block, 0);
  return program;
}

std::uint32_t make_uniform_buffer(std::span<const std::uint8_t> bytes) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  // GL copies the bytes, so the span need not outlive the call.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  return buffer;
}

void size_target(std::uint32_t framebuffer, std::uint32_t texture, int width, int height, Filter filter) {
  const GLint sampling = filter == Filter::nearest ? GL_NEAREST : GL_LINEAR;
  glBindTexture(GL_TEXTURE_2D, texture);
  // A null pointer allocates storage with undefined contents, so clear or fully draw the target
  // before sampling it. Calling again replaces the image under the same texture name.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // GL_FRAMEBUFFER sets both the draw and read bindings, so save the pass state before this call.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

SavedPassState SavedPassState::save() {
  SavedPassState s;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_framebuffer);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertex_array);
  // Reads the active texture unit's binding, so the same unit must be active at restore.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, s.scissor_box);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_colour);
  s.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  s.scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  s.depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  return s;
}

void SavedPassState::restore() const {
  glBindVertexArray(static_cast<GLuint>(vertex_array));
  glUseProgram(static_cast<GLuint>(program));
  // Draw and read are rebound separately because they may have been different framebuffers.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
  glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
  // Each switch is set either way, undoing what the pass enabled as well as what it disabled.
  if (blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
  if (scissor) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
  if (depth) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
}

std::vector<std::uint8_t> read_target(std::uint32_t framebuffer, int width, int height) {
  GLint previous_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Rows are written without padding, matching the buffer: 200 × 150 pixels take 120,000 bytes.
  // The alignment stays at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  return pixels;
}

}  // namespace app::gl_program
