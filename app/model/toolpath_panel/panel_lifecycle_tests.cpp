/*
 * Exercises the lifecycle functions on a real UiMemory and ToolpathMap, without drawing a panel.
 * The tests of panel state seed keys under one shared panel id, call a function and look at which
 * keys are left. The defaults tests compare the records built for each unit and kind, and the
 * apply test runs a table of single changes against a base record. The closing tests share a
 * fixture, so a new toolpath and an edit close from the same starting state.
 */
#include "app/model/toolpath_panel/panel_lifecycle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace panel_lifecycle_tests {

using namespace app::toolpath_panel;
using core_types::units::Unit;
using Indices = std::vector<std::uint64_t>;

// Sharing one id carries nothing from test to test, since each builds its own UiMemory.
const Id kPanel = panel_id(5, Unit::Millimeter);

// Writes through the plain key string while the code reads its typed slot, so the tests also hold
// the two to the same key.
void request_edit(UiMemory& memory, const std::string& name) {
  memory.set<std::string>(Id("edit_toolpath_name"), name);
}

// Three requests in turn: one for the toolpath already current, one that leaves it, and one that
// comes back to a stored layer selection.
TEST(PendingEdit, ResetsToolTabsAndRestoresTheSelection) {
  UiMemory memory;
  ToolpathMap store;
  Toolpath b = Toolpath::new_for_unit("B", Unit::Millimeter);
  b.vector_selection_mode = "layers";
  b.vector_selected_layers = {1};
  b.shape_indices = {4, 2};
  store.insert({"B", b});
  // A tab other than the first, so that its removal can be seen.
  set_temp<std::size_t>(memory, kPanel, Temp::pocket_tool_tab, 1);
  set_temp<std::string>(memory, kPanel, Temp::current_toolpath, "B");
  request_edit(memory, "B");

  take_pending_edit(memory, kPanel, store);
  EXPECT_TRUE(memory.contains(temp_id(kPanel, Temp::pocket_tool_tab))) << "nothing pending for the current one";

  request_edit(memory, "A");
  store.insert({"A", Toolpath::new_for_unit("A", Unit::Millimeter)});
  // Set to "layers" beforehand, so the "manual" expected below can only come from A's record.
  memory.set(app::slots::vector_selection_mode, "layers");
  take_pending_edit(memory, kPanel, store);
  EXPECT_FALSE(memory.contains(temp_id(kPanel, Temp::pocket_tool_tab)));
  EXPECT_EQ(memory.get_or(app::slots::vector_selection_mode, ""), "manual");

  // take_pending_edit leaves the current name alone, so the test moves it by hand, as
  // begin_editing would; otherwise B would still count as current and the request would be passed
  // over.
  set_temp<std::string>(memory, kPanel, Temp::current_toolpath, "A");
  request_edit(memory, "B");
  take_pending_edit(memory, kPanel, store);
  EXPECT_EQ(memory.get_or(app::slots::vector_selection_mode, ""), "layers");
  // The cut order comes from B's shape_indices, in their stored order and unsorted.
  EXPECT_EQ(memory.get_or(app::slots::vector_layer_cut_order, {}), (Indices{4, 2}));
}

TEST(BeginEditing, SwitchingToolpathsRemovesTheSwitchSet) {
  UiMemory memory;
  // Without a request the result stays empty and no current toolpath is recorded.
  EXPECT_FALSE(begin_editing(memory, kPanel).edited_name);

  request_edit(memory, "A");
  BeginEditing first = begin_editing(memory, kPanel);
  EXPECT_EQ(first.edited_name, "A");
  // The current name was missing, which counts as a change even though no other toolpath was
  // replaced.
  EXPECT_TRUE(first.current_changed);
  // Two temps of the switch set and one outside it, so the switch to B shows both what goes and
  // what stays.
  set_temp<std::string>(memory, kPanel, Temp::name, "A");
  set_temp(memory, kPanel, Setting::laser_power, 50.0f);
  set_temp(memory, kPanel, Setting::lead_length, 4.0f);

  EXPECT_FALSE(begin_editing(memory, kPanel).current_changed) << "the same toolpath";
  EXPECT_TRUE(has_name_temp(memory, kPanel));

  request_edit(memory, "B");
  BeginEditing second = begin_editing(memory, kPanel);
  EXPECT_TRUE(second.current_changed);
  EXPECT_EQ(read_temp<std::string>(memory, kPanel, Temp::current_toolpath, ""), "B");
  EXPECT_FALSE(has_name_temp(memory, kPanel));
  EXPECT_FALSE(memory.contains(temp_id(kPanel, Setting::laser_power)));
  EXPECT_TRUE(memory.contains(temp_id(kPanel, Setting::lead_length))) << "leads are not in the switch set";
}

