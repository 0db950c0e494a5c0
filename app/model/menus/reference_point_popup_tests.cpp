/*
 * Checks the reference point popup from the offset arithmetic up to saving, undo and redo. Circles
 * at known centres show how far a save moved the drawing. The simpler cases use a bare project
 * with the plain save, while those about sheets and toolpaths use the frame fixture, whose
 * project, toolpath store and memory are shared by the save and the undo dispatch. Coordinates are
 * compared exactly, which works because the sizes and offsets are whole numbers that a float holds
 * without rounding.
 */
#include "app/model/menus/reference_point_popup.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/model/drawing_ops/reference_point_change.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "core/shapes/shape.hpp"

namespace app::reference_point_popup {
namespace reference_point_popup_tests {

using core::project_store::Project;
using project_screen::FrameState;
using core_types::machine::MachineType;
using core_types::units::ReferencePoint;

// Reads the active sheet's drawing, so inside with_sheet it gives the circle of the sheet selected
// there. The shape has to be a circle: std::get throws for another kind.
std::pair<float, float> centre_of(const Project& project, std::size_t index = 0) {
  const auto& circle = std::get<core::drawing::Circle>(project.drawing().shapes()[index].geometry);
  return {circle.center_x, circle.center_y};
}

TEST(ReferencePointOffset, MovesShapesSoThatTheyKeepTheirPlaceOnTheMaterial) {
  struct Case {
    ReferencePoint from, to;
    float dx, dy;
  };
  // The material is 100 wide and 60 high, so that mixed-up axes would show. Counted from the
  // bottom left with y upwards, the centre is at 50, 30 and the top left at 0, 60; going from the
  // first to the second gives 50 - 0 = 50 and 30 - 60 = -30.
  const Case cases[] = {
      {ReferencePoint::Center, ReferencePoint::TopLeft, 50.0f, -30.0f},
      {ReferencePoint::TopLeft, ReferencePoint::Center, -50.0f, 30.0f},
      {ReferencePoint::BottomLeft, ReferencePoint::TopRight, -100.0f, -60.0f},
      {ReferencePoint::BottomRight, ReferencePoint::BottomLeft, 100.0f, 0.0f},
      {ReferencePoint::TopRight, ReferencePoint::TopRight, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const auto [from_x, from_y] = drawing_ops::reference_point_position(c.from, 100.0f, 60.0f);
    const auto [to_x, to_y] = drawing_ops::reference_point_position(c.to, 100.0f, 60.0f);
    // The offset added to a shape is the old point's position minus the new one's.
    EXPECT_EQ(from_x - to_x, c.dx) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(from_y - to_y, c.dy) << int(c.from) << "->" << int(c.to);
  }
}

TEST(ReferencePointPopup, OpensAtTheProjectsPointOrTopLeftForALaser) {
  Project project;
  project.reference_point = ReferencePoint::BottomRight;
  EditReferencePointPopup popup = make_reference_point_popup(project);
  EXPECT_EQ(popup.selected, 4);
  EXPECT_EQ(popup.previous, ReferencePoint::BottomRight);
  // The project's own point is still bottom right here; a laser project's popup doesn't take it
  // over.
  project.machine_type = MachineType::LaserCutter;
  popup = make_reference_point_popup(project);
  EXPECT_EQ(popup.selected, 0);
  EXPECT_EQ(popup.previous, ReferencePoint::TopLeft);
  // One index above the range and one below it, both falling back to the centre.
  EXPECT_EQ(point_of(7), ReferencePoint::Center);
  EXPECT_EQ(point_of(-1), ReferencePoint::Center);
}

TEST(ReferencePointPopup, CentreToTopLeftMovesACentredShapeTo50Minus50) {
  Project project;  // 100 x 100, centre
  project.drawing().add_shape(project_screen::testing::circle("c", 0.0f, 0.0f), project.undo_manager());
  core::settings::AppSettings settings;
  ui_memory::UiMemory memory;
  EditReferencePointPopup popup = make_reference_point_popup(project);
  popup.selected = static_cast<int>(ReferencePoint::TopLeft);
  // False although the project changed: the result speaks only of the settings, which a router
  // project's save leaves alone.
  EXPECT_FALSE(save_reference_point(popup, project, memory, settings));
  EXPECT_EQ(centre_of(project), std::make_pair(50.0f, -50.0f));
  EXPECT_EQ(project.reference_point, ReferencePoint::TopLeft);
  EXPECT_TRUE(project.has_unsaved_changes);
  EXPECT_TRUE(memory.get_or(slots::toolpaths_updated, false));
}

TEST(ReferencePointPopup, SavingThePointItHasMovesAndForgetsNothingButMarksTheProject) {
  Project project;
  project.drawing().add_shape(project_screen::testing::circle("c", 7.0f, 8.0f), project.undo_manager());
  // Counted after the circle was added, so a step recorded by the save would show as a difference.
  const std::size_t steps = project.undo_manager().undo_stack.size();
  core::settings::AppSettings settings;
  ui_memory::UiMemory memory;
  // The popup is saved as it was made, so the chosen point equals the previous one and the move is
  // skipped. Finishing the edit still marks the project.
  save_reference_point(make_reference_point_popup(project), project, memory, settings);
  EXPECT_EQ(centre_of(project), std::make_pair(7.0f, 8.0f));
  EXPECT_EQ(project.undo_manager().undo_stack.size(), steps);
  EXPECT_TRUE(project.has_unsaved_changes);
}

// Every sheet moves by its own size, the active sheet stays active, and
// each sheet's history keeps its steps with the move as the newest one.
TEST(ReferencePointPopup, EverySheetMovesAndKeepsItsHistory) {
  project_screen::testing::Frame f;
  Project& project = f.project();
  project.add_sheet();
  project.add_sheet();
  // Each sheet has its own size, so moving them all by the active sheet's offset would fail.
  const std::vector<std::pair<float, float>> sizes = {{100.0f, 100.0f}, {200.0f, 40.0f}, {60.0f, 80.0f}};
  for (std::size_t i = 0; i < 3; ++i) {
    project.with_sheet(i, [&] {
      project.width() = sizes[i].first;
      project.height() = sizes[i].second;
      project.drawing().add_shape(project_screen::testing::circle("c", 1.0f, 2.0f), project.undo_manager());
    });
  }
  // The middle sheet is made active, so that a save which ends on the first or the last sheet is
  // noticed.
  project.switch_sheet(1);
  core::settings::AppSettings settings;
  EditReferencePointPopup popup = make_reference_point_popup(project);
  popup.selected = static_cast<int>(ReferencePoint::BottomLeft);
  save_reference_point(popup, f.store, f.toolpaths, f.memory, settings);

  EXPECT_EQ(project.active_index(), 1u);
  for (std::size_t i = 0; i < 3; ++i) {
    project.with_sheet(i, [&] {
      ASSERT_EQ(project.drawing().shapes().size(), 1u) << i;
      // From the centre to the bottom left the offset is half the width and half the height. The
      // 200 x 40 sheet takes its circle from 1, 2 to 101, 22.
      EXPECT_EQ(centre_of(project), std::make_pair(1.0f + sizes[i].first / 2, 2.0f + sizes[i].second / 2)) << i;
      // One step for adding the circle and one for the move.
      EXPECT_EQ(project.undo_manager().undo_stack.size(), 2u) << i;
      // The state is taken while with_sheet has sheet i selected, so that the undo works on that
      // sheet's history.
      FrameState frame = f.state();
      project_screen::undo_dispatch(frame);
      ASSERT_EQ(project.drawing().shapes().size(), 1u) << i;
      EXPECT_EQ(centre_of(project), std::make_pair(1.0f, 2.0f)) << i;
      // The second undo reaches the step that added the circle, which leaves the sheet empty.
      project_screen::undo_dispatch(frame);
      EXPECT_TRUE(project.drawing().shapes().empty()) << i << ": the older step still applies";
    });
  }
}

// One undo gives back every position the move changed; redo moves them
// again.
TEST(ReferencePointPopup, UndoOfTheMoveBringsBackShapesQrCentresGuidelinesAndTabs) {
  using Points = std::vector<std::pair<float, float>>;
  project_screen::testing::Frame f;
  Project& project = f.project();  // 100 x 100, centre
  project.drawing().add_shape(project_screen::testing::circle("c", 10.0f, 20.0f), project.undo_manager());
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.total_size_mm = 8.0f;
  code.center_x = 10.0f;
  code.center_y = 20.0f;
  // The QR group, the guideline and the toolpath are put in directly, without the undo manager, so
  // adding the circle stays the only step before the move.
  project.drawing().qr_code_groups.emplace(7u, code);
  project.guidelines().push_back({"g", 0.0f, 0.0f, 10.0f, 0.0f, false});
  core::project_store::Toolpath profile;
  profile.shape_indices = {0};
  profile.cnc_tabs_manual = {{15.0f, 20.0f}};
  project.toolpaths().insert({"Profile", profile});
  // Fills the interface's store from the project; positions() looks up "Profile" there as well and
  // would throw without it.
  toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);

  // Reads everything afresh at each call. The tabs are taken from both the project and the
  // interface's store, so the two falling out of step would show.
  const auto positions = [&] {
    const auto& qr = project.drawing().qr_code_groups.at(7u);
    const auto& g = project.guidelines().at(0);
    return std::vector<Points>{{centre_of(project)},
                               {{qr.center_x, qr.center_y}},
                               {{g.start_x, g.start_y}, {g.end_x, g.end_y}},
                               project.toolpaths().at("Profile").cnc_tabs_manual,
                               f.toolpaths.toolpaths.at("Profile").cnc_tabs_manual};
  };
  const std::vector<Points> before = positions();
  // The offset is 50, -50 throughout: the circle goes from 10, 20 to 60, -30, the tab from 15, 20
  // to 65, -30 and the guideline's end from 10, 0 to 60, -50.
  const std::vector<Points> moved = {{{60.0f, -30.0f}},
                                     {{60.0f, -30.0f}},
                                     {{50.0f, -50.0f}, {60.0f, -50.0f}},
                                     {{65.0f, -30.0f}},
                                     {{65.0f, -30.0f}}};

  core::settings::AppSettings settings;
  EditReferencePointPopup popup = make_reference_point_popup(project);
  popup.selected = static_cast<int>(ReferencePoint::TopLeft);
  save_reference_point(popup, f.store, f.toolpaths, f.memory, settings);
  EXPECT_EQ(positions(), moved);
  // The circle's own step plus a single one for the move, however many kinds of things it changed.
  EXPECT_EQ(project.undo_manager().undo_stack.size(), 2u);

  FrameState frame = f.state();
  project_screen::undo_dispatch(frame);
  EXPECT_EQ(positions(), before);
  project_screen::redo_dispatch(frame);
  EXPECT_EQ(positions(), moved);
}

TEST(ReferencePointPopup, ALaserProjectStoresThePointOnItsMachine) {
  Project project;
  project.machine_type = MachineType::LaserCutter;
  project.drawing().add_shape(project_screen::testing::circle("c", 7.0f, 8.0f), project.undo_manager());
  core::settings::AppSettings settings;
  ui_memory::UiMemory memory;
  settings.installed_laser_machines.resize(2);
  settings.installed_laser_machines[0].id = "a";
  settings.installed_laser_machines[1].id = "b";
  EditReferencePointPopup popup = make_reference_point_popup(project);
  popup.selected = static_cast<int>(ReferencePoint::BottomRight);

  // Without a machine id no profile can be matched, so nothing is stored and there is nothing to
  // save.
  EXPECT_FALSE(save_reference_point(popup, project, memory, settings));  // no machine chosen
  project.laser_machine_id = "b";
  EXPECT_TRUE(save_reference_point(popup, project, memory, settings));
  EXPECT_EQ(settings.installed_laser_machines[1].reference_point, ReferencePoint::BottomRight);
  // The search goes by id, so the first profile keeps the point it had.
  EXPECT_EQ(settings.installed_laser_machines[0].reference_point, ReferencePoint::Center);
  EXPECT_EQ(centre_of(project), std::make_pair(7.0f, 8.0f));
  // The popup opened at top left, but that choice is never written back to a laser project. The
  // flag below also shows that adding the circle straight to the drawing doesn't mark the project.
  EXPECT_EQ(project.reference_point, ReferencePoint::Center);
  EXPECT_FALSE(project.has_unsaved_changes);
}

}  // namespace reference_point_popup_tests
}  // namespace app::reference_point_popup
