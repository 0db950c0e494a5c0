/*
 * Exercises the simulator pane's logic through plain function calls, without a window. Some tests
 * change a ToolpathSimulator or a UiMemory and read fields and slots back; others compute a flat
 * view, its rulers or its grid labels and compare them in screen points. Upkeep keeps its objects
 * between run calls, so each run sees what the one before left. Expected positions are worked out
 * from a 200 x 100 sheet, with world Y pointing up and screen Y down.
 */
#include "app/model/sim/simulator_pane.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace simulator_pane_tests {

using namespace app::sim;
using app::canvas::Point;
using app::canvas::Rect;
using app::ui_memory::Id;

std::vector<ToolpathSegment> two_moves() {
  ToolpathSegment rapid;
  rapid.kind = SimMoveKind::Rapid;
  rapid.end = {10, 0, 5};
  ToolpathSegment cut;
  cut.kind = SimMoveKind::Linear;
  cut.start = {10, 0, 5};
  cut.end = {10, 10, 0};
  return {rapid, cut};
}

// refresh_line_cache returns true when it rebuilt the lines. The steps depend on their order:
// build once, drop the outside reference, then offer a different list with equal moves, which must
// still cause a rebuild because the list object is compared and not its contents.
TEST(SimulatorPane, LineCacheHoldsItsListSoANewListIsNeverMistakenForIt) {
  std::optional<SimulatorLineCache> cache;
  SegmentList first = make_segment_list(two_moves());
  EXPECT_FALSE(refresh_line_cache(cache, first, false));  // no GPU
  ASSERT_TRUE(refresh_line_cache(cache, first, true));
  EXPECT_FALSE(refresh_line_cache(cache, first, true));
  const std::uint64_t first_id = cache->set.id;
  // The simulator drops its list; the cache keeps it alive, so its address
  // cannot be handed to the next list.
  std::weak_ptr<const SegmentStore> watch = first;
  first.reset();
  EXPECT_FALSE(watch.expired());
  SegmentList next = make_segment_list(two_moves());
  EXPECT_TRUE(refresh_line_cache(cache, next, true));
  EXPECT_NE(cache->set.id, first_id);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(refresh_line_cache(cache, make_segment_list(), true));  // nothing to draw
}

TEST(SimulatorPane, LineInstancesAndHighlights) {
  const std::vector<app::sim3d::LineInstance> lines = simulator_line_instances(two_moves());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].flags, app::sim3d::kFlagRapid);
  EXPECT_EQ(lines[0].width, 1.0f);
  EXPECT_EQ(lines[1].width, 1.5f);
  EXPECT_EQ(lines[1].color, (std::array<std::uint8_t, 4>{0, 127, 255, 255}));

  ToolpathSimulator sim;
  sim.segments = make_segment_list(two_moves());
  sim.playing = true;
  // Halfway through the cut from (10, 0, 5) to (10, 10, 0), so the last mark ends at (10, 0 + 5, 5
  // - 2.5).
  sim.playhead_index = 1;
  sim.playhead_fraction = 0.5f;
  const std::vector<app::sim3d::LineInstance> marks = highlight_instances(sim);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].width, 2.0f);  // the current rapid
  EXPECT_EQ(marks[1].width, 3.0f);
  EXPECT_EQ(marks[1].b, (app::sim3d::Vec3f{10, 5, 2.5f}));
}

// Holds what pane_upkeep works on. The project has no toolpaths, the store has one without shapes,
// and two moves are loaded under the given label. Whether that label names the shapeless toolpath
// or all toolpaths decides if the moves survive.
struct Upkeep {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  app::toolpath_sync::ToolpathStore store;
  ToolpathSimulator sim;

  explicit Upkeep(std::string label) {
    sim.segments = make_segment_list(two_moves());
    sim.loaded_label = std::move(label);
    auto t = app::toolpath_model::Toolpath::new_for_unit("Profile", core_types::units::Unit::Millimeter);
    store.toolpaths.edit().insert({"Profile", t});  // its last shape was deleted
  }
  PaneUpkeep run(SimulatorPaneMode mode) { return pane_upkeep(memory, project, sim, store, mode); }
};