// The expected lengths are the millimetre ones over 25.4, such as 10 / 25.4 = 0.3937. Tolerances
// shrink with the values because float rounding does: near 0.0039 one float step is about 5e-10.
TEST(NewToolpathDefaults, InchEndMillInlay) {
  const Toolpath t = new_toolpath_defaults(ToolpathKind::end_mill_inlay, "Line", "Inlay 1", Unit::Inch);
  EXPECT_EQ(t.profile_type, app::toolpath_model::ProfileType::Pocket);
  ASSERT_TRUE(t.inlay);
  EXPECT_EQ(t.inlay->role, core::project_store::InlayRole::Pocket);
  EXPECT_NEAR(t.inlay->settings.pocket_depth, 0.11811024f, 1e-7f);
  EXPECT_NEAR(t.inlay->settings.glue_gap, 0.03937008f, 1e-8f);
  EXPECT_NEAR(t.inlay->settings.proud, 0.03937008f, 1e-8f);
  EXPECT_NEAR(t.inlay->settings.boundary_margin, 0.3937008f, 1e-7f);
  EXPECT_NEAR(t.inlay->settings.wall_clearance, 0.003937008f, 1e-9f);
  EXPECT_FALSE(t.is_vcarve());
}

TEST(NewToolpathDefaults, VbitInlayRestrictsDepth) {
  const Toolpath t = new_toolpath_defaults(ToolpathKind::vbit_inlay, "Line", "Inlay 1", Unit::Millimeter);
  EXPECT_TRUE(t.is_vcarve());
  EXPECT_TRUE(t.restrict_depth_enabled);
  ASSERT_TRUE(t.inlay);
  // Exact comparison works because the millimetre factor is 1.0f, which leaves the products
  // unrounded.
  EXPECT_EQ(t.inlay->settings.pocket_depth, 3.0f);
  EXPECT_EQ(t.inlay->settings.boundary_margin, 10.0f);
  // The plain V-carve uses the same factory but skips the inlay step, so it must come out without
  // one.
  const Toolpath plain = new_toolpath_defaults(ToolpathKind::vcarve, "Line", "V 1", Unit::Millimeter);
  EXPECT_FALSE(plain.inlay);
}

TEST(NewToolpathDefaults, InchLaserOperation) {
  const Toolpath mm = new_toolpath_defaults(ToolpathKind::laser_line, "Fill", "Fill 1", Unit::Millimeter);
  const Toolpath in = new_toolpath_defaults(ToolpathKind::laser_line, "Fill", "Fill 1", Unit::Inch);
  EXPECT_TRUE(in.is_laser());
  EXPECT_EQ(in.laser_ui_operation, "Fill");
  EXPECT_EQ(in.laser_tab_size, 0.02f);
  EXPECT_EQ(in.laser_tab_spacing, 2.0f);
  // Exact equality holds because both sides divide the same default by the same 25.4f.
  EXPECT_EQ(in.cut_speed, mm.cut_speed / 25.4f);
  EXPECT_EQ(in.travel_speed, mm.travel_speed / 25.4f);
  EXPECT_EQ(in.laser_raster_line_spacing, mm.laser_raster_line_spacing / 25.4f);
  EXPECT_EQ(in.pocket_finishing_allowance, 0.019685f);
  // Shows that the inch tab size is a figure of its own: 0.5 / 25.4 would give about 0.0197, not
  // 0.02.
  EXPECT_EQ(mm.laser_tab_size, 0.5f);
}

