/*
 * Checks the picture measures against values worked out by hand. Fill triangles are judged by
 * their summed area, cards and picker by their limits, and the sample parts by their position in
 * each corner. The preview tests build small plans with squares() and look at the scale, margin,
 * dots and the point where fills are dropped.
 */
#include "app/model/drawing_ops/nest_art.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/nesting/nesting.hpp"
#include "core/geometry/polygon.hpp"

namespace app::drawing_ops {
namespace nest_art_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::nesting::Placement;

// Half the absolute cross product for each triangle, so their direction doesn't matter.
// Overlapping triangles count twice, which lets a fill that covers an area double fail the test.
double area(const std::vector<std::array<PointF64, 3>>& triangles) {
  double sum = 0.0;
  for (const auto& t : triangles) {
    sum += std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2.0;
  }
  return sum;
}

TEST(NestArtFill, TrianglesCoverTheFilledAreaOnly) {
  struct Case {
    const char* what;
    PolygonF64 polygon;
    double area;
  };
  // The first square repeats its first point and the others leave it out, to cover both ways of
  // closing a ring. The L is 10 × 2 plus 2 × 8 = 36; the line runs back over itself, so its
  // crossing pairs have no width.
  const std::vector<Case> cases{
      {"square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {}}, 100},
      {"square with a hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}}}, 96},
      {"triangle", {{{0, 0}, {10, 0}, {0, 10}}, {}}, 50},
      {"L shape", {{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}, {}}, 36},
      {"a line has no area", {{{0, 0}, {10, 10}, {0, 0}}, {}}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(area(fill_triangles(c.polygon)), c.area, 1e-9) << c.what;
}

TEST(NestArtCards, NarrowPanelsKeepTheSmallestCardsAndPicker) {
  struct Case {
    float available;
    float width;
    float picture;
  };
  // With a spacing of 8, 108 gives a width of 50, whose picture of 31 is raised to 34. At 168 the
  // picture is 0.62 × 80 = 49.6, between the limits, and at 400 it would be 121.52 and is cut to
  // 64.
  for (const Case& c : {Case{0, 36, 34}, Case{60, 36, 34}, Case{108, 50, 34}, Case{168, 80, 49.6f}, Case{400, 196, 64}}) {
    const CardSize size = choice_card_size(c.available, 8.0f);
    EXPECT_FLOAT_EQ(size.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(size.picture, c.picture) << c.available;
    EXPECT_FLOAT_EQ(size.height, c.picture + 24.0f);
  }
  EXPECT_EQ(corner_picker_size(0).height, 56.0f) << "no width left: still 56 high";
  EXPECT_EQ(corner_picker_size(-5).width, 0.0f);
  EXPECT_EQ(corner_picker_size(300).width, 220.0f);
  EXPECT_EQ(corner_picker_size(300).height, 110.0f);
}

TEST(NestArtCorner, SamplePartsGrowFromTheChosenCorner) {
  const ScreenPoint lo{0, 0};
  const ScreenPoint hi{200, 100};
  struct Case {
    std::uint8_t corner;
    ScreenPoint first_corner;  // of part 1, nearest the sheet corner
  };
  // Each expected point lies 4 in from the sheet's corner in both directions; the bottom corners
  // have the larger y.
  for (const Case& c : {Case{0, {4, 96}}, Case{1, {196, 96}}, Case{2, {4, 4}}, Case{3, {196, 4}}}) {
    const std::vector<SampleRect> parts = corner_sample_parts(lo, hi, c.corner);
    ASSERT_EQ(parts.size(), 5u);
    const bool right = c.corner % 2 == 1;
    const bool top = c.corner >= 2;
    EXPECT_FLOAT_EQ(right ? parts[0].max.x : parts[0].min.x, c.first_corner.x) << int(c.corner);
    EXPECT_FLOAT_EQ(top ? parts[0].min.y : parts[0].max.y, c.first_corner.y) << int(c.corner);
    EXPECT_FLOAT_EQ(parts[0].max.x - parts[0].min.x, 1.3f * 30 - 3);
    // Part 2 stands further along, part 4 above (or below) part 1.
    EXPECT_EQ(parts[1].min.x > parts[0].min.x, !right) << int(c.corner);
    // Growing up from a bottom corner means a smaller y on the screen.
    EXPECT_EQ(parts[3].min.y < parts[0].min.y, !top) << int(c.corner);
  }
}

// The squares all lie on the same spot and differ in their copy number, so only the first counts
// as its part's own. The bounds are set by hand because the preview takes its dots from them, not
// from the outline.
NestPlan squares(std::size_t count, double side) {
  NestPlan plan;
  plan.parts = {{0}};
  plan.outlines = {{PolygonF64{{{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}}, {}}}};
  for (std::size_t i = 0; i < count; ++i) {
    Placement p;
    p.copy = static_cast<std::uint32_t>(i);
    p.max_x = side;
    p.max_y = side;
    plan.placements.push_back(p);
  }
  return plan;
}

TEST(NestArtPreview, FillsAreDroppedAboveTheTriangleLimit) {
  const SheetRectangle sheet{0, 0, 100, 40};
  // A square fills with two triangles.
  for (const auto& [count, dropped] : {std::pair{std::size_t{20000}, false}, std::pair{std::size_t{20001}, true}}) {
    const PreviewScene scene = layout_preview_scene(squares(count, 1.0), sheet, 0, {0, 0}, 200);
    EXPECT_EQ(scene.fills_dropped, dropped) << count;
    EXPECT_EQ(scene.part_fills.size(), dropped ? 0u : 2 * count) << count;
    EXPECT_EQ(scene.part_outlines.size(), count) << "outlines are always drawn";
    EXPECT_TRUE(scene.part_outlines[0].own);
    EXPECT_FALSE(scene.part_outlines[1].own);
  }
}

TEST(NestArtPreview, ScaleMarginAndDots) {
  const SheetRectangle sheet{-50, -20, 50, 20};
  struct Case {
    double margin;
    bool drawn;
  };
  // The scale is min(200 / 100, 190 / 40) = 2, so a margin of 0.9 is 1.8 on the screen and stays
  // hidden, while 1.0 just reaches the minimum of 2.
  for (const Case& c : {Case{0.9, false}, Case{1.0, true}, Case{std::nan(""), false}}) {
    const PreviewScene scene = layout_preview_scene(NestPlan{}, sheet, c.margin, {10, 5}, 200);
    EXPECT_FLOAT_EQ(scene.scale, 2.0f);
    EXPECT_EQ(scene.margin.has_value(), c.drawn) << c.margin;
  }
  const PreviewScene tall = layout_preview_scene(NestPlan{}, SheetRectangle{0, 0, 100, 400}, 0, {0, 0}, 200);
  EXPECT_FLOAT_EQ(tall.scale, 190.0f / 400.0f) << "at most 190 high";
  EXPECT_FLOAT_EQ(tall.sheet_min.x, (200.0f - 100.0f * tall.scale) / 2.0f) << "centred";

  // Bounds of 1 × 1 are 2 points on the screen: a dot; 2 × 1 is 4 wide.
  NestPlan plan = squares(2, 1.0);
  // Only the bounds grow, the outline stays 1 × 1; the width of 4 alone is enough to lose the dot.
  plan.placements[1].max_x = 2.0;
  const PreviewScene scene = layout_preview_scene(plan, SheetRectangle{0, 0, 100, 40}, 0, {0, 0}, 200);
  ASSERT_EQ(scene.dots.size(), 1u);
  // The centre (0.5, 0.5) at scale 2 lies 1 right of the left edge and 1 above the bottom at 80.
  EXPECT_FLOAT_EQ(scene.dots[0].x, 1.0f);
  EXPECT_FLOAT_EQ(scene.dots[0].y, 79.0f) << "y grows downwards from the sheet's bottom";
}

}  // namespace nest_art_tests
}  // namespace app::drawing_ops