TEST(SimulatorPane, SingleToolpathWithoutShapesClearsTheSimulator) {
  Upkeep single("Profile");
  single.run(SimulatorPaneMode::Toolbar);
  EXPECT_EQ(single.sim.segment_count(), 0u);
  EXPECT_FALSE(single.sim.loaded_label.has_value());

  Upkeep all{std::string(kAllToolpathsLabel)};
  all.run(SimulatorPaneMode::Toolbar);
  EXPECT_EQ(all.sim.segment_count(), 2u);
}

// The call that acts on the update flag also removes it from memory. The View call must leave it
// in place, or the Toolbar call after it would find nothing and the reload would be lost.
TEST(SimulatorPane, UpdatedToolpathsReloadTheSameLabelExceptInTheViewCall) {
  Upkeep f{std::string(kAllToolpathsLabel)};
  f.memory.set<bool>(app::slots::toolpaths_updated, true);
  EXPECT_FALSE(f.run(SimulatorPaneMode::View).reload.has_value());
  EXPECT_TRUE(f.memory.contains(app::slots::toolpaths_updated));
  EXPECT_EQ(f.run(SimulatorPaneMode::Toolbar).reload, std::string(kAllToolpathsLabel));
  EXPECT_FALSE(f.run(SimulatorPaneMode::Toolbar).reload.has_value());  // taken once
  // The process-wide request is seen once too.
  app::toolpath_sync::SIMULATOR_RELOAD_REQUESTED = true;
  // This flag is a global that outlives the fixture. If upkeep left it set, later tests in the
  // same process would get a reload they did not ask for.
  EXPECT_TRUE(f.run(SimulatorPaneMode::Full).reload.has_value());
  EXPECT_FALSE(app::toolpath_sync::SIMULATOR_RELOAD_REQUESTED.load());
  // Nothing loaded: nothing to reload.
  f.sim.loaded_label.reset();
  f.memory.set<bool>(app::slots::toolpaths_updated, true);
  EXPECT_FALSE(f.run(SimulatorPaneMode::Toolbar).reload.has_value());
}

TEST(SimulatorPane, TurnedSharedCameraLeavesTheTopPreset) {
  Upkeep f{std::string(kAllToolpathsLabel)};
  f.sim.view_preset = 0;
  app::sim3d::SimCamera camera;
  camera.orientation = app::sim3d::quat_about_x(0.005f);
  f.memory.set(app::slots::simulator_shared_camera, camera);
  f.run(SimulatorPaneMode::View);
  EXPECT_EQ(f.sim.view_preset, 0u);
  camera.orientation = app::sim3d::quat_about_x(0.02f);
  f.memory.set(app::slots::simulator_shared_camera, camera);
  EXPECT_EQ(f.run(SimulatorPaneMode::View).camera.orientation, camera.orientation);
  EXPECT_EQ(f.sim.view_preset, 1u);
  // Laser projects stay on the top view.
  f.project.machine_type = core_types::machine::MachineType::LaserCutter;
  f.run(SimulatorPaneMode::Full);
  EXPECT_EQ(f.sim.view_preset, 0u);
}

TEST(SimulatorPane, PublishesTheSwitches) {
  app::ui_memory::UiMemory memory;
  ToolpathSimulator sim;
  // Deviation needs both its switch and models. The switch stays on here, and the last argument is
  // all that changes between the two calls.
  sim.show_deviation = true;
  sim.show_gizmo = false;
  publish_pane_switches(memory, sim, false);
  EXPECT_EQ(memory.get(app::slots::simulate_show_deviation), false);  // no models: no deviation
  EXPECT_EQ(memory.get(app::slots::simulate_show_gizmo), false);
  publish_pane_switches(memory, sim, true);
  EXPECT_EQ(memory.get(app::slots::simulate_show_deviation), true);
}

