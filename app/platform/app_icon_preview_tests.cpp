/*
 * Checks the fitted SVG renderer by probing the alpha of single pixels just inside and just
 * outside the area the drawing should cover, and by passing it bytes and sizes it must refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "app/platform/app_icon.hpp"

namespace app::app_icon {
namespace app_icon_preview_tests {

// The span borrows the text's bytes, so the text has to outlive it; the literals used here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint8_t alpha_at(const IconImage& image, std::uint32_t x, std::uint32_t y) {
  return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

TEST(RenderSvgFitted, FitsTheLongerSideAndCentresTheOther) {
  // 200 x 100 filled: 120 x 60 in the preview, rows 30 to 89.
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><rect width="200" height="100"/></svg>)";
  // The scale is 120 / 200 = 0.6, so the height becomes 60 and (120 - 60) / 2 = 30 rows stay clear
  // above and below.
  const auto image = render_svg_fitted(bytes_of(svg), 120);
  ASSERT_TRUE(image) << image.message();
  ASSERT_EQ(image->width, 120u);
  ASSERT_EQ(image->height, 120u);
  EXPECT_EQ(alpha_at(*image, 60, 29), 0);
  EXPECT_EQ(alpha_at(*image, 60, 30), 255);
  EXPECT_EQ(alpha_at(*image, 0, 60), 255);
  EXPECT_EQ(alpha_at(*image, 119, 89), 255);
  EXPECT_EQ(alpha_at(*image, 60, 90), 0);
}

TEST(RenderSvgFitted, ATinyDocumentIsDrawnAsIfItWereOneUnit) {
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.5" height="0.5"><rect width="0.5" height="0.5"/></svg>)";
  const auto image = render_svg_fitted(bytes_of(svg), 40);
  ASSERT_TRUE(image) << image.message();
  // Counting the document as one unit gives scale 40, so its 0.5 units cover 20 x 20 pixels from
  // the top left corner: 5,5 is inside, 30,30 outside.
  EXPECT_EQ(alpha_at(*image, 5, 5), 255);
  EXPECT_EQ(alpha_at(*image, 30, 30), 0);
}

TEST(RenderSvgFitted, BadBytesOrSizesFail) {
  constexpr std::string_view good = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)";
  EXPECT_FALSE(render_svg_fitted(bytes_of("not an svg"), 120));
  EXPECT_FALSE(render_svg_fitted(bytes_of(""), 120));
  EXPECT_FALSE(render_svg_fitted(bytes_of(good), 0));
  EXPECT_FALSE(render_svg_fitted(bytes_of(good), 5000));
  // The same bytes pass at a valid side, so the two failures above come from the size alone.
  EXPECT_TRUE(render_svg_fitted(bytes_of(good), 120));
}

}  // namespace app_icon_preview_tests
}  // namespace app::app_icon
