#pragma once
// What the canvas's kept picture shows. The scene is drawn into a picture
// of its own, which frames then lay over the interface for as long as
// their key is the one the picture was drawn with.
// The key holds everything that decides the picture's pixels: which upload
// of the scene's chunks it shows, the world-to-canvas matrix, the paint
// rectangle's size in points and the picture's size in pixels. Where the
// rectangle sits on screen is not part of it: the picture is the same
// wherever it is laid. Numbers are compared by their bits, so a value that
// is not a number never keeps a picture it was not drawn with.

#include <array>
#include <cstdint>

namespace app::canvas_draw {

class CanvasPictureKey {
 public:
  CanvasPictureKey() = default;
  // The picture of upload `chunks_upload` of the chunks drawn with the
  // world-to-canvas matrix over a paint rectangle of `viewport_size`
  // points into `width` × `height` pixels.
  CanvasPictureKey(std::uint64_t chunks_upload, const std::array<float, 16>& world_to_canvas,
                   const std::array<float, 2>& viewport_size, int width, int height);

  friend bool operator==(const CanvasPictureKey&, const CanvasPictureKey&) = default;

 private:
  std::uint64_t chunks_upload_ = 0;
  std::array<std::uint32_t, 16> matrix_bits_{};
  std::array<std::uint32_t, 2> viewport_bits_{};
  int width_ = 0;
  int height_ = 0;
};

}  // namespace app::canvas_draw
