/*
 * Checks the body rewriting with a table of texts and target rectangles, then runs the drag sync
 * on a store with four variants of one laser toolpath. Only the variant with known bounds and a
 * real image shape may have its text changed. The sync is run twice to show that the recorded
 * bounds stop a second shift.
 */
#include "app/model/toolpath_model/laser_raster_body.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace laser_raster_body_tests {

namespace ps = core::project_store;
using app::toolpath_model::remap_laser_raster_body_to_bounds;
using app::toolpath_model::sync_raster_image_toolpaths_after_drag;

TEST(RasterBodyRemap, RewritesAxisWords) {
  const std::array<float, 4> old{0, 0, 100, 50};
  struct Case {
    const char* name;
    std::string body;
    std::array<float, 4> to;
    std::string expected;
  };
  // All cases start from a 100 by 50 rectangle at the origin. The target {2, -1, 102, 49} keeps
  // that size, so X grows by 2 and Y drops by 1. In "scaled and moved" both scales are 2, so 10
  // becomes 10 + 2 * 10 = 30.
  const std::vector<Case> cases = {
      {"moved", "G1 X10.0 Y5 S200", {2, -1, 102, 49}, "G1 X12.000 Y4.000 S200\n"},
      {"spaces joined, CR dropped", "G1   X10\tY5\r\n\nM5", {2, -1, 102, 49}, "G1 X12.000 Y4.000\n\nM5\n"},
      {"bare X and comments kept", "X\n(SIM_LASER_LINE=1)\nXabc Y1", {2, -1, 102, 49}, "X\n(SIM_LASER_LINE=1)\nXabc Y0.000\n"},
      {"lower case upper cased", "x1 y1", {1, 1, 101, 51}, "X2.000 Y2.000\n"},
      {"scaled about the corner", "G1 X50 Y10", {0, 0, 200, 50}, "G1 X100.000 Y10.000\n"},
      {"scaled and moved", "X10 Y10", {10, 10, 210, 110}, "X30.000 Y30.000\n"},
      {"not finite stays", "Xnan Yinf X1e400", {1, 0, 101, 50}, "Xnan Yinf X1e400\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(remap_laser_raster_body_to_bounds(c.body, old, c.to), c.expected) << c.name;
  // Unmoved: the body as it is, untouched.
  EXPECT_EQ(remap_laser_raster_body_to_bounds("G1  X1\r\n", old, old), "G1  X1\r\n");
}

TEST(RasterBodyRemap, DraggedImagesTakeTheirShapesRectangle) {
  core::drawing::RasterImage geometry;
  geometry.min_x = 5;
  geometry.min_y = 5;
  geometry.width = 100;
  geometry.height = 50;
  geometry.rotation = 30;  // not considered
  std::vector<core::drawing::Shape> shapes = {core::drawing::Shape("c", 0, core::drawing::Circle{}),
                                              core::drawing::Shape("p", 0, geometry)};
  app::toolpath_sync::ToolpathStore store;
  auto image = app::toolpath_model::Toolpath::new_laser("Image 1", "Image");
  // The sync skips laser toolpaths without a preview, so every variant needs this one to get as
  // far as its own condition.
  image.laser_raster_preview = ps::PersistedLaserLuma(1, 1, {0});
  image.shape_indices = {1};
  image.laser_raster_world_bounds = std::array{0.0f, 0.0f, 100.0f, 50.0f};
  image.gcode = core_types::SharedText("G1 X10 Y5");
  // The copies are made once the image toolpath is complete, so each differs from it in one
  // respect only.
  auto unbounded = image;
  unbounded.laser_raster_world_bounds.reset();
  auto out_of_range = image;
  // There are just two shapes, so index 7 lies past the end.
  out_of_range.shape_indices = {7};
  auto not_an_image = image;
  not_an_image.shape_indices = {0};
  store.toolpaths.edit().insert({"Image 1", image});
  store.toolpaths.edit().insert({"Unbounded", unbounded});
  store.toolpaths.edit().insert({"Gone", out_of_range});
  store.toolpaths.edit().insert({"Circle", not_an_image});

  sync_raster_image_toolpaths_after_drag(shapes, store);
  EXPECT_EQ(store.toolpaths.at("Image 1").gcode.str(), "G1 X15.000 Y10.000\n");
  EXPECT_EQ(store.toolpaths.at("Image 1").laser_raster_world_bounds, (std::array{5.0f, 5.0f, 105.0f, 55.0f}));
  // The missing final line feed shows that the text was not rewritten, although the bounds were
  // recorded.
  EXPECT_EQ(store.toolpaths.at("Unbounded").gcode.str(), "G1 X10 Y5");
  EXPECT_EQ(store.toolpaths.at("Unbounded").laser_raster_world_bounds, (std::array{5.0f, 5.0f, 105.0f, 55.0f}));
  EXPECT_EQ(store.toolpaths.at("Gone").gcode.str(), "G1 X10 Y5");
  EXPECT_EQ(store.toolpaths.at("Circle").laser_raster_world_bounds, (std::array{0.0f, 0.0f, 100.0f, 50.0f}));

  // A second call finds nothing moved.
  sync_raster_image_toolpaths_after_drag(shapes, store);
  // A repeated shift would have given X20.000 Y15.000.
  EXPECT_EQ(store.toolpaths.at("Image 1").gcode.str(), "G1 X15.000 Y10.000\n");
}

}  // namespace laser_raster_body_tests