// The sign of the wheel movement counts, not its size: 1 and 240 both zoom by 1.1, -0.5 by 0.9.
// The result is then held between 0.005 and 10: 9.5 x 1.1 = 10.45 gives 10, and 0.0051 x 0.9 =
// 0.00459 gives 0.005.
TEST(SimulatorPane, LaserWheelNotchZoomsByATenthWithinLimits) {
  struct Case {
    float zoom, dy, expected;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.1f}, {1.0f, 240.0f, 1.1f}, {1.0f, -0.5f, 0.9f},
      {9.5f, 3.0f, 10.0f}, {0.0051f, -1.0f, 0.005f}, {2.0f, 0.0f, 2.0f},
  };
  const Rect rect{0, 0, 400, 300};
  for (const Case& c : cases) {
    ToolpathSimulator sim;
    sim.top_view_zoom = c.zoom;
    laser_wheel_zoom(sim, c.dy, std::nullopt, rect);
    EXPECT_FLOAT_EQ(sim.top_view_zoom, c.expected) << c.zoom << " " << c.dy;
    EXPECT_EQ(sim.top_view_pan, (std::array<float, 2>{0, 0}));
  }
  // About the pointer: the point under it stays.
  ToolpathSimulator sim;
  // The pointer is 100 right of the centre (200, 150). Zooming by 1.1 pushes the point under it to
  // 110, so a pan of 100 - 110 = -10 brings it back. Vertically the pointer is on the centre and
  // needs no correction.
  laser_wheel_zoom(sim, 1.0f, Point{300, 150}, rect);
  EXPECT_FLOAT_EQ(sim.top_view_pan[0], 100.0f - 100.0f * 1.1f);
  EXPECT_FLOAT_EQ(sim.top_view_pan[1], 0.0f);
}

TEST(SimulatorPane, FlatViewPlacesTheOriginByTheReferencePoint) {
  using core_types::units::ReferencePoint;
  const Rect rect{0, 0, 400, 200};
  // A 200 x 100 sheet fills 95 % of the height: 380 x 190... limited by the width ratio.
  const FlatView centre = flat_view(rect, 200, 100, ReferencePoint::Center, 1.0f, {0, 0});
  EXPECT_FLOAT_EQ(centre.displayed.width(), 380.0f);
  EXPECT_FLOAT_EQ(centre.scale, 1.9f);
  EXPECT_EQ(centre.project(0, 0), (Point{200, 100}));
  // At zoom 2 the sheet is 760 x 380, so its bottom-left corner is 380 left of and 190 below the
  // view's centre, plus the pan. The scale is 3.8, so 10 units up are 38 points less in screen Y.
  const FlatView bottom_left = flat_view(rect, 200, 100, ReferencePoint::BottomLeft, 2.0f, {5, -5});
  EXPECT_FLOAT_EQ(bottom_left.project(0, 0).x, 200.0f - 380.0f + 5.0f);
  EXPECT_FLOAT_EQ(bottom_left.project(0, 0).y, 100.0f + 190.0f - 5.0f);
  EXPECT_FLOAT_EQ(bottom_left.project(10, 10).y, 100.0f + 190.0f - 5.0f - 38.0f);
}

TEST(SimulatorPane, TheSheetOnScreenFollowsThePan) {
  using core_types::units::ReferencePoint;
  // At zoom 1 the sheet is 380 x 190, which leaves 10 points at the sides and 5 above and below
  // before the pan moves all four edges.
  const FlatView view = flat_view({0, 0, 400, 200}, 200, 100, ReferencePoint::BottomLeft, 1.0f, {30, -12});
  EXPECT_EQ(view.sheet, (Rect{10 + 30, 5 - 12, 390 + 30, 195 - 12}));
  // Its corners are where the world's sheet corners are drawn.
  EXPECT_EQ(view.project(0, 0), (Point{view.sheet.left, view.sheet.bottom}));
  EXPECT_EQ(view.project(200, 100), (Point{view.sheet.right, view.sheet.top}));
}

