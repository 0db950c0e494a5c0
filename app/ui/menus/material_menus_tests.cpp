/*
 * Drives the project screen's menus and their popups with simulated mouse clicks, then checks the
 * project, the settings and the interface memory. A Bar joins a windowless app to a headless
 * window: frame() draws the bar once and collects the controls noted while drawing, and click()
 * looks a control up by name to find where to press. A control can therefore be clicked only if
 * the last frame noted it, so the tests open a menu, click an entry, then press a button of the
 * popup. Popup fields are not typed into; the tests rewrite the popup's stored state in memory and
 * draw again.
 */
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/menus/material_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/menus/home_position_popup.hpp"
#include "app/model/menus/material_popup.hpp"
#include "app/model/menus/reference_point_popup.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/shell_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/shape.hpp"

namespace app::menus_view {
namespace material_menus_tests {

using core_types::machine::MachineType;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// An update service that is checking or not, and counts the checks asked.
class FakeUpdates final : public UpdateService {
 public:
  // Set by a test before the Help menu is drawn, and handed on by is_checking().
  bool checking = false;
  int manual_checks = 0;
  // Starts no check and leaves `checking` alone, so the count is the whole effect of a click that
  // got through.
  void request_manual_check(state::StateManager&) override { ++manual_checks; }
  bool is_checking() const override { return checking; }
};

// The project screen's top bar with the real menu bodies and popups in an
// 800 x 600 headless window, and the controls noted in the last frame.
struct Bar : model_testing::WindowlessApp {
  HeadlessUi ui;
  project_screen::ProjectServices services;
  ProjectMenuParts parts;
  // Borrowed: the app owns the object through update_service, so this pointer is good only while
  // that service stays in place.
  FakeUpdates* updates = nullptr;
  // Keyed by the noted name. Should one name be noted twice in a frame, the rectangle that comes
  // later in the list wins.
  std::map<std::string, test_state::Rect> controls;

