/*
 * Checks how an image becomes the grid of cells that a laser scan walks. The first two tests drive
 * the helper steps directly from case tables: choosing cell counts from bounds and line interval,
 * and averaging luma onto a new size. The others go through prepare_image_grid, which joins those
 * steps with turning, rotation, brightness and dithering, so they also pin the order of the steps
 * and what the scan receives afterwards.
 */
#include "core/gcode/laser/image_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace core::laser::image_engrave {
namespace image_grid_tests {

using image_dither::ImageDitherMode;
using Luma = std::vector<std::uint8_t>;

// Each side gets its length divided by the interval, rounded, and at least one cell: 1.25 / 0.5 =
// 2.5 gives 3, while 0.01 / 0.5 = 0.02 gives 1. The last two cases both ask for 400,000,000 cells;
// scaling each side by 0.4, the square root of 64,000,000 / 400,000,000, meets the cell limit and
// keeps the aspect.
TEST(ImageGridForLineInterval, Cases) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    WorldBounds bounds;
    float interval;
    std::uint32_t columns, rows;
  };
  const Case cases[] = {
      {"interval 0 keeps the image's size", {0, 0, 10, 10}, 0.0f, 7, 5},
      {"negative interval", {0, 0, 10, 10}, -1.0f, 7, 5},
      {"infinite interval", {0, 0, 10, 10}, kInf, 7, 5},
      {"not-a-number interval", {0, 0, 10, 10}, std::nanf(""), 7, 5},
      {"10 mm at 0.1", {0, 0, 10, 10}, 0.1f, 100, 100},
      {"10 mm at 0.3 (33.3)", {0, 0, 10, 10}, 0.3f, 33, 33},
      {"2.5 cells round up, tiny side gets 1", {5, 5, 6.25f, 5.01f}, 0.5f, 3, 1},
      {"reversed bounds count by magnitude", {10, 4, 0, 0}, 0.5f, 20, 8},
      {"20,000 square limited to 8,000", {0, 0, 2000, 2000}, 0.1f, 8000, 8000},
      {"long strip keeps its aspect", {0, 0, 400000, 1000}, 1.0f, 160000, 400},
  };
  for (const auto& c : cases) {
    // The 7 and 5 passed here are the image's own size, which comes back when the interval is not
    // a finite value above 0.
    EXPECT_EQ(image_grid_for_line_interval(c.bounds, 7, 5, c.interval), std::make_pair(c.columns, c.rows)) << c.name;
  }
}

