/*
 * Sends toolpaths of several kinds through a project file, the UI's store and a second project
 * file, and expects the stored form to come out equal. The toolpaths are converted with
 * project_toolpath_from_ui, saved and loaded, then read into a ToolpathStore by
 * sync_project_toolpaths. project_form turns the store back into the project's map, which is saved
 * and loaded once more. The two loaded maps are compared, so a difference points to the store or
 * the second file and not to the first conversion.
 */
#include "app/model/toolpath_sync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::toolpath_sync {
namespace toolpath_sync_tests {

namespace ps = core::project_store;
using core_types::machine::MachineType;
using core_types::units::Unit;
using toolpath_model::Toolpath;

// One toolpath of every kind, some with settings away from the defaults.
std::vector<Toolpath> every_kind() {
  std::vector<Toolpath> out;
  Toolpath profile = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  profile.shape_indices = {0};
  // The quote character has to survive the file, and it also makes the tool imperial after the
  // sync, although the toolpath is created in millimetres.
  profile.tool.name = "1/4\" end mill";
  profile.cnc_tabs_enabled = true;
  profile.cnc_tab_style_3d = toolpath_model::CncTabStyle::ThreeD;
  out.push_back(profile);

  Toolpath pocket = Toolpath::new_for_unit("Pocket 1 (finishing)", Unit::Millimeter);
  pocket.profile_type = toolpath_model::ProfileType::Pocket;
  pocket.tool.name = "60\xC2\xB0 V-bit";
  pocket.tool.tool_type = toolpath_model::ToolType::v_bit;
  pocket.pocket_rest_from_tool_diameter = 6.0f;
  out.push_back(pocket);

  Toolpath vcarve = Toolpath::new_vcarve_for_unit("Sign (v-carve)", Unit::Millimeter);
  vcarve.clearance_enabled = true;
  vcarve.clearance_prior_tools.push_back(toolpath_model::ToolInfo{});
  vcarve.milling_climb = toolpath_model::MillingDirection::Climb;
  vcarve.inlay = ps::InlayToolpath{ps::InlayRole::Plug, {3.0f, 0.1f, 0.5f, 2.0f, 0.05f}};
  out.push_back(vcarve);

  out.push_back(Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter));
  out.push_back(Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter));

  Toolpath line = Toolpath::new_laser("Line 1", "Line");
  line.gcode = "G1 X1 Y1 S200\n";
  out.push_back(line);
  Toolpath fill = Toolpath::new_laser("Fill 1", "Fill");
  fill.laser_raster_angle = 45.0f;
  out.push_back(fill);
  Toolpath image = Toolpath::new_laser("Photo", "Image");
  image.laser_raster_image = ps::PersistedLaserLuma{2, 2, {0, 64, 128, 255}};
  image.laser_raster_world_bounds = std::array{0.0f, 0.0f, 20.0f, 20.0f};
  out.push_back(image);
  return out;
}

// Gives the names in the map's own order without sorting, so comparing two results checks the
// order as well as the names.
std::vector<std::string> names_of(const ps::ToolpathMap& toolpaths) {
  std::vector<std::string> out;
  for (const auto& [name, toolpath] : toolpaths) out.push_back(name);
  return out;
}

TEST(ToolpathSync, AProjectFileSurvivesTheStoreUnchanged) {
  const core::settings::testing::ConfigDir dir;
  ps::ProjectStore first;
  first.project.drawing().add_square("a", 0, 0, 20, 10, {}, {}, 0, 0, first.project.undo_manager());
  // Listed out of name order, so that the order seen is the file's.
  std::vector<Toolpath> toolpaths = every_kind();
  std::reverse(toolpaths.begin(), toolpaths.end());
  for (const Toolpath& t : toolpaths) {
    first.project.toolpaths().insert({t.name, toolpath_model::project_toolpath_from_ui(t)});
  }
  ASSERT_TRUE(first.save(dir.path() / "first.quarn-cnc").ok());

  ps::ProjectStore opened;
  ASSERT_TRUE(opened.load_for_machine_type(dir.path() / "first.quarn-cnc", MachineType::CNCRouter).ok());
  // Copied because the project's map is replaced below; a reference would end up showing the
  // replacement.
  const ps::ToolpathMap original = opened.project.toolpaths();
  ASSERT_EQ(original.size(), toolpaths.size());

  ToolpathStore store;
  sync_project_toolpaths(opened, store);
  std::vector<std::string> store_order;
  for (const auto& [name, toolpath] : store.toolpaths) store_order.push_back(name);
  EXPECT_EQ(store_order, names_of(original));
  EXPECT_EQ(store.toolpaths.at("Photo").laser_ui_operation, "Image");
  EXPECT_TRUE(store.toolpaths.at("Profile 1").tool.display_is_imperial) << "named with an inch mark";

  // Replaces the whole map, so whatever the store failed to keep is missing from the second file
  // too.
  opened.project.toolpaths() = project_form(store);
  ASSERT_TRUE(opened.save(dir.path() / "second.quarn-cnc").ok());
  ps::ProjectStore reopened;
  ASSERT_TRUE(reopened.load_for_machine_type(dir.path() / "second.quarn-cnc", MachineType::CNCRouter).ok());

  const ps::ToolpathMap& again = reopened.project.toolpaths();
  // Has to stop the test on a mismatch, since the loop below looks up each name with at().
  ASSERT_EQ(names_of(again), names_of(original));
  for (const auto& [name, before] : original) {
    SCOPED_TRACE(name);
    const ps::Toolpath& after = again.at(name);
    // Separate checks, so that a failure tells which field was lost; the trace gives the
    // toolpath's name.
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.params, before.params);
    EXPECT_EQ(after.laser_ui_operation, before.laser_ui_operation);
    EXPECT_EQ(after.shape_indices, before.shape_indices);
    EXPECT_EQ(after.creation_order, before.creation_order);
    EXPECT_EQ(after.gcode, before.gcode);
    EXPECT_EQ(after.inlay, before.inlay);
    EXPECT_EQ(after.laser_raster_image, before.laser_raster_image);
    EXPECT_EQ(after.cnc_tab_style, before.cnc_tab_style);
    EXPECT_EQ(after.pocket_rest_from_tool_diameter, before.pocket_rest_from_tool_diameter);
  }
}

}  // namespace toolpath_sync_tests
}  // namespace app::toolpath_sync
