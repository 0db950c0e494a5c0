#include "core/document/toolpath/image_dither.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace core::image_dither {
namespace image_dither_tests {

std::size_t burned(const std::vector<std::uint8_t>& bitmap) {
  return static_cast<std::size_t>(std::count(bitmap.begin(), bitmap.end(), 0));
}

TEST(DitherLuma, NoBitmap) {
  const std::vector<std::uint8_t> four(4, 0);
  EXPECT_FALSE(dither_luma(2, 2, four, ImageDitherMode::Greyscale, false, 1, 0));
  EXPECT_FALSE(dither_luma(3, 0, four, ImageDitherMode::Threshold, false, 1, 0));
  EXPECT_FALSE(dither_luma(0, 3, four, ImageDitherMode::Threshold, false, 1, 0));
  EXPECT_FALSE(dither_luma(3, 2, four, ImageDitherMode::FloydSteinberg, false, 1, 0));  // 4 of 6 cells
}

TEST(DitherLuma, ThresholdAtOneHalf) {
  const std::vector<std::uint8_t> in{127, 128};
  EXPECT_EQ(*dither_luma(2, 1, in, ImageDitherMode::Threshold, false, 1, 0), (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(*dither_luma(2, 1, in, ImageDitherMode::Threshold, true, 1, 0), (std::vector<std::uint8_t>{255, 0}));
  // Gamma 2 pushes 127 (darkness 0.502) below one half.
  EXPECT_EQ(*dither_luma(2, 1, in, ImageDitherMode::Threshold, false, 2, 0), (std::vector<std::uint8_t>{255, 255}));
}

TEST(DitherLuma, OrderedBurnsInProportion) {
  struct Case {
    std::uint8_t luma;
    std::size_t burned_of_64;
  };
  for (const Case c : {Case{127, 32}, Case{128, 32}, Case{0, 64}, Case{255, 0}}) {
    const std::vector<std::uint8_t> in(64, c.luma);
    EXPECT_EQ(burned(*dither_luma(8, 8, in, ImageDitherMode::Ordered, false, 1, 0)), c.burned_of_64)
        << int{c.luma};
    const std::vector<std::uint8_t> big(16 * 24, c.luma);
    EXPECT_EQ(burned(*dither_luma(16, 24, big, ImageDitherMode::Ordered, false, 1, 0)), c.burned_of_64 * 6)
        << int{c.luma};
  }
}

TEST(DitherLuma, OrderedIsAnchoredAtTheTopLeft) {
  // On a 1 × 7 column only the top cell (grid row 6) sees matrix entry 0.
  const std::vector<std::uint8_t> in(7, 253);  // darkness 2/255, above 0.5/64 only for entry 0
  const auto out = *dither_luma(1, 7, in, ImageDitherMode::Ordered, false, 1, 0);
  EXPECT_EQ(burned(out), 1u);
  EXPECT_EQ(out[6], 0);
}

TEST(DitherLuma, ErrorDiffusionOnHalfGreyRow) {
  const std::vector<std::uint8_t> in(10, 127);
  const auto out = *dither_luma(10, 1, in, ImageDitherMode::FloydSteinberg, false, 1, 0);
  for (std::size_t c = 0; c < out.size(); ++c) EXPECT_EQ(out[c], c % 2 == 0 ? 0 : 255) << c;
}

TEST(DitherLuma, ErrorDiffusionKeepsTheMeanDarkness) {
  // A 32 × 32 field at darkness 0.25: the kernels that pass on all of every
  // error burn close to a quarter of the cells; Atkinson, which drops a
  // quarter of each error, burns clearly fewer.
  const std::vector<std::uint8_t> in(32 * 32, 191);
  for (const auto mode : {ImageDitherMode::FloydSteinberg, ImageDitherMode::Jarvis, ImageDitherMode::Stucki}) {
    const auto n = burned(*dither_luma(32, 32, in, mode, false, 1, 0));
    EXPECT_GE(n, 240u) << static_cast<int>(mode);
    EXPECT_LE(n, 272u) << static_cast<int>(mode);
  }
  EXPECT_LT(burned(*dither_luma(32, 32, in, ImageDitherMode::Atkinson, false, 1, 0)), 220u);
}

TEST(DitherLuma, ThresholdCutNeverBurnsInPointModes) {
  // Darkness 0.2 is below the cut 0.3: no cell burns, whatever the screen.
  const std::vector<std::uint8_t> in(12 * 12, 204);
  for (const auto mode : {ImageDitherMode::Threshold, ImageDitherMode::Ordered, ImageDitherMode::Halftone}) {
    EXPECT_EQ(burned(*dither_luma(12, 12, in, mode, false, 1, 0.3f)), 0u) << static_cast<int>(mode);
  }
  // Without the cut the ordered and halftone screens burn some of them.
  EXPECT_GT(burned(*dither_luma(12, 12, in, ImageDitherMode::Ordered, false, 1, 0)), 0u);
  EXPECT_GT(burned(*dither_luma(12, 12, in, ImageDitherMode::Halftone, false, 1, 0)), 0u);
}

TEST(DitherLuma, HalftoneExtremes) {
  const std::vector<std::uint8_t> black(36, 0), white(36, 255);
  EXPECT_EQ(burned(*dither_luma(6, 6, black, ImageDitherMode::Halftone, false, 1, 0)), 36u);
  EXPECT_EQ(burned(*dither_luma(6, 6, white, ImageDitherMode::Halftone, false, 1, 0)), 0u);
}

}  // namespace image_dither_tests
}  // namespace core::image_dither
