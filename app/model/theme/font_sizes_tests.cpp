/*
 * Checks how a set of held font sizes moves from the few sizes of the first screens to the full
 * list. The tests drive the order a frame loop would use, pick, then frame_shown, then hold_all,
 * and after the steps read whether the frame may be shown and whether the rest is due.
 */
#include "app/model/theme/font_sizes.hpp"

#include <gtest/gtest.h>

namespace app::theme {
namespace font_sizes_tests {

// Asked sizes snap to kFontSizes before the held flags are looked at: 10.6 becomes 11, which is
// held and so no miss, while 12.4 becomes 12.5, which is not, and 13 is drawn.
TEST(FontSizes, PickDrawsWithTheNearestHeldSizeAndHoldsBackTheFrameOnAMiss) {
  const struct {
    const char* name;
    float asked;
    float drawn;
    bool shown;
  } cases[] = {
      {"body text is held", 13.0f, 13.0f, true},
      {"a heading is held", 24.0f, 24.0f, true},
      {"near a held size", 10.6f, 11.0f, true},
      {"16 is not held: 18 is nearest", 16.0f, 18.0f, false},
      {"12.5 is not held: 13 is nearest", 12.4f, 13.0f, false},
      {"28 is not held: 24 is nearest", 40.0f, 24.0f, false},
      {"8 is not held: 9 is nearest", 2.0f, 9.0f, false},
  };
  for (const auto& c : cases) {
    // A new set for each case, because a miss would otherwise stay marked for the cases after it.
    FontSizes sizes = FontSizes::first_screens();
    EXPECT_EQ(kFontSizes[sizes.pick(c.asked)], c.drawn) << c.name;
    EXPECT_EQ(sizes.frame_may_be_shown(), c.shown) << c.name;
    // No frame was shown here, so a miss is the one thing that can make the rest due.
    EXPECT_EQ(sizes.rest_due(), !c.shown) << c.name;
  }
}

TEST(FontSizes, TheRestIsDueOnceAFrameWasShownAndNotAfterItIsHeld) {
  FontSizes sizes = FontSizes::first_screens();
  EXPECT_FALSE(sizes.complete());
  EXPECT_FALSE(sizes.rest_due());
  // A held size makes nothing due by itself; the shown frame does.
  sizes.pick(13.0f);
  sizes.frame_shown();
  EXPECT_TRUE(sizes.rest_due());
  sizes.hold_all();
  EXPECT_TRUE(sizes.complete());
  EXPECT_FALSE(sizes.rest_due());
  EXPECT_TRUE(sizes.frame_may_be_shown());
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
    EXPECT_EQ(sizes.pick(kFontSizes[i]), i) << kFontSizes[i];
  }
  EXPECT_TRUE(sizes.frame_may_be_shown());
}

TEST(FontSizes, AMissBeforeAnyFrameWasShownClearsWhenEverySizeIsHeld) {
  FontSizes sizes = FontSizes::first_screens();
  sizes.pick(20.0f);
  EXPECT_FALSE(sizes.frame_may_be_shown());
  sizes.hold_all();
  EXPECT_TRUE(sizes.frame_may_be_shown());
  // Before hold_all, 20 would be drawn with 18, the nearest held size.
  EXPECT_EQ(kFontSizes[sizes.pick(20.0f)], 20.0f);
}

// The toolkit's default font is the body size of either theme; the first
// frame of every screen draws with it.
TEST(FontSizes, TheFirstScreensHoldTheBodySizeOfBothThemes) {
  for (const Theme theme : {Theme::Dark, Theme::Light}) {
    FontSizes sizes = FontSizes::first_screens();
    sizes.pick(style_for_theme(theme).text.body);
    EXPECT_TRUE(sizes.frame_may_be_shown());
  }
}

TEST(FontSizes, AllHoldsEverySize) {
  FontSizes sizes = FontSizes::all();
  EXPECT_TRUE(sizes.complete());
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) EXPECT_TRUE(sizes.holds(i)) << kFontSizes[i];
  sizes.frame_shown();
  EXPECT_FALSE(sizes.rest_due());
}

}  // namespace font_sizes_tests
}  // namespace app::theme
