/*
 * Pins the exact G-code of image engravings, the automatic overscan distances and the driver's
 * choices. One 3x2 chequer runs through most tests: the body tests spell its text out literally,
 * and the driver tests compare with the same body built once from the example settings. The
 * toolpath fixture and the settings fixture must therefore describe the same engraving, and a
 * change to one needs the same change in the other.
 */
#include "core/gcode/laser/image_engrave.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/laser/overscan.hpp"

namespace core::laser::image_engrave {
namespace image_engrave_tests {

using core_types::units::Unit;
using Luma = std::vector<std::uint8_t>;

// Bottom row black, white, black; top row white, black, white.
const Luma kChequer{0, 255, 0, 255, 0, 255};

// Full power with gamma 1 and threshold 0 makes black S1000 and white S0. The fast travel gap
// keeps its default of 0, so white cells stay cuts unless a test sets it.
ImageBodySettings example_settings() {
  ImageBodySettings s;
  s.scan.max_power_value = 1000;
  s.scan.power_percent = 100.0f;
  s.scan.gamma = 1.0f;
  s.scan.threshold = 0.0f;
  s.scan.cut_feed = 1000.0f;
  s.scan.travel_feed = 3000.0f;
  return s;
}

// Cells are 1 x 1. Row 0 runs left to right and row 1 comes back from X3, so its first white cell
// and the step up share one line, "G1 X2.000 Y1.000 S0". The white cell at the end of row 1 gets
// no motion, and Y and F appear only where they change.
TEST(ImageEngraveBody, WorkedExample) {
  EXPECT_EQ(generate_laser_image_gcode_in_bounds_from_luma({3, 2, kChequer, {0, 0, 3, 2}}, example_settings()),
            "(Image engrave: 3x2 px, size 3.000x2.000)\n"
            "M3 S0\n"
            "G0 X0.000 Y0.000 S0 F3000.000\n"
            "G1 X1.000 S1000 F1000.000\n"
            "G1 X2.000 S0\n"
            "G1 X3.000 S1000\n"
            "G1 X2.000 Y1.000 S0\n"
            "G1 X1.000 S1000\n"
            "M5\n");
}

// The white cell from X1 to X2 is exactly as long as the gap, which is enough. F is written again
// on both sides of the rapid, while the dark move to the next row stays a G1.
TEST(ImageEngraveBody, FastTravelOverAGap) {
  auto s = example_settings();
  s.fast_travel_gap = 1.0f;
  EXPECT_EQ(generate_laser_image_gcode_in_bounds_from_luma({3, 2, kChequer, {0, 0, 3, 2}}, s),
            "(Image engrave: 3x2 px, size 3.000x2.000)\n"
            "M3 S0\n"
            "G0 X0.000 Y0.000 S0 F3000.000\n"
            "G1 X1.000 S1000 F1000.000\n"
            "G0 X2.000 Y0.000 S0 F3000.000\n"
            "G1 X3.000 S1000 F1000.000\n"
            "G1 X2.000 Y1.000 S0\n"
            "G1 X1.000 S1000\n"
            "M5\n");
  // A gap shorter than the setting stays a cut.
  s.fast_travel_gap = 1.5f;
  EXPECT_EQ(generate_laser_image_gcode_in_bounds_from_luma({3, 2, kChequer, {0, 0, 3, 2}}, s),
            generate_laser_image_gcode_in_bounds_from_luma({3, 2, kChequer, {0, 0, 3, 2}}, example_settings()));
}

// An all-white image gives no motions, so finishing the writer adds nothing and only header, mode
// line and M5 remain. The size comes from the bounds, 1.5 - (-1) = 2.5, not from the pixels.
TEST(ImageEngraveBody, ModeLineHeaderAndEmptyImage) {
  auto s = example_settings();
  s.dynamic_power = true;
  s.scan.overscan = 2.0f;
  EXPECT_EQ(generate_laser_image_gcode_in_bounds_from_luma({2, 1, Luma{255, 255}, {-1, 0, 1.5f, 0.25f}}, s),
            "(Image engrave: 2x1 px, size 2.500x0.250, overscan=2.000)\n"
            "M4 S0\n"
            "M5\n");
  EXPECT_EQ(generate_laser_image_gcode_in_bounds_from_luma({0, 0, Luma{}, {0, 0, 1, 1}}, example_settings()),
            "(Image engrave: 1x1 px, size 1.000x1.000)\nM3 S0\nM5\n");
}

// The expected values fit a braking distance v²/(2a) at 1000 mm/s² plus a tenth: 6000 mm/min is
// 100 mm/s, 100² / 2000 = 5, and 5 x 1.1 = 5.5. At 45 degrees 10000 / 2828 x 1.1 is 3.89, given as
// 3.9.
TEST(AutoOverscan, Distances) {
  struct Case {
    const char* name;
    float feed, angle, distance;
  };
  const Case cases[] = {
      {"6000 mm/min: 100 mm/s brakes in 5.5 mm", 6000, 0, 5.5f},
      {"600 mm/min: 0.055 up to 0.1, raised to 0.5", 600, 0, 0.5f},
      {"along Y only the Y acceleration counts", 6000, 90, 5.5f},
      {"at 45 degrees the acceleration is 1414", 6000, 45, 3.9f},
      {"no feed", 0, 0, 0.0f},
      {"negative feed", -100, 0, 0.0f},
      {"not-a-number feed", std::nanf(""), 0, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(overscan::auto_distance_mm(c.feed, c.angle), c.distance) << c.name;
}

// The toolpath counterpart of example_settings(). The bounds measure 3 x 2 for 3 x 2 pixels, so
// the grid keeps its size and nothing is resampled. Fields not set here, such as gamma and
// dithering, keep their defaults, and the driver tests rely on these giving the example body.
project_store::Toolpath image_toolpath() {
  project_store::Toolpath t;
  project_store::LaserParams laser;
  laser.operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  laser.power = 100.0f;
  laser.max_power_value = 1000;
  laser.cut_speed = 1000.0f;
  laser.travel_speed = 3000.0f;
  laser.passes = 1;
  t.params = laser;
  t.laser_raster_image = project_store::PersistedLaserLuma(3, 2, kChequer);
  t.laser_raster_world_bounds = std::array<float, 4>{0, 0, 3, 2};
  t.laser_image_white_threshold = 0.0f;
  return t;
}

// The reference points into the toolpath's variant, so it holds only as long as params keeps its
// LaserParams; with other parameters std::get throws.
project_store::LaserParams& laser_of(project_store::Toolpath& t) { return std::get<project_store::LaserParams>(t.params); }

// Built during static initialisation, so it has to stay below kChequer, which it reads.
const std::string kExampleBody = generate_laser_image_gcode_in_bounds_from_luma({3, 2, kChequer, {0, 0, 3, 2}},
                                                                                example_settings());

TEST(ImageEngraveDriver, WhichToolpathsAreImages) {
  struct Case {
    const char* name;
    void (*edit)(project_store::Toolpath&);
    bool body;
  };
  const Case cases[] = {
      {"no operation text", [](project_store::Toolpath&) {}, true},
      {"Image", [](project_store::Toolpath& t) { t.laser_ui_operation = "Image"; }, true},
      {"Fill", [](project_store::Toolpath& t) { t.laser_ui_operation = "Fill"; }, false},
      {"Raster Engrave", [](project_store::Toolpath& t) { t.laser_ui_operation = "Raster Engrave"; }, false},
      {"no image", [](project_store::Toolpath& t) { t.laser_raster_image.reset(); }, false},
      {"no bounds", [](project_store::Toolpath& t) { t.laser_raster_world_bounds.reset(); }, false},
      {"not a laser", [](project_store::Toolpath& t) { t.params = project_store::CncParams{}; }, false},
  };
  for (const auto& c : cases) {
    // Each case edits a fresh toolpath, so no edit carries over to the next.
    auto t = image_toolpath();
    c.edit(t);
    const auto body = try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter);
    EXPECT_EQ(body.has_value(), c.body) << c.name;
    // EXPECT_EQ does not stop the test, so the result is checked again before it is dereferenced.
    if (c.body && body) {
      EXPECT_EQ(*body, kExampleBody) << c.name;
    }
  }
}

// 0 passes act as 1, and a single pass has no pass line. The repeated part is the whole body with
// its header, mode line and M5, while M8 and M9 stand once around all passes. An empty result
// compares unequal to a string, so it fails here too.
TEST(ImageEngraveDriver, PassesAndAirAssist) {
  auto t = image_toolpath();
  laser_of(t).passes = 0;
  EXPECT_EQ(try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter), kExampleBody);
  laser_of(t).passes = 3;
  EXPECT_EQ(try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter),
            "(Pass 1 of 3)\n" + kExampleBody + "(Pass 2 of 3)\n" + kExampleBody + "(Pass 3 of 3)\n" + kExampleBody);
  laser_of(t).passes = 2;
  laser_of(t).air_assist = true;
  EXPECT_EQ(try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter),
            "M8\n(Pass 1 of 2)\n" + kExampleBody + "(Pass 2 of 2)\n" + kExampleBody + "M9\n");
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ImageEngraveDriver, Overscan) {
  struct Case {
    const char* name;
    bool enabled;
    float percent, cut_speed;
    Unit unit;
    const char* header;
  };
  const Case cases[] = {
      {"10% of 6000 mm/min", true, 10, 6000, Unit::Millimeter,
       "(Image engrave: 3x2 px, size 3.000x2.000, overscan=10.000)"},
      {"switched off", false, 10, 6000, Unit::Millimeter, "(Image engrave: 3x2 px, size 3.000x2.000)"},
      {"automatic at 6000 mm/min", true, 0, 6000, Unit::Millimeter,
       "(Image engrave: 3x2 px, size 3.000x2.000, overscan=5.500)"},
      {"automatic in inches keeps 3 decimals", true, 0, 236.22048f, Unit::Inch,
       "(Image engrave: 3x2 px, size 3.000x2.000, overscan=0.217)"},
      {"no cut speed", true, 10, 0, Unit::Millimeter, "(Image engrave: 3x2 px, size 3.000x2.000)"},
  };
  for (const auto& c : cases) {
    auto t = image_toolpath();
    t.laser_raster_overscan_enabled = c.enabled;
    t.laser_raster_overscan_percent = c.percent;
    laser_of(t).cut_speed = c.cut_speed;
    const auto body = try_generate_laser_bitmap_toolpath_gcode_in(t, c.unit);
    // Has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(body) << c.name;
    EXPECT_EQ(first_line(*body), c.header) << c.name;
  }
}

