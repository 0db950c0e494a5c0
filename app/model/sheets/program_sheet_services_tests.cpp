/*
 * Checks how shapes and the toolpath data that belongs to them travel from the active sheet to
 * another one. Each test builds a Move and calls ProgramSheetServices on it directly. Placement is
 * called before removal, because the indices given to both count shapes on the sheet as it was
 * before anything was taken out.
 */
#include "app/model/sheets/program_sheet_services.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::sheets {
namespace program_sheet_services_tests {

using core::project_store::Toolpath;
using Indices = std::vector<std::uint64_t>;

// Three squares of side 10 at x = 0, 30 and 60 on the active sheet, cut by
// "Profile" with a tab 1 mm off the middle one; a second, empty sheet.
struct Move {
  core::project_store::ProjectStore store;
  core::project_store::Project& project = store.project;
  ProgramSheetServices services;
  std::size_t target = 0;
  Move() {
    drawing_ops::testing::put_shapes(store, {core::drawing::testing::square(0, 0, 10),
                                             core::drawing::testing::square(30, 0, 10),
                                             core::drawing::testing::square(60, 0, 10)});
    Toolpath profile;
    core::project_store::CncParams params;
    params.profile_type = "Outside";
    params.tool.diameter = 3.0f;
    profile.params = params;
    profile.shape_indices = {0, 1, 2};
    // The tab at x = 36 is nearest the square at x = 30 and the one at x = -6 nearest the square
    // at x = 0, so each has one owner when the sheet is split.
    profile.cnc_tabs_manual = {{36.0f, 0.0f}, {-6.0f, 0.0f}};
    // Not empty, so the test can see the removal clear it.
    profile.gcode = core_types::SharedText(std::string("G1 X0"));
    project.toolpaths().insert({"Profile", profile});
    target = project.add_sheet();
  }
};

TEST(ProgramSheetServices, MovedShapesTakeTheirToolpathsAndTabsAlong) {
  Move m;
  const std::vector<std::size_t> moved{1};
  const std::vector<core::drawing::Shape> shapes{m.project.drawing().shapes()[1]};
  // The entries argument is empty, yet the target is expected to hold Profile afterwards, so its
  // data has to come from the project itself.
  const std::optional<TransferOutcome> outcome = m.services.put_shapes_on_sheet(m.project, m.target, shapes, moved, {});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->placed_indices, std::vector<std::size_t>{0});
  const std::vector<core::undo_manager::UndoAction> actions = m.services.take_shapes_out(m.project, moved);
  EXPECT_FALSE(actions.empty());

  const Toolpath& source = m.project.toolpaths().at("Profile");
  // Shape 2 becomes shape 1 once the middle square is gone, so {0, 1, 2} turns into {0, 1}.
  EXPECT_EQ(source.shape_indices, (Indices{0, 1}));
  EXPECT_EQ(source.cnc_tabs_manual, (std::vector<core::project_store::TabPoint>{{-6.0f, 0.0f}}));
  EXPECT_TRUE(source.gcode.empty());
  EXPECT_EQ(m.project.drawing().shapes().size(), 2u);

  // drawing() and toolpaths() give the active sheet, so the source is checked before this switch.
  m.project.switch_sheet(m.target);
  ASSERT_EQ(m.project.drawing().shapes().size(), 1u);
  const Toolpath& moved_toolpath = m.project.toolpaths().at("Profile");
  EXPECT_EQ(moved_toolpath.shape_indices, (Indices{0}));
  EXPECT_EQ(moved_toolpath.cnc_tabs_manual, (std::vector<core::project_store::TabPoint>{{36.0f, 0.0f}}));
  // The actions returned by take_shapes_out were not recorded by this test, so this one step isn't
  // theirs.
  EXPECT_EQ(m.project.undo_manager().undo_stack.size(), 1u);
}

TEST(ProgramSheetServices, NothingIsPlacedForAMismatchedOrBadRequest) {
  Move m;
  const std::vector<core::drawing::Shape> one{m.project.drawing().shapes()[1]};
  // One shape with no index, then a sheet beyond the two that exist, then the active sheet as its
  // own target.
  EXPECT_FALSE(m.services.put_shapes_on_sheet(m.project, m.target, one, {}, {}).has_value());
  EXPECT_FALSE(m.services.put_shapes_on_sheet(m.project, 9, one, {1}, {}).has_value());
  EXPECT_FALSE(m.services.put_shapes_on_sheet(m.project, m.project.active_index(), one, {1}, {}).has_value());
  EXPECT_EQ(m.project.sheets()[m.target].drawing.shapes().size(), 0u);
}

}  // namespace program_sheet_services_tests
}  // namespace app::sheets
