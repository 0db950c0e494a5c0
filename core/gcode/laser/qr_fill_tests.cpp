/*
 * Tests when a fill of a QR code region is burned as a bitmap raster, what G-code body results,
 * and which laser settings are read from a stored toolpath. Small builders make a drawing with one
 * registered code, a two by two bitmap, or a toolpath that qualifies; the cases then vary the
 * input and check the outcome. Several bodies are compared only by their first line, whose pixel
 * count reveals how many scan lines each module row received.
 */
#include "core/gcode/laser/qr_fill.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::laser::qr_fill {
namespace qr_fill_tests {

using core::drawing::Drawing;
using core::drawing::Shape;
using core_types::units::Unit;

// Links a region to its record: the shape carries this id and the drawing stores the code under
// it. kGroup + 1 therefore names a group without a record.
constexpr std::uint32_t kGroup = 7;

qr_code::StoredQrCode hello_code() {
  qr_code::StoredQrCode code;
  code.payload = "hello";
  code.ecc = qr_code::QrEcLevel::Low;
  code.total_size_mm = 10.0f;
  return code;
}

// Passing std::nullopt gives a region without a group, and another id gives one whose group has no
// record; the geometry does not depend on it.
Shape qr_region(float rotation, std::optional<std::uint32_t> group = kGroup) {
  auto geometry = qr_code::rebuild_qr_region_geometry(hello_code(), 0.0f, 0.0f, 10.0f, rotation);
  EXPECT_TRUE(geometry.ok()) << geometry.message();
  Shape shape("QR", 0, std::move(geometry).value());
  shape.vector_group_id = group;
  return shape;
}

// The record goes under kGroup whatever the shapes carry, so a case breaks the link by changing
// the shape alone.
Drawing drawing_of(std::vector<Shape> shapes) {
  Drawing d;
  auto undo = core::undo_manager::UndoManager::collecting();
  for (Shape& s : shapes) d.add_shape(std::move(s), undo);
  d.qr_code_groups[kGroup] = hello_code();
  return d;
}

TEST(QrFillBitmap, WhichSelectionsAreQrCodes) {
  Shape square("square", 0, core::drawing::Square{});
  square.vector_group_id = kGroup;
  struct Case {
    const char* name;
    Drawing drawing;
    std::vector<std::uint64_t> selection;
    bool bitmap;
  };
  // Rejected cases each break one condition of the first, accepted case. The last angle is 0.0005
  // short of a full turn, so an exact comparison with 0 would wrongly reject it.
  const Case cases[] = {
      {"one QR region", drawing_of({qr_region(0)}), {0}, true},
      {"two shapes", drawing_of({qr_region(0), qr_region(0)}), {0, 1}, false},
      {"index beyond the drawing", drawing_of({qr_region(0)}), {1}, false},
      {"nothing selected", drawing_of({qr_region(0)}), {}, false},
      {"not a region", drawing_of({square}), {0}, false},
      {"region without a group", drawing_of({qr_region(0, std::nullopt)}), {0}, false},
      {"group without a QR record", drawing_of({qr_region(0, kGroup + 1)}), {0}, false},
      {"turned by 90 degrees", drawing_of({qr_region(90)}), {0}, false},
      {"359.9995 degrees counts as unturned", drawing_of({qr_region(359.9995f)}), {0}, true},
  };
  // The predicate and the function that delivers the bitmap must agree for every case, so both are
  // checked against the same flag.
  for (const auto& c : cases) {
    EXPECT_EQ(try_qr_bitmap_for_fill(c.drawing, c.selection, 0.0f).has_value(), c.bitmap) << c.name;
    EXPECT_EQ(qr_fill_uses_bitmap_raster(c.drawing, c.selection, 0.0f), c.bitmap) << c.name;
  }
  const auto d = drawing_of({qr_region(0)});
  const std::vector<std::uint64_t> first{0};
  // The angle argument matters as well as the region's own rotation: 45 rejects a selection that
  // was accepted at 0, while -0.0005 is within tolerance.
  EXPECT_FALSE(qr_fill_uses_bitmap_raster(d, first, 45.0f));
  EXPECT_TRUE(qr_fill_uses_bitmap_raster(d, first, -0.0005f));
}

// At 100 percent of 1000 a dark cell burns at S1000. The second value of RasterEngrave is the
// raster angle, here 0.
LaserOutputSettings fill_settings(float line_spacing) {
  LaserOutputSettings s;
  s.operation = core_types::machine::RasterEngrave{line_spacing, 0.0f};
  s.power_percent = 100.0f;
  s.max_power_value = 1000;
  s.cut_feed = 1000.0f;
  s.travel_feed = 3000.0f;
  return s;
}

// Two module rows of two modules over 1 mm wide and `height` high.
qr_code::QrLumaBitmap two_by_two(float height) {
  // The first two luma values are the bottom row, dark then light; the last two are the top row,
  // light then dark. Each module is 0.5 wide and half of `height` high.
  return {{0, 255, 255, 0}, 0.0f, 0.0f, 1.0f, height, 2, 2};
}

// Without a line feed, find returns npos and substr yields the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(QrFillBody, ScanLinesPerModuleRow) {
  struct Case {
    const char* name;
    float module_height;
    float spacing;
    const char* header;
  };
  // A spacing of 0 or less becomes 0.0001, and 0.5 / 0.0001 makes 5000 lines per module row. A
  // spacing of 2.0 would make a quarter of a line, but a row gets at least one.
  const Case cases[] = {
      {"0.5 at 0.1: 5 lines", 0.5f, 0.1f, "(Image engrave: 2x10 px, size 1.000x1.000)"},
      {"0.55 at 0.1: 5.5 rounds up to 6", 0.55f, 0.1f, "(Image engrave: 2x12 px, size 1.000x1.100)"},
      {"spacing 0 counts as 0.0001", 0.5f, 0.0f, "(Image engrave: 2x10000 px, size 1.000x1.000)"},
      {"negative spacing too", 0.5f, -1.0f, "(Image engrave: 2x10000 px, size 1.000x1.000)"},
      {"spacing above the module: 1 line", 0.5f, 2.0f, "(Image engrave: 2x2 px, size 1.000x1.000)"},
  };
  for (const auto& c : cases) {
    // The bitmap holds two module rows, so its height is twice the module height and the header
    // shows twice the lines per row: 5 lines appear as 10 px.
    EXPECT_EQ(first_line(generate_qr_bitmap_fill_gcode(two_by_two(2.0f * c.module_height), fill_settings(c.spacing))),
              c.header)
        << c.name;
  }
  // Other operations scan at 0.1.
  auto vector = fill_settings(1.0f);
  // Replacing the operation discards the spacing of 1.0. A module 0.5 high scanned at 0.1 gets 5
  // lines, hence 10 rows in the header.
  vector.operation = core_types::machine::Score{};
  EXPECT_EQ(first_line(generate_qr_bitmap_fill_gcode(two_by_two(1.0f), vector)),
            "(Image engrave: 2x10 px, size 1.000x1.000)");
}

