#include "core/document/toolpath/image_adjust.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace core::image_adjust {
namespace image_adjust_tests {

struct ToneCase {
  const char* name;
  ImageAdjust adjust;
  std::uint8_t in;
  std::uint8_t out;
};

TEST(ImageAdjust, ToneTable) {
  const ToneCase cases[] = {
      {"brightness +100, 0 (127.5 rounds up)", {100, 0, 0}, 0, 128},
      {"brightness +100, 126", {100, 0, 0}, 126, 254},
      {"brightness +100, 127 saturates", {100, 0, 0}, 127, 255},
      {"brightness -100, 127 (-0.5 rounds to -1, clamps)", {-100, 0, 0}, 127, 0},
      {"brightness -100, 128", {-100, 0, 0}, 128, 1},
      {"brightness -100, 255", {-100, 0, 0}, 255, 128},
      {"brightness beyond the range clamps", {250, 0, 0}, 0, 128},
      {"contrast -100, 0", {0, -100, 0}, 0, 128},
      {"contrast -100, 255", {0, -100, 0}, 255, 128},
      {"contrast +100, 96", {0, 100, 0}, 96, 2},
      {"contrast +100, 127", {0, 100, 0}, 127, 126},
      {"contrast +100, 128", {0, 100, 0}, 128, 130},
      {"contrast +100, 159", {0, 100, 0}, 159, 254},
      {"contrast +100, 160", {0, 100, 0}, 160, 255},
      {"contrast +50 has gain 1.75", {0, 50, 0}, 200, 254},  // 72.5 × 1.75 + 127.5 = 254.375
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> in{c.in};
    EXPECT_EQ(c.adjust.apply(1, 1, in), std::vector<std::uint8_t>{c.out}) << c.name;
  }
}

TEST(ImageAdjust, NoAdjustmentIsACopy) {
  const std::vector<std::uint8_t> in{0, 17, 200, 255};
  EXPECT_EQ(ImageAdjust{}.apply(2, 2, in), in);
}

TEST(ImageAdjust, SharpenNeedsThreeCellsEachWay) {
  // A 2 × 4 and a 4 × 2 grid with an edge: only the tone table applies,
  // which here is the identity.
  const std::vector<std::uint8_t> in{0, 255, 0, 255, 255, 0, 255, 0};
  const ImageAdjust sharp{0, 0, 100};
  EXPECT_EQ(sharp.apply(2, 4, in), in);
  EXPECT_EQ(sharp.apply(4, 2, in), in);
}

TEST(ImageAdjust, SharpenUniformAndSingleDot) {
  const ImageAdjust sharp{0, 0, 100};
  const std::vector<std::uint8_t> flat(16, 90);
  EXPECT_EQ(sharp.apply(4, 4, flat), flat);

  std::vector<std::uint8_t> dot(25, 255);
  dot[12] = 0;
  EXPECT_EQ(sharp.apply(5, 5, dot), dot);

  // A mid-grey dot: darker in the middle, lighter around it, and corners of
  // the grid (which count their edge cells several times) untouched.
  std::vector<std::uint8_t> grey(25, 128);
  grey[12] = 100;
  const auto out = sharp.apply(5, 5, grey);
  EXPECT_LT(out[12], 100);
  EXPECT_GT(out[7], 128);
  EXPECT_EQ(out[0], 128);
}

TEST(ImageAdjust, SharpenOfShortListKeepsItsLength) {
  // Three rows promised, seven cells given: nothing is read past the end,
  // a missing neighbour counts as white.
  const std::vector<std::uint8_t> in{255, 255, 255, 255, 0, 255, 255};
  const auto out = ImageAdjust{0, 0, 100}.apply(3, 3, in);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[6], 255);
}

}  // namespace image_adjust_tests
}  // namespace core::image_adjust
