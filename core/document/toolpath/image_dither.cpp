/*
 * Turns a grey grid into one of the same size holding 0 where a cell burns and 255 where it does
 * not. Luma is first mapped to a darkness from 0 to 1 through a table that takes in invert, gamma
 * and threshold. The mode then decides each cell by a fixed cut, a Bayer matrix, a halftone screen
 * or error diffusion. The last grid row is the top of the image, so the patterns and the diffusion
 * count rows from h − 1.
 */
#include "core/document/toolpath/image_dither.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace core::image_dither {
namespace {

using Bayer8 = std::array<std::array<std::uint8_t, 8>, 8>;

// The recursive Bayer index matrix: each doubling places 4B, 4B + 2, 4B + 3
// and 4B + 1 in the four quadrants.
constexpr Bayer8 make_bayer8() {
  Bayer8 m{};
  m[0][0] = 0;
  for (int size = 1; size < 8; size *= 2) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // The old value is taken before its cell is overwritten, so the matrix can grow in place.
        // The 42 at [0][7] starts as 2, becomes 4 × 2 + 2 = 10 at [0][3], then 4 × 10 + 2 = 42.
        const auto v = static_cast<std::uint8_t>(4 * m[y][x]);
        m[y][x] = v;
        m[y][x + size] = static_cast<std::uint8_t>(v + 2);
        m[y + size][x] = static_cast<std::uint8_t>(v + 3);
        m[y + size][x + size] = static_cast<std::uint8_t>(v + 1);
      }
    }
  }
  return m;
}
constexpr Bayer8 kBayer8 = make_bayer8();
static_assert(kBayer8[0][0] == 0 && kBayer8[0][1] == 32 && kBayer8[0][2] == 8 && kBayer8[0][7] == 42);

// One share of a cell's error. dx counts along the scan direction, so diffuse mirrors it on rows
// that run right to left.
struct Tap {
  int dx;
  int dy;  // rows further down the image
  float weight;
};

// The span only views one of the constant arrays below. Where divisor equals the sum of the
// weights, the whole error is passed on, except for shares that fall outside the grid.
struct Kernel {
  std::span<const Tap> taps;
  float divisor;
};

