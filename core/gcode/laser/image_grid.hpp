#pragma once
// The grid a laser image is engraved from: the stored pixels turned and
// mirrored as the image lies on the canvas, rotated into an axis-aligned
// grid, resampled to one cell per scan line and step, adjusted and, unless
// the image is engraved in grey, dithered to black and white.
//
// Grids are rows of 8-bit grey cells (0 black, 255 white); row 0 is the band
// at the minimum Y of the grid's bounds, column 0 at the minimum X. A cell
// beyond the end of a list reads as white. No grid exceeds kMaxGridCells.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/document/toolpath/image_adjust.hpp"
#include "core/document/toolpath/image_dither.hpp"

namespace core::laser::image_engrave {

inline constexpr double kMaxGridCells = 64'000'000.0;

// Minimum X, minimum Y, maximum X, maximum Y in project units.
using WorldBounds = std::array<float, 4>;

struct ImageGridOptions {
  float rotation = 0.0f;       // degrees, counter-clockwise about the image's centre
  float line_interval = 0.0f;  // scan line spacing and step; not a finite value above 0: the image's own size
  image_adjust::ImageAdjust adjust;
  float gamma = 1.0f;
  float threshold = 0.0f;  // white cut-off as a power fraction
  image_dither::ImageDitherMode dither = image_dither::ImageDitherMode::Greyscale;
  std::uint8_t quarter_turns = 0;  // low two bits count
  bool mirror = false;
  bool invert = false;  // luma itself is the darkness
};

struct PreparedImageGrid {
  std::vector<std::uint8_t> luma;
  WorldBounds bounds{};
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  // What the scan applies to the grid: the options' values, or 1, 0 and off
  // for a dithered grid, which carries them already.
  float gamma = 1.0f;
  float threshold = 0.0f;
  bool invert = false;
};

// Columns and rows for the bounds at one cell per interval (halves away from
// zero, at least 1 each, scaled down evenly to the cell limit); the defaults
// when the interval is not a finite value above 0.
std::pair<std::uint32_t, std::uint32_t> image_grid_for_line_interval(const WorldBounds& bounds,
                                                                     std::uint32_t default_columns,
                                                                     std::uint32_t default_rows, float line_interval);

// Area-average resampling to target_width × target_height cells; a copy of
// the source when the sizes agree or the list is shorter than the source.
std::vector<std::uint8_t> resample_luma_area(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> luma, std::uint32_t target_width,
                                             std::uint32_t target_height);

// The grid of a stored image (width × height pixels over `bounds`, the
// unrotated rectangle) ready for the scan. The corners around a rotated image
// take the background value and never burn.
PreparedImageGrid prepare_image_grid(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma,
                                     const WorldBounds& bounds, const ImageGridOptions& options);

}  // namespace core::laser::image_engrave
