/*
 * Checks the planned motions against lists worked out by hand. The scan helper gives a grid bounds
 * equal to its column and row counts, so a cell is one unit square and coordinates can be read as
 * cell numbers. Expected moves come from two builders whose feeds must match those in the plain
 * settings. The cases cover the power of a cell first, then the shape of the sweep.
 */
#include "core/gcode/laser/raster_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace core::laser::image_engrave {
namespace raster_scan_tests {

using Luma = std::vector<std::uint8_t>;

// Gamma 1 and threshold 0 make power proportional to darkness before it is snapped, and no cell is
// cut off as white.
RasterScanSettings plain(std::uint32_t max_power = 1000) {
  RasterScanSettings s;
  s.max_power_value = max_power;
  s.power_percent = 100.0f;
  s.gamma = 1.0f;
  s.threshold = 0.0f;
  s.cut_feed = 1000.0f;
  s.travel_feed = 3000.0f;
  return s;
}

LaserMotionPlan scan(const Luma& luma, std::uint32_t columns, std::uint32_t rows, const RasterScanSettings& s) {
  return laser_image_bitmap_simulator_motions_from_luma(
      {columns, rows, luma, {0, 0, static_cast<float>(columns), static_cast<float>(rows)}}, s);
}

// The feeds 3000 and 1000 repeat those of plain(); change them together or the comparisons fail.
LaserMotion rapid(float x0, float y0, float x1, float y1) { return {x0, y0, 0, x1, y1, 0, 3000.0f, 0, true}; }
LaserMotion cut(float x0, float y0, float x1, float y1, std::uint32_t power) {
  return {x0, y0, 0, x1, y1, 0, 1000.0f, power, false};
}

TEST(RasterScan, PowerOfOneCell) {
  struct Case {
    const char* name;
    std::uint8_t luma;
    std::uint32_t max_power;
    float threshold;
    std::uint32_t power;  // 0: no motion at all
  };
  // The middle values follow from (255 - luma) / 255: luma 240 at max 10 gives 0.59. The image of
  // only luma 226 stays off under the threshold, so a single tone is not rescued as a dark class.
  const Case cases[] = {
      {"black is full power", 0, 1000, 0, 1000},
      {"luma 128: 498 snaps to 8 sixteenths", 128, 1000, 0, 500},
      {"luma 64: 749 snaps to 750", 64, 1000, 0, 750},
      {"white is off", 255, 1000, 0, 0},
      {"max 10: step raised to 1", 128, 10, 0, 5},
      {"max 10: 0.59 rounds to 1", 240, 10, 0, 1},
      {"max 10: 0.2 rounds to 0", 250, 10, 0, 0},
      {"luma 226 under threshold 0.12", 226, 1000, 0.12f, 0},
      {"luma 226 without threshold", 226, 1000, 0, 125},
  };
  for (const auto& c : cases) {
    RasterScanSettings s = plain(c.max_power);
    s.threshold = c.threshold;
    const auto plan = scan(Luma{c.luma}, 1, 1, s);
    EXPECT_EQ(plan.max_power, c.power) << c.name;
    if (c.power == 0) {
      EXPECT_TRUE(plan.motions.empty()) << c.name;
    } else {
      // A burning cell takes two motions, the rapid and the cut. The size is asserted first
      // because the next line reads index 1.
      ASSERT_EQ(plan.motions.size(), 2u) << c.name;
      EXPECT_EQ(plan.motions[1].power, c.power) << c.name;
    }
  }
}

TEST(RasterScan, PowerPercentAndGamma) {
  RasterScanSettings s = plain();
  s.power_percent = 50.0f;
  EXPECT_EQ(scan(Luma{0}, 1, 1, s).max_power, 500u);
  s.power_percent = 0.0f;
  EXPECT_TRUE(scan(Luma{0}, 1, 1, s).motions.empty());
  s.power_percent = 250.0f;  // clamped to 100
  EXPECT_EQ(scan(Luma{0}, 1, 1, s).max_power, 1000u);
  // Starting from plain() again drops the earlier change of power percent.
  s = plain();
  s.gamma = 2.0f;  // 0.498² × 1000 = 248, 3.97 steps
  // 3.97 steps round to 4, and 4 × 62.5 = 250.
  EXPECT_EQ(scan(Luma{128}, 1, 1, s).max_power, 250u);
  s = plain();
  s.invert = true;
  EXPECT_EQ(scan(Luma{255}, 1, 1, s).max_power, 1000u);
  EXPECT_TRUE(scan(Luma{0}, 1, 1, s).motions.empty());
}

TEST(RasterScan, WhiteGateRescuesTheDarkClass) {
  // Threshold 0.12 turns luma 226 off; in an image of 226 and 255 the gate
  // level is 227 and the 226 cell burns; beside a black cell the split falls
  // at 0 and it stays off.
  RasterScanSettings s = plain();
  s.threshold = 0.12f;
  EXPECT_EQ(scan(Luma{226, 255}, 2, 1, s).max_power, 125u);
  // The single rapid goes straight to X 1 and the cut ends at X 2, so luma 226 adds no run of its
  // own.
  EXPECT_EQ(scan(Luma{226, 0, 255}, 3, 1, s).motions.size(), 2u);  // only the black cell
  s.invert = true;  // no gate under invert: luma 29 has darkness 0.114
  // 0.114 is below 0.12, and luma 0 is the blank end of the scale here.
  EXPECT_TRUE(scan(Luma{29, 0}, 2, 1, s).motions.empty());
}

TEST(RasterScan, RunsSkipBlankEnds) {
  const auto plan = scan(Luma{255, 255, 128, 255, 64, 255}, 6, 1, plain());
  // The two leading and the one trailing white cells vanish, while the white cell between the
  // burns remains as a cut with power 0.
  const std::vector<LaserMotion> expected{rapid(0, 0, 2, 0), cut(2, 0, 3, 0, 500), cut(3, 0, 4, 0, 0),
                                          cut(4, 0, 5, 0, 750)};
  EXPECT_EQ(plan.motions, expected);
  EXPECT_EQ(plan.max_power, 750u);
}

TEST(RasterScan, EqualNeighboursFormOneRun) {
  const auto plan = scan(Luma{0, 0, 0, 128, 128}, 5, 1, plain());
  const std::vector<LaserMotion> expected{rapid(0, 0, 0, 0), cut(0, 0, 3, 0, 1000), cut(3, 0, 5, 0, 500)};
  EXPECT_EQ(plan.motions, expected);
}

TEST(RasterScan, OverscanLeadsInAndOut) {
  Luma luma(60, 255);
  // Darkens columns 10 to 19 in both rows of 30.
  for (int c = 10; c < 20; ++c) luma[c] = luma[30 + c] = 0;
  RasterScanSettings s = plain();
  s.overscan = 2.0f;
  const auto plan = scan(luma, 30, 2, s);
  // Four motions per row. The second row runs leftwards, so its lead-in starts at 20 + 2 = 22,
  // exactly above the first row's lead-out.
  const std::vector<LaserMotion> expected{
      rapid(0, 0, 8, 0),         cut(8, 0, 10, 0, 0),  cut(10, 0, 20, 0, 1000), cut(20, 0, 22, 0, 0),
      cut(22, 0, 22, 1, 0),      cut(22, 1, 20, 1, 0), cut(20, 1, 10, 1, 1000), cut(10, 1, 8, 1, 0),
  };
  EXPECT_EQ(plan.motions, expected);

  s.overscan = std::nanf("");
  // NaN means no overscan, leaving an approach and a burn for each of the two rows.
  EXPECT_EQ(scan(luma, 30, 2, s).motions.size(), 4u);
}

TEST(RasterScan, BlankRowsAddNothingAndKeepTheDirection) {
  const Luma luma{0, 255, 255, 255, 255, 255, 255, 0};
  const auto plan = scan(luma, 2, 4, plain());
  // Row 0 left to right, rows 1 and 2 blank, row 3 right to left.
  const std::vector<LaserMotion> expected{rapid(0, 0, 0, 0), cut(0, 0, 1, 0, 1000), cut(1, 0, 2, 3, 0),
                                          cut(2, 3, 1, 3, 1000)};
  EXPECT_EQ(plan.motions, expected);
}

TEST(RasterScan, ApproachIsLeftOutWhenAlreadyThere) {
  // Bounds (0, 0)-(2, 0): both rows lie at Y 0 and the second row's lead-in
  // is where the first row ended.
  const Luma luma{0, 0, 0, 0};
  const auto plan =
      laser_image_bitmap_simulator_motions_from_luma({2, 2, luma, {0, 0, 2, 0}}, plain());
  // The flat bounds give rows the minimum height of 0.000000001. The second row is that far from
  // the first, well under the same-spot tolerance, so its burn follows directly and only its end
  // carries the tiny Y.
  const std::vector<LaserMotion> expected{rapid(0, 0, 0, 0), cut(0, 0, 2, 0, 1000),
                                          cut(2, 0, 0, 0.000000001f, 1000)};
  EXPECT_EQ(plan.motions, expected);
}

TEST(RasterScan, NothingToBurn) {
  EXPECT_TRUE(scan(Luma(16, 255), 4, 4, plain()).motions.empty());
  EXPECT_TRUE(scan(Luma{}, 4, 4, plain()).motions.empty());  // every missing cell reads as white
  // The one black luma value is read for the cell that the empty grid is widened to.
  const auto zero = laser_image_bitmap_simulator_motions_from_luma({0, 0, Luma{0}, {0, 0, 1, 1}}, plain());
  EXPECT_EQ(zero.motions.size(), 2u);  // an empty grid counts as one cell
}

}  // namespace raster_scan_tests
}  // namespace core::laser::image_engrave
