/*
 * Copies RGBA bytes into a new OpenGL texture and owns its name until destruction. Input too short
 * for the stated size leaves the id at 0, which the destructor skips.
 */
#include "app/gfx/image_texture.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace app::image_texture {

ImageTexture::ImageTexture(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  // The cast makes the product std::size_t, so large sides do not wrap in 32 bits.
  if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return;
  GLint previous = 0;
  // The current 2D binding is put back after the upload.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  id_ = id;
}

ImageTexture::~ImageTexture() {
  if (id_) {
    const GLuint id = id_;
    glDeleteTextures(1, &id);
  }
}

}  // namespace app::image_texture
