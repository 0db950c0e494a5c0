/*
 * Exercises the tab rules with plain values: a test edits a panel state, gathers the outcome in a
 * TabEdits, and lets a finish function carry it into the interface memory and the toolpath store.
 * The CNC tests build their own state, while the laser tests that reach the store share a fixture
 * with a counting G-code service. Some tests call a finish function more than once on the same
 * memory and store, so later expectations depend on what the earlier calls left behind.
 */
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_panel/tabs_section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "core/document/project/project.hpp"

namespace tabs_section_tests {

using namespace app::toolpath_panel;
using core_types::units::Unit;

// The fixed text lets a test recognise G-code that came from this service, and a count of 0 proves
// that nothing was generated.
struct CountingLaser : FrameServices {
  int calls = 0;
  std::string laser_gcode(const Toolpath&, const core::project_store::Project&) override {
    ++calls;
    return "G1 X1 S200";
  }
};

TEST(TabsSection, EnteredCountsAreHeldToTheirRanges) {
  struct Case {
    std::int32_t typed;
    std::int32_t count;
    std::int32_t limit;
  };
  // The two ranges differ only at the bottom: 0 is a valid count of tabs per shape, but as an
  // upper limit it is raised to 1. At the top both stop at 100, so 150 becomes 100 twice.
  const Case cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {40, 40, 40}, {150, 100, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(entered_tab_count(c.typed), c.count) << c.typed;
    EXPECT_EQ(entered_max_tab_count(c.typed), c.limit) << c.typed;
  }
}

TEST(TabsSection, PlacementFollowsTheEnableSwitchAndTheAutoManualChoice) {
  app::ui_memory::UiMemory memory;
  // Never written: on exactly while tabs are on and placed by hand.
  EXPECT_TRUE(read_cnc_tab_place_active(memory, true, false));
  // With nothing written in memory, automatic placement or disabled tabs is each enough to keep
  // placement off.
  EXPECT_FALSE(read_cnc_tab_place_active(memory, true, true));
  EXPECT_FALSE(read_cnc_tab_place_active(memory, false, false));
  EXPECT_TRUE(read_laser_tab_place_active(memory, true, false));
  EXPECT_FALSE(read_laser_tab_place_active(memory, false, false));

  PanelFrameState s;
  ToolpathMap store;
  s.values.cnc_tabs_enabled = true;
  s.values.cnc_tab_auto = true;
  // The members are changed, cleared and place_active, in that order. Placement starts off here
  // because tabs are automatic, so the later true can only come from choosing Manual.
  TabEdits edits{false, false, read_cnc_tab_place_active(memory, true, true)};
  choose_automatic(cnc_tab_fields(s), edits, false);
  EXPECT_FALSE(s.values.cnc_tab_auto);
  EXPECT_TRUE(edits.place_active) << "Manual starts with canvas selection on";
  EXPECT_TRUE(edits.changed);
  // Switching to Manual turns placement on but adds no points; the count comes from the working
  // toolpath's own list.
  EXPECT_EQ(tabs_placed_text(s.toolpath.cnc_tabs_manual.size()), "0 tab(s) placed");

  set_tabs_enabled(cnc_tab_fields(s), edits, false);
  EXPECT_FALSE(edits.place_active);
  // Hands the ended placement to the memory, which the read for the next frame then consults.
  finish_cnc_tabs_group(memory, s, store, edits);

  // On again: placement stays off until Manual is chosen again.
  TabEdits next{false, false, read_cnc_tab_place_active(memory, s.values.cnc_tabs_enabled, s.values.cnc_tab_auto)};
  // Tabs are now on and still manual, a combination that would give true on an unwritten memory.
  // Enabling must therefore leave the flag in the edits alone rather than work it out again.
  set_tabs_enabled(cnc_tab_fields(s), next, true);
  EXPECT_TRUE(s.values.cnc_tabs_enabled);
  EXPECT_FALSE(next.place_active);
  EXPECT_TRUE(next.changed);

  // Picking the option already chosen changes nothing.
  TabEdits same{};
  // The state still holds Manual and tabs per shape from the steps above, so both picks repeat the
  // current value. Reporting a change here would cause a needless write to the stored toolpath.
  choose_automatic(cnc_tab_fields(s), same, false);
  choose_by_spacing(cnc_tab_fields(s), same, false);
  EXPECT_FALSE(same.changed);
}

TEST(TabsSection, ATabEditReachesTheStoredToolpathButNotAStoreWithoutIt) {
  app::ui_memory::UiMemory memory;
  PanelFrameState s;
  s.name = "Profile 1";
  Toolpath stored = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  // The working toolpath is copied from this one, so both hold the same two points; only the panel
  // values below differ from what is stored.
  stored.cnc_tabs_manual = {{1.0f, 2.0f}, {3.0f, 4.0f}};
  s.toolpath = stored;
  s.values.cnc_tabs_enabled = true;
  s.values.cnc_tab_length = 7.5f;
  s.values.cnc_tab_max_count = 3;

  // A new toolpath: the store stays as it was.
  ToolpathMap empty;
  // No edited name is set, so the toolpath counts as new. The canvas key is still written, taken
  // from the panel's name, although the store gains no entry.
  finish_cnc_tabs_group(memory, s, empty, TabEdits{true, false, false});
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(memory.get(app::slots::cnc_tab_toolpath_key), "Profile 1");

  // An edited one takes the settings in the same frame.
  ToolpathMap store;
  store.insert({"Profile 1", stored});
  // From here the state names the stored entry as the one being edited, which is what lets the
  // same edit reach the store.
  s.edited_name = "Profile 1";
  s.toolpath_key = "Profile 1";
  finish_cnc_tabs_group(memory, s, store, TabEdits{true, false, false});
  EXPECT_FLOAT_EQ(store.at("Profile 1").cnc_tab_length, 7.5f);
  EXPECT_EQ(store.at("Profile 1").cnc_tab_max_count, 3u);
  // Copying the settings must not disturb the points placed by hand; only the cleared flag removes
  // them.
  EXPECT_EQ(store.at("Profile 1").cnc_tabs_manual.size(), 2u);

  // Clearing has to empty both the stored toolpath and the working copy. With only one of them
  // emptied, the two would disagree about the placed points.
  finish_cnc_tabs_group(memory, s, store, TabEdits{true, true, true});
  EXPECT_TRUE(store.at("Profile 1").cnc_tabs_manual.empty());
  EXPECT_TRUE(s.toolpath.cnc_tabs_manual.empty());
  EXPECT_EQ(memory.get(app::slots::cnc_tab_place_active), true);
}

TEST(TabsSection, StartPointPickingEndsWhenCanvasSelectionIsSwitchedOn) {
  app::ui_memory::UiMemory memory;
  memory.set(app::slots::start_point_select_active, true);
  memory.set(app::slots::start_point_optimize_active, true);
  // A hovered anchor is left in memory together with both picking modes, to show that ending the
  // picking drops the hover as well.
  memory.set(app::slots::hovered_start_anchor, app::start_point_selection::HoveredAnchor{"Profile 1", 0, 2, false});
  end_start_point_picking(memory);
  EXPECT_EQ(memory.get(app::slots::start_point_select_active), false);
  EXPECT_EQ(memory.get(app::slots::start_point_optimize_active), false);
  // The two modes are written as false, but the hover is removed altogether, so readers must
  // expect the slot to be absent.
  EXPECT_FALSE(memory.contains(app::slots::hovered_start_anchor));
}

TEST(TabsSection, LaserLengthsAreShownAndTypedInMillimetres) {
  struct Case {
    Unit unit;
    float stored;
    float shown;
  };
  // Here the second value is the stored length and the third the millimetres shown: 0.1 inch times
  // 25.4 gives 2.54.
  const Case shown[] = {{Unit::Inch, 0.1f, 2.54f}, {Unit::Inch, 0.01f, 0.254f}, {Unit::Millimeter, 0.5f, 0.5f}};
  for (const Case& c : shown) EXPECT_NEAR(laser_length_shown_mm(c.stored, c.unit), c.shown, 1e-5f) << c.stored;

  // The same struct is used the other way round: the second value is the typed millimetres and the
  // third the expected length in the project unit. Typing 5 in an inch project gives 5 / 25.4 =
  // 0.19685, while -1 and NaN both end at 0.
  const Case typed[] = {{Unit::Inch, 5.0f, 0.19685f},
                        {Unit::Inch, 0.5f, 0.019685f},
                        {Unit::Millimeter, 5.0f, 5.0f},
                        {Unit::Millimeter, -1.0f, 0.0f},
                        {Unit::Inch, std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const Case& c : typed) EXPECT_NEAR(laser_length_entered_mm(c.stored, c.unit), c.shown, 1e-6f) << c.stored;
}

TEST(TabsSection, TabPowerWarnsOnlyAtOrAboveTheCutsPower) {
  // Equal powers already warn, so 80 against 80 gives the text while 79.9 against 80 gives none.
  EXPECT_EQ(tab_power_warning(80.0f, 80.0f),
            "\u26a0 Tab power is at or above Max Power (80.0%): tabs burn at the cut's power and will not hold the "
            "part.");
  EXPECT_TRUE(tab_power_warning(95.5f, 40.0f).has_value());
  EXPECT_FALSE(tab_power_warning(79.9f, 80.0f).has_value());
  EXPECT_FALSE(tab_power_warning(0.0f, 80.0f).has_value());
  // A tab power of 0 is exempt before the comparison; otherwise 0 against 0 would count as equal
  // and warn.
  EXPECT_FALSE(tab_power_warning(0.0f, 0.0f).has_value());
}

// Starts as a new laser Line with no selection and no edited name. Each test sets what it needs on
// top: a selection leads to the live draft, an edited name to the stored toolpath.
struct LaserTabsFixture : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  ToolpathMap store;
  CountingLaser services;
  PanelFrameState s;

  void SetUp() override {
    s.project = &project;
    s.toolpath = Toolpath::new_laser("Line 1", "Line");
    s.name = "Line 1";
    s.laser_operation = "Line";
    s.values.laser_tabs_enabled = true;
    s.values.laser_tab_size = 2.0f;
  }
  // A flag that was never written reads as false, so untouched memory counts as not updated.
  bool updated() const { return memory.get_or(app::slots::toolpaths_updated, false); }
};

TEST_F(LaserTabsFixture, ANewLineWithoutSelectionStoresNoDraft) {
  // A change without selected shapes still raises the update flag and writes the canvas keys, but
  // there is nothing to build a draft from, so no G-code is requested.
  finish_laser_tabs_group(memory, s, store, services, TabEdits{true, false, true});
  EXPECT_TRUE(updated());
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(services.calls, 0);
  EXPECT_EQ(memory.get(app::slots::laser_tab_place_active), true);
  EXPECT_EQ(memory.get(app::slots::laser_tab_toolpath_key), "Line 1");
}

TEST_F(LaserTabsFixture, NothingChangedLeavesTheStoreAndTheUpdateFlagAlone) {
  // The selection is set on purpose: a draft would be possible, so the missing change is the only
  // reason that none appears.
  s.panel_selection = {0};
  finish_laser_tabs_group(memory, s, store, services, TabEdits{false, false, false});
  EXPECT_FALSE(updated());
  EXPECT_TRUE(store.empty());
}

TEST_F(LaserTabsFixture, TheDraftKeepsPlacedBridgesUntilTheyAreCleared) {
  s.panel_selection = {0, 2};
  Toolpath earlier = s.toolpath;
  // The bridge exists only in the stored draft, not in the working toolpath. If it survives the
  // rebuild, it must have been carried over from the store.
  earlier.laser_tabs_manual = {{5.0f, 5.0f}};
  // Neighbours on both sides reveal whether replacing the draft moves it: it has to stay second,
  // not go to the end.
  store.insert({"Other", Toolpath::new_laser("Other", "Line")});
  store.insert({"Line 1", earlier});
  store.insert({"Last", Toolpath::new_laser("Last", "Line")});

  finish_laser_tabs_group(memory, s, store, services, TabEdits{true, false, false});
  const Toolpath& draft = store.at("Line 1");
  EXPECT_EQ(draft.laser_tabs_manual.size(), 1u);
  EXPECT_FLOAT_EQ(draft.laser_tab_size, 2.0f);
  EXPECT_EQ(draft.shape_indices, (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(std::string(draft.gcode.view()), "G1 X1 S200");
  EXPECT_EQ(std::next(store.begin())->first, "Line 1") << "the draft keeps its place";
  EXPECT_EQ(memory.get(app::slots::live_draft_toolpath_name), "Line 1");
  EXPECT_TRUE(updated());

  // Without the cleared flag the bridge would be carried over again, as in the first call.
  finish_laser_tabs_group(memory, s, store, services, TabEdits{true, true, true});
  EXPECT_TRUE(store.at("Line 1").laser_tabs_manual.empty());
}

TEST_F(LaserTabsFixture, AnEditedLineTakesTabEditsAndClearingAtOnce) {
  Toolpath stored = s.toolpath;
  stored.laser_tabs_manual = {{1.0f, 1.0f}, {2.0f, 2.0f}};
  s.toolpath.laser_tabs_manual = stored.laser_tabs_manual;
  store.insert({"Line 1", stored});
  // Naming the edited entry sends the edits to the stored toolpath instead of a live draft.
  s.edited_name = "Line 1";
  s.toolpath_key = "Line 1";
  s.values.laser_tab_power_pct = 12.0f;
  EXPECT_EQ(laser_manual_tab_count(s, store), 2u);

  // The settings are copied into the entry, its two bridges stay, and the G-code service is not
  // called.
  finish_laser_tabs_group(memory, s, store, services, TabEdits{true, false, false});
  EXPECT_FLOAT_EQ(store.at("Line 1").laser_tab_power_pct, 12.0f);
  EXPECT_EQ(store.at("Line 1").laser_tabs_manual.size(), 2u);
  EXPECT_EQ(services.calls, 0) << "an edited toolpath is not regenerated here";

  finish_laser_tabs_group(memory, s, store, services, TabEdits{true, true, false});
  EXPECT_TRUE(store.at("Line 1").laser_tabs_manual.empty());
  EXPECT_TRUE(s.toolpath.laser_tabs_manual.empty());
  // The count reads the stored entry under the store key, so it drops to 0 in the same frame as
  // the clearing.
  EXPECT_EQ(laser_manual_tab_count(s, store), 0u);
}

}  // namespace tabs_section_tests
