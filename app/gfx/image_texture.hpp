#pragma once
// An RGBA image uploaded once as an OpenGL texture (linear filtering,
// clamped edges, no mipmaps). Needs a current OpenGL context for its whole
// life, the destructor included.

#include <cstdint>
#include <span>

namespace app::image_texture {

class ImageTexture {
 public:
  // `rgba`: straight-alpha rows, top row first, width x height x 4 bytes.
  ImageTexture(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
  ~ImageTexture();
  ImageTexture(const ImageTexture&) = delete;
  ImageTexture& operator=(const ImageTexture&) = delete;

  std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_ = 0;
};

}  // namespace app::image_texture