TEST(SimulatorPane, LaserRulersTakeABandAndCountFromTheViewsOrigin) {
  using core_types::units::ReferencePoint;
  using core_types::units::Unit;
  const Rect rect{0, 0, 425, 225};
  const FlatViewArea plain = flat_view_area(rect, false, 200, 100, Unit::Millimeter, ReferencePoint::BottomLeft, 1.0f,
                                            {0, 0});
  EXPECT_EQ(plain.content, rect);
  EXPECT_FALSE(plain.rulers.has_value());

  for (const ReferencePoint reference : {ReferencePoint::BottomLeft, ReferencePoint::TopRight, ReferencePoint::Center}) {
    // This zoom and pan keep the origin inside the top strip for all three references. The
    // content's centre is x = 225 and the scale 1.9 x 0.8 = 1.52, so the origin is at 225 - 152 +
    // 15 = 88 for BottomLeft, 392 for TopRight and 240 for Center.
    const FlatViewArea area = flat_view_area(rect, true, 200, 100, Unit::Millimeter, reference, 0.8f, {15, -8});
    EXPECT_EQ(area.content, (Rect{25, 25, 425, 225}));
    ASSERT_TRUE(area.rulers.has_value());
    EXPECT_EQ(area.rulers->canvas, rect);
    // The rulers' "0" stands where the view draws the world origin.
    const app::canvas::RulerLayout layout = app::canvas::ruler_layout(*area.rulers);
    const Point origin = area.view.project(0, 0);
    const auto zero_at = [](const app::canvas::RulerStrip& strip) -> std::optional<Point> {
      for (const app::canvas::RulerLabel& label : strip.labels) {
        if (label.text == "0") return label.center;
      }
      return std::nullopt;
    };
    const std::optional<Point> top_zero = zero_at(layout.top);
    ASSERT_TRUE(top_zero.has_value()) << static_cast<int>(reference);
    EXPECT_NEAR(top_zero->x, origin.x, 0.01f) << static_cast<int>(reference);
  }
  // A rectangle narrower than the band keeps a view of one point.
  const FlatViewArea tiny = flat_view_area({0, 0, 10, 40}, true, 200, 100, Unit::Millimeter, ReferencePoint::Center,
                                           1.0f, {0, 0});
  // The band would put the left edge at 25, past the right edge at 10, so left is held one point
  // short of it. The height has room, so top is 25 as usual.
  EXPECT_EQ(tiny.content, (Rect{9, 25, 10, 40}));
}

TEST(SimulatorPane, FlatGridNumbersSitAtTheSheetsTopAndLeft) {
  using core_types::units::ReferencePoint;
  using core_types::units::Unit;
  for (const ReferencePoint reference : {ReferencePoint::BottomLeft, ReferencePoint::TopLeft, ReferencePoint::Center,
                                         ReferencePoint::BottomRight}) {
    const FlatView view = flat_view({0, 0, 400, 200}, 200, 100, reference, 1.0f, {7, 3});
    const app::sim3d::Box3 box = app::sim3d::stock_box(200, 100, 1.0f, reference, 0.0f);
    const SimGrid grid = plan_sim_grid({box.min[0], box.min[1], 0}, {box.max[0], box.max[1], 0}, 0.0f,
                                       Unit::Millimeter, view.scale);
    // The grid is planned in millimetres but labelled in inches, so the "in" below shows that the
    // unit text follows this argument.
    const std::vector<FlatGridLabel> labels = flat_grid_labels(grid, view, Unit::Inch);
    ASSERT_FALSE(labels.empty());
    const Point origin = view.project(0, 0);
    EXPECT_EQ(labels[0].text, "in");
    EXPECT_EQ(labels[0].at, (Point{origin.x + 5, origin.y + 5}));
    EXPECT_EQ(labels[0].anchor, LabelAnchor::left_top);
    std::size_t x_labels = 0, y_labels = 0;
    // Label 0 is the unit beside the origin. The anchor tells the rest apart: centred ones number
    // the X lines, the others the Y lines.
    for (std::size_t i = 1; i < labels.size(); ++i) {
      if (labels[i].anchor == LabelAnchor::centre) {
        ++x_labels;
        EXPECT_FLOAT_EQ(labels[i].at.y, view.sheet.top + 14.0f) << labels[i].text;
      } else {
        ++y_labels;
        EXPECT_EQ(labels[i].anchor, LabelAnchor::right_centre);
        EXPECT_FLOAT_EQ(labels[i].at.x, view.sheet.left - 5.0f) << labels[i].text;
      }
    }
    EXPECT_EQ(x_labels, grid.xs.size());
    EXPECT_EQ(y_labels, grid.ys.size());
  }
}