  // Turns recording on last and throws away what was noted before, so the first frame's controls
  // belong to this Bar.
  explicit Bar(MachineType machine = MachineType::CNCRouter) {
    app.screen = Screen::project;
    app.state.store.project.machine_type = machine;
    auto fake = std::make_unique<FakeUpdates>();
    // Taken before the move, which leaves `fake` empty.
    updates = fake.get();
    app.update_service = std::move(fake);
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  // The switch is not tied to one Bar: destroying a Bar while another still draws would stop the
  // recording for both. Tests with two Bars keep them alive to the end.
  ~Bar() { test_state::set_recording(false); }

  core::project_store::Project& project() { return app.state.store.project; }

  void frame() {
    ui.frame([&](Region&) {
      // ImGui applies the position and size to the next Begin(), so both calls must come before
      // it.
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(800.0f, 30.0f));
      // Without the MenuBar flag BeginMenuBar() returns false inside show_top_menu() and no entry
      // of the bar is drawn.
      if (ImGui::Begin("top_panel_under_test", nullptr,
                       ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings)) {
        project_screen::FrameState state{memory, app.state.store, app.state.toolpaths, app.state.ui,
                                         app.toolpath_panel_open, app.state.theme, services};
        show_top_menu(app, state, parts);
      }
      // ImGui wants End() after Begin() whatever Begin() returned, so this stays outside the
      // condition.
      ImGui::End();
    });
    // Emptied first, so a control not drawn in this frame is missing from the map. That is how
    // has() turns false once a menu or popup is gone.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  // at() throws for a control that was not noted, so a test should check has() first.
  bool enabled(const std::string& control) const { return controls.at(control).enabled; }
  void click(const std::string& control) {
    // A failed ASSERT leaves only this helper. The test itself goes on without the click, and its
    // later checks fail as well.
    ASSERT_TRUE(has(control)) << control;
    const test_state::Rect r = controls.at(control);
    // Presses the middle of the control: with x 100 and width 40 that is x 120. The point is
    // worked out before click_at() draws frames that refill `controls`.
    click_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  }
  // Moving, pressing and releasing each get a frame of their own, since ImGui compares the pointer
  // between frames and a button reports its click on release. The last frame draws the outcome, so
  // `controls` then shows the menu or popup as the click left it.
  void click_at(Vec2 p) {
    ui.pointer_at(p);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    frame();
  }
  // The first frame notes the bar's entries; in a new Bar the click would otherwise find nothing.
  void open(const std::string& menu) {
    frame();
    click("project_menu_" + menu);
  }
  // Opens a popup from the Material menu.
  void open_popup(const std::string& entry) {
    // `entry` has to match the item's text exactly, and that text depends on the machine: "Edit
    // Home & Safe Position" for a router, "Edit Home Position" for a laser.
    open("Material");
    click("project_menu_item_" + entry);
  }
  // ImGui keeps a window's record after it has closed, so finding the name is not enough. Active
  // says whether the window was submitted in the latest frame.
  bool window_shown(const char* title) {
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    return window != nullptr && window->Active;
  }
  // The window must already have been drawn in the toolkit context that is current now, because
  // the pointer is used unchecked.
  float window_width(const char* title) { return ImGui::FindWindowByName(title)->Size.x; }
  // A flag that was never stored reads as false, the same as a closed popup.
  bool flag(std::string_view key) const { return memory.get_or<bool>(Id(key), false); }
  // Changes an open popup's stored state the way typing would, then draws a frame so that its
  // controls follow. The popup must have been drawn before, or there is no state to change. T
  // cannot be deduced from a lambda, so callers name it.
  template <class T>
  void edit_state(std::string_view flag_key, void (*change)(T&)) {
    // The state lies under the popup flag's id extended by a common suffix, so flag and state are
    // separate entries in memory.
    const Id key = Id(flag_key).with(shell_slots::keys::popup_state);
    // This is a copy: the change takes effect only when set() stores it below.
    T state = *memory.get<T>(key);
    change(state);
    memory.set(key, state);
    frame();
  }
};

std::string item(const std::string& label) { return "project_menu_item_" + label; }

// --- artwork -----------------------------------------------------------------------

TEST(ArtworkEntries, ImportAndExportReachTheImportersAndTheVectorExport) {
  const importers::testing::TempFolder folder("menu-artwork");
  Bar bar;
  // Prepared before the action runs, because the file dialog is asked during the run and takes its
  // answer from here.
  bar.dialogs.open_answers = {folder.write(
      "disc.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\"><circle r=\"10\"/></svg>")};
  // Queues the action directly instead of clicking the entry, then carries it out as is done
  // before an interface frame.
  menus::queue_file_action(bar.memory, menus::FileAction::import_artwork);
  run_top_menu_blocking_actions(bar.app, bar.parts);
  // Must stop the test on failure, since the next line reads the first shape.
  ASSERT_EQ(bar.project().drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Circle>(bar.project().drawing().shapes()[0].geometry));

  bar.dialogs.save_answers = {folder.path() / "disc"};
  menus::queue_file_action(bar.memory, menus::FileAction::export_svg);
  run_top_menu_blocking_actions(bar.app, bar.parts);
  EXPECT_NE(folder.read("disc.svg").find("<circle "), std::string::npos);
  // The last dialog asked was the save dialog, so its title belongs to the export and not to the
  // import before it.
  EXPECT_EQ(bar.dialogs.asked.back().title, "Export as SVG");
}

// --- material size ------------------------------------------------------------------

TEST(MaterialSizePopup, ASizeOverTheLimitOr0DisablesSaveAndSaveThenDoesNothing) {
  // One text for the width field and whether Save should accept it.
  struct Case {
    const char* width;
    bool save_enabled;
  };
  // The limit itself is allowed: 5080 is saved while 5080.5 is refused, and so are zero and a
  // negative width. Each case gets a new Bar and so starts from the default width of 100.
  for (const Case c : {Case{"5080.5", false}, Case{"0", false}, Case{"-5", false}, Case{"5080", true}}) {
    Bar bar;
    bar.open_popup("Edit Material Size");
    ASSERT_TRUE(bar.window_shown("Edit material size")) << c.width;
    ASSERT_TRUE(bar.flag(slots::edit_material_dialog_open.key()));
    const Id key = slots::edit_material_popup.id().with(shell_slots::keys::popup_state);
    material_popup::EditMaterialPopup state = *bar.memory.get<material_popup::EditMaterialPopup>(key);
    // Only the width differs from what the popup loaded, so the other fields cannot be the reason
    // for a disabled Save.
    state.width = c.width;
    bar.memory.set(key, state);
    // The enabled state is noted while drawing, so the new width shows in it only after another
    // frame.
    bar.frame();
    ASSERT_TRUE(bar.has("dialog_button_Save"));
    EXPECT_EQ(bar.enabled("dialog_button_Save"), c.save_enabled) << c.width;

    // Clicked in the refused cases too. The popup must then stay open with the project's width
    // still 100, while 5080 is stored and closes it.
    bar.click("dialog_button_Save");
    EXPECT_EQ(bar.flag(slots::edit_material_popup.key()), !c.save_enabled) << c.width;
    EXPECT_EQ(bar.project().width(), c.save_enabled ? 5080.0f : 100.0f) << c.width;
  }
}

TEST(MaterialSizePopup, CancelAfterAUnitChangeKeepsTheConversion) {
  Bar bar;
  // The centre lies at 25.4 mm, which is exactly 1 inch, so the conversion is easy to read off
  // below.
  bar.project().drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{25.4f, 0, 5}),
                                    bar.project().undo_manager());
  bar.open_popup("Edit Material Size");
  bar.click("dialog_unit_inch");
  // The project is converted by the click on the unit itself, before Save or Cancel is pressed.
  EXPECT_EQ(bar.project().unit, core_types::units::Unit::Inch);
  bar.click("dialog_button_Cancel");
  EXPECT_FALSE(bar.flag(slots::edit_material_popup.key()));
  EXPECT_FALSE(bar.window_shown("Edit material size"));
  EXPECT_EQ(bar.project().unit, core_types::units::Unit::Inch);
  // 25.4 / 25.4 = 1. Cancel closes the popup without converting the shapes back.
  EXPECT_NEAR(std::get<core::drawing::Circle>(bar.project().drawing().shapes()[0].geometry).center_x, 1.0f, 1e-5f);
}

TEST(MaterialSizePopup, ALaserProjectOnlyAsksForTheUnit) {
  Bar bar(MachineType::LaserCutter);
  bar.open_popup("Drawing Unit\u2026");
  EXPECT_TRUE(bar.window_shown("Drawing units"));
  EXPECT_FALSE(bar.has("dialog_field_width"));
  EXPECT_TRUE(bar.has("dialog_unit_inch"));
  // The same control name is looked up in a router project, which shows that the missing width
  // field above comes from the machine and not from a wrong name.
  Bar router;
  router.open_popup("Edit Material Size");
  EXPECT_TRUE(router.has("dialog_field_width"));
  EXPECT_TRUE(router.has("dialog_field_thickness"));
}

// --- home position ------------------------------------------------------------------

TEST(HomePositionWindow, AFailedSaveShowsItsMessageAndStaysOpen) {
  Bar bar;
  bar.open_popup("Edit Home & Safe Position");
  ASSERT_TRUE(bar.window_shown("Edit home and safe heights"));
  // 4.9 is refused here and 5 is accepted below, so the limit is inclusive and the default Safe Z
  // lies above 4.9 and no higher than 5.
  bar.edit_state<home_position_popup::EditHomePositionPopup>(
      slots::edit_home_position_popup.key(), [](home_position_popup::EditHomePositionPopup& p) { p.home_z = "4.9"; });
  bar.click("dialog_button_Save");
  EXPECT_TRUE(bar.flag(slots::edit_home_position_popup.key()));
  // Read from memory because a failed save leaves its message in the stored state, where the next
  // frame finds it.
  const auto state = bar.memory.get<home_position_popup::EditHomePositionPopup>(
      slots::edit_home_position_popup.id().with(shell_slots::keys::popup_state));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->message.value_or(""), "Home Z must be at or above Safe Z.");
  // The refused value did not reach the project, which still has its default of 10.
  EXPECT_EQ(bar.project().home_z, 10.0f);

