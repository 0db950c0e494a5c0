#pragma once
// What the canvas's kept picture shows. The scene is drawn into a picture
// of its own, which frames then lay over the interface for as long as
// their key is the one the picture was drawn with.
// The key holds everything that decides the picture's pixels: which upload
// of the scene's chunks it shows, the world-to-canvas matrix, the paint
// rectangle's size in points and the rectangle in framebuffer pixels. The
// rectangle's place counts too: the picture is drawn at the pixels it is
// laid on, since an edge falling on a pixel's centre may be rounded to
// either side depending on where the rectangle starts. Numbers are
// compared by their bits, so a value that is not a number never keeps a
// picture it was not drawn with.

#include <array>
#include <cstdint>

namespace app::canvas_draw {

// A rectangle of framebuffer pixels, origin bottom left as GL has them.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

class CanvasPictureKey {
 public:
  CanvasPictureKey() = default;
  // The picture of upload `chunks_upload` of the chunks drawn with the
  // world-to-canvas matrix over a paint rectangle of `viewport_size`
  // points into the framebuffer pixels `pixels`.
  CanvasPictureKey(std::uint64_t chunks_upload, const std::array<float, 16>& world_to_canvas,
                   const std::array<float, 2>& viewport_size, const PixelRect& pixels);

  friend bool operator==(const CanvasPictureKey&, const CanvasPictureKey&) = default;

 private:
  std::uint64_t chunks_upload_ = 0;
  std::array<std::uint32_t, 16> matrix_bits_{};
  std::array<std::uint32_t, 2> viewport_bits_{};
  PixelRect pixels_;
};

}  // namespace app::canvas_draw
