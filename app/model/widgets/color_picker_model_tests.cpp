/*
 * Checks the colour picker's arithmetic without a window: byte, linear and HSV conversions,
 * pointer mapping, the meshes and the marker colour. The cache tests play out frames as a button
 * would: working_color turns stored bytes into a working colour, a pick function may change it,
 * and finish_frame rounds it back to bytes and remembers the unrounded form in UiMemory. The next
 * working_color call must get those returned bytes and the same memory, since together they lead
 * back to the remembered hue and saturation. Each cache test makes its own UiMemory, so nothing
 * carries over between them.
 */
#include "app/model/widgets/color_picker_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app::widgets::layer_color_picker {
namespace color_picker_model_tests {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ColorBytes, LinearFormsMeetAtTheThresholdAndRoundTrip) {
  // The two ends of the curve: the straight part up to byte 10, the power
  // curve from byte 11.
  EXPECT_EQ(linear_from_byte(10), 10.0f / 3294.6f);
  // The constants are the sRGB curve scaled to bytes: 269.025 is 1.055 * 255 and 25.025 is 11 +
  // 0.055 * 255. The straight part's 3294.6 is likewise 12.92 * 255.
  EXPECT_EQ(linear_from_byte(11), std::pow(25.025f / 269.025f, 2.4f));
  EXPECT_LT(linear_from_byte(10), linear_from_byte(11));
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int c = 0; c <= 255; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    EXPECT_EQ(byte_from_linear(linear_from_byte(byte)), byte) << c;
    // The float form the picker keys on gives the same bytes back.
    EXPECT_EQ(to_rgba8(to_linear(Rgba8{byte, byte, byte, 255})), (Rgba8{byte, byte, byte, 255})) << c;
  }
}

// Converting a float that is not a number or does not fit the byte is undefined in C++, so the cap
// has to act before the cast.
TEST(ColorBytes, LinearOutsideTheRangeIsCapped) {
  const struct {
    float linear;
    std::uint8_t byte;
  } cases[] = {{1.0f, 255}, {1.5f, 255}, {std::numeric_limits<float>::infinity(), 255}, {0.0f, 0},
               {-0.0f, 0},  {-0.2f, 0},  {kNaN, 0},
               // Just under the straight part's end: 3294.6 * 0.0031308 = 10.31.
               {0.0031308f, 10}};
  for (const auto& c : cases) EXPECT_EQ(byte_from_linear(c.linear), c.byte) << c.linear;
}

TEST(ColorBytes, TransferFunctionMirrorsNegativeValues) {
  for (float v : {0.001f, 0.2f, 0.9f}) {
    // A fractional power of a negative number is not a number, so the curve has to work on the
    // magnitude and restore the sign.
    EXPECT_EQ(gamma_from_linear(-v), -gamma_from_linear(v));
    EXPECT_NEAR(linear_from_gamma(gamma_from_linear(v)), v, 1e-6f);
  }
}

