/*
 * Exercises tab drawing and tab clicks on a real project with generated cuts. A small bench holds
 * the UI memory, project and toolpath store, with one toolpath focused and placement switched on,
 * and each test changes a single condition from there. Expected positions follow from a square of
 * known size and a view of ten pixels per unit. The generation caches outlive a bench, so it
 * clears them when it is built and when it is destroyed.
 */
#include "app/model/canvas/tab_placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::tab_placement {
namespace tab_placement_tests {

namespace drawing = core::drawing;
namespace gs = generation_service;
using core::gcode::tool_compensation::ProfileType;
using toolpath_model::Toolpath;
using ui_memory::Id;

// Ten pixels per unit; the world origin at window (1000, 1000), y up.
CoordinateTransformer view() {
  // The 200 units of material span 2000 pixels, which gives the ten pixels per unit.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 2000, 2000};
  t.material_rect = {0, 0, 2000, 2000};
  t.material_width = 200;
  t.material_height = 200;
  return t;
}
// The world length of one pixel in that view: the 12 pixel removal radius becomes 1.2 units and
// the 32 pixel placing radius 3.2 units.
constexpr float kPixel = 0.1f;

// The automatic flag is left as new_for_unit sets it, and several tests rely on it starting out
// true. The outside cut runs one tool radius, 1 unit, beyond the shape.
Toolpath profile(std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_for_unit("Profile", core_types::units::Unit::Millimeter);
  t.profile_type = ProfileType::Outside;
  t.shape_indices = std::move(shapes);
  t.tool.diameter = 2.0f;
  t.tool.step_down = 3.0f;
  t.start_depth = 0.0f;
  t.finish_depth = 2.0f;
  t.cnc_tabs_enabled = true;
  t.cnc_tab_length = 4.0f;
  t.cnc_tab_count = 2;
  return t;
}

// A 40 × 40 square at the origin (an outside cut at y = ±21 with the 2 mm
// tool) and the toolpath "Profile" open in the panel with placement on.
struct Bench {
  ui_memory::UiMemory memory;
  core::project_store::Project project;
  toolpath_sync::ToolpathStore store;

  explicit Bench(Toolpath t, std::vector<drawing::Shape> shapes = {}) {
    gs::clear_caches();
    if (shapes.empty()) shapes.emplace_back("A", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 40, .height = 40});
    // add_shape wants an undo manager; the tests undo nothing, so this one is thrown away.
    core::undo_manager::UndoManager scratch;
    for (drawing::Shape& s : shapes) project.drawing().add_shape(std::move(s), scratch);
    if (t.shape_indices.empty()) t.shape_indices = {0};
    // The key must equal the name put into the edit slot below, since clicks find the toolpath by
    // that name.
    store.toolpaths.edit().insert({"Profile", std::move(t)});
    // A click is refused unless both this slot and the next are true and a name is set.
    memory.set(slots::show_toolpath_panel, true);
    memory.set(slots::tab_placement_active, true);
    memory.set(slots::edit_toolpath_name, std::string("Profile"));
  }
  ~Bench() { gs::clear_caches(); }
  bool click(float x, float y) { return handle_tab_placement_click(memory, project, store, x, y, kPixel); }
  Toolpath& t() { return store.toolpaths.edit().at("Profile"); }
  TabMarks marks() { return tab_markers(memory, view(), project, store); }
};

// Each change is applied to a fresh profile that would otherwise take tabs, so one cause is tested
// at a time.
TEST(TabPlacement, ToolpathsThatTakeNoTabsShowNoneAndIgnoreClicks) {
  struct Case {
    const char* name;
    void (*change)(Toolpath&);
  };
  const Case cases[] = {
      {"pocket", [](Toolpath& t) { t.profile_type = ProfileType::Pocket; }},
      {"laser", [](Toolpath& t) { t.machining = toolpath_model::Machining::laser; }},
      {"drill", [](Toolpath& t) { t.machining = toolpath_model::Machining::drill; }},
      {"fluting", [](Toolpath& t) { t.machining = toolpath_model::Machining::fluting; }},
      {"v-carve", [](Toolpath& t) { t.machining = toolpath_model::Machining::vcarve; }},
      {"tabs off", [](Toolpath& t) { t.cnc_tabs_enabled = false; }},
  };
  for (const Case& c : cases) {
    Toolpath t = profile({0});
    c.change(t);
    Bench b(t);
    const TabMarks marks = b.marks();
    EXPECT_TRUE(marks.spans.empty()) << c.name;
    EXPECT_TRUE(marks.markers.empty()) << c.name;
    // (0, 21) lies exactly on the profile's cut, so the refusal cannot come from distance.
    EXPECT_FALSE(b.click(0, 21)) << c.name;
    EXPECT_TRUE(b.t().cnc_tabs_manual.empty()) << c.name;
    // The flag being untouched shows that the click was turned away before the toolpath was
    // edited.
    EXPECT_TRUE(b.t().cnc_tab_auto) << c.name;
  }
  // The control case: without it, a bench that draws no tabs at all would pass the loop above.
  Bench plain(profile({0}));
  EXPECT_FALSE(plain.marks().markers.empty()) << "the plain profile shows its tabs";
  EXPECT_FALSE(plain.marks().spans.empty());
}

