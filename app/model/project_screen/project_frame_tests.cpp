/*
 * Runs whole frames on a fixture and checks what they leave in the project, the interface state,
 * interface memory and the list of service calls. Most tests set up a state, call run, and
 * compare; several run a first frame beforehand so that the next one sees no project change. The
 * last test calls take_tool_state_requests directly, because those requests are not part of
 * before_panels.
 */
#include "app/model/project_screen/project_frame.hpp"

#include <gtest/gtest.h>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::project_screen {
namespace project_frame_tests {

using core::drawing::Shape;
using core::project_store::LayerColor;
using input::Key;
using Frame = testing::ScreenFrame;
using ui_memory::Id;

// Gives "none" while the slot is empty, which differs from the "manual" that a resync leaves
// behind.
std::string mode(const Frame& f) { return f.memory.get_or(slots::vector_selection_mode, "none"); }

TEST(ProjectIdentity, AnotherLayerOrToolpathRebuildsTheStoreAndResetsTheSelectionMode) {
  Frame f;
  f.project().toolpaths().insert({"Profile", testing::toolpath("Profile", {0})});
  f.run();
  EXPECT_EQ(f.memory.get<std::string>(slots::last_project_id), "Untitled Project-1-1");
  ASSERT_EQ(f.toolpaths.toolpaths.size(), 1u);

  // Without a change the store is left as the panels made it.
  f.toolpaths.toolpaths.edit().insert({"Unsaved", testing::ui_toolpath("Unsaved")});
  // Together with the "Unsaved" toolpath this serves as a marker: a resync would drop the one and
  // set the other to "manual". Both survive a frame with the same identity.
  f.memory.set(slots::vector_selection_mode, "layers");
  f.run();
  EXPECT_EQ(f.toolpaths.toolpaths.size(), 2u);
  EXPECT_EQ(mode(f), "layers");

  // One more layer changes the identity, though no toolpath was touched.
  f.project().layers.push_back("Engrave");
  f.run();
  EXPECT_EQ(toolpath_sync::project_form(f.toolpaths), f.project().toolpaths());
  EXPECT_EQ(mode(f), "manual");

  f.toolpaths.toolpaths.edit().insert({"Unsaved", testing::ui_toolpath("Unsaved")});
  f.memory.set(slots::vector_selection_mode, "layers");
  // The name of the edited toolpath is part of the panel selection, so the resync must remove it
  // too.
  f.memory.set<std::string>(slots::edit_toolpath_name, "Profile");
  f.project().toolpaths().insert({"Pocket", testing::toolpath("Pocket")});
  f.run();
  EXPECT_EQ(toolpath_sync::project_form(f.toolpaths), f.project().toolpaths());
  EXPECT_EQ(mode(f), "manual");
  EXPECT_FALSE(f.memory.contains(slots::edit_toolpath_name));
  // Adding one layer and one toolpath took the two numbers from 1-1 to 2-2.
  EXPECT_EQ(f.memory.get<std::string>(slots::last_project_id), "Untitled Project-2-2");
}

TEST(ProjectIdentity, LayersWithoutAStoredColourGetTheThemesDefault) {
  struct Case {
    core::settings::Theme theme;
    LayerColor fill;
  };
  const LayerColor stored{1, 2, 3, 255};
  for (const Case& c : {Case{core::settings::Theme::Dark, {100, 213, 240, 255}},
                        Case{core::settings::Theme::Light, {12, 16, 28, 255}}}) {
    Frame f;
    f.theme = c.theme;
    f.project().layers = {"A", "B", "C"};
    f.project().layer_colors = {stored};
    // Past the end on purpose: with three layers the last index is 2, and the active layer is held
    // to it.
    f.project().current_layer = 5;
    f.run();
    EXPECT_EQ(f.ui.layer_names, f.project().layers);
    // The stored colour keeps its place and only the two missing ones are filled from the theme.
    EXPECT_EQ(f.ui.layer_colors, (std::vector<LayerColor>{stored, c.fill, c.fill}));
    EXPECT_EQ(f.ui.active_layer, 2u);
  }
}

TEST(ProjectIdentity, ARouterProjectDropsTheQrCodeDraftEveryFrame) {
  Frame f;
  // This first frame does the resync. The next one has an unchanged identity, so the draft
  // disappearing there shows that the drop does not depend on a project change.
  f.run();
  f.ui.qr_code_draft.emplace();
  f.memory.set<bool>(Id("qr_code_dialog_open"), true);
  f.run();
  EXPECT_FALSE(f.ui.qr_code_draft.has_value());
  EXPECT_FALSE(f.memory.contains(Id("qr_code_dialog_open")));

  // The draft is set before the very first frame here, so it also has to survive the resync.
  Frame laser;
  laser.project().machine_type = core_types::machine::MachineType::LaserCutter;
  laser.ui.qr_code_draft.emplace();
  laser.run();
  EXPECT_TRUE(laser.ui.qr_code_draft.has_value());
}

TEST(FrameRequests, CopyAndPasteRunWithADialogOpenWhileShortcutsWait) {
  Frame f;
  f.project().drawing().add_shape(testing::circle("C", 0.0f), f.project().undo_manager());
  // Any flag that any_modal_dialog_open tests would do; the About popup needs no other state.
  f.memory.set<bool>(Id("show_about_popup"), true);
  f.memory.set<bool>(slots::do_copy, true);
  f.memory.set<bool>(slots::do_paste, true);
  // Ctrl+Z is the probe for the shortcuts: undoing the added circle would leave the drawing empty.
  // The same key after the dialog flag is removed does just that.
  f.run(testing::ctrl(Key::z));
  // The order matters as well: the sheet request comes before anything that works on the active
  // sheet.
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"sheet request", "copy", "paste"}));
  EXPECT_FALSE(f.memory.get_or<bool>(slots::do_copy, false));
  EXPECT_FALSE(f.memory.get_or<bool>(slots::do_paste, false));
  EXPECT_EQ(f.project().drawing().shapes().size(), 1u);  // no undo behind the dialog

  f.memory.remove(Id("show_about_popup"));
  f.run(testing::ctrl(Key::z));
  EXPECT_TRUE(f.project().drawing().shapes().empty());
}

