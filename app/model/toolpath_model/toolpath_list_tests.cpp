/*
 * Pins which toolpaths count as rasters, which lose their body preview, and what the list shows
 * for each. The preview test runs a table of toolpaths against one small drawing, whose shape
 * positions are the indices used in the cases. The list test fills a store in a known order and
 * reads the entries back by position.
 */
#include "app/model/toolpath_model/toolpath_list.hpp"

#include <gtest/gtest.h>

#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpath_model {
namespace toolpath_list_tests {

namespace d = core::drawing;
using core_types::units::Unit;

// 0 circle, 1 raster image, 2 circle of an imported group.
core::project_store::Project project_with_shapes() {
  core::project_store::Project project;
  project.drawing().add_shape(core::drawing::testing::circle(0, 0, 1), project.undo_manager());
  project.drawing().add_shape(d::Shape("image", 0, d::RasterImage{}), project.undo_manager());
  d::Shape grouped = core::drawing::testing::circle(5, 5, 1);
  // Any group id marks the shape as imported; the number itself does not matter.
  grouped.vector_group_id = 4;
  project.drawing().add_shape(grouped, project.undo_manager());
  return project;
}

TEST(ToolpathPreview, RasterStyleAndSuppressedBodies) {
  const core::project_store::Project project = project_with_shapes();
  // The two expectations are separate because they can differ: a line over a raster image is no
  // raster itself, yet its body is suppressed.
  struct Case {
    const char* what;
    Toolpath t;
    bool raster;
    bool suppressed;
  };
  // The label goes in unchanged, so a case can use an alternative such as "Bitmap" and test its
  // mapping too.
  auto laser = [](const char* label, std::vector<std::uint64_t> shapes) {
    Toolpath t = Toolpath::new_laser("L", label);
    t.shape_indices = std::move(shapes);
    return t;
  };
  // Shape 0 is a plain circle, so the stored image alone must turn both answers to true.
  Toolpath line_with_image = laser("Line", {0});
  line_with_image.laser_raster_image = core::project_store::PersistedLaserLuma{1, 1, {0}};
  Toolpath milled = Toolpath::new_for_unit("P", Unit::Millimeter);
  // It lies over the raster image, which would suppress a laser line; only the check for a laser
  // toolpath keeps both answers false.
  milled.shape_indices = {1};
  const Case cases[] = {
      {"image", laser("Image", {0}), true, true},
      {"bitmap label", laser("Bitmap", {0}), true, true},
      {"plain fill", laser("Fill", {0}), false, false},
      {"line over a circle", laser("Line", {0}), false, false},
      {"line over a raster image", laser("Line", {1}), false, true},
      {"line over an imported group", laser("Line", {2}), false, true},
      {"line past the shapes", laser("Line", {9}), false, false},
      {"line with a stored image", line_with_image, true, true},
      {"a milling toolpath", milled, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_laser_raster_preview_style(c.t, project.drawing()), c.raster);
    EXPECT_EQ(suppresses_gfx_toolpath_preview(c.t, project.drawing()), c.suppressed);
  }
}

TEST(ToolpathList, ProfilesShowTheirSide) {
  const core::project_store::Project project = project_with_shapes();
  ToolpathMap store;
  Toolpath inside = Toolpath::new_for_unit("Cut", Unit::Millimeter);
  inside.profile_type = ProfileType::Inside;
  Toolpath pocket = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
  pocket.profile_type = ProfileType::Pocket;
  Toolpath image = Toolpath::new_laser("Photo", "Raster Image");
  Toolpath flute = Toolpath::new_fluting_for_unit("Flute", Unit::Millimeter);
  // Inserting in this order fixes the positions checked below, as entries follow the order of the
  // store.
  for (const Toolpath* t : {&inside, &pocket, &image, &flute}) store.insert({t->name, *t});
  // The key names the entry; the label is the toolpath's own name.
  store.insert({"Key", Toolpath::new_for_unit("Own", Unit::Millimeter)});

  const std::vector<ToolpathListEntry> entries = toolpath_list_entries(store, project.drawing());
  ASSERT_EQ(entries.size(), 5u);
  // The whole entry is compared here, so a new field with a wrong default is noticed as well.
  EXPECT_EQ(entries[0], (ToolpathListEntry{"Cut", "Cut (Inside)", inside.creation_order, false, false, false}));
  EXPECT_EQ(entries[1].label, "Pocket 1");
  EXPECT_EQ(entries[2], (ToolpathListEntry{"Photo", "Photo", image.creation_order, true, true, true}));
  EXPECT_EQ(entries[3].label, "Flute") << "a fluting toolpath cuts on the line but is no profile";
  EXPECT_EQ(entries[4].name, "Key");
  // The side comes from the factory's default profile type, as nothing sets it in this test.
  EXPECT_EQ(entries[4].label, "Own (Outside)");
}

}  // namespace toolpath_list_tests
}  // namespace app::toolpath_model
