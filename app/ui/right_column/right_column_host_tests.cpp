/*
 * Drives the right column through a headless interface and checks which panel is drawn and what an
 * edit leaves in the project. Column owns the interface, the project fixture and the recording
 * panels; each call of its frame method draws the column once and refreshes the recorded calls and
 * control rectangles. Tests set up state, draw a frame so that rectangles exist, and then click by
 * control name or by painted text. Panels behind ColumnPanels are replaced by recorders, while the
 * geometry and join panels run for real because the host calls them directly.
 */
#include "app/ui/right_column/right_column_host.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/drawing_ops/repeat_panels.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::right_column_view {
namespace right_column_host_tests {

using project_screen::testing::Frame;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// Panels that record what the column handed them; the toolpath panel
// answers with what the test set up.
class RecordingPanels final : public ColumnPanels {
 public:
  // Holds the calls of the latest frame, since Column::frame clears it before drawing.
  std::vector<std::string> calls;
  // Returned again on every frame until a test replaces it, so a commit left in here would be
  // handed to the host once more by the next frame.
  right_column::ToolpathPanelAnswer answer;

  right_column::ToolpathPanelAnswer show_toolpath_options(Region&, project_screen::FrameState&,
                                                          const std::vector<std::size_t>& selection) override {
    calls.push_back("toolpath panel with " + std::to_string(selection.size()));
    return answer;
  }
  // Always reports an unchanged layer list, so the host never writes layers back in these tests.
  bool show_drawings_tab(Region&, project_screen::FrameState&) override {
    calls.push_back("design");
    return false;
  }
  void show_toolpaths_tab(Region&, project_screen::FrameState&) override { calls.push_back("toolpaths"); }
  bool show_edit_panel(Region&, project_screen::FrameState&, right_column::EditPanel panel, bool) override {
    calls.push_back("edit " + std::to_string(static_cast<int>(panel)));
    return false;
  }
};

// The recording switch in test_state is shared, so the constructor turns it on and throws away
// controls left from earlier, and the destructor turns it off again.
struct Column {
  // Tall enough for the longest panel's buttons to be on screen.
  HeadlessUi ui{false, {800.0f, 1600.0f}};
  Frame f;
  RecordingPanels panels;
  std::map<std::string, test_state::Rect> controls;

  Column() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~Column() { test_state::set_recording(false); }
  // Draws one frame. The FrameState is built anew from the fixture each time, so changes a test
  // makes to `f` between frames are seen by the next one. Controls are replaced as a whole: a
  // control that was not drawn disappears from the map, and for a name noted twice the later
  // rectangle wins.
  void frame() {
    panels.calls.clear();
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      project_screen::FrameState state = f.state();
      show_right_column_host(r, state, panels);
    });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // A click takes three frames: hover, press and release. Afterwards `panels.calls` and `controls`
  // describe the release frame alone.
  void click_at(Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  // Needs an earlier frame that drew the control. A failed ASSERT leaves this helper but not the
  // calling test, which goes on without having clicked.
  void click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    const test_state::Rect r = controls.at(control);
    click_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  }
  // Matches a whole painted text, not a part of one.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Searches from the back, so when a text was painted more than once the one painted last is
  // returned. A missing text fails the test and gives an empty rectangle, whose centre a following
  // click would still use.
  widgets::Rect text_rect(std::string_view text) {
    const auto shapes = ui.painter().of_kind(widgets::Shape::Kind::text);
    const auto it = std::find_if(shapes.rbegin(), shapes.rend(), [&](const auto& s) { return s.text == text; });
    EXPECT_NE(it, shapes.rend()) << text;
    return it == shapes.rend() ? widgets::Rect{} : it->rect;
  }
};

// Checks the label in both directions: the second tab's name for one machine must be absent for
// the other. A click on that tab must show the toolpath list by the release frame.
TEST(RightColumnHost, TheTabsNameTheMachinesOperations) {
  for (const auto machine : {core_types::machine::MachineType::CNCRouter,
                             core_types::machine::MachineType::LaserCutter}) {
    Column c;
    c.f.project().machine_type = machine;
    c.frame();
    const bool laser = machine == core_types::machine::MachineType::LaserCutter;
    EXPECT_TRUE(c.painted("Design"));
    EXPECT_EQ(c.painted("Toolpaths"), !laser);
    EXPECT_EQ(c.painted("Laser operations"), laser);
    EXPECT_EQ(c.panels.calls, std::vector<std::string>{"design"});
    c.click_at(c.text_rect(laser ? "Laser operations" : "Toolpaths").center());
    EXPECT_EQ(c.panels.calls, std::vector<std::string>{"toolpaths"});
  }
}

// Selecting a shape opens the edit view, and Back has to clear the selection, because a shape that
// stayed selected would open the editor again.
TEST(RightColumnHost, BackInTheEditViewReturnsToTheTabs) {
  Column c;
  c.f.project().drawing().add_shape(project_screen::testing::circle("c", 0.0f), c.f.project().undo_manager());
  // Drawn once before the selection is set, so that the selection counts as a change made after
  // the column has seen the project.
  c.frame();
  c.f.ui.selected_shape = 0;
  c.frame();
  EXPECT_EQ(c.panels.calls, std::vector<std::string>{"edit 12"});
  c.click("right_column_back");
  EXPECT_FALSE(c.f.ui.selected_shape);
  // The release frame still drew the edit view it had started with, so one more frame is needed
  // before the tabs show.
  c.frame();
  EXPECT_EQ(c.panels.calls, std::vector<std::string>{"design"});
}

