/*
 * Applies brightness, contrast and sharpening to a grey grid. The input is copied and mapped
 * through a 256-entry tone table; if sharpening applies, each cell is then pushed away from the
 * mean of its 3 × 3 neighbourhood. Both steps finish in to_luma, which keeps the result within a
 * byte.
 */
#include "core/document/toolpath/image_adjust.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace core::image_adjust {
namespace {

// Rounded half away from zero and clamped to 0..255; not-a-number gives 0.
std::uint8_t to_luma(float value) {
  const float r = std::round(value);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

std::array<std::uint8_t, 256> tone_table(float brightness, float contrast) {
  const float b = std::clamp(brightness, -100.0f, 100.0f) / 100.0f * 127.5f;
  // Up to c = 0.5 the gain below is 1 + 1.5c, reaching 1.75; beyond that it is 1 + 3c².
  const float c = std::clamp(contrast, -100.0f, 100.0f) / 100.0f;
  // Negative contrast flattens linearly down to a flat grey at −100; positive
  // contrast steepens faster than linearly, to a gain of 4 at 100.
  const float k = c < 0.0f ? 1.0f + c : 1.0f + 3.0f * c * std::max(c, 0.5f);
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    // Brightness shifts before contrast scales about 127.5. With brightness 20 and contrast 50,
    // 100 becomes (100 + 25.5 − 127.5) × 1.75 + 127.5 = 124.
    table[v] = to_luma((static_cast<float>(v) + b - 127.5f) * k + 127.5f);
  }
  return table;
}

}  // namespace

std::vector<std::uint8_t> ImageAdjust::apply(std::uint32_t columns, std::uint32_t rows,
                                             std::span<const std::uint8_t> luma) const {
  std::vector<std::uint8_t> mapped(luma.begin(), luma.end());
  if (brightness == 0.0f && contrast == 0.0f && sharpen == 0.0f) return mapped;

  const auto table = tone_table(brightness, contrast);
  for (auto& v : mapped) v = table[v];

  const float a = 2.0f * std::clamp(sharpen, 0.0f, 100.0f) / 100.0f;
  if (columns < 3 || rows < 3 || !(a > 0.0f)) return mapped;

  // Every read comes from the mapped grid, every write goes to the result.
  std::vector<std::uint8_t> out = mapped;
  const std::size_t w = columns;
  const std::size_t n = mapped.size();
  const auto at = [&](std::size_t r, std::size_t c) -> float {
    const std::size_t k = r * w + c;
    return k < n ? static_cast<float>(mapped[k]) : 255.0f;
  };
  // Rounded up so that a partly filled last row is included: 7 cells at width 3 give 3 rows.
  const std::size_t last_row = std::min<std::size_t>(rows, (n + w - 1) / w);
  for (std::size_t r = 0; r < last_row; ++r) {
    const std::size_t r0 = r == 0 ? 0 : r - 1;
    // Compared with rows, not last_row: the grid's true last row repeats itself, while a row
    // missing from a short list reads as white.
    const std::size_t r2 = r + 1 == rows ? r : r + 1;
    for (std::size_t c = 0; c < w; ++c) {
      const std::size_t k = r * w + c;
      if (k >= n) break;
      const std::size_t c0 = c == 0 ? 0 : c - 1;
      const std::size_t c2 = c + 1 == w ? c : c + 1;
      const float sum = at(r0, c0) + at(r0, c) + at(r0, c2) + at(r, c0) + at(r, c) + at(r, c2) + at(r2, c0) +
                        at(r2, c) + at(r2, c2);
      const float m = sum / 9.0f;
      const float v = static_cast<float>(mapped[k]);
      // At full strength a is 2: a cell of 100 among eight of 128 has mean 124.9 and becomes 50.
      out[k] = to_luma(v + a * (v - m));
    }
  }
  return out;
}

}  // namespace core::image_adjust