  // The popup is still open after the refusal, so its state can be edited again without going
  // through the menu.
  bar.edit_state<home_position_popup::EditHomePositionPopup>(
      slots::edit_home_position_popup.key(), [](home_position_popup::EditHomePositionPopup& p) { p.home_z = "5"; });
  bar.click("dialog_button_Save");
  EXPECT_FALSE(bar.flag(slots::edit_home_position_popup.key()));
  EXPECT_EQ(bar.project().home_z, 5.0f);
  // This marker is a slot apart from the popup's own flag and has to be cleared as well.
  EXPECT_FALSE(bar.flag(slots::edit_home_position_dialog_open.key()));
}

TEST(HomePositionWindow, ALaserWindowHasOnlyHomeXAndY) {
  Bar laser(MachineType::LaserCutter);
  laser.open_popup("Edit Home Position");
  ASSERT_TRUE(laser.window_shown("Edit home position"));
  EXPECT_TRUE(laser.has("dialog_field_home_x"));
  EXPECT_TRUE(laser.has("dialog_field_home_y"));
  EXPECT_FALSE(laser.has("dialog_field_home_z"));
  EXPECT_FALSE(laser.has("dialog_field_max_speed_xy"));
  // Measured before the second Bar exists, since window_width() looks in the current toolkit
  // context.
  const float laser_width = laser.window_width("Edit home position");
  Bar router;  // its own toolkit context from here on
  router.open_popup("Edit Home & Safe Position");
  EXPECT_TRUE(router.has("dialog_field_plunge_height"));
  EXPECT_TRUE(router.has("dialog_field_accel_z"));
  EXPECT_EQ(router.window_width("Edit home and safe heights") - laser_width, 60.0f);
}