// The editor of the selected shapes offers "Add to Vector Library" as a
// button opening the category menu; a raster image can't be saved so.
TEST(RightColumnHost, TheShapeEditorOffersTheVectorLibrary) {
  Column c;
  native_dialogs::ScriptedDialogs dialogs;
  // The host draws the library button only when dialogs are set.
  c.panels.dialogs = &dialogs;
  // Shapes are added through a separate undo manager, which keeps the setup out of the project's
  // own undo history.
  core::undo_manager::UndoManager scratch;
  c.f.project().drawing().add_shape(project_screen::testing::circle("c", 0.0f), scratch);
  c.f.project().drawing().add_shape(core::drawing::Shape("Photo", 0, core::drawing::RasterImage{0, 0, 10, 10}),
                                    scratch);
  c.frame();
  c.f.ui.selected_shape = 0;
  c.frame();
  ASSERT_TRUE(c.controls.contains("design_add_to_vector_library"));
  c.click("design_add_to_vector_library");
  // The two flags make ImGui ignore the given id and level, so any open popup counts and the empty
  // name is never looked up.
  EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
      << "the button opens the category menu";

  // Index 1 is the raster image. The frame rebuilds the control map, so the rectangle noted for
  // the circle cannot satisfy the check below.
  c.f.ui.selected_shape = 1;
  c.frame();
  EXPECT_FALSE(c.controls.contains("design_add_to_vector_library"));
}

// Covers two jobs of one toolpath panel frame: taking over the commit in the panel's answer, and
// removing the toolpath named in the pending deletion slot. It then checks how the column leaves
// the panel.
TEST(RightColumnHost, APanelCommitGoesToTheToolpathUndoAndAPendingDeletionLeavesTheProject) {
  Column c;
  c.f.toolpath_panel_open = true;
  c.f.project().toolpaths().insert({"Gone", project_screen::testing::toolpath("Gone")});
  c.f.project().toolpaths().insert({"Doomed", project_screen::testing::toolpath("Doomed")});
  c.f.memory.set(slots::pending_delete_project_toolpath, "Doomed");
  project_screen::toolpath_undo::ToolpathUndoCommit commit;
  commit.form = project_screen::toolpath_undo::ToolpathUndoCommit::Deleted{"Gone"};
  c.panels.answer.commit = commit;
  c.frame();
  EXPECT_EQ(c.panels.calls, std::vector<std::string>{"toolpath panel with 0"});
  EXPECT_TRUE(c.f.memory.get_or(slots::toolpaths_updated, false));
  // One entry is expected although two toolpaths are involved: the commit for "Gone" is recorded,
  // and the removal of "Doomed" adds no second entry.
  EXPECT_EQ(c.f.project().undo_manager().undo_stack.size(), 1u);
  EXPECT_FALSE(c.f.project().toolpaths().contains("Doomed"));
  EXPECT_TRUE(c.f.memory.get_or(slots::show_toolpath_panel, false));

  // The panel closes: the column goes back to the tabs and forgets its keys.
  c.panels.answer = {false, true, std::nullopt};
  // This frame still draws the toolpath panel and takes in its closing answer; the tabs come with
  // the frame after it, which also forgets the panel's stored keys.
  c.frame();
  EXPECT_FALSE(c.f.toolpath_panel_open);
  c.frame();
  EXPECT_EQ(c.panels.calls, std::vector<std::string>{"design"});
  EXPECT_FALSE(c.f.memory.contains(slots::show_toolpath_panel));
}

// The facing ends lie at x = 10 and x = 10.05, a gap of 0.05, which is within the tolerance of
// 0.1, so the two lines become one shape.
TEST(RightColumnHost, AJoinInTheColumnMarksTheProjectAndTheToolpaths) {
  Column c;
  drawing_ops::testing::put_shapes(c.f.store, {drawing_ops::testing::polyline("a", {{0, 0}, {10, 0}}),
                                               drawing_ops::testing::polyline("b", {{10.05f, 0}, {20, 0}})});
  c.f.ui.join.picks.emplace(state::ShapeIndexSet{0, 1});
  c.f.ui.join.tolerance_text = "0.1";
  c.frame();
  // Drawing the panel alone must not mark the project; only the click may.
  EXPECT_FALSE(c.f.project().has_unsaved_changes);
  c.click_at(c.text_rect("Join Open Ends").center());
  EXPECT_EQ(c.f.project().drawing().shapes().size(), 1u);
  EXPECT_TRUE(c.f.project().has_unsaved_changes);
  EXPECT_TRUE(c.f.memory.get_or(slots::toolpaths_updated, false));
}

