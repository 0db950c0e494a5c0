/*
 * Runs draw_axis_gizmo against a recording painter and reads back the shapes: one test checks what
 * is painted and in which order, the other two what a click does to the camera and to the repaint
 * request. That request is kept outside the test objects, so the click tests take any pending one
 * before they draw.
 */
#include "app/ui/sim3d/axis_gizmo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::sim3d_ui {
namespace axis_gizmo_tests {

using Kind = widgets::Shape::Kind;
using widgets::Color32;
using widgets::RecordingPainter;

// The pane's top-right corner: the gizmo is centred on (460, 40).
constexpr float kRight = 500.0f;
constexpr float kTop = 0.0f;

TEST(AxisGizmo, FromAboveTheBackdropThenTheAxesFarthestFirst) {
  for (const bool dark : {true, false}) {
    RecordingPainter painter;
    sim3d::SimCamera camera;
    EXPECT_FALSE(draw_axis_gizmo(kRight, kTop, dark, painter, camera, std::nullopt));
    const auto circles = painter.of_kind(Kind::circle_filled);
    // The backdrop plus one dot for each of the six half axes.
    ASSERT_EQ(circles.size(), 7u);
    EXPECT_EQ(circles[0].rect.center(), (widgets::Vec2{460, 40}));
    // The width is the diameter, so the backdrop's radius is 35.
    EXPECT_FLOAT_EQ(circles[0].rect.width(), 70.0f);
    EXPECT_EQ(circles[0].color, (Color32{0, 0, 0, static_cast<std::uint8_t>(dark ? 60 : 21)}));
  }
  RecordingPainter painter;
  sim3d::SimCamera camera;
  draw_axis_gizmo(kRight, kTop, true, painter, camera, std::nullopt);
  // -Z lies behind; the four level axes keep the table's order; Z points at
  // the viewer and comes last, its dot on the centre.
  const auto lines = painter.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 6u);
  struct Expected {
    widgets::Vec2 tip;
    Color32 colour;
    float width;
  };
  // A level axis reaches 26 from the centre: X ends at 460 + 26 = 486, and Y at 40 - 26 = 14
  // because screen y grows downwards. The first and last entries share a tip, so only colour and
  // width tell -Z from Z.
  const std::vector<Expected> expected{
      {{460, 40}, {38, 60, 90, 102}, 1.5f},   {{486, 40}, {224, 86, 80, 255}, 2.0f},
      {{460, 14}, {120, 190, 110, 255}, 2.0f}, {{434, 40}, {90, 34, 32, 102}, 1.5f},
      {{460, 66}, {48, 76, 44, 102}, 1.5f},   {{460, 40}, {96, 150, 224, 255}, 2.0f},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rect.min, (widgets::Vec2{460, 40})) << i;
    EXPECT_NEAR(lines[i].rect.max.x, expected[i].tip.x, 1e-4) << i;
    EXPECT_NEAR(lines[i].rect.max.y, expected[i].tip.y, 1e-4) << i;
    EXPECT_EQ(lines[i].color, expected[i].colour) << i;
    EXPECT_FLOAT_EQ(lines[i].width, expected[i].width) << i;
  }
  const auto texts = painter.of_kind(Kind::text);
  // Only the positive ends carry a label.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(painter.texts(), (std::vector<std::string>{"X", "Y", "Z"}));
  for (const auto& t : texts) {
    EXPECT_FLOAT_EQ(t.points, 11.0f);
    EXPECT_EQ(t.color, (Color32{255, 255, 255, 255}));
  }
  // Each label is centred on its dot.
  EXPECT_NEAR(texts[0].rect.center().x, 486.0f, 1e-4);
  EXPECT_NEAR(texts[0].rect.center().y, 40.0f, 1e-4);
}

TEST(AxisGizmo, ClickingTheZDotLooksStraightDownAndKeepsZoomAndPan) {
  sim3d::SimCamera camera;
  // The default camera already looks down Z, so starting there would not show that the click
  // turned it.
  camera.orientation = sim3d::view_preset(1);
  camera.zoom = 2.5f;
  camera.pan = {10.0f, -4.0f};
  sim3d::Vec2f z_tip{};
  // The same orientation and corner give the tips that the draw below uses. Without a Z mark,
  // z_tip would stay at (0, 0), and the click would land far from the gizmo.
  for (const auto& m : sim3d::gizmo_marks(camera.orientation, kRight, kTop)) {
    if (m.label != nullptr && std::string(m.label) == "Z") z_tip = m.tip;
  }
  repaint_signal::take_request();
  RecordingPainter painter;
  // The click is about 2.8 from the tip, so a near hit has to count.
  EXPECT_TRUE(draw_axis_gizmo(kRight, kTop, true, painter, camera, sim3d::Vec2f{z_tip[0] + 2, z_tip[1] - 2}));
  EXPECT_TRUE(repaint_signal::take_request());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.orientation[i], 0.0f, 1e-6) << i;
  // A quaternion and its negative are the same rotation, so w may be 1 or -1.
  EXPECT_NEAR(std::abs(camera.orientation[3]), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(camera.zoom, 2.5f);
  EXPECT_EQ(camera.pan, (sim3d::Vec2f{10.0f, -4.0f}));
}

// The click is 60 left of the centre, well beyond the backdrop's 35.
TEST(AxisGizmo, AClickOffTheDotsChangesNothing) {
  sim3d::SimCamera camera;
  camera.orientation = sim3d::view_preset(1);
  repaint_signal::take_request();
  RecordingPainter painter;
  // Outside the backdrop, far from every dot.
  EXPECT_FALSE(draw_axis_gizmo(kRight, kTop, true, painter, camera, sim3d::Vec2f{400.0f, 40.0f}));
  EXPECT_FALSE(repaint_signal::take_request());
  // Compared exactly: a miss must not even renormalise the orientation.
  EXPECT_EQ(camera.orientation, sim3d::view_preset(1));
}

}  // namespace axis_gizmo_tests
}  // namespace app::sim3d_ui
