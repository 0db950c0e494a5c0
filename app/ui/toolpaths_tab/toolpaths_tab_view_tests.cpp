/*
 * Runs the real tab in a HeadlessUi and drives it with a simulated pointer. Tab joins the headless
 * window with a project fixture and collects the rectangles that the controls report through
 * test_state; the tests aim at those and then check the UI memory, the project or the toolpath
 * order. At least one frame must be drawn before a control can be found or clicked. Recording is
 * shared test state, so Tab switches it on in its constructor and off in its destructor.
 */
#include "app/ui/toolpaths_tab/toolpaths_tab_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::toolpaths_tab_view {
namespace toolpaths_tab_view_tests {

using project_screen::testing::Frame;
using widgets::HeadlessUi;
using widgets::Region;

// The tab drawn alone in a 280-point column, its controls gathered.
struct Tab {
  HeadlessUi ui;
  Frame f;
  // Holds the controls of the latest frame only, so a control that is no longer drawn also
  // disappears from here.
  std::map<std::string, test_state::Rect> controls;

  // Taking the controls once throws away what an earlier test left behind. The toolpaths go into
  // the project first, and the sync then brings them into the store the list is drawn from, so the
  // order of these steps matters.
  explicit Tab(bool laser = false, const std::vector<std::string>& names = {}) {
    test_state::set_recording(true);
    (void)test_state::take_controls();
    if (laser) f.project().machine_type = core_types::machine::MachineType::LaserCutter;
    for (const std::string& name : names) {
      f.project().toolpaths().insert({name, project_screen::testing::toolpath(name)});
    }
    toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);
  }
  ~Tab() { test_state::set_recording(false); }

  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      // The state is taken from the fixture anew for each frame, while the fixture carries the
      // changes from one frame to the next.
      project_screen::FrameState state = f.state();
      show_toolpaths_tab(r, state);
    });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  widgets::Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // Hover, press and release each get a frame of their own, as the widgets see the pointer once
  // per frame. The move away at the end takes effect with the next frame drawn.
  void click(const std::string& control) {
    // A failed ASSERT leaves only this function; the calling test goes on and reports its own
    // failures as well.
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  std::vector<std::string> toolbar() const {
    std::vector<std::string> out;
    for (const auto& [name, rect] : controls) {
      // The prefix is 18 characters long, so "toolpaths_toolbar_fill" becomes "fill".
      if (name.starts_with("toolpaths_toolbar_")) out.push_back(name.substr(18));
    }
    return out;
  }
  std::vector<std::string> tooltips_over(const std::string& control) {
    ui.pointer_at(centre(control));
    frame();
    frame();
    std::vector<std::string> shown = ui.context().tooltips();
    ui.pointer_away();
    return shown;
  }
  // Looks for a whole painted string, so a label shortened to fit the column does not match its
  // full text.
  bool painted(std::string_view text) const {
    const std::vector<std::string> texts = const_cast<HeadlessUi&>(ui).painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

using Names = std::vector<std::string>;

TEST(ToolbarView, ButtonsOfEachMachine) {
  Tab laser(true);
  laser.frame();
  // In alphabetical order, because the names come out of a std::map and not in the order of the
  // buttons.
  Names expected_laser{"fill", "home", "line", "material", "save", "summary"};
  EXPECT_EQ(laser.toolbar(), expected_laser) << "two new and four actions";
  Tab cnc(false);
  cnc.frame();
  EXPECT_EQ(cnc.toolbar().size(), 13u) << "seven new and six actions";
  EXPECT_TRUE(cnc.controls.contains("toolpaths_toolbar_reference"));
  EXPECT_TRUE(cnc.controls.contains("toolpaths_toolbar_tool_database"));
}

TEST(ToolbarView, TooltipsFollowTheMachine) {
  const struct {
    bool laser;
    const char* control;
    const char* tooltip;
  } cases[] = {
      {true, "toolpaths_toolbar_material", "Drawing Unit"},
      {true, "toolpaths_toolbar_home", "Edit Home Position"},
      {false, "toolpaths_toolbar_material", "Edit Material Size"},
      {false, "toolpaths_toolbar_home", "Edit Home & Safe Position"},
      {false, "toolpaths_toolbar_pocket", "New Pocket/Area Clearance Toolpath"},
      {true, "toolpaths_toolbar_line", "Line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    Tab t(c.laser);
    t.frame();
    EXPECT_EQ(t.tooltips_over(c.control), Names{c.tooltip});
  }
}

// Each case starts with leftovers of an earlier edit: a Drill mode, a toolpath name and a selected
// shape. The click must replace the mode and drop the name but keep the selection. Profile is the
// case without a mode, so its slot has to end up empty.
TEST(ToolbarView, NewToolpathButtonsWriteThePanelStart) {
  const struct {
    const char* control;
    std::optional<std::string> mode;
  } cases[] = {{"toolpaths_toolbar_profile", std::nullopt},
               {"toolpaths_toolbar_pocket", "Pocket"},
               {"toolpaths_toolbar_end_mill_inlay", "EndMillInlay"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    Tab t;
    t.f.memory.set(slots::toolpath_panel_mode, "Drill");
    t.f.memory.set<std::string>(slots::edit_toolpath_name, "Old");
    t.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {2});
    t.frame();
    t.click(c.control);
    EXPECT_TRUE(t.f.toolpath_panel_open);
    EXPECT_EQ(t.f.memory.get(slots::toolpath_panel_mode), c.mode);
    EXPECT_FALSE(t.f.memory.contains(slots::edit_toolpath_name));
    EXPECT_EQ(t.f.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), std::vector<std::size_t>{2});
  }
}

TEST(ToolbarView, ActionButtonsPostTheirRequests) {
  Tab t;
  t.frame();
  t.click("toolpaths_toolbar_summary");
  EXPECT_TRUE(shell_slots::flag(t.f.memory, slots::show_toolpath_summary_dialog));
  t.click("toolpaths_toolbar_save");
  EXPECT_TRUE(shell_slots::flag(t.f.memory, slots::show_save_toolpaths_dialog));
  t.click("toolpaths_toolbar_tool_database");
  EXPECT_TRUE(t.f.memory.get_or(slots::show_tool_library_dialog, false));
  t.click("toolpaths_toolbar_reference");
  EXPECT_TRUE(t.f.memory.get_or(slots::edit_reference_popup, false));
  t.click("toolpaths_toolbar_material");
  EXPECT_TRUE(t.f.memory.get_or(slots::edit_material_popup, false)) << "the tab hands the request to the popup";
  // The button sets this flag and the tab removes it again within the same frame, so it is already
  // gone when the click returns.
  EXPECT_FALSE(t.f.memory.contains(slots::show_material_size_dialog));
}

TEST(TabView, EmptyStoreShowsTheTwoLinesOnly) {
  Tab t;
  t.frame();
  EXPECT_TRUE(t.painted("No toolpaths have been created yet."));
  EXPECT_TRUE(t.painted("Create toolpaths using the Toolpaths menu."));
  EXPECT_FALSE(t.controls.contains("toolpaths_all_switch"));
  EXPECT_FALSE(t.painted("All toolpaths"));
}

TEST(TabView, RowsAreListedAndOpenOnClick) {
  Tab t(false, {"A", "B"});
  t.frame();
  EXPECT_TRUE(t.controls.contains("toolpaths_all_switch"));
  EXPECT_TRUE(t.painted("A (Outside)"));
  ASSERT_TRUE(t.controls.contains("toolpath_row_A"));
  ASSERT_TRUE(t.controls.contains("toolpath_row_B"));
  EXPECT_LT(t.controls.at("toolpath_row_A").y, t.controls.at("toolpath_row_B").y);
  const test_state::Rect row = t.controls.at("toolpath_row_B");
  // Aims 30 points in from the right edge, which is on the label; the handle, the switch and the
  // icon are at the left.
  t.ui.pointer_at({row.x + row.width - 30.0f, row.y + row.height / 2.0f});
  t.frame();
  t.ui.pointer_down();
  t.frame();
  t.ui.pointer_up();
  t.frame();
  EXPECT_TRUE(t.f.toolpath_panel_open);
  EXPECT_EQ(t.f.memory.get<std::string>(slots::edit_toolpath_name), "B");
}

TEST(TabView, AllSwitchHidesEveryRow) {
  Tab t(false, {"A", "B"});
  t.frame();
  t.click("toolpaths_all_switch");
  EXPECT_FALSE(t.f.project().show_toolpaths);
  // The lookup with at() also demands an explicit entry for each row, not just the project-wide
  // flag.
  EXPECT_FALSE(t.f.project().toolpath_visibility().at("A"));
  EXPECT_FALSE(t.f.project().toolpath_visibility().at("B"));
}

TEST(TabView, PostedReorderIsAppliedInTheSameFrame) {
  Tab t(false, {"A", "B", "C"});
  // The request is queued before anything is drawn, so the single frame below has to both draw the
  // old list and apply the move. A goes down onto C and lands behind it.
  toolpaths_tab::queue_toolpath_dnd_reorder("A", "C");
  t.frame();
  Names order;
  for (const auto& [name, tp] : t.f.toolpaths.toolpaths) order.push_back(name);
  EXPECT_EQ(order, (Names{"B", "C", "A"}));
  EXPECT_TRUE(t.f.memory.get_or(slots::toolpaths_updated, false));
}

// Drags the handle of row `from` onto the middle of row `onto`.
void drag(Tab& t, const std::string& from_row, const std::string& onto) {
  // Both positions are measured before the pointer goes down, since the rows may move once the
  // drop is applied.
  const test_state::Rect from = t.controls.at("toolpath_row_" + from_row);
  const widgets::Vec2 to = t.centre("toolpath_row_" + onto);
  // Eleven points from the row's left edge is past its 4-point margin and on the drag handle.
  const widgets::Vec2 handle{from.x + 11.0f, from.y + from.height / 2.0f};
  t.ui.pointer_at(handle);
  t.frame();
  t.ui.pointer_down();
  t.frame();
  // Covers the way in six equal steps with a frame after each, ending exactly on the middle of the
  // target row.
  for (int step = 1; step <= 6; ++step) {
    t.ui.pointer_at({handle.x + (to.x - handle.x) * step / 6.0f, handle.y + (to.y - handle.y) * step / 6.0f});
    t.frame();
  }
  // ImGui delivers a payload on release only to a target that had already accepted it in the frame
  // before, so the pointer rests here for one more frame.
  t.frame();
  t.ui.pointer_up();
  t.frame();
  // The drop is applied after the rows of its frame are drawn; this frame redraws them, so the
  // rectangles are current for a following drag.
  t.frame();
}

// Reads the order from the toolpath store rather than from the screen, in the sequence the store
// iterates.
Names order_of(const Tab& t) {
  Names order;
  for (const auto& [name, tp] : t.f.toolpaths.toolpaths) order.push_back(name);
  return order;
}

TEST(TabView, LaserImageRowsCannotBeDragged) {
  Tab t(true);
  for (const auto& [name, label] : {std::pair{"Img", "Image"}, std::pair{"Cut", "Line"}, std::pair{"Fill", "Fill"}}) {
    // These go straight into the store and not through the project, which is enough for the list
    // to show them.
    t.f.toolpaths.toolpaths.edit().insert({name, toolpath_model::Toolpath::new_laser(name, label)});
  }
  t.frame();
  drag(t, "Img", "Fill");
  EXPECT_EQ(order_of(t), (Names{"Img", "Cut", "Fill"}));
  drag(t, "Fill", "Img");
  // A row dragged upwards lands in front of its target, whereas one dragged downwards lands behind
  // it.
  EXPECT_EQ(order_of(t), (Names{"Fill", "Img", "Cut"})) << "other rows can be dropped on it";
}

TEST(TabView, DraggingAHandleOntoAnotherRowReorders) {
  Tab t(false, {"A", "B", "C", "D"});
  t.frame();
  drag(t, "A", "C");
  // B and C each move up one place, and D, below the target, keeps its own.
  EXPECT_EQ(order_of(t), (Names{"B", "C", "A", "D"}));
}

TEST(TabView, LaserListBoxStaysWithinItsBounds) {
  Tab t(true, {"A"});
  // There are two sub-tabs, with indices 0 and 1, so 5 stands for a stored value that fits
  // neither.
  t.f.memory.set(slots::toolpaths_tab_laser_sub_tab, 5);
  t.frame();
  EXPECT_TRUE(t.painted("Operations"));
  EXPECT_TRUE(t.controls.contains("toolpath_row_A")) << "index 5 reads as Operations";
  EXPECT_FALSE(t.painted("All toolpaths")) << "no label in the framed list";
}

}  // namespace toolpaths_tab_view_tests
}  // namespace app::toolpaths_tab_view