// The Boolean, Offset and outline panels fill the edit view themselves:
// an Apply edits the drawing, marks the project and the toolpaths, and the
// other edit panels are not asked to draw.
TEST(RightColumnHost, GeometryPanelsInTheEditViewApplyAndMarkTheProject) {
  using IndexList = std::vector<std::size_t>;
  // One panel to try: `open` puts the state in place that makes the column show it, `apply` names
  // the button to click, and the two lists are the shape names and service calls expected
  // afterwards, in order.
  struct Case {
    const char* what;
    std::function<void(Column&)> open;
    const char* apply;
    std::vector<std::string> names_after;
    std::vector<std::string> service_calls;
  };
  const std::vector<Case> cases = {
      {"boolean union",
       [](Column& c) {
         // Shapes 1 and 2 are the two squares. The expected deletions run from the higher index
         // down, since removing 1 first would move the other square from 2 to 1.
         c.f.ui.boolean_op.picks.emplace(state::ShapeIndexSet{1, 2});
         c.f.memory.set<IndexList>(slots::boolean_selected_indices, IndexList{1, 2});
       },
       "boolean_apply",
       {"line", "Merged vectors 1"},
       {"delete 2", "delete 1"}},
      {"offset",
       [](Column& c) {
         // An offset keeps its source shape and appends the result, so four names are expected
         // from three shapes.
         c.f.ui.offset.picks.emplace(state::ShapeIndexSet{1});
         c.f.ui.offset.amount_text = "1";
         c.f.memory.set<IndexList>(slots::offset_selected_indices, IndexList{1});
       },
       "offset_apply",
       {"line", "square", "square", "Offset 1"},
       {}},
      {"outline of open lines",
       [](Column& c) {
         // All three shapes are selected, but only the open line is expected to be replaced by its
         // outline; the closed squares stay as they were.
         c.f.memory.set<bool>(slots::outline_lines_panel_open, true);
         c.f.memory.set<IndexList>(slots::canvas_selected_indices, IndexList{0, 1, 2});
       },
       "outline_lines_apply",
       {"line outline", "square", "square"},
       {}},
      {"grid repeat",
       [](Column& c) { c.f.ui.repeat_picks.emplace(state::ShapeIndexSet{1}); },
       "repeat_apply",
       {"line", "square", "square", "square_r0_c1", "square_r1_c0", "square_r1_c1"},
       {}},
      {"circular repeat",
       [](Column& c) {
         c.f.ui.circular_repeat_picks.emplace(state::ShapeIndexSet{1});
         drawing_ops::CircularRepeatPanel panel;
         // Three items include the original, so two copies are expected, rot1 and rot2.
         panel.texts.items = "3";
         drawing_ops::store_circular_panel(c.f.memory, panel);
       },
       "circular_repeat_apply",
       {"line", "square", "square", "square_rot1", "square_rot2"},
       {}},
  };
  for (const Case& k : cases) {
    // Each case gets its own column, so marks and service calls from one panel cannot satisfy the
    // checks of the next.
    Column c;
    drawing_ops::testing::put_shapes(c.f.store, {drawing_ops::testing::polyline("line", {{-40, 0}, {-30, 0}}),
                                                 core::drawing::testing::square(0, 0, 10),
                                                 core::drawing::testing::square(6, 0, 10)});
    c.frame();  // the column takes in the project before a panel opens
    k.open(c);
    c.frame();
    // Empty calls show that neither a tab nor show_edit_panel was asked to draw, so the geometry
    // panel filled the body by itself.
    EXPECT_TRUE(c.panels.calls.empty()) << k.what;
    EXPECT_FALSE(c.f.project().has_unsaved_changes) << k.what;
    c.click(k.apply);
    EXPECT_EQ(drawing_ops::testing::shape_names(c.f.project()), k.names_after) << k.what;
    EXPECT_EQ(c.f.services.calls, k.service_calls) << k.what;
    EXPECT_TRUE(c.f.project().has_unsaved_changes) << k.what;
    EXPECT_TRUE(c.f.memory.get_or(slots::toolpaths_updated, false)) << k.what;
  }
}

// The amount "abc" is not a number, so Apply has to show the message and leave the drawing and
// both marks alone.
TEST(RightColumnHost, AFailedOffsetLeavesTheProjectUnmarked) {
  Column c;
  drawing_ops::testing::put_shapes(c.f.store, {core::drawing::testing::square(0, 0, 10)});
  c.frame();
  c.f.ui.offset.picks.emplace(state::ShapeIndexSet{0});
  c.f.ui.offset.amount_text = "abc";
  c.f.memory.set<std::vector<std::size_t>>(slots::offset_selected_indices, {0});
  c.frame();
  c.click("offset_apply");
  EXPECT_EQ(c.f.project().drawing().shapes().size(), 1u);
  EXPECT_FALSE(c.f.project().has_unsaved_changes);
  // Checks that the key is absent, which is stricter than reading false: a refused edit must not
  // write the slot at all.
  EXPECT_FALSE(c.f.memory.contains(slots::toolpaths_updated));
  EXPECT_TRUE(c.painted("Enter a positive offset amount."));
}

}  // namespace right_column_host_tests
}  // namespace app::right_column_view
