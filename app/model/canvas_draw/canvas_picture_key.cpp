/*
 * Turns the values a canvas picture is drawn from into a comparable key, and decides whether a
 * kept picture can be drawn on rather than redrawn.
 */
#include "app/model/canvas_draw/canvas_picture_key.hpp"

#include <bit>
#include <cstddef>

namespace app::canvas_draw {

CanvasPictureKey::CanvasPictureKey(std::uint64_t chunks_upload, const std::array<float, 16>& world_to_canvas,
                                   const std::array<float, 2>& viewport_size, const PixelRect& pixels,
                                   const std::optional<ChunksAppended>& appended)
    : chunks_upload_(chunks_upload), pixels_(pixels), appended_(appended) {
  // As integers, a NaN equals itself when its bits match, while 0.0f and -0.0f make different
  // keys.
  for (std::size_t i = 0; i < matrix_bits_.size(); ++i) {
    matrix_bits_[i] = std::bit_cast<std::uint32_t>(world_to_canvas[i]);
  }
  for (std::size_t i = 0; i < viewport_bits_.size(); ++i) {
    viewport_bits_[i] = std::bit_cast<std::uint32_t>(viewport_size[i]);
  }
}

std::optional<ChunkPosition> CanvasPictureKey::drawn_over_from(const CanvasPictureKey& picture) const {
  // With after_upload 7 and own upload 8, only a picture of upload 7 passes.
  if (!appended_ || appended_->after_upload != picture.chunks_upload_ || chunks_upload_ == picture.chunks_upload_) {
    return std::nullopt;
  }
  if (matrix_bits_ != picture.matrix_bits_ || viewport_bits_ != picture.viewport_bits_ || pixels_ != picture.pixels_) {
    return std::nullopt;
  }
  return appended_->from;
}

}  // namespace app::canvas_draw