TEST(NewToolpathDefaults, KindsBuildTheirToolpath) {
  EXPECT_TRUE(new_toolpath_defaults(ToolpathKind::drill, "Line", "D", Unit::Millimeter).is_drill());
  EXPECT_TRUE(new_toolpath_defaults(ToolpathKind::fluting, "Line", "F", Unit::Millimeter).is_fluting());
  const Toolpath profile = new_toolpath_defaults(ToolpathKind::profile, "Line", "Profile 1", Unit::Inch);
  // Comparing whole records proves that the profile kind adds nothing to what new_for_unit builds.
  Toolpath expected = Toolpath::new_for_unit("Profile 1", Unit::Inch);
  expected.creation_order = profile.creation_order;  // each toolpath numbered anew
  EXPECT_EQ(profile, expected);
}

// The start point is copied separately because apply_profile_settings reads it from the two outer
// fields, not from `settings`.
ProfileApplyValues values_of(const Toolpath& t) {
  ProfileApplyValues v;
  v.start_point_index = t.start_point_index;
  v.start_point_mid_edge = t.start_point_mid_edge;
  v.settings = t;
  return v;
}

TEST(ProfileApply, TolerancesPerField) {
  Toolpath base = Toolpath::new_for_unit("P", Unit::Millimeter);
  base.lead_length = 10.0f;
  base.cnc_tab_length = 10.0f;
  struct Case {
    const char* label;
    void (*change)(ProfileApplyValues&);
    bool changed;
  };
  // Near 10 a float step is about 1e-6, so these literals land close to what they say. 10.000005
  // is 5e-6 off and stays within the lead's 1e-5, while 10.00002 is past it. The tab length's 2e-6
  // would pass under the lead's tolerance but exceeds its own 1e-6. A NaN difference is not
  // greater than any tolerance, so the old length has to survive.
  const Case cases[] = {
      {"nothing differs", [](ProfileApplyValues&) {}, false},
      {"lead length within 1e-5", [](ProfileApplyValues& v) { v.settings.lead_length = 10.000005f; }, false},
      {"lead length beyond 1e-5", [](ProfileApplyValues& v) { v.settings.lead_length = 10.00002f; }, true},
      {"tab length beyond 1e-6", [](ProfileApplyValues& v) { v.settings.cnc_tab_length = 10.000002f; }, true},
      {"lead length not a number",
       [](ProfileApplyValues& v) { v.settings.lead_length = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"start point", [](ProfileApplyValues& v) { v.start_point_index = 3; }, true},
      {"tab count", [](ProfileApplyValues& v) { v.settings.cnc_tab_count = 7; }, true},
      {"ramp mode", [](ProfileApplyValues& v) { v.settings.ramp_mode = app::toolpath_model::RampMode::Ramp; }, true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row, so one row's change cannot hide or cause another's.
    Toolpath target = base;
    ProfileApplyValues v = values_of(base);
    c.change(v);
    EXPECT_EQ(apply_profile_settings(v, target), c.changed) << c.label;
    if (c.changed) {
      EXPECT_EQ(values_of(target).start_point_index, v.start_point_index) << c.label;
      EXPECT_EQ(target.lead_length, v.settings.lead_length) << c.label;
      EXPECT_EQ(target.cnc_tab_length, v.settings.cnc_tab_length) << c.label;
      EXPECT_EQ(target.cnc_tab_count, v.settings.cnc_tab_count) << c.label;
    } else {
      // Checked against the base value and not against `v`, which in these rows may hold a
      // slightly different length or NaN.
      EXPECT_EQ(target.lead_length, 10.0f) << c.label;
    }
  }
}

// GoogleTest builds a new fixture object for each test, so the draft erased in one is back in the
// next.
struct ClosingFixture : ::testing::Test {
  UiMemory memory;
  ToolpathMap store;
  void SetUp() override {
    store.insert({"Profile 1", Toolpath::new_for_unit("Profile 1", Unit::Millimeter)});
    store.insert({"Profile 2", Toolpath::new_for_unit("Profile 2", Unit::Millimeter)});
    // The draft name points at a toolpath that is in the store, so whether it survives depends
    // only on the edited name passed to the close.
    memory.set<std::string>(Id("live_draft_toolpath_name"), "Profile 2");
    memory.set(app::slots::vector_selection_mode, "layers");
    memory.set(app::slots::vector_selected_layers, {1});
    memory.set(app::slots::vector_layer_cut_order, {3});
    memory.set<bool>(app::slots::vcarve_unsupported_selection, true);
    memory.set<Indices>(app::slots::vcarve_blocked_open_lines, {2});
    memory.set(app::slots::toolpath_panel_is_vcarve, true);
    // The tool diameter belongs to what the close removes; the lead length is there to be left for
    // the next panel.
    set_temp(memory, kPanel, ToolSetting::diameter, 6.0f);
    set_temp(memory, kPanel, Setting::lead_length, 6.0f);
  }
  void expect_common_close() {
    EXPECT_EQ(memory.get_or(app::slots::vector_selection_mode, ""), "manual");
    // The fallback {9} tells the cases apart: a missing key would return it and fail, so the list
    // must be present and empty.
    EXPECT_TRUE(memory.get_or(app::slots::vector_selected_layers, {9}).empty());
    EXPECT_TRUE(memory.get_or(app::slots::vector_layer_cut_order, {9}).empty());
    EXPECT_FALSE(memory.contains(app::slots::vcarve_unsupported_selection));
    EXPECT_FALSE(memory.contains(app::slots::vcarve_blocked_open_lines));
    EXPECT_FALSE(memory.contains(app::slots::toolpath_panel_is_vcarve));
    EXPECT_FALSE(memory.contains(temp_id(kPanel, ToolSetting::diameter)));
    EXPECT_TRUE(memory.contains(temp_id(kPanel, Setting::lead_length)));
    // Holds for an edit as well, where the draft's name is dropped without touching the store.
    EXPECT_FALSE(memory.contains(Id("live_draft_toolpath_name")));
  }
};

// No edited name means a new toolpath: its draft goes, the other stored toolpath stays, and the
// erase is what sets the updated mark.
TEST_F(ClosingFixture, NewToolpathTakesItsLiveDraftOut) {
  run_closing_sequence(memory, kPanel, {}, std::nullopt, store);
  EXPECT_FALSE(store.contains("Profile 2"));
  EXPECT_TRUE(store.contains("Profile 1"));
  EXPECT_TRUE(memory.get_or(app::slots::toolpaths_updated, false));
  expect_common_close();
}

// The draft slot names the edited toolpath itself, the case in which erasing by that name would
// lose stored work.
TEST_F(ClosingFixture, EditNeverRemovesAStoredToolpath) {
  run_closing_sequence(memory, kPanel, {}, std::string("Profile 2"), store);
  EXPECT_TRUE(store.contains("Profile 2"));
  // Tests for the key's absence, not for false: nothing was erased, so the refresh never ran.
  EXPECT_FALSE(memory.contains(app::slots::toolpaths_updated));
  expect_common_close();
}

// The first two calls run on empty memory and only have to return; the third shows that a key
// which does exist is removed.
TEST(ClearVcarveKeys, MissingKeysAreFine) {
  UiMemory memory;
  clear_vcarve_unsupported_selection(memory);
  clear_vcarve_blocked_open_lines(memory);
  memory.set<bool>(app::slots::vcarve_unsupported_selection, true);
  clear_vcarve_unsupported_selection(memory);
  EXPECT_FALSE(memory.contains(app::slots::vcarve_unsupported_selection));
}

}  // namespace panel_lifecycle_tests
