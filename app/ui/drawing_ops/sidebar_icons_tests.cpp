/*
 * Runs each sidebar picture in a headless UI and checks the shapes it left in the painter. paint
 * is the common path: it draws one picture in a chosen theme and window height and returns the
 * reserved box with a copy of the shape list. The tests then look at bounds, colours and sizes in
 * that list, and some of them rely on the order in which the pictures paint.
 */
#include "app/ui/drawing_ops/sidebar_icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {
namespace sidebar_icons_tests {

using widgets::Color32;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using Kind = widgets::Shape::Kind;

using Picture = Response (*)(Region&);

struct Named {
  const char* name;
  Picture draw;
};

// A picture added here is covered by the bounds and theme test, which also expects the green
// accent unless the name is one of the two plain circles.
const Named kPictures[] = {
    {"rotated_pcd", rotated_pcd},
    {"unrotated_pcd", unrotated_pcd},
    {"total_angle_pcd", total_angle_pcd},
    {"incremental_angle_pcd", incremental_angle_pcd},
    {"between_centers_grid_icon", between_centers_grid_icon},
    {"between_vectors_grid_icon", between_vectors_grid_icon},
};

struct Painted {
  Rect box;
  std::vector<widgets::Shape> shapes;
};

Painted paint(Picture picture, bool light, float height) {
  HeadlessUi ui{light, {300.0f, height}};
  Painted out;
  // Emptied first, so the list holds what the frame paints and nothing from setting up the UI.
  ui.painter().clear();
  ui.frame([&](Region& r) { out.box = picture(r).rect; });
  // Copied out because the UI and its painter end with this function.
  out.shapes = ui.painter().shapes();
  return out;
}

// Shapes with a path are judged by their points, the others by their rectangle. Line width is not
// added, and the slack absorbs float rounding on the border.
bool inside(const Rect& box, const widgets::Shape& shape) {
  constexpr float kSlack = 0.01f;
  const auto within = [&](widgets::Vec2 p) {
    return p.x >= box.min.x - kSlack && p.x <= box.max.x + kSlack && p.y >= box.min.y - kSlack &&
           p.y <= box.max.y + kSlack;
  };
  if (!shape.path.empty()) return std::all_of(shape.path.begin(), shape.path.end(), within);
  return within(shape.rect.min) && within(shape.rect.max);
}

TEST(SidebarIcons, EachPaintsInsideItsSquareInBothThemes) {
  for (bool light : {false, true}) {
    for (const Named& picture : kPictures) {
      // A height of 400 is well over the 100 cap, so the square has its full size.
      const Painted p = paint(picture.draw, light, 400.0f);
      EXPECT_FLOAT_EQ(p.box.width(), 100.0f) << picture.name;
      EXPECT_FLOAT_EQ(p.box.height(), 100.0f) << picture.name;
      ASSERT_FALSE(p.shapes.empty()) << picture.name;
      for (const widgets::Shape& shape : p.shapes) EXPECT_TRUE(inside(p.box, shape)) << picture.name << " " << light;
      const bool has_accent = std::any_of(p.shapes.begin(), p.shapes.end(), [](const widgets::Shape& s) {
        return s.color == Color32{0, 255, 0, 255};
      });
      const std::string name = picture.name;
      EXPECT_EQ(has_accent, name != "rotated_pcd" && name != "unrotated_pcd") << picture.name;
    }
  }
}

TEST(SidebarIcons, OutlinesFollowTheTheme) {
  const auto outline = [](bool light) {
    const Painted p = paint(unrotated_pcd, light, 400.0f);
    // The first shape is the ring, which pitch_circle paints in the outline colour before the red
    // dot.
    return p.shapes.at(0).color;
  };
  EXPECT_NE(outline(false), outline(true));
}

TEST(SidebarIcons, ShrinkWithTheAvailableHeightButKeepFixedParts) {
  const Painted small = paint(unrotated_pcd, false, 70.0f);
  // An upper bound rather than an equality, since the region may offer less than the window's
  // height; the checks below use the side actually taken.
  EXPECT_LE(small.box.height(), 70.0f);
  const float s = small.box.height();
  const auto circles = [&](Kind kind) {
    std::vector<widgets::Shape> out;
    for (const auto& shape : small.shapes)
      if (shape.kind == kind) out.push_back(shape);
    return out;
  };
  const auto rings = circles(Kind::circle_stroke);
  ASSERT_EQ(rings.size(), 1u);
  // The ring's radius is 0.3 times the side, so its box is 0.6 times the side wide: 42 for a side
  // of 70.
  EXPECT_NEAR(rings[0].rect.width(), 0.6f * s, 1e-3f);
  const auto dots = circles(Kind::circle_filled);
  ASSERT_EQ(dots.size(), 1u);
  // The dot has a fixed radius of 2, so it stays 4 wide in a smaller square.
  EXPECT_NEAR(dots[0].rect.width(), 4.0f, 1e-3f);
  const auto boxes = circles(Kind::rect_stroke);
  ASSERT_EQ(boxes.size(), 8u);
  for (const auto& b : boxes) {
    EXPECT_NEAR(b.rect.width(), 6.0f, 1e-3f);
    EXPECT_NEAR(b.rect.height(), 12.0f, 1e-3f);
  }
}

TEST(SidebarIcons, GridArrowsSpanCentresOrGaps) {
  // The strokes of the arrowheads have the same width and colour and are collected too. The first
  // entry is still the horizontal shaft, because arrow paints its shaft before its head.
  const auto arrows_start = [](Picture picture) {
    const Painted p = paint(picture, false, 400.0f);
    std::vector<widgets::Shape> shafts;
    for (const auto& s : p.shapes)
      if (s.kind == Kind::line && s.width == 2.0f && s.color == Color32{0, 255, 0, 255}) shafts.push_back(s);
    return shafts;
  };
  // q = 15, pitch 27: centres 27 apart, gaps 12 wide.
  const auto centres = arrows_start(between_centers_grid_icon);
  ASSERT_GE(centres.size(), 2u);
  EXPECT_NEAR(centres[0].rect.max.x - centres[0].rect.min.x, 27.0f, 1e-3f);
  const auto gaps = arrows_start(between_vectors_grid_icon);
  ASSERT_GE(gaps.size(), 2u);
  EXPECT_NEAR(gaps[0].rect.max.x - gaps[0].rect.min.x, 12.0f, 1e-3f);
}

}  // namespace sidebar_icons_tests
}  // namespace app::drawing_ops