// Each output cell is the average of the input it covers, weighted by overlap. From 3 cells to 2,
// each output covers 1.5 inputs: (0 + 0.5 × 90) / 1.5 = 30 and (0.5 × 90 + 180) / 1.5 = 150. A
// list shorter than width × height is returned as it came, whatever size was asked for.
TEST(ResampleLumaArea, Cases) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    Luma in;
    std::uint32_t tw, th;
    Luma out;
  };
  const Case cases[] = {
      {"4 to 2, 227.5 rounds up", 4, 1, {0, 100, 200, 255}, 2, 1, {50, 228}},
      {"3 to 2 splits the middle cell", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
      {"3 to 2 down a column", 1, 3, {0, 90, 180}, 1, 2, {30, 150}},
      {"2 × 2 to one cell", 2, 2, {0, 100, 200, 255}, 1, 1, {139}},
      {"1 to 3 repeats", 1, 1, {77}, 3, 1, {77, 77, 77}},
      {"equal sizes copy", 2, 1, {1, 2}, 2, 1, {1, 2}},
      {"short list copies", 2, 2, {1, 2, 3}, 1, 1, {1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(resample_luma_area(c.w, c.h, c.in, c.tw, c.th), c.out) << c.name;
}

// An interval of 1 over 3 × 2 asks for the size the image already has, so the luma must come back
// untouched. Without dithering, gamma, threshold and invert are only handed on with the grid.
TEST(PrepareImageGrid, PassesAnUnchangedGridThrough) {
  const Luma in{0, 50, 100, 150, 200, 250};
  ImageGridOptions options;
  options.line_interval = 1.0f;
  options.gamma = 2.2f;
  options.threshold = 0.1f;
  options.invert = true;
  const auto grid = prepare_image_grid(3, 2, in, {0, 0, 3, 2}, options);
  EXPECT_EQ(grid.luma, in);
  EXPECT_EQ(grid.columns, 3u);
  EXPECT_EQ(grid.rows, 2u);
  EXPECT_EQ(grid.bounds, (WorldBounds{0, 0, 3, 2}));
  EXPECT_EQ(grid.gamma, 2.2f);
  EXPECT_EQ(grid.threshold, 0.1f);
  EXPECT_TRUE(grid.invert);
}

TEST(PrepareImageGrid, ResamplesAdjustsAndDithersInOrder) {
  // 4 × 1 resampled to 2 × 1 (50, 228), brightened by 100 (178, 255), then
  // cut at one half: only the first cell burns.
  ImageGridOptions options;
  // Bounds of 4 × 2 at an interval of 2 give the 2 × 1 grid.
  options.line_interval = 2.0f;
  options.adjust.brightness = 100.0f;
  options.dither = ImageDitherMode::Threshold;
  options.gamma = 3.0f;
  options.threshold = 0.05f;
  options.invert = false;
  auto grid = prepare_image_grid(4, 1, Luma{0, 100, 200, 255}, {0, 0, 4, 2}, options);
  EXPECT_EQ(grid.columns, 2u);
  EXPECT_EQ(grid.rows, 1u);
  // Darkness of 178 is 0.30, cubed 0.027: below the cut, so nothing burns.
  EXPECT_EQ(grid.luma, (Luma{255, 255}));
  // The dithered cells already settle what burns, with gamma taken into account, so the grid
  // carries a neutral gamma of 1 and threshold of 0 instead of the 3 and 0.05 asked for.
  EXPECT_EQ(grid.gamma, 1.0f);
  EXPECT_EQ(grid.threshold, 0.0f);
  EXPECT_FALSE(grid.invert);

  // A gamma below 1 raises the darkness: 0.30 to the power 0.1 is about 0.89, above the cut, so
  // the first cell burns. The second has darkness 0, which no gamma changes.
  options.gamma = 0.1f;
  grid = prepare_image_grid(4, 1, Luma{0, 100, 200, 255}, {0, 0, 4, 2}, options);
  EXPECT_EQ(grid.luma, (Luma{0, 255}));
}

TEST(PrepareImageGrid, QuarterTurnSwapsTheSides) {
  ImageGridOptions options;
  options.quarter_turns = 5;  // one turn: only the low two bits count
  // The bounds describe the image after the turn, 1 wide and 3 high, which matches the swapped
  // cell counts.
  const auto grid = prepare_image_grid(3, 1, Luma{0, 100, 200}, {0, 0, 1, 3}, options);
  EXPECT_EQ(grid.columns, 1u);
  EXPECT_EQ(grid.rows, 3u);
  EXPECT_EQ(grid.luma.size(), 3u);
}

// A rotated grid with two samples from it: the corner lies outside the turned square and shows the
// background, the centre lies inside and shows the image.
struct Rotated {
  PreparedImageGrid grid;
  std::uint8_t corner;
  std::uint8_t centre;
};

Rotated rotated_square(std::uint8_t value, ImageDitherMode dither, bool invert) {
  ImageGridOptions options;
  options.rotation = 45.0f;
  options.dither = dither;
  options.invert = invert;
  const Luma in(20 * 20, value);
  auto grid = prepare_image_grid(20, 20, in, {0, 0, 10, 10}, options);
  const std::size_t w = grid.columns;
  // In a 29 × 29 grid the centre is cell 14 × 29 + 14 = 420. Using at() makes a grid with too few
  // cells throw instead of reading past its end.
  return {grid, grid.luma.at(0), grid.luma.at((grid.rows / 2) * w + w / 2)};
}

TEST(PrepareImageGrid, RotatedCornersTakeTheBackground) {
  const auto plain = rotated_square(0, ImageDitherMode::Greyscale, false);
  // A square of side 10 turned by 45° needs a box of 10√2, about 14.14, around the same centre at
  // 5, so its left edge moves to about -2.07.
  EXPECT_NEAR(plain.grid.bounds[2] - plain.grid.bounds[0], 10.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(plain.grid.bounds[3] - plain.grid.bounds[1], 10.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(plain.grid.bounds[0], 5.0f - 5.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_EQ(plain.grid.columns, 29u);  // 14.14 ÷ 0.5, rounded up
  EXPECT_EQ(plain.grid.rows, 29u);
  EXPECT_EQ(plain.corner, 255);
  EXPECT_EQ(plain.centre, 0);

  // Under invert the background is black, which does not burn either.
  const auto inverted = rotated_square(255, ImageDitherMode::Greyscale, true);
  EXPECT_EQ(inverted.corner, 0);
  EXPECT_EQ(inverted.centre, 255);

  // A dithered grid is a burn map: its corners are left unburned (255), even
  // under invert, where a plain black image burns everywhere inside.
  const auto dithered = rotated_square(255, ImageDitherMode::Threshold, true);
  EXPECT_EQ(dithered.corner, 255);
  EXPECT_EQ(dithered.centre, 0);
}

TEST(PrepareImageGrid, RotatedMaskFollowsResampling) {
  // Resampled to a coarse grid, the corner cells stay background and the
  // centre keeps the image.
  ImageGridOptions options;
  options.rotation = 45.0f;
  options.line_interval = 2.0f;
  const Luma in(20 * 20, 0);
  const auto grid = prepare_image_grid(20, 20, in, {0, 0, 10, 10}, options);
  // 14.14 / 2 = 7.07 rounds to 7. ASSERT stops the test on a wrong size, because the indices
  // below, up to 48, need all 49 cells.
  ASSERT_EQ(grid.columns, 7u);
  ASSERT_EQ(grid.rows, 7u);
  EXPECT_EQ(grid.luma[0], 255);
  EXPECT_EQ(grid.luma[6], 255);
  EXPECT_EQ(grid.luma[48], 255);
  EXPECT_EQ(grid.luma[3 * 7 + 3], 0);
}

}  // namespace image_grid_tests
}  // namespace core::laser::image_engrave