TEST(TabPlacement, ClicksRemoveNearPointsAndPlaceNewOnesOnTheCut) {
  Bench b(profile({0}));
  // One unit above the cut is 10 pixels, within the placing radius, and there is no point yet that
  // could be removed.
  ASSERT_TRUE(b.click(0.0f, 22.0f));
  EXPECT_FALSE(b.t().cnc_tab_auto);
  ASSERT_EQ(b.t().cnc_tabs_manual.size(), 1u);
  const auto [x0, y0] = b.t().cnc_tabs_manual[0];
  EXPECT_NEAR(x0, 0.0f, 1e-3);
  EXPECT_NEAR(y0, 21.0f, 1e-3) << "projected onto the cut";
  // This slot is the trace of the refresh that follows a successful edit.
  EXPECT_EQ(b.memory.get<bool>(slots::toolpaths_updated), true);

  // 13 px along the cut from the point: a second point.
  ASSERT_TRUE(b.click(1.3f, 21.0f));
  // 1.3 units is just over the removal radius of 1.2, so the click adds a point instead of
  // removing the first.
  ASSERT_EQ(b.t().cnc_tabs_manual.size(), 2u);
  EXPECT_NEAR(b.t().cnc_tabs_manual[1].first, 1.3f, 1e-3);
  // 11 px from the second point: removed.
  ASSERT_TRUE(b.click(2.4f, 21.0f));
  // The click at 2.4 is 1.1 units from the second point and 2.4 from the first, so only the second
  // is in reach.
  ASSERT_EQ(b.t().cnc_tabs_manual.size(), 1u);
  EXPECT_NEAR(b.t().cnc_tabs_manual[0].first, 0.0f, 1e-3);
}

TEST(TabPlacement, AClickFarFromEveryCutAddsNothingButLeavesAutomaticOff) {
  Bench b(profile({0}));
  EXPECT_FALSE(b.click(0.0f, 25.0f));  // 40 px above the cut
  EXPECT_TRUE(b.t().cnc_tabs_manual.empty());
  EXPECT_FALSE(b.t().cnc_tab_auto);
  // The click changed no points, so no refresh was requested, even though the automatic flag did
  // change.
  EXPECT_FALSE(b.memory.contains(slots::toolpaths_updated));
}

TEST(TabPlacement, ClicksAreTakenOnlyWhilePlacementIsOnForANamedToolpath) {
  // Removing the edit name leaves no focused toolpath, because the bench does not set the other
  // two name slots.
  for (const std::string_view off :
       {slots::tab_placement_active.key(), slots::show_toolpath_panel.key(), slots::edit_toolpath_name.key()}) {
    Bench b(profile({0}));
    b.memory.remove(Id(off));
    EXPECT_FALSE(b.click(0.0f, 21.0f)) << off;
    EXPECT_TRUE(b.t().cnc_tab_auto) << off;
  }
}

// Drawing needs a length above 0, but the click handler builds its record without that condition.
TEST(TabPlacement, WithoutATabLengthNothingShowsButClicksStillEditPoints) {
  Toolpath t = profile({0});
  t.cnc_tab_length = 0.0f;
  t.cnc_tab_auto = false;
  t.cnc_tabs_manual = {{0.0f, 21.0f}};
  Bench b(t);
  EXPECT_TRUE(b.marks().markers.empty());
  EXPECT_TRUE(b.marks().spans.empty());
  // 0.5 units from the stored point is inside the removal radius, so the point goes.
  EXPECT_TRUE(b.click(0.5f, 21.0f));
  EXPECT_TRUE(b.t().cnc_tabs_manual.empty());
}

