#pragma once
// Adjustment of a grey image before it is dithered.

#include <cstdint>
#include <span>
#include <vector>

#include "core_types/json/record_decl.hpp"

namespace core::image_adjust {

struct ImageAdjust {
  float brightness = 0.0f;
  float contrast = 0.0f;
  float sharpen = 0.0f;
  bool operator==(const ImageAdjust&) const = default;

  // The grid (columns × rows cells, row by row) with brightness and contrast
  // mapped through one tone table, then sharpened by a 3 × 3 unsharp mask
  // when both sides have at least 3 cells. Each control is clamped to its
  // range here: brightness and contrast −100 to 100, sharpen 0 to 100. The
  // result has as many cells as the input; a list shorter than the grid is
  // sharpened only where cells exist, a missing neighbour reading as white.
  std::vector<std::uint8_t> apply(std::uint32_t columns, std::uint32_t rows,
                                  std::span<const std::uint8_t> luma) const;
};

}  // namespace core::image_adjust

// Every key may be left out and reads as 0.0; the array form holds at most
// the three numbers in this order.
template <>
struct core_types::json::Record<core::image_adjust::ImageAdjust> {
  static constexpr std::string_view name = "ImageAdjust";
  static auto fields() {
    using core::image_adjust::ImageAdjust;
    return std::make_tuple(json::field("brightness", &ImageAdjust::brightness).or_default(),
                           json::field("contrast", &ImageAdjust::contrast).or_default(),
                           json::field("sharpen", &ImageAdjust::sharpen).or_default());
  }
};