TEST(SimulatorPane, TopViewRefitCentresTheJobAndTheSheet) {
  using core_types::units::ReferencePoint;
  const Rect rect{0, 0, 400, 200};
  ToolpathSimulator sim;
  // Sheet alone, bottom-left origin: 200 x 100 with 5 mm around it.
  refit_top_view(sim, rect, 200, 100, ReferencePoint::BottomLeft, false);
  // The padded box is 210 x 110. The width allows 0.876 and the height 0.836; the smaller one is
  // taken so that both fit.
  EXPECT_FLOAT_EQ(sim.top_view_zoom, std::min(0.92f * 200 / 210, 0.92f * 100 / 110));
  EXPECT_NEAR(sim.top_view_pan[0], 0.0f, 1e-3);
  EXPECT_NEAR(sim.top_view_pan[1], 0.0f, 1e-3);
  // A move far to the right widens the box and moves its centre.
  std::vector<ToolpathSegment> moves(1);
  // Sheet and move together now reach from 0 to 400 in X, so the padded box is 410 wide and still
  // 110 high. The width decides this time, with 0.92 x 200 / 410 = 0.449.
  moves[0].end = {400, 50, 0};
  sim.segments = make_segment_list(std::move(moves));
  refit_top_view(sim, rect, 200, 100, ReferencePoint::BottomLeft, false);
  EXPECT_FLOAT_EQ(sim.top_view_zoom, std::min(0.92f * 200 / 410, 0.92f * 100 / 110));
  const FlatView view = flat_view(rect, 200, 100, ReferencePoint::BottomLeft, sim.top_view_zoom, sim.top_view_pan);
  EXPECT_NEAR(view.project(200, 50).x, 200.0f, 1e-3);  // the box centre on the sheet's centre
  // F: the sheet alone again.
  refit_top_view(sim, rect, 200, 100, ReferencePoint::BottomLeft, true);
  EXPECT_FLOAT_EQ(sim.top_view_zoom, std::min(0.92f * 200 / 210, 0.92f * 100 / 110));
}

// The gizmo's centre is 40 in from the top and right edges. The radius is exclusive: 37.9 from the
// centre counts, exactly 38 does not.
TEST(SimulatorPane, GizmoTakesThePointerWithin38Points) {
  const Rect content{0, 0, 500, 400};  // gizmo centre (460, 40)
  EXPECT_TRUE(pointer_over_gizmo(content, {460, 40}));
  EXPECT_TRUE(pointer_over_gizmo(content, {460, 77.9f}));
  EXPECT_FALSE(pointer_over_gizmo(content, {460, 78}));
  EXPECT_FALSE(pointer_over_gizmo(content, {100, 300}));
}

TEST(SimulatorPane, ModelHoverText) {
  // The last argument picks inches, with three decimals instead of two. -0.0625 is an exact tie
  // and prints with the even digit, -0.062; -2.345 as a float lies slightly past the tie and
  // prints as -2.35.
  EXPECT_EQ(model_hover_text("Bowl", {1.0f, -2.345f, 10.0f}, false), "Bowl   X 1.00  Y -2.35  Z 10.00 mm");
  EXPECT_EQ(model_hover_text("Bowl", {0.5f, 0.25f, -0.0625f}, true), "Bowl   X 0.500  Y 0.250  Z -0.062 in");
}

}  // namespace simulator_pane_tests
