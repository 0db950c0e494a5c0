#include "app/model/canvas_draw/canvas_picture_key.hpp"

#include <bit>
#include <cstddef>

namespace app::canvas_draw {

CanvasPictureKey::CanvasPictureKey(std::uint64_t chunks_upload, const std::array<float, 16>& world_to_canvas,
                                   const std::array<float, 2>& viewport_size, const PixelRect& pixels)
    : chunks_upload_(chunks_upload), pixels_(pixels) {
  for (std::size_t i = 0; i < matrix_bits_.size(); ++i) {
    matrix_bits_[i] = std::bit_cast<std::uint32_t>(world_to_canvas[i]);
  }
  for (std::size_t i = 0; i < viewport_bits_.size(); ++i) {
    viewport_bits_[i] = std::bit_cast<std::uint32_t>(viewport_size[i]);
  }
}

}  // namespace app::canvas_draw
