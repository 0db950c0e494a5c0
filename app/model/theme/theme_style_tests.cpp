/*
 * Pins the theme values that other code paints with, mostly at the edges of each rule: tolerances,
 * the brightness threshold, grid multiples and the ends of the size list. Style tests compare
 * whole structs, so a change to a field outside the expected ones shows up as well. The glyph
 * tests walk the range lists pair by pair, as a font builder would.
 */
#include "app/model/theme/theme_style.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app::theme {
namespace theme_style_tests {

// The cases sit on either side of each limit. 0xBBCAF4 differs from the light blue by exactly 14
// in each channel and turns navy; 0xBCD8E6 differs by 15 in red alone and falls through to
// darkening, where red gives 188 * 0.45 + 20.9 = 105.5, cut to 0x69.
TEST(ThemeStyle, CanvasColourOfLayerColours) {
  const struct {
    const char* name;
    bool light;
    Color32 in;
    Color32 out;
  } cases[] = {
      {"standard light blue on light", true, Color32::hex(0xADD8E6), Color32::hex(0x0C101C)},
      {"light blue within 14 on light", true, Color32::hex(0xBBCAF4), Color32::hex(0x0C101C)},
      {"light blue 15 away is darkened", true, Color32::hex(0xBCD8E6), Color32::hex(0x697884)},
      {"white darkened on light", true, Color32::hex(0xFFFFFF), Color32::hex(0x87898F)},
      {"navy within 3 on light, made opaque", true, Color32::hex(0x0F131F, 40), Color32::hex(0x0C101C)},
      {"just below the white sum stays", true, Color32::hex(0xC8C8C8, 77), Color32::hex(0xC8C8C8, 77)},
      {"navy within 3 on dark", false, Color32::hex(0x0E121E), Color32::hex(0x64D5F0)},
      {"light blue on dark", false, Color32::hex(0xADD8E6), Color32::hex(0x64D5F0)},
      {"cyan within 14 on dark", false, Color32::hex(0x72C7FE, 9), Color32::hex(0x64D5F0)},
      {"red unchanged on dark, alpha kept", false, Color32::hex(0xD64541, 128), Color32::hex(0xD64541, 128)},
      {"white unchanged on dark", false, Color32::hex(0xFFFFFF), Color32::hex(0xFFFFFF)},
  };
  for (const auto& c : cases) EXPECT_EQ(gfx_shape_display_color(c.light, c.in), c.out) << c.name;
}

// The accents are rewritten by the pass after the table is filled, so these values hold only while
// both agree with what is expected here.
TEST(ThemeStyle, AccentPassOverridesTheThemeTables) {
  const Style light = style_for_theme(Theme::Light);
  EXPECT_FALSE(light.visuals.dark_mode);
  EXPECT_EQ(light.visuals.active.bg_stroke, (Stroke{1.5f, Color32::hex(0x0078DC)}));
  EXPECT_EQ(light.visuals.active.bg_fill, kTransparent);
  EXPECT_EQ(light.visuals.menu_radius, 4.0f);

  const Style dark = style_for_theme(Theme::Dark);
  EXPECT_TRUE(dark.visuals.dark_mode);
  EXPECT_EQ(dark.visuals.active.bg_fill, Color32::hex(0x233764));
  // The resting widget's outline is fully transparent in the dark theme.
  EXPECT_EQ(dark.visuals.inactive.bg_stroke.color.a, 0);
  EXPECT_EQ(dark.text.heading, 20.0f);

  // A style whose accents something else changed gets them back, by its own
  // dark flag; the rest stays as it was.
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    Style changed = style_for_theme(theme);
    changed.visuals.hyperlink = Color32::hex(0x123456);
    changed.visuals.active.bg_fill = Color32::hex(0x654321);
    // The panel fill is no accent, so the pass must leave this change in place; `expected` gets
    // the same change for that reason.
    changed.visuals.panel_fill = Color32::hex(0x111111);
    refresh_accent_visuals(changed.visuals);
    Style expected = style_for_theme(theme);
    expected.visuals.panel_fill = Color32::hex(0x111111);
    // Compares every field of the style, so an accent not restored and a plain field touched by
    // mistake both fail.
    EXPECT_EQ(changed, expected);
  }
}

