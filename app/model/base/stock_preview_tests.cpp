/*
 * Checks the preview and picker geometry against positions worked out by hand, with offset areas
 * to show that the corner is added.
 */
#include "app/model/base/stock_preview.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace app::stock_preview {
namespace stock_preview_tests {

TEST(StockPreview, FaceKeepsTheStocksProportionsWithinTheArea) {
  // The height limits the scale here: 62 / 100 is less than 70 / 100, so both sides become 62.
  const std::optional<FaceBox> square = preview_face(true, 100.0f, 100.0f, 0.0f, 0.0f);
  ASSERT_TRUE(square);
  EXPECT_FLOAT_EQ(square->right - square->left, 62.0f);
  EXPECT_FLOAT_EQ(square->bottom - square->top, 62.0f);
  EXPECT_FLOAT_EQ(square->left, 48.0f - 3.0f - 31.0f);
  EXPECT_FLOAT_EQ(square->top, 6.0f);

  const std::optional<FaceBox> strip = preview_face(true, 1000.0f, 1.0f, 10.0f, 20.0f);
  ASSERT_TRUE(strip);
  EXPECT_FLOAT_EQ(strip->right - strip->left, 70.0f);
  EXPECT_FLOAT_EQ(strip->bottom - strip->top, 6.0f) << "never thinner than 6";
  // The 28 is half of what the 6 high strip leaves free in the 62 high band.
  EXPECT_FLOAT_EQ(strip->top, 20.0f + 6.0f + 28.0f);
}

TEST(StockPreview, NothingForInvalidSizes) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    bool valid;
    float w, h;
  } cases[] = {{false, 100, 100}, {true, 0, 100}, {true, 100, -5}, {true, inf, 100}, {true, 100, inf}};
  // Each row spoils one input, so each condition is tested alone.
  for (const auto& c : cases) EXPECT_FALSE(preview_face(c.valid, c.w, c.h, 0, 0)) << c.w << " x " << c.h;
}

TEST(StockPreview, CaptionAndPickerPoints) {
  EXPECT_EQ(preview_caption(100.0f, 12.5f), "100 \u00d7 12.5");
  // The material spans x 112 to 248 and y 62 to 154, which puts the centre at (180, 108).
  const std::array<Point, 5> p = picker_points(100.0f, 50.0f);
  EXPECT_FLOAT_EQ(p[0].x, 112.0f);
  EXPECT_FLOAT_EQ(p[0].y, 62.0f);
  EXPECT_FLOAT_EQ(p[2].x, 180.0f);
  EXPECT_FLOAT_EQ(p[2].y, 108.0f);
  EXPECT_FLOAT_EQ(p[4].x, 248.0f);
  EXPECT_FLOAT_EQ(p[4].y, 154.0f);
}

}  // namespace stock_preview_tests
}  // namespace app::stock_preview