TEST(FrameRequests, SelectingAToolpathsShapesNeedsAKnownNameWithShapes) {
  Frame f;
  f.project().toolpaths().insert({"Profile", testing::toolpath("Profile", {3, 1})});
  f.project().toolpaths().insert({"Empty", testing::toolpath("Empty")});
  f.run();
  // One name is unknown and the other has no shapes. Neither touches the selection, but the
  // request is taken in both cases, so it does not come back in the next frame.
  for (const char* name : {"Missing", "Empty"}) {
    f.memory.set<std::string>(slots::select_toolpath_shapes, name);
    f.run();
    EXPECT_FALSE(f.ui.selected_shape.has_value()) << name;
    EXPECT_FALSE(f.memory.contains(slots::selected_indices)) << name;
    EXPECT_FALSE(f.memory.contains(slots::select_toolpath_shapes)) << name;
  }
  f.memory.set<std::string>(slots::select_toolpath_shapes, "Profile");
  f.run();
  // The first index in the toolpath's list becomes the selected shape, and the list keeps its
  // order: {3, 1} gives 3, not the smaller 1.
  EXPECT_EQ(f.ui.selected_shape, 3u);
  EXPECT_EQ(f.memory.get<std::vector<std::size_t>>(slots::selected_indices), (std::vector<std::size_t>{3, 1}));
}

