/*
 * Checks the icon code from its arithmetic up to finished pictures. The first tests compare exact
 * results of the alpha conversion and the centring; the later ones render small documents and the
 * embedded icon, then probe pixels on both sides of the expected edges. The failure test compares
 * messages, so it also tells which check refused the input.
 */
#include "app/platform/app_icon.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace app::app_icon {
namespace app_icon_tests {

TEST(AppIcon, UnpremultiplyGivesStraightAlpha) {
  struct Case {
    Rgba in, expected;
  };
  // Worked out for the first row: 64 / (128/255) is 127.5 and 32 / (128/255) is 63.75, cut to 127
  // and 63. In the last row 200 gives 510 and is capped at 255, while 50 gives 127.5.
  const Case cases[] = {
      {{64, 32, 0, 128}, {127, 63, 0, 128}},  // truncated, not rounded
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{9, 9, 9, 0}, {0, 0, 0, 0}},  // nothing to divide by
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
      {{1, 0, 1, 1}, {254, 0, 254, 1}},  // 1 / (1/255 as a 32-bit float) falls just short of 255
      {{200, 100, 50, 100}, {255, 255, 127, 100}},  // channels above alpha are capped
  };
  for (const Case& c : cases) {
    const Rgba out = unpremultiply(c.in);
    EXPECT_EQ(out, c.expected) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << "," << int(c.in.a)
                               << " gave " << int(out.r) << "," << int(out.g) << "," << int(out.b) << ","
                               << int(out.a);
  }
}

TEST(AppIcon, UnpremultiplyBufferLeavesAPartialPixelAlone) {
  // Ten bytes are two pixels and two bytes over; the loop stops at index 8 because 8 + 4 exceeds
  // 10.
  std::vector<std::uint8_t> bytes = {64, 32, 0, 128, 5, 5, 5, 0, 7, 7};
  unpremultiply_rgba(bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{127, 63, 0, 128, 0, 0, 0, 0, 7, 7}));
}

TEST(AppIcon, TheWindowIconIsCentredWithAnEqualMargin) {
  // The factors 0.8125 and 0.1875 are exact in binary, so comparing floats for equality holds
  // here.
  const Placement p = centred_placement(512, 512, 0.8125f);
  EXPECT_EQ(p.offset_x, 48.0f);
  EXPECT_EQ(p.offset_y, 48.0f);
  // Left margin, artwork and right margin add up to the canvas: 48 + 416 + 48 = 512.
  EXPECT_EQ(p.offset_x + 512.0f * p.scale + p.offset_x, 512.0f);
  // Each axis uses its own length, so the margins differ when the canvas is not square.
  const Placement wide = centred_placement(200, 100, 0.5f);
  EXPECT_EQ(wide.offset_x, 50.0f);
  EXPECT_EQ(wide.offset_y, 25.0f);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Rows are packed without padding, so pixel x, y starts at byte (y * width + x) * 4.
Rgba pixel(const IconImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

TEST(RasterizeSvg, DrawsTheDocumentScaledAndCentredInStraightAlpha) {
  // A 16 x 8 view box (shown at 32 x 16 user units) filled half-transparent
  // orange; at scale 0.5 it covers x 4..11, y 2..5.
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16" viewBox="0 0 16 8">)"
      R"(<rect width="16" height="8" fill="#ff8000" fill-opacity="0.5"/></svg>)";
  const auto image = rasterize_svg(bytes_of(svg), 0.5f);
  ASSERT_TRUE(image) << image.message();
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  ASSERT_EQ(image->rgba.size(), 16u * 8u * 4u);
  // These four probes lie one pixel outside the left, right, top and bottom edges in turn.
  EXPECT_EQ(pixel(*image, 3, 4), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*image, 12, 4), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*image, 8, 1), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*image, 8, 6), (Rgba{0, 0, 0, 0}));
  // 50% orange premultiplied is (128, 64, 0, 128): straight again, not
  // dimmed (128 / (128/255) falls just short of 255 and is truncated).
  const Rgba inside = pixel(*image, 4, 2);
  EXPECT_EQ(inside.a, 128);
  EXPECT_EQ(inside.r, 254);
  // Green comes to 64 / (128/255) = 127.5, cut to 127; one step either way is accepted.
  EXPECT_GE(inside.g, 126);
  EXPECT_LE(inside.g, 128);
  EXPECT_EQ(inside.b, 0);
  // The corner opposite to 4,2. Equal values show that the edges fall on whole pixels, with no
  // blended border.
  EXPECT_EQ(pixel(*image, 11, 5), inside);
}

TEST(RasterizeSvg, TheProgramIconLeavesA48PixelMargin) {
  const auto image = rasterize_svg(embedded_svg(), kWindowIconScale);
  ASSERT_TRUE(image) << image.message();
  ASSERT_EQ(image->width, 512u);
  ASSERT_EQ(image->height, 512u);
  for (std::uint32_t y = 0; y < 512; ++y) {
    for (std::uint32_t x = 0; x < 512; ++x) {
      // The far limit is 512 - 48 = 464, so the artwork spans 48 to 463 on both axes.
      const bool margin = x < 48 || y < 48 || x >= 464 || y >= 464;
      if (margin) {
        // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
        ASSERT_EQ(pixel(*image, x, y).a, 0) << x << "," << y;
      }
    }
  }
  // The artwork's plate reaches its edges: opaque right inside the margin.
  EXPECT_EQ(pixel(*image, 48, 256).a, 255);
  EXPECT_EQ(pixel(*image, 256, 48).a, 255);
  EXPECT_EQ(pixel(*image, 463, 256).a, 255);
  EXPECT_EQ(pixel(*image, 256, 463).a, 255);
}

TEST(RasterizeSvg, BytesThatAreNoSvgOrHaveNoSizeFail) {
  struct Case {
    std::string_view svg;
    std::string_view message;
  };
  // Bytes that do not parse give the first message. Documents that parse but have a side rounding
  // to zero, such as 0.2, give the second.
  const Case cases[] = {
      {"", "The app icon SVG is invalid."},
      {"not xml at all", "The app icon SVG is invalid."},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 10"/>)", "The app icon SVG has invalid dimensions."},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.2" height="0.2"/>)",
       "The app icon SVG has invalid dimensions."},
  };
  for (const Case& c : cases) {
    const auto image = rasterize_svg(bytes_of(c.svg), 1.0f);
    ASSERT_FALSE(image) << c.svg;
    EXPECT_EQ(image.message(), c.message) << c.svg;
  }
}

}  // namespace app_icon_tests
}  // namespace app::app_icon
