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
// An upload that only added chunks after those of the upload before it
// (shapes of a large drawing arriving over several frames) says so in its
// key: a picture of the upload before, drawn with an otherwise equal key,
// becomes this key's picture once the added chunks are drawn over it.

#include <array>
#include <cstdint>
#include <optional>

namespace app::canvas_draw {

// A rectangle of framebuffer pixels, origin bottom left as GL has them.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// A place among the chunks in drawing order: index `index` (a multiple of
// three) of chunk `chunk`. The place after the last chunk is {count, 0}.
struct ChunkPosition {
  std::uint32_t chunk = 0;
  std::uint32_t index = 0;
  bool operator==(const ChunkPosition&) const = default;
};

// What an upload added to upload `after_upload`: that upload's chunks are
// this one's drawn up to `from`, and everything from `from` on was added.
struct ChunksAppended {
  std::uint64_t after_upload = 0;
  ChunkPosition from;
  bool operator==(const ChunksAppended&) const = default;
};

class CanvasPictureKey {
 public:
  CanvasPictureKey() = default;
  // The picture of upload `chunks_upload` of the chunks drawn with the
  // world-to-canvas matrix over a paint rectangle of `viewport_size`
  // points into the framebuffer pixels `pixels`; `appended` when the
  // upload only added chunks to the one before it.
  CanvasPictureKey(std::uint64_t chunks_upload, const std::array<float, 16>& world_to_canvas,
                   const std::array<float, 2>& viewport_size, const PixelRect& pixels,
                   const std::optional<ChunksAppended>& appended = std::nullopt);

  // Where drawing the chunks over `picture`'s picture goes on to give this
  // key's: exactly when this key's upload added chunks to `picture`'s
  // upload and everything else is the same. None otherwise.
  std::optional<ChunkPosition> drawn_over_from(const CanvasPictureKey& picture) const;

  friend bool operator==(const CanvasPictureKey&, const CanvasPictureKey&) = default;

 private:
  std::uint64_t chunks_upload_ = 0;
  std::array<std::uint32_t, 16> matrix_bits_{};
  std::array<std::uint32_t, 2> viewport_bits_{};
  PixelRect pixels_;
  std::optional<ChunksAppended> appended_;
};

}  // namespace app::canvas_draw