TEST(ShapeFields, FollowTheSelectedShape) {
  Frame f;
  auto& undo = f.project().undo_manager();
  core::drawing::Circle circle{10.0f, -2.5f, 12.5f, true};
  f.project().drawing().add_shape(Shape("Circle", 0, circle), undo);
  core::drawing::Polygon hexagon{1.0f, 2.0f, 3.0f, 8, false, 30.0f};
  f.project().drawing().add_shape(Shape("Polygon", 0, hexagon), undo);
  core::drawing::Ellipse ellipse{0.0f, 0.0f, 4.0f, 1.5f, 15.0f, true};
  f.project().drawing().add_shape(Shape("Ellipse", 0, ellipse), undo);
  // A frame with nothing selected, so that each selection below is a change.
  f.run();

  f.ui.selected_shape = 0;
  f.run();
  // A reference into the interface state, so the checks after each later run see the refilled
  // texts.
  const state::ShapeEditForm& form = f.ui.shape_form;
  EXPECT_EQ(form.x_text, "10.00");
  EXPECT_EQ(form.y_text, "-2.50");
  // The circle has radius 12.5 and use_diameter set, so the field shows 2 · 12.5.
  EXPECT_EQ(form.radius_text, "25.00");
  EXPECT_TRUE(form.use_diameter);

  f.ui.selected_shape = 1;
  f.run();
  EXPECT_EQ(form.radius_text, "3.00");
  EXPECT_EQ(form.count_text, "8");
  EXPECT_EQ(form.rotation_text, "30.00");
  // The circle had set this flag, so the polygon must write its own value and not leave the old
  // one.
  EXPECT_FALSE(form.use_diameter);

  f.ui.selected_shape = 2;
  f.run();
  // The radii 4 and 1.5 are doubled because the ellipse has use_diameter set.
  EXPECT_EQ(form.width_text, "8.00");
  EXPECT_EQ(form.height_text, "3.00");

  // Nothing selected: the defaults, the rotation kept.
  f.ui.selected_shape.reset();
  f.run();
  EXPECT_EQ(form.x_text, "0.0");
  EXPECT_EQ(form.y_text, "0.0");
  EXPECT_EQ(form.width_text, "100.0");
  EXPECT_EQ(form.height_text, "100.0");
  EXPECT_EQ(form.radius_text, "50.0");
  EXPECT_EQ(form.count_text, "6");
  EXPECT_FALSE(form.use_diameter);
  // The 15 degrees come from the ellipse selected before.
  EXPECT_EQ(form.rotation_text, "15.00");

  // The user's typing is kept while the selection stays.
  f.ui.shape_form.x_text = "12";
  f.run();
  EXPECT_EQ(form.x_text, "12");

  // While a polyline is drawn the fields stay.
  f.ui.polyline_points.emplace();
  f.ui.selected_shape = 0;
  // The selection goes from none to the circle, which would write "10.00" into x_text if no
  // polyline were being drawn.
  f.run();
  EXPECT_EQ(form.x_text, "12");
  f.ui.polyline_points.reset();

  // An index past the last shape changes nothing.
  f.ui.selected_shape = 9;
  // There are three shapes, so 9 is a changed selection with nothing to read. The typed x and the
  // default radius both stay, which shows that the defaults are not written either.
  f.run();
  EXPECT_EQ(form.x_text, "12");
  EXPECT_EQ(form.radius_text, "50.0");
}

TEST(ToolStateRequests, EachClearRequestEndsItsToolAndIsTaken) {
  Frame f;
  f.ui.guideline_placing = true;
  f.ui.selected_guideline = 2;
  f.ui.join.picks.emplace();
  f.ui.trim.emplace();
  f.memory.set<std::string>(slots::join_status_message, "joined");
  f.memory.set<bool>(slots::clear_join_state, true);
  // Built once and used for both calls: it refers to the fixture's own state, so flags set later
  // through f.memory are seen by the second call.
  FrameState frame = f.state();
  take_tool_state_requests(frame);
  // Only the join request was raised, so the guideline and trim tools must keep their state.
  EXPECT_TRUE(f.ui.guideline_placing);
  EXPECT_FALSE(f.ui.join.picks.has_value());
  EXPECT_TRUE(f.ui.trim.has_value());
  EXPECT_FALSE(f.memory.contains(slots::join_status_message));
  EXPECT_FALSE(f.memory.contains(slots::clear_join_state));

  f.memory.set<bool>(slots::clear_guideline_state, true);
  f.memory.set<bool>(slots::clear_trim_state, true);
  // Two requests in one call are both carried out. Ending the guideline tool also drops the
  // selected guideline.
  take_tool_state_requests(frame);
  EXPECT_FALSE(f.ui.guideline_placing);
  EXPECT_FALSE(f.ui.selected_guideline.has_value());
  EXPECT_FALSE(f.ui.trim.has_value());
}

}  // namespace project_frame_tests
}  // namespace app::project_screen
