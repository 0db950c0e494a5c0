/*
 * Paints the toolpath icons into a RecordingPainter and checks the shapes it recorded. The
 * geometry tests share a 14-point square, and their expected numbers derive from its half side of
 * 7. Other tests cover a wide rectangle, an empty one, the tint of the fills and the mapping from
 * KindIcon to drawing function. Several read a shape by its index among those of its kind, so a
 * change in an icon's paint order can fail a test even when the picture looks the same.
 */
#include "app/ui/toolpaths_tab/toolpath_icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/ui/widgets/painter.hpp"

namespace app::toolpaths_tab_view {
namespace toolpath_icons_tests {

using widgets::RecordingPainter;
using widgets::Shape;
using widgets::Vec2;

constexpr Color kInk{200, 120, 40, 255};
const Rect kSquare{{0.0f, 0.0f}, {14.0f, 14.0f}};

// Decodes one sRGB channel to linear light, with the straight segment for very dark values; 200
// gives s = 0.784 and a result of about 0.578.
float linear(std::uint8_t v) {
  const float s = static_cast<float>(v) / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

std::vector<Shape> lines_of(const RecordingPainter& p) { return p.of_kind(Shape::Kind::line); }

TEST(KindIcons, ProfileDashesSpanTheOuterSquare) {
  RecordingPainter p;
  draw_profile_icon(p, kSquare, kInk);
  const auto dashes = lines_of(p);
  ASSERT_EQ(dashes.size(), 16u) << "four dashes on each edge";
  float min_x = 1e9f, max_x = -1e9f;
  for (const Shape& d : dashes) {
    // Both ends are compared, so the span comes out right whichever way a dash was drawn.
    min_x = std::min({min_x, d.rect.min.x, d.rect.max.x});
    max_x = std::max({max_x, d.rect.min.x, d.rect.max.x});
    const float length = std::hypot(d.rect.max.x - d.rect.min.x, d.rect.max.y - d.rect.min.y);
    // The dashed square's half side is 0.76 of 7, or 5.32; a dash is 0.3 of that, 1.596.
    EXPECT_NEAR(length, 1.596f, 1e-4f);
  }
  EXPECT_NEAR(max_x - min_x, 10.64f, 1e-4f);
  // The first dash starts at the top-left corner and runs right.
  EXPECT_NEAR(dashes[0].rect.min.x, 7.0f - 5.32f, 1e-4f);
  EXPECT_NEAR(dashes[0].rect.min.y, 7.0f - 5.32f, 1e-4f);
  EXPECT_NEAR(dashes[0].rect.max.x, 7.0f - 5.32f + 1.596f, 1e-4f);
}

TEST(KindIcons, PocketLinesAndLaserRadius) {
  RecordingPainter p;
  draw_pocket_icon(p, kSquare, kInk);
  const auto lines = lines_of(p);
  ASSERT_EQ(lines.size(), 4u);
  // With r = 5.32, 0.48r is 2.554 and 0.16r is 0.851; the list is rounded to two decimals, hence
  // the tolerance of 0.005.
  const float expected[] = {-2.55f, -0.85f, 0.85f, 2.55f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(lines[i].rect.min.y - 7.0f, expected[i], 0.005f) << i;  // 0.48r, 0.16r

  RecordingPainter laser;
  draw_laser_outline_icon(laser, kSquare, kInk);
  const auto squares = laser.of_kind(Shape::Kind::rect_stroke);
  ASSERT_EQ(squares.size(), 1u);
  // The half side of 6.02 is 0.86 of 7, so the laser outline reaches further out than the
  // profile's 5.32.
  EXPECT_NEAR(squares[0].rect.width(), 2.0f * 6.02f, 1e-4f);
  EXPECT_FLOAT_EQ(squares[0].width, 1.5f);
}

TEST(KindIcons, WideRectangleKeepsIconsSquareAndCentred) {
  // This is 40 by 14 points with its centre at (30, 7), so an icon stretched to the width or
  // anchored at the left edge fails the checks below.
  const Rect wide{{10.0f, 0.0f}, {50.0f, 14.0f}};
  const std::function<void(RecordingPainter&, const Rect&)> icons[] = {
      [](RecordingPainter& p, const Rect& r) { draw_pocket_icon(p, r, kInk); },
      [](RecordingPainter& p, const Rect& r) { draw_drill_icon(p, r, kInk); },
      [](RecordingPainter& p, const Rect& r) { draw_fluting_icon(p, r, kInk); },
      [](RecordingPainter& p, const Rect& r) { draw_laser_fill_icon(p, r, kInk); },
  };
  for (const auto& icon : icons) {
    RecordingPainter p;
    icon(p, wide);
    const auto frames = p.of_kind(Shape::Kind::rect_stroke);
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames[0].rect.width(), frames[0].rect.height(), 1e-4f);
    EXPECT_NEAR(frames[0].rect.center().x, 30.0f, 1e-4f);
    EXPECT_NEAR(frames[0].rect.center().y, 7.0f, 1e-4f);
  }
}

// With a side of zero the dashes are left out, while the one solid outline is still painted, at
// zero size.
TEST(KindIcons, EmptyRectangleDrawsNoDashes) {
  RecordingPainter p;
  draw_profile_icon(p, {{5.0f, 5.0f}, {5.0f, 5.0f}}, kInk);
  EXPECT_TRUE(lines_of(p).empty());
  ASSERT_EQ(p.of_kind(Shape::Kind::rect_stroke).size(), 1u);
  EXPECT_FLOAT_EQ(p.of_kind(Shape::Kind::rect_stroke)[0].rect.width(), 0.0f);
}

TEST(KindIcons, FillsAreFainterSameHue) {
  const Color colours[] = {{200, 120, 40, 255}, {59, 130, 246, 255}, {128, 128, 128, 255}};
  for (const Color& ink : colours) {
    SCOPED_TRACE(::testing::Message() << int(ink.r) << "," << int(ink.g) << "," << int(ink.b));
    std::vector<Color> fills;
    RecordingPainter pocket;
    draw_pocket_icon(pocket, kSquare, ink);
    fills.push_back(lines_of(pocket)[0].color);
    RecordingPainter fill;
    draw_laser_fill_icon(fill, kSquare, ink);
    fills.push_back(fill.of_kind(Shape::Kind::rect_filled)[0].color);
    RecordingPainter inlay;
    draw_inlay_icon(inlay, kSquare, ink);
    fills.push_back(inlay.of_kind(Shape::Kind::convex)[0].color);
    for (const Color& f : fills) {
      EXPECT_LT(f.a, ink.a);
      EXPECT_GT(f.a, 0);
      // Same proportions of red, green and blue in linear light.
      const float sum_in = linear(ink.r) + linear(ink.g) + linear(ink.b);
      // Dividing by the sum cancels the common dimming factor and leaves the proportions; 0.02
      // allows for rounding to 8-bit channels.
      const float sum_out = linear(f.r) + linear(f.g) + linear(f.b);
      EXPECT_NEAR(linear(f.r) / sum_out, linear(ink.r) / sum_in, 0.02f);
      EXPECT_NEAR(linear(f.g) / sum_out, linear(ink.g) / sum_in, 0.02f);
    }
  }
}

TEST(KindIcons, EachKindIconPaintsItsDrawing) {
  using toolpath_model::KindIcon;
  // The last case casts 99, a value outside the named icons, and expects the profile drawing as
  // the fallback.
  const struct {
    KindIcon icon;
    void (*draw)(Painter&, const Rect&, Color);
  } cases[] = {{KindIcon::profile, draw_profile_icon},
               {KindIcon::pocket, draw_pocket_icon},
               {KindIcon::vcarve, draw_vcarve_icon},
               {KindIcon::drill, draw_drill_icon},
               {KindIcon::fluting, draw_fluting_icon},
               {KindIcon::vbit_inlay, draw_inlay_icon},
               {KindIcon::end_mill_inlay, draw_end_mill_inlay_icon},
               {KindIcon::laser_line, draw_laser_outline_icon},
               {KindIcon::laser_fill, draw_laser_fill_icon},
               {KindIcon::laser_image, draw_laser_image_icon},
               {static_cast<KindIcon>(99), draw_profile_icon}};
  for (const auto& c : cases) {
    RecordingPainter by_icon, direct;
    draw_kind_icon(c.icon, by_icon, kSquare, kInk);
    c.draw(direct, kSquare, kInk);
    // The sizes must match before the loop indexes both lists with the same i; colours are not
    // compared.
    ASSERT_EQ(by_icon.shapes().size(), direct.shapes().size()) << int(c.icon);
    for (std::size_t i = 0; i < direct.shapes().size(); ++i) {
      EXPECT_EQ(by_icon.shapes()[i].kind, direct.shapes()[i].kind);
      EXPECT_EQ(by_icon.shapes()[i].rect, direct.shapes()[i].rect);
    }
  }
}

}  // namespace toolpath_icons_tests
}  // namespace app::toolpaths_tab_view
