/*
 * Checks how the popup's texts are filled, the order in which Save rejects them and what a Save
 * writes. Most tests call `apply_home_position` on default-built objects, so their expected values
 * rest on the defaults: home Z 10, safe Z 5 and no plunge height. The tables build new objects for
 * each case and print the case's text when it fails. One test goes through `save_home_position`
 * with a real `StateManager` to see the settings file and the reload flag as well.
 */
#include "app/model/menus/home_position_popup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/model/settings/state_manager.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::home_position_popup {
namespace home_position_popup_tests {

using core::project_store::Project;
using core::settings::CncMotionSettings;
using core_types::machine::MachineType;
using core_types::units::Unit;

TEST(HomePositionPopup, OpensWithTheProjectsPositionsAndTheSettingsLimits) {
  Project project;  // home 0, 0, 10, safe 5, no plunge height of its own
  core::settings::AppSettings settings;
  // A float holds 2500.5 exactly, so the expected text has no rounding digits. The limits not set
  // here show their defaults, such as 50 for `accel_z`.
  settings.cnc_motion.max_rate_xy_mm_min = 2500.5f;
  EditHomePositionPopup popup = make_home_position_popup(project, settings);
  EXPECT_EQ(popup.home_x, "0");
  EXPECT_EQ(popup.home_z, "10");
  EXPECT_EQ(popup.safe_z, "5");
  EXPECT_EQ(popup.plunge_height, "2");
  EXPECT_EQ(popup.max_speed_xy, "2500.5");
  EXPECT_EQ(popup.accel_z, "50");

  // Only the unit field is switched and nothing is converted. The text changes because the default
  // is picked by unit.
  project.unit = Unit::Inch;
  EXPECT_EQ(make_home_position_popup(project, settings).plunge_height, "0.07874016");
  // Once the project has a height of its own, the unit's default no longer plays a part.
  project.plunge_height = 0.5f;
  EXPECT_EQ(make_home_position_popup(project, settings).plunge_height, "0.5");
}

// Save's checks in their order: the first failure is the message, and a
// failing speed limit only speaks once every position is valid.
TEST(HomePositionPopup, SaveChecksInOrderAndTheFirstFailureIsTheMessage) {
  // The lambdas in the table capture nothing, which is what lets them convert to the plain
  // function pointer `edit`.
  struct Case {
    const char* what;
    void (*edit)(EditHomePositionPopup&);
    const char* message;  // empty: saves
  };
  // Each case spoils one or two texts of an otherwise valid popup. With safe Z at 5, a home Z of 5
  // passes because only a lower one is refused, while 4.9 fails. Cases with two bad texts show
  // which check speaks first.
  const Case cases[] = {
      {"home Z equal to safe Z", [](EditHomePositionPopup& p) { p.home_z = "5"; }, ""},
      {"home Z below safe Z", [](EditHomePositionPopup& p) { p.home_z = "4.9"; },
       "Home Z must be at or above Safe Z."},
      {"blank max speed", [](EditHomePositionPopup& p) { p.max_speed_xy = ""; },
       "Max speed X / Y must be a number above 0."},
      {"blank max speed and home X",
       [](EditHomePositionPopup& p) {
         // The blank speed is met first but held back, so home X returns its own failure before
         // the held one is looked at.
         p.max_speed_xy = "";
         p.home_x = "";
       },
       "Home X must be a number."},
      {"blank max speed and home Z below safe Z",
       [](EditHomePositionPopup& p) {
         // Home Z reads as a number here, but 1 is below safe Z 5. That comparison too comes
         // before the held speed limit.
         p.max_speed_xy = "";
         p.home_z = "1";
       },
       "Home Z must be at or above Safe Z."},
      {"two failing limits", [](EditHomePositionPopup& p) {
         // The lambda spoils `accel_z` first, yet the message names the speed, because the limits
         // are checked in the order of their own list: speeds before accelerations.
         p.accel_z = "0";
         p.max_speed_z = "-1";
       },
       "Max speed Z must be a number above 0."},
      {"acceleration not finite", [](EditHomePositionPopup& p) { p.accel_xy = "1e39"; },
       "Acceleration X / Y must be a number above 0."},
      {"home Y", [](EditHomePositionPopup& p) { p.home_y = "y"; }, "Home Y must be a number."},
      {"safe Z", [](EditHomePositionPopup& p) { p.safe_z = "nan"; }, "Safe Z must be a number."},
      {"safe Z 0", [](EditHomePositionPopup& p) { p.safe_z = "0"; },
       "Safe Z must be above the material (more than 0)."},
      {"safe Z below the top", [](EditHomePositionPopup& p) { p.safe_z = "-1"; },
       "Safe Z must be above the material (more than 0)."},
      {"safe Z just above the top", [](EditHomePositionPopup& p) { p.safe_z = "0.5"; }, ""},
      {"plunge blank", [](EditHomePositionPopup& p) { p.plunge_height = " "; }, "Plunge height must be a number."},
      {"plunge 0", [](EditHomePositionPopup& p) { p.plunge_height = "0"; },
       "Plunge height must be above the material (more than 0)."},
      {"plunge negative and a limit blank",
       [](EditHomePositionPopup& p) {
         // The plunge height is the last position checked and still comes ahead of the held
         // acceleration failure.
         p.plunge_height = "-1";
         p.accel_z = "";
       },
       "Plunge height must be above the material (more than 0)."},
      {"blanks around a number", [](EditHomePositionPopup& p) { p.home_x = " 12 "; }, ""},
  };
  // Every case gets a new project, limits and memory, so the changed mark or values of one case
  // cannot reach the next.
  for (const Case& c : cases) {
    Project project;
    CncMotionSettings motion;
    ui_memory::UiMemory memory;
    // The texts come from default settings and `motion` is default too, so limits a case does not
    // edit read back as unchanged.
    EditHomePositionPopup popup = make_home_position_popup(project, core::settings::AppSettings{});
    // A stale message shows that a successful Save clears it and a failed one replaces it.
    popup.message = "from an earlier Save";
    c.edit(popup);
    const HomeSaveOutcome outcome = apply_home_position(popup, project, memory, motion);
    // An empty expected message doubles as the mark of a case that must save.
    const bool saves = *c.message == '\0';
    EXPECT_EQ(outcome.saved, saves) << c.what;
    // A cleared message becomes an empty text here, which matches the empty entry of the saving
    // cases.
    EXPECT_EQ(popup.message.value_or(""), c.message) << c.what;
    // The project is marked changed only by the edit that ends a successful Save; a failure
    // returns before reaching it.
    EXPECT_EQ(project.has_unsaved_changes, saves) << c.what;
    // Holds even where other limits were read successfully, because they went into a copy that a
    // failed Save drops.
    if (!saves) { EXPECT_EQ(motion, CncMotionSettings{}) << c.what; }
  }
}

TEST(HomePositionPopup, TextsAreReadWithoutTheirBlanks) {
  Project project;
  CncMotionSettings motion;
  ui_memory::UiMemory memory;
  EditHomePositionPopup popup = make_home_position_popup(project, core::settings::AppSettings{});
  popup.home_x = " 12 ";
  // Covers a tab and a newline besides spaces. Both 12 and -3.5 are exact as floats, so they can
  // be compared with plain equality.
  popup.home_y = "\t-3.5\n";
  ASSERT_TRUE(apply_home_position(popup, project, memory, motion).saved);
  EXPECT_EQ(project.home_x, 12.0f);
  EXPECT_EQ(project.home_y, -3.5f);
}

// A reload is expected exactly when the stored height differs from the one before: absent to
// absent and 3 to 3 ask for none, while absent to 2.5 and 3 to 2 do.
TEST(HomePositionPopup, TheDefaultPlungeHeightStaysUnstoredAndAnotherOneReloads) {
  struct Case {
    Unit unit;
    std::optional<float> before;
    const char* typed;
    std::optional<float> stored;
    bool reload;
  };
  // 2.0000001 lies within the tolerance of about 0.000002 around the 2 mm default and so counts as
  // the default. The same 2 typed in an inch project is far from 0.07874016 and is stored.
  const Case cases[] = {
      {Unit::Millimeter, std::nullopt, "2", std::nullopt, false},
      {Unit::Millimeter, std::nullopt, "2.0000001", std::nullopt, false},
      {Unit::Millimeter, std::nullopt, "2.5", 2.5f, true},
      {Unit::Inch, std::nullopt, "0.07874016", std::nullopt, false},
      {Unit::Inch, std::nullopt, "2", 2.0f, true},
      {Unit::Millimeter, 3.0f, "2", 2.0f, true},  // a project with its own keeps one
      {Unit::Millimeter, 3.0f, "3", 3.0f, false},
  };
  for (const Case& c : cases) {
    Project project;
    project.unit = c.unit;
    // Set before the popup is made, because the popup's text and the later test for a height of
    // its own both come from it.
    project.plunge_height = c.before;
    CncMotionSettings motion;
    ui_memory::UiMemory memory;
    EditHomePositionPopup popup = make_home_position_popup(project, core::settings::AppSettings{});
    popup.plunge_height = c.typed;
    const HomeSaveOutcome outcome = apply_home_position(popup, project, memory, motion);
    ASSERT_TRUE(outcome.saved) << c.typed;
    EXPECT_EQ(project.plunge_height, c.stored) << c.typed;
    EXPECT_EQ(outcome.reload_simulator, c.reload) << c.typed;
    // The limits stay untouched in every case, so any reload seen above comes from the plunge
    // height alone.
    EXPECT_FALSE(outcome.motion_changed) << c.typed;
  }
}

TEST(HomePositionPopup, ChangedSpeedLimitsGoIntoTheSettingsFileAndReload) {
  // Declared before `state`, so the directory object is destroyed after the manager that uses its
  // path.
  core::settings::testing::ConfigDir dir;
  state::StateManager state(dir.path());
  ui_memory::UiMemory memory;
  // The flag is shared by the whole process, so a request left by an earlier test must be cleared
  // first.
  simulator_reload_requested().store(false);

  // Only home X and Y: no settings file, no reload.
  EditHomePositionPopup popup = make_home_position_popup(state.store.project, state.settings);
  popup.home_x = "40";
  popup.home_y = "-20";
  const HomeSaveOutcome moved = save_home_position(popup, state, memory);
  EXPECT_TRUE(moved.saved);
  // The limits read back equal to the settings, so `save_settings` was never called and no file
  // appeared.
  EXPECT_FALSE(dir.has("settings.json"));
  EXPECT_FALSE(simulator_reload_requested().load());
  EXPECT_EQ(state.store.project.home_x, 40.0f);

  // The same popup is saved again. Its home texts still hold 40 and -20 and pass the checks once
  // more, leaving the speed as the only difference.
  popup.max_speed_z = "1200";
  EXPECT_TRUE(save_home_position(popup, state, memory).motion_changed);
  EXPECT_TRUE(dir.has("settings.json"));
  EXPECT_EQ(state.settings.cnc_motion.max_rate_z_mm_min, 1200.0f);
  // Reads the flag and clears it in one step, so no request is left for other tests.
  EXPECT_TRUE(simulator_reload_requested().exchange(false));
  // A second manager on the same directory has to get the value from the file, which shows that it
  // was written and not just held in memory.
  EXPECT_EQ(state::StateManager(dir.path()).settings.cnc_motion.max_rate_z_mm_min, 1200.0f);
}

// The Z fields of a laser project are hidden; values the user cannot see
// must not keep the window from saving.
TEST(HomePositionPopup, ALaserProjectChecksOnlyHomeXAndY) {
  // On a router project a home Z of 1 under a safe Z of 5, or a plunge height of -1, would each
  // stop the Save. Getting through shows that they are not checked here.
  Project project;
  project.machine_type = MachineType::LaserCutter;
  project.home_z = 1.0f;  // below safe Z 5
  project.plunge_height = -1.0f;
  CncMotionSettings motion;
  ui_memory::UiMemory memory;
  // The popup takes its laser flag from the project now, so the machine type has to be set before
  // this call.
  EditHomePositionPopup popup = make_home_position_popup(project, core::settings::AppSettings{});
  popup.max_speed_xy = "";  // not shown either
  popup.home_x = "15";
  const HomeSaveOutcome outcome = apply_home_position(popup, project, memory, motion);
  EXPECT_TRUE(outcome.saved);
  EXPECT_FALSE(popup.message.has_value());
  EXPECT_EQ(project.home_x, 15.0f);
  // The project's own Z values are written back as they were, bad or not.
  EXPECT_EQ(project.home_z, 1.0f);
  EXPECT_EQ(project.plunge_height, -1.0f);
  EXPECT_EQ(motion, CncMotionSettings{});

  // Home X and Y stay checked on a laser project. The blank Y fails although the Save before it
  // succeeded.
  popup.home_y = "";
  EXPECT_FALSE(apply_home_position(popup, project, memory, motion).saved);
  EXPECT_EQ(popup.message.value_or(""), "Home Y must be a number.");
}

// The speed limit flag and the number of rows must switch together with the width, since one call
// describes the whole window.
TEST(HomePositionPopup, ALaserWindowHasOnlyHomeXAndYAndIsNarrower) {
  const HomeLayout laser = home_layout(true);
  EXPECT_EQ(laser.width, 320.0f);
  EXPECT_EQ(laser.position_rows, (std::vector<std::string_view>{"Home X / Y"}));
  EXPECT_FALSE(laser.speed_limits);
  const HomeLayout router = home_layout(false);
  EXPECT_EQ(router.width, 380.0f);
  EXPECT_EQ(router.position_rows.size(), 4u);
  EXPECT_TRUE(router.speed_limits);
}

}  // namespace home_position_popup_tests
}  // namespace app::home_position_popup
