#pragma once
// How the grey levels of a laser image become dots.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core_types/json/record_decl.hpp"

namespace core::image_dither {

enum class ImageDitherMode : std::uint8_t {
  Greyscale,  // power follows the grey level
  Threshold,
  Ordered,
  FloydSteinberg,
  Jarvis,
  Stucki,
  Atkinson,
  Halftone,
};

// The black-and-white bitmap of a grid (columns × rows cells, row 0 at the
// bottom): 0 for a cell to burn, 255 for one to leave. Darkness is
// (255 − luma) ÷ 255, or luma ÷ 255 under `invert`, raised to `gamma`
// (0.05 to 20) and cut to 0 below `threshold` (0 to 1). None for greyscale,
// for an empty grid and for a list shorter than the grid.
std::optional<std::vector<std::uint8_t>> dither_luma(std::uint32_t columns, std::uint32_t rows,
                                                     std::span<const std::uint8_t> luma, ImageDitherMode mode,
                                                     bool invert, float gamma, float threshold);

}  // namespace core::image_dither

// Stored by these texts, matched with exact letter case.
template <>
struct core_types::json::EnumNames<core::image_dither::ImageDitherMode> {
  static constexpr std::array<std::string_view, 8> names{"greyscale", "threshold", "ordered", "floyd_steinberg",
                                                         "jarvis",    "stucki",    "atkinson", "halftone"};
};