// In these kernels each tap points further along the row or to a later row. A tap to a visited
// cell would have no effect, as its burn value is already set.
constexpr std::array<Tap, 4> kFloydSteinberg{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
constexpr std::array<Tap, 12> kJarvis{{{1, 0, 7},
                                       {2, 0, 5},
                                       {-2, 1, 3},
                                       {-1, 1, 5},
                                       {0, 1, 7},
                                       {1, 1, 5},
                                       {2, 1, 3},
                                       {-2, 2, 1},
                                       {-1, 2, 3},
                                       {0, 2, 5},
                                       {1, 2, 3},
                                       {2, 2, 1}}};
constexpr std::array<Tap, 12> kStucki{{{1, 0, 8},
                                       {2, 0, 4},
                                       {-2, 1, 2},
                                       {-1, 1, 4},
                                       {0, 1, 8},
                                       {1, 1, 4},
                                       {2, 1, 2},
                                       {-2, 2, 1},
                                       {-1, 2, 2},
                                       {0, 2, 4},
                                       {1, 2, 2},
                                       {2, 2, 1}}};
constexpr std::array<Tap, 6> kAtkinson{{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};

Kernel kernel_of(ImageDitherMode mode) {
  switch (mode) {
    case ImageDitherMode::Jarvis:
      return {kJarvis, 48.0f};
    case ImageDitherMode::Stucki:
      return {kStucki, 42.0f};
    case ImageDitherMode::Atkinson:
      return {kAtkinson, 8.0f};  // 6 of 8 shares: a quarter of each error is dropped
    default:
      return {kFloydSteinberg, 16.0f};
  }
}

// Serpentine error diffusion from the top row (the last grid row) down.
void diffuse(std::vector<float>& field, std::vector<std::uint8_t>& burn, std::size_t w, std::size_t h,
             const Kernel& kernel) {
  for (std::size_t pass = 0; pass < h; ++pass) {
    const std::size_t r = h - 1 - pass;
    // Alternate rows run in opposite directions, which keeps the error from drifting to one side
    // and drawing slanted streaks.
    const bool left_to_right = pass % 2 == 0;
    for (std::size_t step = 0; step < w; ++step) {
      const std::size_t c = left_to_right ? step : w - 1 - step;
      const float value = field[r * w + c];
      const bool on = value >= 0.5f;
      burn[r * w + c] = on;
      // A value of 0.7 burns and leaves −0.3, of which Floyd-Steinberg gives 7/16, about −0.13, to
      // the next cell. A value of 0.3 stays blank and hands on +0.3.
      const float error = on ? value - 1.0f : value;
      if (error == 0.0f) continue;
      for (const Tap& tap : kernel.taps) {
        // Signed arithmetic is needed here, since an unsigned index would wrap instead of going
        // below zero at the left and bottom edges.
        const auto nc = static_cast<std::ptrdiff_t>(c) + (left_to_right ? tap.dx : -tap.dx);
        const auto nr = static_cast<std::ptrdiff_t>(r) - tap.dy;
        if (nc < 0 || nr < 0 || nc >= static_cast<std::ptrdiff_t>(w)) continue;
        field[static_cast<std::size_t>(nr) * w + static_cast<std::size_t>(nc)] +=
            error * tap.weight / kernel.divisor;
      }
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> dither_luma(std::uint32_t columns, std::uint32_t rows,
                                                     std::span<const std::uint8_t> luma, ImageDitherMode mode,
                                                     bool invert, float gamma, float threshold) {
  if (mode == ImageDitherMode::Greyscale || columns == 0 || rows == 0) return std::nullopt;
  const std::size_t w = columns;
  const std::size_t h = rows;
  // Widened before multiplying, so the product of two 32-bit sides cannot wrap. Input beyond this
  // count is ignored.
  const std::uint64_t cells = std::uint64_t{columns} * rows;
  if (luma.size() < cells) return std::nullopt;

  const float g = std::clamp(gamma, 0.05f, 20.0f);
  const float t = std::clamp(threshold, 0.0f, 1.0f);
  std::array<float, 256> darkness{};
  for (int v = 0; v < 256; ++v) {
    const float d = invert ? static_cast<float>(v) / 255.0f : static_cast<float>(255 - v) / 255.0f;
    const float p = std::pow(std::clamp(d, 0.0f, 1.0f), g);
    // The threshold is applied after gamma and clears faint tones without rescaling the rest. Luma
    // 64 with gamma 2 gives (191 / 255)² ≈ 0.56, which a threshold of 0.6 turns to 0.
    darkness[v] = p < t ? 0.0f : p;
  }

  std::vector<std::uint8_t> burn(cells, 0);
  switch (mode) {
    case ImageDitherMode::Threshold:
      // The cut stays at one half whatever `threshold` is; that parameter has already acted on the
      // table.
      for (std::size_t k = 0; k < cells; ++k) burn[k] = darkness[luma[k]] >= 0.5f;
      break;
    case ImageDitherMode::Ordered:
      // Anchored at the top-left cell of the image as it is seen.
      for (std::size_t r = 0; r < h; ++r) {
        const auto& row = kBayer8[(h - 1 - r) % 8];
        for (std::size_t c = 0; c < w; ++c) {
          // Levels run from 0.5/64 to 63.5/64, so darkness 0 never burns and darkness 1 always
          // does. A flat 0.5 burns the 32 cells of each full 8 × 8 tile whose index is below 32.
          const float level = (static_cast<float>(row[c % 8]) + 0.5f) / 64.0f;
          burn[r * w + c] = darkness[luma[r * w + c]] > level;
        }
      }
      break;
    case ImageDitherMode::Halftone: {
      // Dots on a screen turned by 45°, six cells apart along each diagonal.
      const float k = 0.70710677f * 1.0471976f;
      for (std::size_t r = 0; r < h; ++r) {
        const float y = static_cast<float>(h - 1 - r) + 0.5f;
        for (std::size_t c = 0; c < w; ++c) {
          const float x = static_cast<float>(c) + 0.5f;
          // s is 0 at a dot's centre, where both cosines are 1, and reaches 1 where both are −1,
          // so darker areas grow larger dots.
          const float s = 1.0f - (std::cos((x + y) * k) + std::cos((x - y) * k) + 2.0f) / 4.0f;
          burn[r * w + c] = darkness[luma[r * w + c]] > s;
        }
      }
      break;
    }
    default: {
      std::vector<float> field(cells);
      // The diffusion works on this copy because it adds error to cells still to come, which may
      // take them outside 0 to 1.
      for (std::size_t k = 0; k < cells; ++k) field[k] = darkness[luma[k]];
      diffuse(field, burn, w, h, kernel_of(mode));
      break;
    }
  }
  // Until here 1 marks a burning cell; this turns the marks into luma, black for burnt.
  for (auto& b : burn) b = b ? 0 : 255;
  return burn;
}

}  // namespace core::image_dither
