/*
 * Runs the material size popup's functions on in-memory projects and UI memory, with no window.
 * Most cases take the same path: a router project is prepared, make_material_popup fills the popup
 * from it, the texts or the unit are edited as a user would, and then the view, the unit change or
 * Save runs. The project, the popup and the memory are inspected afterwards. Save touches the
 * project only when it returns true, while a unit change converts it straight away, so the two are
 * checked for different effects.
 */
#include "app/model/menus/material_popup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/shapes/shape.hpp"

namespace app::material_popup {
namespace material_popup_tests {

using core::project_store::ProjectStore;
using core_types::machine::MachineType;
using core_types::units::Unit;

// Three different sizes, so a field filled from the wrong one shows up. 12.5 is exact as a float,
// which lets the tests compare without a tolerance. The unit stays at the default, millimetres.
ProjectStore router_store() {
  ProjectStore store;
  store.project.width() = 100.0f;
  store.project.height() = 12.5f;
  store.project.thickness() = 10.0f;
  return store;
}

TEST(MaterialPopup, OpensWithTheSizeAsShortestTexts) {
  const ProjectStore store = router_store();
  const EditMaterialPopup popup = make_material_popup(store.project);
  // Whole numbers lose their decimals and 12.5 keeps its one. Save reads these same texts back, so
  // they have to parse to the size they came from.
  EXPECT_EQ(popup.width, "100");
  EXPECT_EQ(popup.height, "12.5");
  EXPECT_EQ(popup.thickness, "10");
  EXPECT_EQ(popup.unit, 0);
  EXPECT_FALSE(popup.laser);
  EXPECT_FALSE(popup.every_sheet);
}

// What the window says about typed sizes, and whether Save may apply them.
TEST(MaterialPopup, SizesOverTheLimitOrNotAbove0DisableSave) {
  // Only width and thickness vary; the height stays 12.5, which is valid in both units. An empty
  // warning means that none is expected.
  struct Case {
    const char* width;
    const char* thickness;
    int unit;
    const char* limit_warning;
    const char* size_warning;
  };
  const std::string mm_limit = "Maximum material size is 5080 \u00d7 5080 mm";
  const std::string positive = "Width, height and thickness must be greater than 0.";
  // The limit itself is allowed: 5080 and 200 pass, 5080.5 and 200.5 do not. The two limits are
  // the same length, as 200 x 25.4 = 5080. The infinite width breaks both rules, so it is the one
  // row with both messages.
  const Case cases[] = {
      {"5080", "10", 0, "", ""},
      {"5080.5", "10", 0, mm_limit.c_str(), ""},
      {"200", "1", 1, "", ""},
      {"200.5", "1", 1, "Maximum material size is 200 \u00d7 200 in", ""},
      {"0", "10", 0, "", positive.c_str()},
      {"-5", "10", 0, "", positive.c_str()},
      {"100", "0", 0, "", positive.c_str()},
      {"1e39", "10", 0, mm_limit.c_str(), positive.c_str()},  // too large for a float: infinite
      {"abc", "10", 0, "", ""},                                // does not read: no message
  };
  for (const Case& c : cases) {
    ProjectStore store = router_store();
    ui_memory::UiMemory memory;
    // Set before the popup is made, because the popup copies its unit from the project. The field
    // is assigned directly, so nothing is converted and the height of 12.5 now counts as inches.
    if (c.unit == 1) store.project.unit = Unit::Inch;
    EditMaterialPopup popup = make_material_popup(store.project);
    popup.width = c.width;
    popup.thickness = c.thickness;
    const MaterialView view = material_view(popup, store.project);
    EXPECT_EQ(view.limit_warning, c.limit_warning) << c.width;
    EXPECT_EQ(view.size_warning, c.size_warning) << c.width << " " << c.thickness;
    // Derived from the expected texts and not from the view, so a wrong view cannot confirm
    // itself.
    const bool refused = *c.limit_warning != '\0' || *c.size_warning != '\0';
    // The button follows the warnings alone: "abc" gives no warning, so Save stays enabled there
    // even though save_material then returns false.
    EXPECT_EQ(view.save_enabled, !refused) << c.width;

    // Save itself refuses what the window does not offer, and a text that
    // does not read; nothing of the project changes then.
    const bool applies = !refused && std::string(c.width) != "abc";
    EXPECT_EQ(save_material(popup, store, memory), applies) << c.width;
    EXPECT_EQ(store.project.has_unsaved_changes, applies) << c.width;
    // The fallback false also covers a slot that was never written, which is the state a refused
    // save leaves behind.
    EXPECT_EQ(memory.get_or(slots::toolpaths_updated, false), applies) << c.width;
    // Accepted rows write the typed width, so the starting 100 is only expected after a refusal.
    if (!applies) { EXPECT_EQ(store.project.width(), 100.0f) << c.width; }
  }
}

TEST(MaterialPopup, TheSummaryNamesTheLimitOfThePopupsUnit) {
  ProjectStore store = router_store();
  EditMaterialPopup popup = make_material_popup(store.project);
  EXPECT_EQ(material_view(popup, store.project).summary, "Up to 5080 \u00d7 5080 mm");
  // Only the popup's unit changes here and the project stays in millimetres, which shows that the
  // summary goes by popup.unit.
  popup.unit = 1;
  EXPECT_EQ(material_view(popup, store.project).summary, "Up to 200 \u00d7 200 in");
}

TEST(MaterialPopup, APrecedingBlankDrawsThePreviewButSaveDoesNothing) {
  ProjectStore store = router_store();
  ui_memory::UiMemory memory;
  EditMaterialPopup popup = make_material_popup(store.project);
  // The preview trims the text and gets 120, while Save parses it as typed and stops at the blank.
  // No warning belongs to this case, so the button stays enabled and only the return value tells
  // that nothing was stored.
  popup.width = " 120";
  const MaterialView view = material_view(popup, store.project);
  EXPECT_TRUE(view.preview_height_reads);
  EXPECT_TRUE(view.preview_width_reads);
  EXPECT_EQ(view.preview_width, 120.0f);
  EXPECT_TRUE(view.save_enabled);
  EXPECT_FALSE(save_material(popup, store, memory));
  EXPECT_EQ(store.project.width(), 100.0f);
  EXPECT_FALSE(store.project.has_unsaved_changes);

  popup.height = "tall";  // the preview needs the height
  EXPECT_FALSE(material_view(popup, store.project).preview_height_reads);
}

TEST(MaterialPopup, SaveSetsTheActiveSheetOrEverySheet) {
  for (const bool every : {false, true}) {
    ProjectStore store = router_store();
    ui_memory::UiMemory memory;
    // With the two added sheets the project has three, hence the expected counts of 3 with the
    // switch on and 1 with it off.
    store.project.add_sheet();
    store.project.add_sheet();
    EditMaterialPopup popup = make_material_popup(store.project);
    popup.width = "300";
    popup.height = "200";
    popup.thickness = "18";
    popup.every_sheet = every;
    ASSERT_TRUE(save_material(popup, store, memory)) << every;
    std::size_t resized = 0;
    // The condition counts as 1 or 0, so a sheet is only counted when both measures are new. Exact
    // comparison works because 300 and 200 have exact float values.
    for (const auto& sheet : store.project.sheets()) resized += sheet.width == 300.0f && sheet.height == 200.0f;
    EXPECT_EQ(resized, every ? 3u : 1u);
    // Holds for both values of the switch, since the active sheet is resized either way.
    EXPECT_EQ(store.project.width(), 300.0f);
    EXPECT_EQ(store.project.thickness(), 18.0f);
  }
}

TEST(MaterialPopup, OnlyProjectsWithSeveralSheetsOfferEverySheetAndNameTheSheet) {
  ProjectStore store = router_store();
  MaterialView view = material_view(make_material_popup(store.project), store.project);
  EXPECT_FALSE(view.every_sheet);
  EXPECT_EQ(view.header_subtitle, "The material your design is cut from.");

  // A second sheet is what turns the switch on; it also makes the subtitle name the sheet, because
  // "your design" would no longer say which one is meant.
  store.project.add_sheet();
  view = material_view(make_material_popup(store.project), store.project);
  EXPECT_TRUE(view.every_sheet);
  EXPECT_EQ(view.header_subtitle, "The material Sheet 1 is cut from.");
}

TEST(MaterialPopup, ALaserProjectOnlySetsTheUnit) {
  ProjectStore store = router_store();
  ui_memory::UiMemory memory;
  // Has to come before make_material_popup, which takes the laser flag from the project's machine.
  store.project.machine_type = MachineType::LaserCutter;
  EditMaterialPopup popup = make_material_popup(store.project);
  const MaterialView view = material_view(popup, store.project);
  EXPECT_EQ(view.title, "Drawing units");
  EXPECT_EQ(view.header_title, "Units for drawing");
  EXPECT_FALSE(view.size_rows);
  EXPECT_FALSE(view.every_sheet);
  EXPECT_EQ(view.summary, "");

  popup.width = "0";  // hidden, so neither checked nor stored
  popup.unit = 1;
  ASSERT_TRUE(save_material(popup, store, memory));
  EXPECT_EQ(store.project.unit, Unit::Inch);
  // Save stores the unit without converting anything, so the width is still the number 100 after
  // the switch to inches. Converting is the work of change_unit.
  EXPECT_EQ(store.project.width(), 100.0f);
  EXPECT_TRUE(store.project.has_unsaved_changes);
}

// The conversion happens when the unit is picked and Cancel keeps it;
// toolpaths the project does not hold yet are scaled along.
TEST(MaterialPopup, AUnitChangeConvertsAtOnceAndKeepsUnsavedToolpaths) {
  ProjectStore store = router_store();
  core::project_store::Project& project = store.project;
  // The centre is 25.4 and 50.8 mm, which must come out as 1 and 2 inches.
  project.drawing().add_shape(project_screen::testing::circle("c", 25.4f, 50.8f), project.undo_manager());
  project.toolpaths().insert_or_assign("stored", project_screen::testing::toolpath("stored", {0}));
  toolpath_sync::ToolpathStore toolpaths;
  // The sync brings "stored" into the toolpath store. "pending" is put in the store alone
  // afterwards, so the two reach the result by different routes: one is rebuilt from the converted
  // project, the other is scaled and put back.
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  toolpath_model::Toolpath pending = project_screen::testing::ui_toolpath("pending");
  pending.start_depth = 2.0f;
  pending.finish_depth = 12.7f;
  toolpaths.toolpaths.edit().insert_or_assign("pending", pending);
  ui_memory::UiMemory memory;

  EditMaterialPopup popup = make_material_popup(project);
  // The popup still holds unit 0 here; had it been set to 1 beforehand, the call would count as
  // picking the same unit and do nothing.
  change_unit(popup, 1, store, toolpaths, memory);
  // Closing is given the memory only, so it cannot take the conversion back.
  close_material_popup(memory);  // Cancel

  EXPECT_EQ(project.unit, Unit::Inch);
  // 100 x 0.03937008 = 3.937008, rewritten into the text as well as into the project.
  EXPECT_EQ(popup.width, "3.937008");
  EXPECT_NEAR(project.width(), 3.937008f, 1e-5f);
  const auto& circle = std::get<core::drawing::Circle>(project.drawing().shapes()[0].geometry);
  EXPECT_NEAR(circle.center_x, 1.0f, 1e-5f);
  EXPECT_NEAR(circle.center_y, 2.0f, 1e-5f);
  // Two means that neither toolpath was lost in the rebuild and none was added twice.
  ASSERT_EQ(toolpaths.toolpaths.size(), 2u);
  EXPECT_TRUE(toolpaths.toolpaths.contains("stored"));
  ASSERT_TRUE(toolpaths.toolpaths.contains("pending"));
  EXPECT_FLOAT_EQ(toolpaths.toolpaths.at("pending").start_depth, 2.0f * 0.03937008f);
  EXPECT_FLOAT_EQ(toolpaths.toolpaths.at("pending").finish_depth, 12.7f * 0.03937008f);
  EXPECT_TRUE(memory.get_or<bool>(slots::toolpaths_updated, false));
  EXPECT_TRUE(memory.get_or<bool>(slots::reset_canvas_view_requested, false));

  // And back: 25.4 the other way.
  change_unit(popup, 0, store, toolpaths, memory);
  EXPECT_EQ(project.unit, Unit::Millimeter);
  // 12.7 mm became about 0.5 inches, and 0.5 x 25.4 is 12.7 again. The tolerance takes up the
  // rounding in the factor 0.03937008.
  EXPECT_NEAR(toolpaths.toolpaths.at("pending").finish_depth, 12.7f, 1e-4f);
}

// The new unit reaches every sheet at once, and no undo or redo on any
// sheet brings back a shape or a toolpath step recorded in the old one.
TEST(MaterialPopup, NoUndoAfterAUnitChangeBringsBackTheOldUnit) {
  project_screen::testing::Frame frame;
  frame.store = router_store();
  core::project_store::Project& project = frame.project();
  project.add_sheet();
  // Both sheets get the same history: a circle added at 25.4, moved to 50.8, then a second circle
  // added and undone. That leaves steps on the undo and the redo list of each sheet when the unit
  // changes.
  for (std::size_t k = 0; k < 2; ++k) {
    project.switch_sheet(k);
    project.drawing().add_shape(project_screen::testing::circle("c", 25.4f), project.undo_manager());
    core::drawing::Shape moved = project_screen::testing::circle("c", 50.8f);
    ASSERT_TRUE(project.drawing().modify_shape(0, moved, project.undo_manager()));
    // An undone step waits on the redo list.
    project.drawing().add_shape(project_screen::testing::circle("d", 254.0f), project.undo_manager());
    ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  }
  // The unit is changed with sheet 0 active, so sheet 1 shows whether an inactive sheet is
  // converted and its history dealt with too.
  project.switch_sheet(0);
  EditMaterialPopup popup = make_material_popup(project);
  change_unit(popup, 1, frame.store, frame.toolpaths, frame.memory);
  ASSERT_EQ(project.unit, Unit::Inch);

  // Undo, redo and undo again try both lists on both sheets. One leftover step in millimetres
  // would change the number of shapes, the centre or the radius checked below.
  for (std::size_t k : {0u, 1u}) {
    project.switch_sheet(k);
    project_screen::FrameState state = frame.state();
    project_screen::undo_dispatch(state);
    project_screen::redo_dispatch(state);
    project_screen::undo_dispatch(state);
  }
  for (std::size_t k : {0u, 1u}) {
    project.switch_sheet(k);
    ASSERT_EQ(project.drawing().shapes().size(), 1u) << k;
    const auto& c = std::get<core::drawing::Circle>(project.drawing().shapes()[0].geometry);
    // The moved position counts: 50.8 mm is 2 inches. A centre of 1 would mean that the move had
    // been undone.
    EXPECT_NEAR(c.center_x, 2.0f, 1e-5f) << k;
    EXPECT_NEAR(c.radius, 5.0f * 0.03937008f, 1e-6f) << k;
    EXPECT_NEAR(project.width(), 100.0f * 0.03937008f, 1e-4f) << k;
  }
}

TEST(MaterialPopup, PickingTheSameUnitConvertsNothing) {
  ProjectStore store = router_store();
  toolpath_sync::ToolpathStore toolpaths;
  toolpaths.toolpaths.edit().insert_or_assign("pending", project_screen::testing::ui_toolpath("pending"));
  ui_memory::UiMemory memory;
  EditMaterialPopup popup = make_material_popup(store.project);
  // Differs from the project's 100, so rewriting the texts from the project would be noticed.
  popup.width = "150";
  change_unit(popup, 0, store, toolpaths, memory);
  EXPECT_EQ(popup.width, "150");
  EXPECT_EQ(toolpaths.toolpaths.size(), 1u);
  // Asks whether the slot exists at all, which is stricter than reading false from it.
  EXPECT_FALSE(memory.contains(slots::toolpaths_updated));
  EXPECT_FALSE(store.project.has_unsaved_changes);
}

TEST(MaterialPopup, ClosingForgetsBothOpenersAndTheirStates) {
  ui_memory::UiMemory memory;
  // Each opener has its own flag and its own popup state, stored below the flag's id, so closing
  // has to handle both pairs.
  const ui_memory::Slot<bool> openers[] = {slots::edit_material_popup, slots::toolpaths_tab_material_popup};
  for (const ui_memory::Slot<bool>& opener : openers) {
    memory.set(opener, true);
    memory.set(slots::popup_state<EditMaterialPopup>.below(opener.id()), EditMaterialPopup{});
  }
  memory.set<bool>(slots::edit_material_dialog_open, true);
  memory.set<bool>(slots::show_material_size_dialog, true);
  close_material_popup(memory);
  for (const ui_memory::Slot<bool>& opener : openers) {
    // The fallback is true on purpose: the flag must be stored as false, and a slot that was
    // merely removed would fail. The two dialog flags further down must be gone instead.
    EXPECT_FALSE(memory.get_or(opener, true)) << opener.key();
    EXPECT_FALSE(memory.contains(slots::popup_state<EditMaterialPopup>.below(opener.id()))) << opener.key();
  }
  EXPECT_FALSE(memory.contains(slots::edit_material_dialog_open));
  EXPECT_FALSE(memory.contains(slots::show_material_size_dialog));
}

}  // namespace material_popup_tests
}  // namespace app::material_popup
