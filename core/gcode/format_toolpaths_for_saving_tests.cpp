/*
 * Checks the raster placement sync on a small sheet of one circle and two images: one test where
 * it must pick the right image, one where it must change nothing.
 */
#include "core/gcode/format_toolpaths_for_saving.hpp"

#include <gtest/gtest.h>

namespace core::gcode::format_toolpaths_for_saving {
namespace {

using drawing::Shape;
using project_store::Toolpath;

std::vector<Shape> sheet() {
  // The two images differ in position, size, mirroring, quarter turns and rotation, so taking the
  // wrong one shows in each checked field.
  drawing::RasterImage first{10, 20, 30, 40, 1.0f, true, 3, 15.0f};
  drawing::RasterImage second{0, 0, 5, 5, 1.0f, false, 0, 0.0f};
  return {Shape("circle", 0, drawing::Circle{1, 1, 2}), Shape("photo", 0, first), Shape("logo", 0, second)};
}

Toolpath laser_image_toolpath(std::vector<std::uint64_t> indices) {
  Toolpath t;
  t.params = project_store::LaserParams{};
  t.laser_raster_image = project_store::PersistedLaserLuma{1, 1, {128}};
  t.shape_indices = std::move(indices);
  return t;
}

TEST(SyncRasterBounds, TakesTheFirstRasterImageAmongTheToolpathsShapes) {
  // 99 lies beyond the sheet and 0 is the circle, so both are skipped; of the images 1 and 2 the
  // first listed wins.
  Toolpath t = laser_image_toolpath({99, 0, 1, 2});
  sync_toolpath_laser_raster_bounds_from_drawing(t, sheet());
  ASSERT_TRUE(t.laser_raster_world_bounds.has_value());
  EXPECT_EQ(*t.laser_raster_world_bounds, (std::array<float, 4>{10, 20, 40, 60}));
  EXPECT_EQ(t.laser_raster_rotation, 15.0f);
  EXPECT_EQ(t.laser_raster_quarter_turns, 3u);
  EXPECT_TRUE(t.laser_raster_mirrored);
}

TEST(SyncRasterBounds, LeavesOtherToolpathsAlone) {
  const auto shapes = sheet();
  // Each of the three toolpaths breaks a single condition, so a lost check shows up in its own
  // case.
  Toolpath no_image = laser_image_toolpath({1});
  no_image.laser_raster_image.reset();
  Toolpath not_laser = laser_image_toolpath({1});
  not_laser.params = project_store::CncParams{};
  Toolpath no_raster_shape = laser_image_toolpath({0, 7});
  for (Toolpath* t : {&no_image, &not_laser, &no_raster_shape}) {
    const Toolpath before = *t;
    sync_toolpath_laser_raster_bounds_from_drawing(*t, shapes);
    EXPECT_EQ(*t, before);
  }
}

}  // namespace
}  // namespace core::gcode::format_toolpaths_for_saving
