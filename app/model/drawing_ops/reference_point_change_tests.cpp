/*
 * Applies changes of reference point to projects and checks where shapes, tabs, laser bridges and
 * island rings land, and how the move sits in the undo history. The projects share a 600 x 400
 * material with its origin at the top left, so a change to the centre adds (-300, 200) to each
 * point. The tests enter at three levels: the adjustment of one sheet, the change of a whole
 * project, and the overload that also keeps the interface's toolpath store in step.
 */
#include "app/model/drawing_ops/reference_point_change.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace reference_point_change_tests {

using core::drawing::Point;
using core::drawing::Shape;
using core::project_store::Project;
using core::project_store::Toolpath;
using core_types::units::ReferencePoint;

Shape circle_at(float x, float y) { return Shape("Circle", 0, core::drawing::Circle{x, y, 5}); }

Shape rectangle_at(float x, float y) {
  core::drawing::Square square;
  square.center_x = x;
  square.center_y = y;
  square.width = 20;
  square.height = 10;
  return Shape("Rectangle", 0, square);
}

// A 600 x 400 project with its origin at the top left and two sheets, each
// with two shapes and an empty history.
Project two_sheets() {
  Project project;
  project.reference_point = ReferencePoint::TopLeft;
  project.set_size_for_all_sheets(600, 400, 10);
  project.add_sheet();
  for (std::size_t sheet = 0; sheet < 2; ++sheet) {
    project.with_sheet(sheet, [&] {
      // The set-up's steps go into this throwaway manager instead of the sheet's own history.
      core::undo_manager::UndoManager scratch;
      // The sheets differ by one unit, with circles at x = 100 and x = 101, so a mix-up between
      // them would show in the compared centres.
      const float k = static_cast<float>(sheet);
      project.drawing().add_shape(circle_at(100 + k, -50), scratch);
      project.drawing().add_shape(rectangle_at(250, -300 - k), scratch);
    });
  }
  return project;
}

// The outer index is the sheet and the inner one the shape, so lists taken before and after a
// change can be compared item by item.
std::vector<std::vector<std::pair<float, float>>> centres(Project& project) {
  std::vector<std::vector<std::pair<float, float>>> out;
  (void)project.for_each_sheet([&](std::size_t) {
    out.emplace_back();
    for (const Shape& shape : project.drawing().shapes()) out.back().push_back(shape.center());
  });
  return out;
}

TEST(ReferencePointChange, EveryShapeOnEverySheetKeepsItsPlaceOnTheMaterial) {
  struct Case {
    ReferencePoint to;
    float dx;
    float dy;
  };
  // Each shift is the old position minus the new one: TopLeft (-300, 200) less BottomRight (300,
  // -200) gives (-600, 400).
  const Case cases[] = {
      {ReferencePoint::Center, -300, 200},
      {ReferencePoint::BottomLeft, 0, 400},
      {ReferencePoint::TopRight, -600, 0},
      {ReferencePoint::BottomRight, -600, 400},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh project, because the shifts in the table are counted from TopLeft.
    Project project = two_sheets();
    // With sheet 1 active, the index check below can tell a kept active sheet from a fall back to
    // sheet 0.
    project.switch_sheet(1);
    const auto before = centres(project);
    change_reference_point(project, c.to);
    EXPECT_EQ(project.reference_point, c.to);
    EXPECT_EQ(project.active_index(), 1u);
    const auto after = centres(project);
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t sheet = 0; sheet < 2; ++sheet) {
      ASSERT_EQ(after[sheet].size(), 2u);
      for (std::size_t i = 0; i < 2; ++i) {
        const std::string what = "to " + std::to_string(static_cast<int>(c.to)) + ", sheet " +
                                 std::to_string(sheet) + ", shape " + std::to_string(i);
        EXPECT_FLOAT_EQ(after[sheet][i].first, before[sheet][i].first + c.dx) << what;
        EXPECT_FLOAT_EQ(after[sheet][i].second, before[sheet][i].second + c.dy) << what;
      }
    }
    // And back again.
    change_reference_point(project, ReferencePoint::TopLeft);
    // Exact comparison is possible because these centres and shifts are whole numbers, which
    // neither the sums nor the rounding to thousandths alters.
    EXPECT_EQ(centres(project), before);
  }
}

TEST(ReferencePointChange, CentresRoundToThousandths) {
  Project project;
  project.reference_point = ReferencePoint::TopLeft;
  project.set_size_for_all_sheets(600, 400, 10);
  core::undo_manager::UndoManager scratch;
  // After the shift x is 12.34567, which rounds to 12.346, and y is -2.0006, which rounds to
  // -2.001.
  project.drawing().add_shape(circle_at(312.34567f, -202.0006f), scratch);
  adjust_vector_position_for_reference_point_update(ReferencePoint::TopLeft, ReferencePoint::Center, project);
  const auto [x, y] = project.drawing().shapes()[0].center();
  EXPECT_EQ(x, 12.346f);
  EXPECT_EQ(y, -2.001f);
}