// --- reference point ----------------------------------------------------------------

TEST(ReferencePointWindow, CancelChangesNothingAndSaveMovesShapesAndDropsTheSelection) {
  Bar bar;
  auto& p = bar.project();
  p.drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{0, 0, 5}), p.undo_manager());
  bar.app.state.ui.selected_shape = 0;
  // Gives the place of one of the five points, set 12 in from the picker's edges. A picker 100
  // wide at x 0 has its left points at 12, its right ones at 88 and the centre at 50. The popup
  // must be on screen, and the index must be 0 to 4.
  const auto picker_point = [&](int index) {
    const test_state::Rect r = bar.controls.at("dialog_reference_picker");
    const float left = r.x + 12.0f, top = r.y + 12.0f, right = r.x + r.width - 12.0f, bottom = r.y + r.height - 12.0f;
    // The order is top left, top right, centre, bottom left, bottom right, the same numbering as
    // the popup's `selected`.
    const Vec2 points[5] = {{left, top}, {right, top}, {(left + right) / 2, (top + bottom) / 2}, {left, bottom},
                            {right, bottom}};
    return points[index];
  };

  bar.open_popup("Edit Reference Point");
  ASSERT_TRUE(bar.window_shown("Edit reference point"));
  bar.click_at(picker_point(3));  // bottom left
  bar.click("dialog_button_Cancel");
  EXPECT_FALSE(bar.flag(slots::edit_reference_popup.key()));
  EXPECT_EQ(p.reference_point, core_types::units::ReferencePoint::Center);
  EXPECT_EQ(std::get<core::drawing::Circle>(p.drawing().shapes()[0].geometry).center_x, 0.0f);
  // Dropping the selection belongs to Save, so Cancel has to leave it.
  EXPECT_TRUE(bar.app.state.ui.selected_shape.has_value());

  bar.open_popup("Edit Reference Point");
  bar.click_at(picker_point(0));  // top left
  bar.click("dialog_button_Save");
  EXPECT_EQ(p.reference_point, core_types::units::ReferencePoint::TopLeft);
  // The material is 100 wide, so its old origin in the centre lies 50 to the right of the top left
  // corner and 50 below it. Y grows upwards, which makes the circle's centre (50, -50).
  const auto& moved = std::get<core::drawing::Circle>(p.drawing().shapes()[0].geometry);
  EXPECT_EQ(moved.center_x, 50.0f);
  EXPECT_EQ(moved.center_y, -50.0f);
  EXPECT_FALSE(bar.app.state.ui.selected_shape.has_value());
  // Moving the shapes must also mark the toolpaths as updated.
  EXPECT_TRUE(bar.flag(slots::toolpaths_updated.key()));
  EXPECT_FALSE(bar.flag(slots::edit_reference_point_dialog_open.key()));
}

// Each point is noted under its name where its button is: a click there
// picks that point and no other.
TEST(ReferencePointWindow, EachNotedPointPicksItsOwnPoint) {
  Bar bar;
  bar.open_popup("Edit Reference Point");
  ASSERT_TRUE(bar.window_shown("Edit reference point"));
  const Id key = slots::edit_reference_popup.id().with(shell_slots::keys::popup_state);
  // No two neighbouring cases expect the same number, so a click without effect would leave the
  // previous selection and fail.
  const struct {
    const char* control;
    int selected;
  } cases[] = {{"reference_point_Top right", 1}, {"reference_point_Bottom left", 3}, {"reference_point_Top left", 0},
               {"reference_point_Bottom right", 4}, {"reference_point_Center", 2}};
  for (const auto& c : cases) {
    bar.click(c.control);
    // Fetched again after each click, as an earlier result is a copy and would not follow the
    // popup.
    const std::optional<reference_point_popup::EditReferencePointPopup> popup =
        bar.memory.get<reference_point_popup::EditReferencePointPopup>(key);
    ASSERT_TRUE(popup.has_value()) << c.control;
    EXPECT_EQ(popup->selected, c.selected) << c.control;
  }
}

// --- View, theme, Help --------------------------------------------------------------