TEST(ThemeStyle, NamedColours) {
  // 153 is 255 * 0.6; the other channels equal the plain text colour.
  EXPECT_EQ(weak_text_color(true), Color32::hex(0xE6E6EB, 153));
  EXPECT_EQ(weak_text_color(false), Color32::hex(0x1A1A1B, 153));
  EXPECT_EQ(secondary_label_color(true), weak_text_color(true));
  EXPECT_EQ(secondary_label_color(false), Color32::hex(0x5C6068));
  EXPECT_EQ(pill_stroke(true), (Stroke{1.0f, kTransparent}));
  EXPECT_EQ(pill_stroke(false).width, 0.0f);
}

TEST(ThemeStyle, GridLinesStartAtTheMultipleOf40AtOrBelowTheMinimum) {
  // The left edge lies between multiples and the right edge on one, which checks the rounding down
  // and the inclusive end together. In y, 40 is already past 39, so one horizontal line remains.
  const std::vector<GridLine> lines = grid_background_lines(-50.0f, 0.0f, 40.0f, 39.0f);
  ASSERT_EQ(lines.size(), 5u);  // x = -80, -40, 0, 40; y = 0
  EXPECT_EQ(lines[0].x0, -80.0f);
  EXPECT_EQ(lines[3].x0, 40.0f);
  // Line ends follow the rectangle itself and are not moved to a multiple of 40.
  EXPECT_EQ(lines[3].y1, 39.0f);
  EXPECT_EQ(lines[4].y0, 0.0f);
  EXPECT_EQ(lines[4].x0, -50.0f);
  // The minimum x is above the maximum, so nothing is drawn.
  EXPECT_TRUE(grid_background_lines(10.0f, 0.0f, 0.0f, 10.0f).empty());
}

// 12.4 is 0.1 from 12.5 and 0.4 from 12. The last two sizes lie outside the list and get its ends.
TEST(ThemeStyle, FontSizeIndexFindsTheNearestBuiltSize) {
  EXPECT_EQ(kFontSizes[font_size_index(11.5f)], 11.5f);
  EXPECT_EQ(kFontSizes[font_size_index(12.4f)], 12.5f);
  EXPECT_EQ(kFontSizes[font_size_index(2.0f)], 8.0f);
  EXPECT_EQ(kFontSizes[font_size_index(200.0f)], 28.0f);
}

TEST(ThemeStyle, GlyphRangesHoldTheSymbolsTheInterfaceWrites) {
  const std::vector<std::uint16_t>& ranges = font_glyph_ranges();
  // Whole pairs plus the closing 0 make an odd length.
  ASSERT_EQ(ranges.size() % 2, 1u);
  EXPECT_EQ(ranges.back(), 0);
  auto covered = [&](std::uint16_t c) {
    // Stepping by two and asking for a full pair stops before the closing 0, which is no range.
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) {
      if (ranges[i] <= c && c <= ranges[i + 1]) return true;
    }
    return false;
  };
  for (std::uint16_t c : {u'⌘', u'←', u'▶', u'◀', u'▼', u'…', u'—', u'×', u'²', u'·', u'A', u'é', u'⚠', u'○', u'●'}) {
    EXPECT_TRUE(covered(c)) << std::hex << c;
  }
}

// The symbol font adds what the interface font lacks and takes none of the
// interface font's own glyphs: merged into one font, a code point in both
// would show the symbol font's.
TEST(ThemeStyle, SymbolFontRangesAddTheStopwatchAndNothingOfTheInterfaceFont) {
  const std::vector<std::uint16_t>& symbols = symbol_font_glyph_ranges();
  const std::vector<std::uint16_t>& letters = font_glyph_ranges();
  ASSERT_EQ(symbols.size() % 2, 1u);
  EXPECT_EQ(symbols.back(), 0);
  const auto covers = [](const std::vector<std::uint16_t>& ranges, std::uint16_t c) {
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) {
      if (ranges[i] <= c && c <= ranges[i + 1]) return true;
    }
    return false;
  };
  EXPECT_TRUE(covers(symbols, u'⏱'));
  for (std::size_t i = 0; i + 1 < symbols.size(); i += 2) {
    // The counter is wider than the code points, so a range ending at 0xFFFF would still end the
    // loop instead of wrapping to 0.
    for (std::uint32_t c = symbols[i]; c <= symbols[i + 1]; ++c) {
      EXPECT_FALSE(covers(letters, static_cast<std::uint16_t>(c))) << std::hex << c;
    }
  }
}

}  // namespace theme_style_tests
}  // namespace app::theme