TEST(QrFillBody, RepeatedRowsKeepTheirOrder) {
  // Bottom row dark-light, top row light-dark; two lines each.
  const std::string body = generate_qr_bitmap_fill_gcode(two_by_two(2.0f), fill_settings(0.5f));
  // The lines lie at Y 0, 0.5, 1 and 1.5 and alternate direction, so the lower dark module is
  // burned from X 0 to 0.5 and then back. Module rows in the wrong order would change these X
  // spans. The cut feed is written once, and burning moves omit the unchanged Y.
  EXPECT_EQ(body,
            "(Image engrave: 2x4 px, size 1.000x2.000)\n"
            "M3 S0\n"
            "G0 X0.000 Y0.000 S0 F3000.000\n"
            "G1 X0.500 S1000 F1000.000\n"
            "G1 X0.500 Y0.500 S0\n"
            "G1 X0.000 S1000\n"
            "G1 X0.500 Y1.000 S0\n"
            "G1 X1.000 S1000\n"
            "G1 X1.000 Y1.500 S0\n"
            "G1 X0.500 S1000\n"
            "M5\n");
}

TEST(QrFillBody, LargeCodeAtSpacingZeroStaysWithinTheCellLimit) {
  // 185 × 185 modules over 200 mm would ask for 10,811 lines a module row.
  qr_code::QrLumaBitmap code{std::vector<std::uint8_t>(185 * 185, 255), 0.0f, 0.0f, 200.0f, 200.0f, 185, 185};
  // One dark module is enough to put burning moves in the body; with every module light there
  // would be no S1000 to find.
  code.luma[0] = 0;
  const std::string body = generate_qr_bitmap_fill_gcode(code, fill_settings(0.0f));
  // 185 columns times 345,765 rows is 63,966,525 cells. One more line per module row would make
  // 64,000,750, so the limit lies between these two.
  EXPECT_EQ(first_line(body), "(Image engrave: 185x345765 px, size 200.000x200.000)");  // 1,869 lines a row
  EXPECT_NE(body.find("S1000"), std::string::npos);
}

project_store::Toolpath qr_toolpath() {
  project_store::Toolpath t;
  project_store::LaserParams laser;
  laser.operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  laser.power = 80.0f;
  laser.max_power_value = 255;
  laser.cut_speed = 1200.0f;
  laser.travel_speed = 4000.0f;
  laser.passes = 3;
  laser.kerf_compensation = 0.05f;
  t.params = laser;
  t.laser_ui_operation = "Fill";
  t.shape_indices = {0};
  return t;
}