TEST(ViewMenuBody, ASwitchFlipsItsFieldAndTheMenuStaysOpen) {
  Bar bar;
  bar.open("View");
  ASSERT_TRUE(bar.has(item("Show Toolpath Start Positions")));
  // The grid starts switched on, so one click turns it off.
  bar.click(item("Show Grid"));
  EXPECT_FALSE(bar.project().show_grid);
  EXPECT_TRUE(bar.project().has_unsaved_changes);
  EXPECT_TRUE(bar.has(item("Show Grid"))) << "the menu is still open";
  // Clicked without opening the menu again, which works only because the first switch left it
  // open.
  bar.click(item("Vertical (2 columns)"));
  // The switch writes two places, the running interface state and the saved settings, and they
  // must agree.
  EXPECT_TRUE(bar.app.state.ui.left_toolbar_two_columns);
  EXPECT_TRUE(bar.app.state.settings.left_toolbar_vertical_two_column);

  Bar laser(MachineType::LaserCutter);
  laser.open("View");
  EXPECT_TRUE(laser.has(item("Show Grid")));
  EXPECT_FALSE(laser.has(item("Show Toolpath Start Positions")));
}

TEST(ViewMenuBody, TheThemeSubmenuOffersSystemOnlyWhenTheSystemSays) {
  for (const bool known : {false, true}) {
    Bar bar;
    // Stored before the menu is drawn, since the entries are chosen while drawing.
    bar.memory.set(slots::os_theme_known, known);
    bar.open("View");
    // A submenu: its entries are noted only once this click has opened it.
    bar.click(item("App theme"));
    EXPECT_TRUE(bar.has(item("Dark"))) << known;
    EXPECT_EQ(bar.has(item("System")), known);
    bar.click(item("Light"));
    EXPECT_EQ(bar.app.state.theme, core::settings::Theme::Light) << known;
  }
}

TEST(ViewMenuBody, SystemFollowsTheSystemAndAsksARepaintAndDarkStopsFollowing) {
  Bar bar;
  // Makes the System entry available. The line after it takes and drops a repaint request left
  // from earlier, so the one found below comes from choosing System.
  bar.memory.set(slots::os_theme_known, true);
  (void)repaint_signal::take_request();
  bar.open("View");
  bar.click(item("App theme"));
  bar.click(item("System"));
  EXPECT_TRUE(bar.app.state.settings.follow_system_theme);
  EXPECT_TRUE(repaint_signal::take_request());

  bar.open("View");
  bar.click(item("App theme"));
  bar.click(item("Dark"));
  EXPECT_FALSE(bar.app.state.settings.follow_system_theme);
  EXPECT_EQ(bar.app.state.settings.theme, core::settings::Theme::Dark);
}

TEST(HelpMenuBody, DuringACheckTheButtonIsDisabledBesideItsLabel) {
  for (const bool checking : {false, true}) {
    Bar bar;
    // Set through the borrowed pointer, so the app's own service answers with it.
    bar.updates->checking = checking;
    bar.open("Help");
    ASSERT_TRUE(bar.has(item("Check for updates")));
    EXPECT_EQ(bar.enabled(item("Check for updates")), !checking);
    EXPECT_EQ(bar.has(item("Checking for updates\u2026")), checking);
    // The click is sent in both cases. While a check runs the disabled button must not pass it on,
    // so the count stays 0; otherwise it becomes 1.
    bar.click(item("Check for updates"));
    EXPECT_EQ(bar.updates->manual_checks, checking ? 0 : 1);
  }
}

TEST(HelpMenuBody, AboutAndHotkeysOpenTheirWindowsAndCloseOnTheirButton) {
  Bar bar;
  bar.open("Help");
  bar.click(item("About"));
  EXPECT_TRUE(bar.window_shown("About"));
  EXPECT_TRUE(bar.has("about_Architecture:"));
  bar.click("dialog_button_Close");
  EXPECT_FALSE(bar.flag(slots::show_about_popup.key()));

  bar.open("Help");
  bar.click(item("Show Hotkeys"));
  ASSERT_TRUE(bar.window_shown("Keyboard Shortcuts"));
  ASSERT_TRUE(bar.has("hotkeys_scroll"));
  // The list takes the window's height less 230, here 600 - 230 = 370.
  EXPECT_EQ(bar.controls.at("hotkeys_scroll").height, 600.0f - 230.0f);
  bar.click("dialog_button_Close");
  EXPECT_FALSE(bar.flag(slots::show_hotkeys_popup.key()));
}

}  // namespace material_menus_tests
}  // namespace app::menus_view