TEST(ReferencePointChange, SamePointChangesNothingNotEvenTheRounding) {
  Project project = two_sheets();
  core::undo_manager::UndoManager scratch;
  // This centre is finer than a thousandth, so any rounding would break the comparison: 1.23456
  // would turn into 1.235.
  project.drawing().add_shape(circle_at(1.23456f, 7.00049f), scratch);
  const Project before = project;
  // Center is not the point stored in the project, which shows that the two arguments alone decide
  // whether anything moves.
  for (const ReferencePoint point : {ReferencePoint::TopLeft, ReferencePoint::Center}) {
    adjust_vector_position_for_reference_point_update(point, point, project);
    EXPECT_EQ(project, before);
  }
}

TEST(ReferencePointChange, TheMoveIsOneStepThatUndoTakesBackBeforeOlderOnes) {
  Project project;
  project.reference_point = ReferencePoint::TopLeft;
  project.set_size_for_all_sheets(600, 400, 10);
  // The add and the edit go into the project's own history, so that the move has older steps
  // beneath it.
  project.drawing().add_shape(circle_at(100, -100), project.undo_manager());
  project.drawing().modify_shape(0, circle_at(150, -100), project.undo_manager());
  const std::size_t steps = project.undo_manager().undo_stack.size();

  change_reference_point(project, ReferencePoint::Center);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), steps + 1);
  // The edited centre (150, -100) plus (-300, 200) gives (-150, 100).
  EXPECT_EQ(project.drawing().shapes()[0].center(), (std::pair<float, float>{-150, 100}));

  // The first undo must restore (150, -100), the place the older edit left the circle in; the
  // second then takes back that edit and gives (100, -100).
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  EXPECT_EQ(project.drawing().shapes()[0].center(), (std::pair<float, float>{150, -100}));
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  EXPECT_EQ(project.drawing().shapes()[0].center(), (std::pair<float, float>{100, -100}));
}

TEST(ReferencePointChange, TabsBridgesAndIslandsMoveWithTheirShapes) {
  Project project = two_sheets();
  for (std::size_t sheet = 0; sheet < 2; ++sheet) {
    // Both sheets get a toolpath under the same name with the same points, so one left out of the
    // move shows up by its sheet number.
    project.with_sheet(sheet, [&] {
      Toolpath toolpath;
      toolpath.name = "Profile";
      toolpath.shape_indices = {0, 1};
      toolpath.cnc_tabs_manual = {{105, -50}};
      toolpath.laser_tabs_manual = {{250, -295}, {240, -300}};
      // The island has an outer ring and one hole, since the two are kept apart and must both be
      // shifted.
      core::geometry::fill_tune::FillManualIsland island;
      island.exterior = {{90, -60}, {110, -60}, {110, -40}};
      island.holes = {{{95, -55}, {100, -55}, {100, -50}}};
      toolpath.pocket_manual_toggles = {island};
      project.toolpaths().insert({"Profile", toolpath});
    });
  }
  change_reference_point(project, ReferencePoint::Center);
  for (std::size_t sheet = 0; sheet < 2; ++sheet) {
    project.with_sheet(sheet, [&] {
      const std::string what = "sheet " + std::to_string(sheet);
      const Toolpath& t = project.toolpaths().at("Profile");
      using Points = std::vector<std::pair<float, float>>;
      // The tab at (105, -50) becomes (105 - 300, -50 + 200) = (-195, 150); the rows below follow
      // by the same sum.
      EXPECT_EQ(t.cnc_tabs_manual, (Points{{-195, 150}})) << what;
      EXPECT_EQ(t.laser_tabs_manual, (Points{{-50, -95}, {-60, -100}})) << what;
      ASSERT_EQ(t.pocket_manual_toggles.size(), 1u) << what;
      EXPECT_EQ(t.pocket_manual_toggles[0].exterior, (Points{{-210, 140}, {-190, 140}, {-190, 160}})) << what;
      EXPECT_EQ(t.pocket_manual_toggles[0].holes, (std::vector<Points>{{{-205, 145}, {-200, 145}, {-200, 150}}}))
          << what;
    });
  }
}

TEST(ReferencePointChange, InterfaceToolpathsFollowAndUnsavedOnesSurvive) {
  core::project_store::ProjectStore store;
  store.project = two_sheets();
  toolpath_sync::ToolpathStore toolpaths;
  // The store is filled before "Made" is added, so at the time of the change that toolpath exists
  // in the store and not in the project.
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  // A toolpath made in the interface and not yet written into the project.
  toolpath_model::Toolpath made = toolpath_model::Toolpath::new_for_unit("Made", store.project.unit);
  made.cnc_tabs_manual = {{105, -50}};
  toolpaths.toolpaths.edit().insert({"Made", made});

  change_reference_point(store, toolpaths, ReferencePoint::Center);
  ASSERT_TRUE(toolpaths.toolpaths.contains("Made"));
  using Points = std::vector<std::pair<float, float>>;
  // The tab reads the same in both places because the change saves "Made" into the project, moves
  // it there and rebuilds the store from the result. Without the save the project would not have
  // it to move.
  EXPECT_EQ(toolpaths.toolpaths.at("Made").cnc_tabs_manual, (Points{{-195, 150}}));
  EXPECT_EQ(store.project.toolpaths().at("Made").cnc_tabs_manual, (Points{{-195, 150}}));
}

}  // namespace reference_point_change_tests
}  // namespace app::drawing_ops