TEST(TabPlacement, MarkerStylesFollowTheToolpathsState) {
  struct Case {
    const char* name;
    bool place_active;
    bool focused;
    Rgb fill;
    float half;
  };
  const Case cases[] = {
      {"focused, placing by hand", true, true, {100, 180, 255}, 5.0f},
      {"another toolpath, automatic", true, false, {80, 160, 255}, 5.0f},
      {"focused, automatic view", false, true, {80, 160, 255}, 5.0f},
  };
  for (const Case& c : cases) {
    Toolpath t = profile({0});
    // The toolpath itself stays automatic; only the view slots and the focus decide whether this
    // point or the automatic tabs are drawn.
    t.cnc_tabs_manual = {{0.0f, 21.0f}};
    Bench b(t);
    b.memory.set(slots::cnc_tab_place_active, c.place_active);
    // This slot is read before the edit name, so the focus moves away from "Profile" without
    // clearing anything.
    if (!c.focused) b.memory.set(slots::cnc_tab_toolpath_key, std::string("Other"));
    const TabMarks marks = b.marks();
    ASSERT_FALSE(marks.markers.empty()) << c.name;
    EXPECT_EQ(marks.markers[0].fill, c.fill) << c.name;
    EXPECT_EQ(marks.markers[0].half, c.half) << c.name;
    if (c.focused && c.place_active) {
      // Exactly one marker shows that the stored point replaced the automatic tabs, of which the
      // toolpath asks for two.
      ASSERT_EQ(marks.markers.size(), 1u) << c.name;
      // Window y grows downwards, so 21 units up becomes 210 pixels less than the origin's 1000.
      EXPECT_EQ(marks.markers[0].centre, (Point{1000.0f, 1000.0f - 210.0f})) << c.name;
    }
  }
}

TEST(TabPlacement, HiddenToolpathsAndMarkersOffTheCanvasAreNotShown) {
  Toolpath t = profile({0});
  Bench hidden(t);
  hidden.project.toolpath_visibility()["Profile"] = false;
  EXPECT_TRUE(hidden.marks().markers.empty());
  EXPECT_TRUE(hidden.marks().spans.empty());

  t.cnc_tab_auto = false;
  // x = 150 lands at window x 1000 + 1500 = 2500, past the canvas width of 2000.
  t.cnc_tabs_manual = {{0.0f, 21.0f}, {150.0f, 21.0f}};  // the second lies right of the canvas
  Bench manual(t);
  manual.memory.set(slots::cnc_tab_place_active, true);
  EXPECT_EQ(manual.marks().markers.size(), 1u);
}

TEST(TabPlacement, NestedShapesAreGeneratedOnceAcrossFrames) {
  // Both squares belong to the one toolpath, with the smaller inside the larger, so the skip
  // setting has something to leave out.
  Toolpath t = profile({0, 1});
  t.cnc_tab_skip_nested_shapes = true;
  std::vector<drawing::Shape> shapes;
  shapes.emplace_back("outer", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 40, .height = 40});
  shapes.emplace_back("inner", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 10, .height = 10});
  Bench b(t, std::move(shapes));
  const TabMarks first = b.marks();
  EXPECT_FALSE(first.markers.empty());
  for (const TabMarker& m : first.markers) {
    // The outer cut is at least 21 units, or 210 pixels, from the origin. The inner one runs at 6
    // units, so even its corners reach no more than 6 + 6 = 12 units, or 120 pixels, in this sum.
    EXPECT_GT(std::abs(m.centre.x - 1000.0f) + std::abs(m.centre.y - 1000.0f), 150.0f) << "only the outer cut";
  }
  // Counted after the first frame has filled the caches; ten more frames must not run the
  // generator again.
  const std::uint64_t runs = gs::generator_runs();
  for (int frame = 0; frame < 10; ++frame) b.marks();
  EXPECT_EQ(gs::generator_runs(), runs);
}

TEST(TabPlacement, NearestManualPointCountsItsRadiusEdge) {
  const std::vector<TabPoint> points{{0, 0}, {3, 0}, {1.5f, 0}};
  EXPECT_EQ(nearest_manual_index(points, 1.0f, 0.0f, 1.0f), 2u);
  // The point (3, 0) is 2 units away, and 4 <= 4 holds on the squares; a radius of 1.9 gives 3.61
  // and leaves it out.
  EXPECT_EQ(nearest_manual_index(points, 5.0f, 0.0f, 2.0f), 1u) << "exactly at the radius";
  EXPECT_EQ(nearest_manual_index(points, 5.0f, 0.0f, 1.9f), std::nullopt);
  EXPECT_EQ(nearest_manual_index({}, 0.0f, 0.0f, 10.0f), std::nullopt);
}

}  // namespace tab_placement_tests
}  // namespace app::canvas::tab_placement