TEST(ColorHsv, PrimaryAndMixedColours) {
  const struct {
    const char* name;
    LinearRgba rgb;
    HsvaColor hsv;
  } cases[] = {
      {"red", {1, 0, 0, 1}, {0, 1, 1, 1}},
      {"green", {0, 1, 0, 1}, {1.0f / 3.0f, 1, 1, 1}},
      {"blue", {0, 0, 1, 1}, {2.0f / 3.0f, 1, 1, 1}},
      // Red is largest and blue above green: the hue wraps to 5/6.
      {"magenta", {1, 0, 1, 1}, {5.0f / 6.0f, 1, 1, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
      {"black", {0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const HsvaColor hsv = to_hsva(c.rgb);
    // Thirds and sixths have no exact float form, so hue gets a tolerance while saturation and
    // value must match exactly. Grey and black have no largest channel to take a hue from, and
    // both must give hue 0 and saturation 0 rather than a division by zero.
    EXPECT_NEAR(hsv.h, c.hsv.h, 1e-6f) << c.name;
    EXPECT_EQ(hsv.s, c.hsv.s) << c.name;
    EXPECT_EQ(hsv.v, c.hsv.v) << c.name;
    const LinearRgba back = to_linear(hsv);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-6f) << c.name;
    EXPECT_NEAR(back.g, c.rgb.g, 1e-6f) << c.name;
    EXPECT_NEAR(back.b, c.rgb.b, 1e-6f) << c.name;
  }
  // A hue outside 0..1 wraps; a hue of exactly 1 is red again.
  const auto wrapped = rgb_from_hsv(-0.75f, 1.0f, 1.0f);
  // Index 1 is green. Hue 0.25 is 1.5 sixths round the circle, where green is full and red has
  // fallen to half.
  EXPECT_NEAR(wrapped[1], 1.0f, 1e-6f);  // 0.25: between yellow and green
  EXPECT_EQ(rgb_from_hsv(1.0f, 1.0f, 1.0f), (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

// One frame of a button whose picker is closed: the bytes go in, the
// working colour comes back rounded, and is remembered.
Rgba8 untouched_frame(ui_memory::UiMemory& memory, Rgba8 bytes) { return finish_frame(memory, working_color(memory, bytes)); }

TEST(ColorPickerCache, UntouchedColoursKeepTheirBytes) {
  ui_memory::UiMemory memory;
  for (Rgba8 c : {Rgba8{12, 34, 56, 255}, Rgba8{255, 0, 0, 255}, Rgba8{0, 0, 0, 255}, Rgba8{1, 254, 128, 255},
                  Rgba8{200, 200, 200, 255}}) {
    // The first frame has no remembered colour and converts from the bytes, so this pass covers
    // the plain round trip.
    EXPECT_EQ(untouched_frame(memory, c), c);
    EXPECT_EQ(untouched_frame(memory, c), c);  // now from the cache
  }
}

TEST(ColorPickerCache, AGreyKeepsTheHueChosenOnTheStrip) {
  ui_memory::UiMemory memory;
  const Rgba8 grey{128, 128, 128, 255};
  HsvaColor working = working_color(memory, grey);
  EXPECT_EQ(working.h, 0.0f);
  EXPECT_EQ(working.s, 0.0f);

  HsvagColor shown = to_hsvag(working);
  // The strip runs from x 0 to 100, so a pointer at 60 picks hue 0.6.
  pick_hue(shown, Rect{0, 0, 100, 18}, 60.0f);
  working = to_hsva(shown);
  EXPECT_EQ(finish_frame(memory, working), grey);  // still grey: saturation is 0

  // The bytes of a grey carry no hue, so 0.6 can only come from the colour remembered under them.
  const HsvaColor next = working_color(memory, grey);
  EXPECT_FLOAT_EQ(next.h, 0.6f);
  EXPECT_EQ(next.s, 0.0f);
}

TEST(ColorPickerCache, ValueToBlackAndBackKeepsHueAndSaturation) {
  ui_memory::UiMemory memory;
  const Rgba8 start{40, 120, 200, 255};
  HsvagColor shown = to_hsvag(working_color(memory, start));
  const float hue = shown.h;
  const float saturation = shown.s;
  const Rect area{0, 0, 275, 275};

  // Passing saturation * 275 as the x position on an area 275 wide picks the same saturation
  // again, so only the value moves.
  pick_saturation_value(shown, area, saturation * 275.0f, 275.0f);  // bottom: value 0
  EXPECT_EQ(finish_frame(memory, to_hsva(shown)), (Rgba8{0, 0, 0, 255}));

  // Black bytes alone would give hue 0 and saturation 0; the remembered colour has to supply both.
  shown = to_hsvag(working_color(memory, Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(shown.h, hue);
  EXPECT_EQ(shown.s, saturation);
  pick_saturation_value(shown, area, saturation * 275.0f, 0.0f);  // top: value 1
  const Rgba8 bright = finish_frame(memory, to_hsva(shown));
  const HsvaColor back = to_hsva(to_linear(bright));
  // The bright colour has been rounded to bytes and is converted afresh here, without the cache,
  // so hue and saturation return only approximately.
  EXPECT_NEAR(back.h, hue, 0.01f);
  EXPECT_NEAR(back.s, saturation, 0.01f);
  EXPECT_EQ(std::max({bright.r, bright.g, bright.b}), 255);
}

TEST(ColorPickerCache, TheLaterOfTwoKeysInOneSlotWins) {
  // Two byte colours whose keys share a slot.
  Rgba8 first{10, 20, 30, 255};
  const std::size_t slot = ColorCache::slot_of(to_linear(first));
  Rgba8 second = first;
  // Tries green and blue pairs with red and alpha fixed, green from the low byte of n and blue
  // from the high byte. At n = 7700 (30 * 256 + 20) the pair is the first colour itself, which the
  // inequality test skips.
  for (int n = 1; n < 65536; ++n) {
    second.g = static_cast<std::uint8_t>(n);
    second.b = static_cast<std::uint8_t>(n >> 8);
    if (second != first && ColorCache::slot_of(to_linear(second)) == slot) break;
  }
  // If the search ran out without a match, these assertions stop the test before the cache is
  // used.
  ASSERT_NE(second, first);
  ASSERT_EQ(ColorCache::slot_of(to_linear(second)), slot);

  ui_memory::UiMemory memory;
  // Deliberately not the HSV form of the first colour: a rebuilt colour can then be told from a
  // remembered one.
  const HsvaColor remembered{0.25f, 0.0f, 0.5f, 1.0f};
  color_cache_store(memory, to_linear(first), remembered);
  color_cache_store(memory, to_linear(second), {0.75f, 0.5f, 0.5f, 1.0f});
  EXPECT_EQ(color_cache_lookup(memory, to_linear(second))->h, 0.75f);
  // A lookup has to compare the whole key and not just the slot, or the first colour would come
  // back with the second one's hue of 0.75.
  EXPECT_FALSE(color_cache_lookup(memory, to_linear(first)));
  // The earlier colour is rebuilt from its bytes.
  const HsvaColor rebuilt = working_color(memory, first);
  EXPECT_EQ(rebuilt, to_hsva(to_linear(first)));
}

TEST(ColorPicker, CopyTextAndEditedBytes) {
  EXPECT_EQ(copy_text({12, 34, 56, 255}), "12, 34, 56");
  // Alpha is left out of the text, even when it is 0.
  EXPECT_EQ(copy_text({0, 255, 7, 0}), "0, 255, 7");
  for (Rgba8 c : {Rgba8{12, 34, 56, 255}, Rgba8{255, 255, 255, 255}, Rgba8{3, 0, 0, 255}}) {
    EXPECT_EQ(to_rgba8(from_bytes(c)), c);
  }
}

TEST(ColorPicker, PointerPositionsAreClamped) {
  const Rect area{100, 50, 200, 150};
  const struct {
    float x, y, s, v;
  } cases[] = {{100, 150, 0, 0}, {200, 50, 1, 1}, {150, 100, 0.5f, 0.5f}, {-1000, 1000, 0, 0}, {1000, -1000, 1, 1}};
  // The area spans x 100 to 200 and y 50 to 150, with value falling downwards. The pointer (150,
  // 100) gives saturation 50 / 100 = 0.5 and value 1 - 50 / 100 = 0.5.
  for (const auto& c : cases) {
    HsvagColor color{0.3f, 0, 0, 1};
    pick_saturation_value(color, area, c.x, c.y);
    EXPECT_EQ(color.s, c.s) << c.x << "," << c.y;
    EXPECT_EQ(color.v, c.v) << c.x << "," << c.y;
    EXPECT_EQ(color.h, 0.3f);
  }
  HsvagColor color;
  // The pointer's offset and the strip's width are both 0 here, so a bare division would be 0 / 0.
  pick_hue(color, Rect{10, 0, 10, 18}, 10.0f);  // a strip of no width
  EXPECT_EQ(color.h, 0.0f);
}

TEST(ColorPickerMesh, SaturationValueAreaAndHueStrip) {
  const Rect area{0, 0, 72, 72};
  const Mesh sv = saturation_value_mesh(area, 0.0f);
  // 36 steps a side need 37 * 37 = 1369 vertices, and each cell takes two triangles, or 6 indices.
  EXPECT_EQ(sv.vertices.size(), 1369u);
  EXPECT_EQ(sv.indices.size(), 36u * 36u * 6u);
  // Bottom-left is black, top-right the pure hue, value rising upwards.
  EXPECT_EQ(sv.vertices.front().y, 72.0f);
  EXPECT_EQ(sv.vertices.front().color, (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(sv.vertices.back().x, 72.0f);
  EXPECT_EQ(sv.vertices.back().y, 0.0f);
  EXPECT_EQ(sv.vertices.back().color, (Rgba8{255, 0, 0, 255}));
  for (std::uint32_t i : sv.indices) ASSERT_LT(i, sv.vertices.size());

  const Mesh hue = hue_strip_mesh(Rect{0, 0, 275, 18});
  // The strip has 37 columns of two vertices, the upper at an even index and the lower at the next
  // odd one. Column i has hue i / 36, so vertex 24 is column 12 and vertex 73 the bottom of column
  // 36, where the hue is red again.
  EXPECT_EQ(hue.vertices.size(), 74u);
  EXPECT_EQ(hue.indices.size(), 36u * 6u);
  EXPECT_EQ(hue.indices.back(), 73u);
  EXPECT_EQ(hue.vertices[0].color, (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(hue.vertices[24].color, (Rgba8{0, 255, 0, 255}));  // hue 1/3
  EXPECT_EQ(hue.vertices[73].color, (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(hue.vertices[73].y, 18.0f);
}

TEST(ColorPickerMesh, Checkerboard) {
  // Half a point comes off each side first, so a width of 1 leaves 0 and a height of 0.5 leaves
  // less than nothing.
  EXPECT_TRUE(checkerboard(Rect{0, 0, 1, 18}).empty());
  EXPECT_TRUE(checkerboard(Rect{0, 0, 100, 0.5f}).empty());
  EXPECT_TRUE(checkerboard(Rect{0, 0, kNaN, 18}).empty());

  // 100 x 18 shrinks to 99 x 17: squares of 8.5, round(99 / 8.5) = 12.
  const auto squares = checkerboard(Rect{0, 0, 100, 18});
  // One dark background plus 12 light squares, which alternate between the top and bottom rows.
  // Each is stretched to 99 / 12 = 8.25 wide so that they fill the width exactly.
  ASSERT_EQ(squares.size(), 13u);
  EXPECT_EQ(squares[0].color, (Rgba8{32, 32, 32, 255}));
  EXPECT_EQ(squares[0].rect.min_x, 0.5f);
  EXPECT_EQ(squares[1].rect.min_y, 0.5f);
  EXPECT_EQ(squares[2].rect.min_y, 9.0f);
  EXPECT_EQ(squares[2].rect.min_x, 0.5f + 99.0f / 12.0f);
  EXPECT_EQ(squares[1].color, (Rgba8{128, 128, 128, 255}));
}

TEST(ColorPicker, MarkerContrast) {
  EXPECT_EQ(contrast_color({0.0f, 0.0f, 0.0f, 1.0f}), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(contrast_color({0.0f, 0.0f, 1.0f, 1.0f}), (Rgba8{0, 0, 0, 255}));
  // Full blue has value 1, as white does, yet needs a white marker, so the choice cannot rest on
  // value alone.
  EXPECT_EQ(contrast_color({2.0f / 3.0f, 1.0f, 1.0f, 1.0f}), (Rgba8{255, 255, 255, 255}));  // blue
}

}  // namespace color_picker_model_tests
}  // namespace app::widgets::layer_color_picker
