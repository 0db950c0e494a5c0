#include "app/platform/app_icon.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace app::app_icon {
namespace {

TEST(AppIcon, UnpremultiplyGivesStraightAlpha) {
  struct Case {
    Rgba in, expected;
  };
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
  std::vector<std::uint8_t> bytes = {64, 32, 0, 128, 5, 5, 5, 0, 7, 7};
  unpremultiply_rgba(bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{127, 63, 0, 128, 0, 0, 0, 0, 7, 7}));
}

TEST(AppIcon, TheWindowIconIsCentredWithAnEqualMargin) {
  const Placement p = centred_placement(512, 512, 0.8125f);
  EXPECT_EQ(p.offset_x, 48.0f);
  EXPECT_EQ(p.offset_y, 48.0f);
  EXPECT_EQ(p.offset_x + 512.0f * p.scale + p.offset_x, 512.0f);
  const Placement wide = centred_placement(200, 100, 0.5f);
  EXPECT_EQ(wide.offset_x, 50.0f);
  EXPECT_EQ(wide.offset_y, 25.0f);
}

}  // namespace
}  // namespace app::app_icon