// Returns a reference so that edits reach the toolpath itself. std::get throws when params holds
// another kind, so this must not be called after params has been replaced.
project_store::LaserParams& laser_of(project_store::Toolpath& t) { return std::get<project_store::LaserParams>(t.params); }

TEST(QrFillToolpath, WhichToolpathsAreQrFills) {
  const auto d = drawing_of({qr_region(0)});
  struct Case {
    const char* name;
    void (*edit)(project_store::Toolpath&);
    bool body;
  };
  const Case cases[] = {
      {"Fill", [](project_store::Toolpath&) {}, true},
      {"Raster Engrave", [](project_store::Toolpath& t) { t.laser_ui_operation = "Raster Engrave"; }, true},
      {"Image", [](project_store::Toolpath& t) { t.laser_ui_operation = "Image"; }, false},
      {"no operation text", [](project_store::Toolpath& t) { t.laser_ui_operation.reset(); }, false},
      {"raster angle 45", [](project_store::Toolpath& t) { laser_of(t).operation = core_types::machine::RasterEngrave{1, 45}; }, false},
      {"vector operation", [](project_store::Toolpath& t) { laser_of(t).operation = core_types::machine::CutThrough{}; }, false},
      {"not a laser", [](project_store::Toolpath& t) { t.params = project_store::CncParams{}; }, false},
      {"no QR selected", [](project_store::Toolpath& t) { t.shape_indices = {3}; }, false},
  };
  for (const auto& c : cases) {
    // A fresh toolpath for each case keeps one edit from leaking into the next.
    auto t = qr_toolpath();
    c.edit(t);
    EXPECT_EQ(try_generate_qr_fill_toolpath_gcode(t, d, Unit::Millimeter).has_value(), c.body) << c.name;
  }
}

TEST(QrFillToolpath, OneCopyAndAirAssist) {
  const auto d = drawing_of({qr_region(0)});
  auto t = qr_toolpath();
  const auto plain = try_generate_qr_fill_toolpath_gcode(t, d, Unit::Millimeter);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->find("(Pass"), std::string::npos);
  EXPECT_EQ(plain->find("(Image engrave"), 0u);
  // Searching from position 1 skips the header already found at 0, so a hit here would mean a
  // second copy.
  EXPECT_EQ(plain->find("(Image engrave", 1), std::string::npos);  // passes 3, one copy
  EXPECT_NE(plain->find(" S204"), std::string::npos);               // 80% of 255

  laser_of(t).air_assist = true;
  const auto assisted = try_generate_qr_fill_toolpath_gcode(t, d, Unit::Millimeter);
  ASSERT_TRUE(assisted);
  // Air assist may only wrap the body: everything between M8 and M9 must equal the plain output.
  EXPECT_EQ(*assisted, "M8\n" + *plain + "M9\n");
}

TEST(LaserConfigFromToolpath, CopiesTheLaserSettings) {
  auto t = qr_toolpath();
  laser_of(t).air_assist = true;
  laser_of(t).dynamic_power = true;
  t.laser_raster_overscan_enabled = true;
  t.laser_raster_overscan_percent = 10.0f;
  const auto mm = laser_config_from_toolpath(t, Unit::Millimeter);
  // Ends the test on an empty optional, before the dereferences below.
  ASSERT_TRUE(mm);
  EXPECT_EQ(mm->unit_text, "mm");
  EXPECT_EQ(mm->decimals, 3u);
  EXPECT_EQ(mm->power_percent, 80.0f);
  EXPECT_EQ(mm->max_power_value, 255u);
  EXPECT_EQ(mm->cut_feed, 1200.0f);
  EXPECT_EQ(mm->travel_feed, 4000.0f);
  EXPECT_EQ(mm->passes, 3u);
  EXPECT_EQ(mm->kerf_compensation, 0.05f);
  EXPECT_EQ(mm->overscan_distance, 2.0f);  // 1200 mm/min for a tenth of a second
  // The outer parentheses stop the preprocessor from splitting the macro arguments at the commas
  // inside the braces.
  EXPECT_EQ(mm->operation, (core_types::machine::LaserOperation{core_types::machine::RasterEngrave{1.0f, 0.0f}}));
  EXPECT_FALSE(mm->cnc_climb);
  EXPECT_FALSE(mm->cnc_sharp_corners);
  EXPECT_TRUE(mm->laser_mode);
  EXPECT_TRUE(mm->air_assist);
  EXPECT_TRUE(mm->dynamic_power);
  EXPECT_FALSE(mm->spare_switch);

  const auto inch = laser_config_from_toolpath(t, Unit::Inch);
  ASSERT_TRUE(inch);
  EXPECT_EQ(inch->unit_text, "in");
  EXPECT_EQ(inch->decimals, 4u);

  t.params = project_store::DrillParams{};
  EXPECT_FALSE(laser_config_from_toolpath(t, Unit::Millimeter));
}

}  // namespace qr_fill_tests
}  // namespace core::laser::qr_fill
