/*
 * Tests the camera's arithmetic with numbers that can be worked out by hand, without any window.
 * The cases go from fitting a box into a square pane, through wheel, pinch and drag input, to
 * clicks on the axis gizmo and the zoom of the flat top view. The gizmo tests pass the marks from
 * gizmo_marks straight into gizmo_click, as the click depends on their depth order.
 */
#include "app/model/sim3d/orbit_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace app::sim3d {
namespace orbit_camera_tests {

// A square pane with its centre at (250, 250), so width and height limit the fit alike.
const PaneRect kPane{0, 0, 500, 500};

TEST(StockFrame, TheDefaultCameraFitsTheTopOfTheStock) {
  const auto f = StockFrame::fit(SimCamera{}, {0, 0, -10}, {100, 100, 0}, kPane);
  // The box is 100 wide in a 500 point pane, and 500 / 100 * 0.9 = 4.5.
  EXPECT_FLOAT_EQ(f.scale, 4.5f);
  // The box centre lands on the pane centre; +y goes up the screen.
  const auto mid = f.project({50, 50, -5});
  EXPECT_NEAR(mid[0], 250.0f, 1e-4);
  EXPECT_NEAR(mid[1], 250.0f, 1e-4);
  const auto corner = f.project({100, 100, 0});
  // The corner is 50 units from the centre on both axes: 250 + 50 * 4.5 = 475 across, and 250 -
  // 225 = 25 because up on the screen means a smaller y.
  EXPECT_NEAR(corner[0], 475.0f, 1e-3);
  EXPECT_NEAR(corner[1], 25.0f, 1e-3);
}

TEST(StockFrame, PanAndZoomMoveAndScaleTheFit) {
  SimCamera cam;
  cam.zoom = 2.0f;
  cam.pan = {30.0f, -20.0f};
  const auto f = StockFrame::fit(cam, {0, 0, -10}, {100, 100, 0}, kPane);
  EXPECT_FLOAT_EQ(f.scale, 9.0f);
  const auto mid = f.project({50, 50, -5});
  // The pan is in points and is not multiplied by the zoom, so the centre moves from 250 by
  // exactly 30 and -20.
  EXPECT_NEAR(mid[0], 280.0f, 1e-3);
  EXPECT_NEAR(mid[1], 230.0f, 1e-3);
}

TEST(SimCamera, WheelZoomsAboutThePointerWithinLimits) {
  struct Case {
    const char* name;
    float zoom;
    float dy;
    float want;
  };
  // The unclamped results would be 1.12, 29 * 1.12 = 32.48 and 0.26 * 0.88 = 0.2288; the last two
  // are cut to the limits. No pointer is given, so only the zoom changes.
  const std::vector<Case> cases{
      {"one step in", 1.0f, 120.0f, 1.12f},
      {"stops at 30", 29.0f, 120.0f, 30.0f},
      {"stops at 0.25", 0.26f, -120.0f, 0.25f},
  };
  for (const auto& c : cases) {
    SimCamera cam;
    cam.zoom = c.zoom;
    CameraInput in;
    in.hovered = true;
    in.wheel = {0.0f, c.dy};
    EXPECT_TRUE(cam.handle_input(in, kPane, true)) << c.name;
    EXPECT_FLOAT_EQ(cam.zoom, c.want) << c.name;
  }
  SimCamera at_limit;
  at_limit.zoom = 30.0f;
  CameraInput in;
  in.hovered = true;
  in.wheel = {0.0f, 120.0f};
  // At the limit nothing moves, and the answer must be false even though the wheel turned.
  EXPECT_FALSE(at_limit.handle_input(in, kPane, true));
}

TEST(SimCamera, ZoomKeepsThePointUnderThePointer) {
  SimCamera cam;
  CameraInput in;
  in.hovered = true;
  in.gesture_zoom = 2.0f;
  in.pointer = Vec2f{350.0f, 250.0f};  // 100 points right of the centre
  EXPECT_TRUE(cam.handle_input(in, kPane, true));
  EXPECT_FLOAT_EQ(cam.zoom, 2.0f);
  // Doubling the zoom would push the point from 100 to 200 right of the centre, so a pan of -100
  // brings it back under the pointer.
  EXPECT_FLOAT_EQ(cam.pan[0], -100.0f);
  EXPECT_FLOAT_EQ(cam.pan[1], 0.0f);
}

// Each case drags 100 points sideways, and the table says whether the orientation or the pan may
// change. The two rows for the secondary button differ only in whether turning is allowed.
TEST(SimCamera, DragsTurnOrPanByButton) {
  struct Case {
    const char* name;
    bool primary, secondary, middle, shift, rotation_allowed;
    bool turns;
    bool pans;
  };
  const std::vector<Case> cases{
      {"secondary turns", false, true, false, false, true, true, false},
      {"secondary pans when turning is off", false, true, false, false, false, false, true},
      {"middle pans", false, false, true, false, true, false, true},
      {"primary pans", true, false, false, false, true, false, true},
      {"shift + primary turns", true, false, false, true, true, true, false},
      {"no button does nothing", false, false, false, false, true, false, false},
  };
  for (const auto& c : cases) {
    SimCamera cam;
    CameraInput in;
    in.dragged = true;
    in.drag = {100.0f, 0.0f};
    in.primary = c.primary;
    in.secondary = c.secondary;
    in.middle = c.middle;
    in.shift = c.shift;
    const bool changed = cam.handle_input(in, kPane, c.rotation_allowed);
    EXPECT_EQ(changed, c.turns || c.pans) << c.name;
    EXPECT_EQ(cam.pan[0], c.pans ? 100.0f : 0.0f) << c.name;
    // The identity has w = 1, so any turn shows there: 0.48 radians give cos(0.24), about 0.97.
    EXPECT_EQ(cam.orientation[3] != 1.0f, c.turns) << c.name;
  }
}

TEST(SimCamera, AHundredPointDragTurnsAboutTheVerticalAxisAndStaysUnit) {
  SimCamera cam;
  CameraInput in;
  in.dragged = true;
  in.secondary = true;
  in.drag = {100.0f, 0.0f};
  cam.handle_input(in, kPane, true);
  // w is the cosine of half the angle, so twice its arc cosine is the full turn of 100 * 0.0048 =
  // 0.48.
  EXPECT_NEAR(2.0f * std::acos(cam.orientation[3]), 0.48f, 1e-5);
  EXPECT_NEAR(cam.orientation[1], std::sin(0.24f), 1e-6);
  // Many small diagonal turns keep a unit quaternion.
  in.drag = {3.0f, 7.0f};
  // Each step turns about both axes, making 10000 products in all. Without the normalising after
  // each one, rounding errors could add up in the length.
  for (int i = 0; i < 5000; ++i) cam.handle_input(in, kPane, true);
  const auto& q = cam.orientation;
  EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5);
}

