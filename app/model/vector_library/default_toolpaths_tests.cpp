/*
 * Checks the default toolpaths given to newly placed shapes: their names, the shapes they select,
 * the machine they apply to and the inch values. Each test builds a project of plain circles with
 * project_with, may seed the store with existing toolpaths, calls one of the two functions and
 * reads the store back. The shapes are in the project before the call, as in a real import, and
 * `first` marks where the new ones begin.
 */
#include "app/model/vector_library/default_toolpaths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::importers {
namespace default_toolpaths_tests {

using core::project_store::Project;
using core_types::machine::MachineType;
using toolpath_model::Toolpath;
using toolpath_sync::ToolpathStore;

// The circles get indices 0 to shapes - 1 and stand 10 apart with radius 2, so they do not touch.
// Zero shapes leaves the drawing as a new project has it.
Project project_with(MachineType machine, std::size_t shapes,
                     core_types::units::Unit unit = core_types::units::Unit::Millimeter) {
  Project project;
  project.machine_type = machine;
  project.unit = unit;
  for (std::size_t i = 0; i < shapes; ++i) {
    project.drawing().add_shape(core::drawing::testing::circle(10.0f * static_cast<float>(i), 0.0f, 2.0f),
                                project.undo_manager());
  }
  return project;
}

// Names come in the map's own iteration order, which the tests rely on to find the newest toolpath
// at the back.
std::vector<std::string> names(const ToolpathStore& store) {
  std::vector<std::string> out;
  for (const auto& [name, toolpath] : store.toolpaths) out.push_back(name);
  return out;
}

TEST(DefaultProfileForPlacedIcon, NumbersAfterExistingProfilesOnTheLineSelectingTheBatchLast) {
  Project project = project_with(MachineType::CNCRouter, 5);
  ToolpathStore store;
  store.toolpaths.edit()["Profile 1"] = Toolpath::new_for_unit("Profile 1", project.unit);
  store.toolpaths.edit()["Profile 2"] = Toolpath::new_for_unit("Profile 2", project.unit);
  // Three spaces count as a blank name, so the number comes from the two existing profiles: 1 + 2
  // = 3. With five shapes and first 2, the new toolpath selects 2, 3 and 4.
  ensure_default_cnc_profile_for_imported_shapes(project, store, 2, "   ");
  EXPECT_EQ(names(store), (std::vector<std::string>{"Profile 1", "Profile 2", "Profile 3"}));
  const Toolpath& made = store.toolpaths.at("Profile 3");
  EXPECT_EQ(made.profile_type, toolpath_model::ProfileType::OnLine);
  EXPECT_EQ(made.shape_indices, (std::vector<std::uint64_t>{2, 3, 4}));
  EXPECT_FALSE(made.is_laser());
}

TEST(DefaultProfileForPlacedIcon, NamesFromThePreferredNameOrTheCountOfCncProfiles) {
  struct Case {
    std::vector<std::pair<std::string, bool>> existing;  // name, laser
    std::string preferred;
    std::string expected;
  };
  // In the first case the laser toolpath is not counted, so the name comes out as "Profile 1",
  // collides and gets the suffix "(1)". In the second both names start with "Profile", giving 1 +
  // 2 = 3, while "Prof" is too short to count.
  const std::vector<Case> cases{
      {{{"Profile 1", true}}, "", "Profile 1 (1)"},
      {{{"Profiles", false}, {"Profile", false}}, "", "Profile 3"},
      {{{"Prof", false}}, "", "Profile 1"},
      {{}, " Star ", "Star"},
      {{{"Star", false}}, " Star ", "Star (1)"},
  };
  for (const Case& c : cases) {
    Project project = project_with(MachineType::CNCRouter, 1);
    ToolpathStore store;
    for (const auto& [name, laser] : c.existing) {
      store.toolpaths.edit()[name] = laser ? Toolpath::new_laser(name, "Line") : Toolpath::new_for_unit(name, project.unit);
    }
    ensure_default_cnc_profile_for_imported_shapes(project, store, 0, c.preferred);
    // Taking the back works only if the map keeps insertion order: sorted names would put
    // "Profiles" after "Profile 3" in the second case.
    EXPECT_EQ(names(store).back(), c.expected) << c.preferred;
  }
}

TEST(DefaultToolpathForPlacedIcon, OnlyForTheMatchingMachineAndNewShapes) {
  struct Case {
    MachineType machine;
    std::size_t first;
    bool laser_call;
    std::size_t expected;
  };
  // Each project has three shapes, so first 3 means nothing new and first 2 means just the last
  // one. The first two rows call the function for the other machine, which must add nothing
  // although shapes are new.
  const std::vector<Case> cases{
      {MachineType::LaserCutter, 0, false, 0}, {MachineType::CNCRouter, 0, true, 0},
      {MachineType::CNCRouter, 3, false, 0},   {MachineType::LaserCutter, 3, true, 0},
      {MachineType::LaserCutter, 2, true, 1},  {MachineType::CNCRouter, 2, false, 1},
  };
  for (const Case& c : cases) {
    Project project = project_with(c.machine, 3);
    ToolpathStore store;
    if (c.laser_call) {
      ensure_default_laser_outline_for_imported_shapes(project, store, c.first, "");
    } else {
      ensure_default_cnc_profile_for_imported_shapes(project, store, c.first, "");
    }
    EXPECT_EQ(store.toolpaths.size(), c.expected) << static_cast<int>(c.machine) << " first " << c.first;
  }
}

TEST(DefaultLineForPlacedIcon, NumberedLineAndInchValues) {
  // The metric half shows the unconverted default speed of 6000, which the inch half below expects
  // divided by 25.4, giving 236.22.
  Project metric = project_with(MachineType::LaserCutter, 2);
  ToolpathStore store;
  store.toolpaths.edit()["Line 1"] = Toolpath::new_laser("Line 1", "Line");
  ensure_default_laser_outline_for_imported_shapes(metric, store, 1, "");
  EXPECT_EQ(names(store), (std::vector<std::string>{"Line 1", "Line 2"}));
  const Toolpath& line = store.toolpaths.at("Line 2");
  EXPECT_TRUE(line.is_laser());
  EXPECT_EQ(line.laser_ui_operation, "Line");
  EXPECT_EQ(line.shape_indices, (std::vector<std::uint64_t>{1}));
  EXPECT_FLOAT_EQ(line.cut_speed, 6000.0f);

  Project inch = project_with(MachineType::LaserCutter, 1, core_types::units::Unit::Inch);
  ToolpathStore inch_store;
  ensure_default_laser_outline_for_imported_shapes(inch, inch_store, 0, "Heart");
  const Toolpath& heart = inch_store.toolpaths.at("Heart");
  EXPECT_NEAR(heart.cut_speed, 236.22f, 0.01f);
  EXPECT_NEAR(heart.travel_speed, 118.11f, 0.01f);
  EXPECT_NEAR(heart.laser_raster_line_spacing, 0.003937f, 1e-6f);
  // Tab size and spacing are fixed inch values, so they are compared as exact settings and not as
  // converted millimetres.
  EXPECT_FLOAT_EQ(heart.laser_tab_size, 0.02f);
  EXPECT_FLOAT_EQ(heart.laser_tab_spacing, 2.0f);
  EXPECT_NEAR(heart.pocket_finishing_allowance, 0.019685f, 1e-6f);
}

}  // namespace default_toolpaths_tests
}  // namespace app::importers
