/*
 * Checks the path from decoded samples to an installed laser toolpath. Small helpers build
 * pictures and laser projects in memory, so no image files are needed. The first tests pin the
 * grey conversion, row order and preview sampling on exact bytes; the later ones check placement,
 * progress reports, the records left in store and project, inch settings and refusals. Expected
 * sizes are worked out by hand from the fit rule, and floats are compared with a small tolerance.
 */
#include "app/model/importers/raster_laser_import.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace raster_laser_import_tests {

using namespace app::importers;
namespace ps = core::project_store;

// Sizes and samples are taken without a check, which lets a case pass too few samples on purpose.
DecodedImage decoded(std::uint32_t w, std::uint32_t h, std::uint32_t channels, std::vector<std::uint8_t> samples) {
  return DecodedImage{w, h, channels, std::move(samples)};
}

// The size is in the given unit, so an inch project passes inches.
ps::Project laser_project(float width, float height, core_types::units::Unit unit = core_types::units::Unit::Millimeter) {
  ps::Project p;
  p.machine_type = core_types::machine::MachineType::LaserCutter;
  p.unit = unit;
  p.reference_point = core_types::units::ReferencePoint::BottomLeft;
  p.width() = width;
  p.height() = height;
  return p;
}

GrayImage gray(std::uint32_t w, std::uint32_t h) {
  GrayImage g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  // The values repeat after 251 pixels, which does not divide the widths used here, so
  // neighbouring rows differ: in a 2000 wide picture the second row starts at 243.
  for (std::size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = static_cast<std::uint8_t>(i % 251);
  return g;
}

TEST(LumaOnWhite, ComposesEveryPixelKindOnWhite) {
  struct Case {
    const char* name;
    DecodedImage image;
    std::vector<std::uint8_t> expected;
  };
  // The three pure colours come to 54, 182 and 18, which add up to 254, while white must be 255:
  // rounding is done once on the weighted sum and not for each channel. The last case needs 2 × 3
  // = 6 samples and has 3, so both pixels turn white.
  const std::vector<Case> cases = {
      {"grey stays", decoded(2, 1, 1, {0, 200}), {0, 200}},
      {"transparent grey is white", decoded(1, 1, 2, {0, 0}), {255}},
      {"black at alpha 128", decoded(1, 1, 2, {0, 128}), {127}},
      {"opaque grey with alpha", decoded(1, 1, 2, {40, 255}), {40}},
      {"pure red by BT.709", decoded(1, 1, 3, {255, 0, 0}), {54}},
      {"pure green", decoded(1, 1, 3, {0, 255, 0}), {182}},
      {"pure blue", decoded(1, 1, 3, {0, 0, 255}), {18}},
      {"transparent colour", decoded(1, 1, 4, {10, 20, 30, 0}), {255}},
      {"black rgba at alpha 128", decoded(1, 1, 4, {0, 0, 0, 128}), {127}},
      {"short samples give white", decoded(2, 1, 3, {0, 0, 0}), {255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(luma8_on_white(c.image).pixels, c.expected) << c.name;
  }
}

TEST(LaserRasterImages, FullImageHasItsRowsReversed) {
  // Two columns by three rows: the pairs change places while the order inside each pair stays,
  // which tells a row flip from a half turn.
  const GrayImage g{2, 3, {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(build_laser_raster_image_from_gray(g), (GrayImage{2, 3, {5, 6, 3, 4, 1, 2}}));
  // Each side is zero in turn, since either alone must lead to the single white pixel.
  for (const GrayImage& empty : {GrayImage{0, 5, {}}, GrayImage{5, 0, {}}}) {
    EXPECT_EQ(build_laser_raster_image_from_gray(empty), (GrayImage{1, 1, {255}}));
    EXPECT_EQ(build_laser_raster_preview_from_gray(empty), (GrayImage{1, 1, {255}}));
  }
}

TEST(LaserRasterImages, PreviewKeepsWithinBothBounds) {
  struct Case {
    std::uint32_t w, h, pw, ph;
  };
  // Each case meets another limit: the pixel count, the longer side (100 × 0.256 = 25.6, rounded
  // to 26), no reduction at all, and a height that would round to 0 but is held at 1.
  for (const Case c : {Case{4000, 3000, 894, 671}, Case{10000, 100, 2560, 26}, Case{300, 200, 300, 200},
                       Case{100000, 1, 2560, 1}}) {
    const GrayImage p = build_laser_raster_preview_from_gray(GrayImage{c.w, c.h, std::vector<std::uint8_t>(
                                                                                   std::size_t{c.w} * c.h, 7)});
    EXPECT_EQ(p.width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, c.ph) << c.w << "x" << c.h;
    EXPECT_EQ(p.pixels.size(), std::size_t{p.width} * p.height);
  }
}

TEST(LaserRasterImages, PreviewSamplesTheNearestPixelBottomRowFirst) {
  // 4 × 2 unchanged in size: the preview is the full image.
  const GrayImage g{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(build_laser_raster_preview_from_gray(g), build_laser_raster_image_from_gray(g));
  // 5120 × 2 halves to one row, sampled at the centres of columns 1, 3, 5 …
  // of the source's upper row (the lower one is 10 throughout).
  GrayImage wide{5120, 2, std::vector<std::uint8_t>(10240)};
  // The upper row alternates 20 and 21, so the byte shows which column was read. The one output
  // row has its centre at 0.5 × 2 = 1 counted from the bottom, which is the upper row.
  for (std::size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = static_cast<std::uint8_t>(i < 5120 ? 20 + i % 2 : 10);
  const GrayImage p = build_laser_raster_preview_from_gray(wide);
  ASSERT_EQ(p.width, 2560u);
  ASSERT_EQ(p.height, 1u);
  EXPECT_EQ(p.pixels[0], 21);
  // The last column reads (2559.5 / 2560) × 5120 = 5119, odd again and the final one in the row.
  EXPECT_EQ(p.pixels[2559], 21);
}

TEST(RasterImport, PreparesReportsAndPlacesTheImage) {
  std::vector<std::pair<std::string, float>> steps;
  auto r = prepare_raster_laser_import_from_luma8(gray(2000, 1000), 400.0f, 300.0f, 0.92f, 1.0f, 200.0f, 150.0f,
                                                  [&](std::string_view m, float f) { steps.emplace_back(m, f); });
  ASSERT_TRUE(r.ok()) << r.message();
  // The width is the tighter side: 0.92 × 400 = 368, and half of that in height. Around the centre
  // (200, 150) the corner falls at 200 − 184 = 16 and 150 − 92 = 58.
  EXPECT_NEAR(r->max_x - r->min_x, 368.0f, 1e-3);
  EXPECT_NEAR(r->max_y - r->min_y, 184.0f, 1e-3);
  EXPECT_NEAR(r->min_x, 16.0f, 1e-3);
  EXPECT_NEAR(r->min_y, 58.0f, 1e-3);
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(r->image.width, 2000u);
  // Compares the whole list, so a changed text, fraction or order of the reports fails here.
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, float>>{{"Computing engrave layout…", 0.06f},
                                                                {"Building preview…", 0.25f},
                                                                {"Preparing image data…", 0.55f},
                                                                {"Finishing…", 1.0f}}));

  // Passing no callback also shows that progress is optional.
  auto zero = prepare_raster_laser_import_from_luma8(GrayImage{0, 10, {}}, 400, 300, 0.92f, 1.0f, 0, 0, nullptr);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.message(), "Image has zero size.");

  // The fraction and the user's scale are clamped.
  auto big = prepare_raster_laser_import_from_luma8(gray(100, 100), 100, 100, 5.0f, 100.0f, 0, 0, nullptr);
  // The fraction 5 becomes 1 and the scale 100 becomes 20, so the 100 wide material gives 100 × 20
  // = 2000.
  ASSERT_TRUE(big.ok());
  EXPECT_NEAR(big->max_x - big->min_x, 2000.0f, 1e-2);
}

TEST(RasterImport, InstallsAShapeAndAnImageToolpath) {
  ps::Project project = laser_project(400, 300);
  app::toolpath_sync::ToolpathStore store;
  // With a circle already in the drawing the picture must get index 1; in an empty drawing a fixed
  // 0 would pass unnoticed.
  project.drawing().add_circle("c", 0, 0, 1, false, 0, 0, project.undo_manager());
  auto name = insert_laser_fill_toolpath_from_luma8(project, store, gray(2000, 1000), 1.0f);
  ASSERT_TRUE(name.ok()) << name.message();
  EXPECT_EQ(*name, "Image 1");
  ASSERT_EQ(project.drawing().shapes().size(), 2u);
  const auto& shape = project.drawing().shapes()[1];
  EXPECT_EQ(shape.name, "Image 1");
  const auto* image = std::get_if<core::drawing::RasterImage>(&shape.geometry);
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->width, 368.0f, 1e-3);
  EXPECT_NEAR(image->height, 184.0f, 1e-3);
  // The middle of the 400 wide material, taken from the project and not passed in.
  EXPECT_NEAR(image->min_x + image->width / 2, 200.0f, 1e-3);

  const auto& record = store.toolpaths.at("Image 1");
  EXPECT_TRUE(record.is_laser());
  EXPECT_EQ(record.laser_ui_operation, "Image");
  EXPECT_EQ(record.shape_indices, std::vector<std::uint64_t>{1});
  // A millimetre project keeps the default speeds undivided.
  EXPECT_FLOAT_EQ(record.cut_speed, 6000.0f);
  EXPECT_FLOAT_EQ(record.travel_speed, 12000.0f);
  EXPECT_FLOAT_EQ(record.laser_raster_line_spacing, 0.1f);
  ASSERT_TRUE(record.laser_raster_image.has_value());
  EXPECT_EQ(record.laser_raster_image->width(), 2000u);
  ASSERT_TRUE(project.toolpaths().contains("Image 1"));
  // The project's own toolpath must point at the same shape as the store's record.
  EXPECT_EQ(project.toolpaths().at("Image 1").shape_indices, std::vector<std::uint64_t>{1});
  EXPECT_TRUE(project.toolpath_visibility().at("Image 1"));
  EXPECT_FALSE(project.toolpath_tool_is_imperial().at("Image 1"));

  // A second picture gets the next name.
  auto second = insert_laser_fill_toolpath_from_luma8(project, store, gray(10, 10), 1.0f);
  // The first picture is still in the store, so its name is taken.
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, "Image 2");
}

TEST(RasterImport, InchProjectsGetInchSettings) {
  ps::Project project = laser_project(16, 12, core_types::units::Unit::Inch);
  app::toolpath_sync::ToolpathStore store;
  auto name = insert_laser_fill_toolpath_from_luma8(project, store, gray(20, 10), 1.0f);
  ASSERT_TRUE(name.ok());
  const auto& record = store.toolpaths.at(*name);
  EXPECT_FLOAT_EQ(record.laser_raster_line_spacing, 0.004f);
  // The same default speeds as in the millimetre test, now divided by 25.4; the spacing and tab
  // sizes are inch values set directly.
  EXPECT_FLOAT_EQ(record.cut_speed, 6000.0f / 25.4f);
  EXPECT_FLOAT_EQ(record.travel_speed, 12000.0f / 25.4f);
  EXPECT_FLOAT_EQ(record.laser_tab_size, 0.02f);
  EXPECT_FLOAT_EQ(record.laser_tab_spacing, 2.0f);
}

TEST(RasterImport, RefusesRouterProjectsAndEmptyPictures) {
  // A project left at its defaults is not a laser cutter, which is enough for the refusal.
  ps::Project router;
  app::toolpath_sync::ToolpathStore store;
  auto r = insert_laser_fill_toolpath_from_luma8(router, store, gray(4, 4), 1.0f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "Raster image import is not supported.");
  ps::Project laser = laser_project(100, 100);
  // The width is not zero here, so it is the height that must cause the refusal.
  auto z = insert_laser_fill_toolpath_from_luma8(laser, store, GrayImage{3, 0, {}}, 1.0f);
  ASSERT_FALSE(z.ok());
  EXPECT_EQ(z.message(), "Image has zero size.");
  // A refused picture must leave neither a shape nor a toolpath behind.
  EXPECT_TRUE(laser.drawing().shapes().empty());
  EXPECT_TRUE(store.toolpaths.empty());
}

}  // namespace raster_laser_import_tests