TEST(AxisGizmo, ClickingADotLooksAlongItsAxis) {
  SimCamera cam;
  cam.orientation = view_preset(1);
  cam.zoom = 3.0f;
  // The gizmo centre is at (460, 40), 40 points in from the corner.
  const auto marks = gizmo_marks(cam.orientation, 500.0f, 0.0f);
  const GizmoMark* z = nullptr;
  for (const auto& m : marks) {
    // The negative halves have a null label, which must be ruled out before a string view is made
    // from it.
    if (m.label && std::string_view(m.label) == "Z") z = &m;
  }
  ASSERT_NE(z, nullptr);
  // Two points beside the tip is well within the 11 point reach of a labelled dot.
  EXPECT_TRUE(gizmo_click(cam, marks, {z->tip[0] + 2.0f, z->tip[1]}));
  // Exact equality works because both angles for Z are 0, so no rounding enters. The zoom must
  // survive the click.
  EXPECT_EQ(cam.orientation, (Quatf{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(cam.zoom, 3.0f);
  EXPECT_FALSE(gizmo_click(cam, marks, {0.0f, 400.0f}));
}

TEST(AxisGizmo, OverlappingDotsGoToTheNearerAxis) {
  // From the top, +Z and -Z both sit at the centre; +Z faces the viewer.
  SimCamera cam;
  // Starts from the front view, so the identity checked at the end can only come from the click.
  cam.orientation = view_preset(2);  // front
  const auto top = gizmo_marks(Quatf{0, 0, 0, 1}, 500.0f, 0.0f);
  ASSERT_EQ(top.size(), 6u);
  EXPECT_LT(top.front().depth, top.back().depth);
  ASSERT_NE(top.back().label, nullptr);
  EXPECT_EQ(std::string_view(top.back().label), "Z");
  const Vec2f g = gizmo_center(500.0f, 0.0f);
  // Both centre dots are within reach here while the other four sit 26 points away. The click
  // takes the last match in the list, which is +Z.
  EXPECT_TRUE(gizmo_click(cam, top, g));
  EXPECT_EQ(cam.orientation, (Quatf{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(AxisGizmo, FaintHalvesAreDimmedAlphaToo) {
  const auto marks = gizmo_marks(Quatf{0, 0, 0, 1}, 500.0f, 0.0f);
  int faint = 0;
  for (const auto& m : marks) {
    if (m.label) continue;
    ++faint;
    // 255 * 0.4 = 102, the same factor that dims the colours.
    EXPECT_EQ(m.colour[3], 102);
    EXPECT_EQ(m.dot_radius, 5.0f);
  }
  EXPECT_EQ(faint, 3);
}

TEST(TopViewRefit, FitsTheSheetWithAMargin) {
  // The margin of 5 mm counts on both sides, hence 410 and 310; the height gives the smaller
  // ratio.
  EXPECT_NEAR(top_view_refit_zoom(400.0f, 300.0f, true, nullptr),
              std::min(0.92f * 400.0f / 410.0f, 0.92f * 300.0f / 310.0f), 1e-6);
  EXPECT_NEAR(top_view_refit_zoom(400.0f, 300.0f, true, nullptr), 0.8903f, 1e-4);
  // Content reaching 100 to the left widens the area to 500 + 10 = 510, and now the width decides.
  const Box3 wide{{-100.0f, 0.0f, 0.0f}, {400.0f, 300.0f, 0.0f}};
  EXPECT_NEAR(top_view_refit_zoom(400.0f, 300.0f, true, &wide), 0.92f * 400.0f / 510.0f, 1e-6);
  EXPECT_EQ(top_view_refit_zoom(0.0f, 0.0f, true, nullptr), 1.0f);  // no sheet
  // The margin dwarfs this sheet: 0.92 * 0.01 / 10.01 is about 0.0009, which is raised to the
  // lower limit.
  EXPECT_EQ(top_view_refit_zoom(0.01f, 0.01f, true, nullptr), 0.005f);
}

}  // namespace orbit_camera_tests
}  // namespace app::sim3d