TEST(ImageEngraveDriver, FastTravelAndPlacement) {
  // One row: black, nine white cells, black, over 11 mm. A 9 mm gap becomes
  // a rapid at the 5 mm default; with 5 mm overscan the gap must be 10 mm.
  Luma row(11, 255);
  row[0] = row[10] = 0;
  auto t = image_toolpath();
  t.laser_raster_image = project_store::PersistedLaserLuma(11, 1, row);
  t.laser_raster_world_bounds = std::array<float, 4>{0, 0, 11, 1};
  t.laser_image_fast_travel = true;
  auto body = *try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter);
  EXPECT_NE(body.find("G0 X10.000 Y0.000 S0 F3000.000\n"), std::string::npos) << body;

  t.laser_raster_overscan_enabled = true;
  // 30% of 16.67 mm/s. Twice that is 10 mm, above the 9 mm gap, so the same image now keeps its
  // cut.
  t.laser_raster_overscan_percent = 30.0f;  // 1000 mm/min: 5 mm
  body = *try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter);
  EXPECT_EQ(body.find("G0 X10.000"), std::string::npos) << body;

  // The quarter turn set on the toolpath stands the row up.
  t = image_toolpath();
  t.laser_raster_quarter_turns = 1;
  t.laser_raster_world_bounds = std::array<float, 4>{0, 0, 2, 3};
  // An operation without line spacing keeps the image's own counts, so 2x3 can only come from
  // turning the 3x2 pixels. With a spacing the counts would follow from the bounds alone and prove
  // nothing about the turn.
  laser_of(t).operation = core_types::machine::CutThrough{};
  EXPECT_EQ(first_line(*try_generate_laser_bitmap_toolpath_gcode_in(t, Unit::Millimeter)),
            "(Image engrave: 2x3 px, size 2.000x3.000)");
}

}  // namespace image_engrave_tests
}  // namespace core::laser::image_engrave
