#include "app/model/toolpath_panel/panel_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/testing/setting_nudge.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/save_baselines.hpp"
#include "app/model/toolpath_panel/tabs_section.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/json/record.hpp"

namespace panel_settings_tests {

using namespace app::toolpath_panel;
using app::toolpath_model::CncTabStyle;
using app::toolpath_model::kLaserLineKind;
using app::toolpath_model::kProfileKind;
using app::toolpath_model::setting_row;
using app::toolpath_model::SettingRow;
using app::toolpath_model::UnitRule;
using core_types::units::Unit;
namespace ps = core::project_store;

bool in_working_toolpath(const SettingRow& row) { return row.panel.shown == Shown::working; }

// Calls `fn` with the row's frame value: its record field in the frame's
// values, or in the frame's working toolpath.
template <class State, class Fn>
void with_frame_value(const SettingRow& row, State& s, Fn&& fn) {
  std::visit([&](auto record) { fn((in_working_toolpath(row) ? s.toolpath : s.values).*record); },
             setting_row(row.setting).field);
}

// The frame value of the row moved off what it holds.
void change(const SettingRow& row, PanelFrameState& s) {
  with_frame_value(row, s, [](auto& value) { app::toolpath_model::testing::nudge(value); });
}

// The record's value of the row as the frame shows it.
template <class F>
F frame_value_of(const SettingRow& row, const Toolpath& t) {
  F shown{};
  std::visit(
      [&]<class R>(R Toolpath::*field) {
        if constexpr (std::is_convertible_v<R, F>) shown = static_cast<F>(t.*field);
      },
      setting_row(row.setting).field);
  return shown;
}

// Whether the frame value of the row equals the record's.
bool frame_shows(const SettingRow& row, const PanelFrameState& s, const Toolpath& t) {
  bool shows = false;
  with_frame_value(row, s, [&]<class V>(const V& value) { shows = value == frame_value_of<V>(row, t); });
  return shows;
}

struct SettingsTable : ::testing::Test {
  app::ui_memory::UiMemory memory;
  ps::Project project;
  FrameServices services;
  PanelFrame frame;
  ToolpathMap store;

  void SetUp() override {
    project.drawing().add_shape(core::drawing::Shape("rect", 0, core::drawing::Square{}), project.undo_manager());
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
    frame.panel_selection = {0};
  }
  // The toolpath of the kind a row belongs to, as stored: the clearing,
  // entry, depth and direction settings are a pocket's, which checks them
  // all for unsaved changes; it ramps and has a lead-in, so that their lengths count. A
  // laser operation holds the travel feed its frame shows.
  Toolpath stored_for(const SettingRow& row) const {
    const app::toolpath_model::SettingKinds kinds = setting_row(row.setting).kinds;
    Toolpath t = (kinds & app::toolpath_model::kLaserImageKind) != 0 ? Toolpath::new_laser("Image 1", "Image")
                 : (kinds & (app::toolpath_model::kLaserKind | app::toolpath_model::kLaserOperationKind)) != 0
                     ? Toolpath::new_laser("Fill 1", "Fill")
                 : (kinds & kLaserLineKind) != 0 ? Toolpath::new_laser("Line 1", "Line")
                 : (kinds & (kProfileKind | app::toolpath_model::kProfileSideKind)) != 0
                     ? Toolpath::new_for_unit("Profile 1", Unit::Millimeter)
                 : (kinds & app::toolpath_model::kDrillKind) != 0
                     ? Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter)
                 : (kinds & app::toolpath_model::kFlutingKind) != 0
                     ? Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter)
                 : (kinds & app::toolpath_model::kVCarveCutKind) != 0
                     ? Toolpath::new_vcarve_for_unit("V-Carve 1", Unit::Millimeter)
                     : Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
    if (t.name == "Pocket 1") {
      t.profile_type = app::toolpath_model::ProfileType::Pocket;
      t.ramp_mode = app::toolpath_model::RampMode::Zigzag;
      t.lead_in_enabled = true;
    }
    // A laser frame starts with this travel feed, whatever the toolpath holds.
    if (t.is_laser()) t.travel_speed = 6000.0f;
    if (!t.is_laser()) {
      t.tool = ToolInfo::new_for_unit(Unit::Millimeter);
      t.tool.name = "6mm End Mill";
      t.finish_depth = 3.0f;
    }
    t.shape_indices = {0};
    return t;
  }
  // The first frame of an edit of `stored`.
  PanelFrameState edit(const Toolpath& stored) {
    store.insert_or_assign(stored.name, stored);
    frame.edited_name = stored.name;
    frame.kind = app::toolpath_model::kind_of(stored);
    return build_frame_state(memory, frame, stored, project, services);
  }
  // The first frame of an edit of `stored` with the row's value changed.
  PanelFrameState changed(const SettingRow& row, const Toolpath& stored) {
    PanelFrameState s = edit(stored);
    change(row, s);
    return s;
  }
};

TEST_F(SettingsTable, EveryRowReachesTheProjectFileAndBack) {
  for (const SettingRow& row : app::toolpath_model::setting_table()) {
    const Toolpath before = stored_for(row);
    const PanelFrameState s = changed(row, before);

    Toolpath saved = before;
    copy_settings(s, saved, row.kinds);
    EXPECT_FALSE(frame_shows(row, s, before)) << row.key << " did not change";
    EXPECT_TRUE(frame_shows(row, s, saved)) << row.key << " did not reach the record";

    const ps::Toolpath stored = app::toolpath_model::project_toolpath_from_ui(saved);
    const auto text = core_types::json::to_text(stored);
    ASSERT_TRUE(text.ok()) << row.key;
    const auto read = core_types::json::from_text<ps::Toolpath>(text.value());
    ASSERT_TRUE(read.ok()) << row.key;
    const Toolpath reopened = app::toolpath_model::sidebar_toolpath_from_project(saved.name, read.value(), project);
    EXPECT_TRUE(frame_shows(row, s, reopened)) << row.key << " did not come back from the file";

    // No other setting moved: with this one put back, the toolpath is as it was.
    std::visit([&](auto field) { saved.*field = before.*field; }, row.field);
    EXPECT_EQ(saved, before) << row.key;
  }
}

// Every row marks the edited toolpath as changed, but for the rows its kind
// does not ask about on leaving.
TEST_F(SettingsTable, EveryRowMarksTheEditedToolpathAsChanged) {
  for (const SettingRow& row : app::toolpath_model::setting_table()) {
    PanelFrameState s = edit(stored_for(row));
    ASSERT_FALSE(settings_differ(s, memory, store)) << row.key << ": the first frame already differs";
    change(row, s);
    EXPECT_EQ(settings_differ(s, memory, store), (row.kinds & ~row.panel.unchecked) != 0) << row.key;
  }
}

// A row kept in a temp comes back from it in the next frame; a row shown at
// its unit's default starts there again, and one the frame finds by its own
// rule is found again (the start point of the selected square).
TEST_F(SettingsTable, EveryRowIsKeptInItsPanelTempAndReadBack) {
  for (const SettingRow& row : app::toolpath_model::setting_table()) {
    const Toolpath stored = stored_for(row);
    const PanelFrameState first = edit(stored);
    PanelFrameState s = first;
    change(row, s);
    write_setting_temps(memory, frame.panel, s);
    const PanelFrameState next = build_frame_state(memory, frame, stored, project, services);
    Toolpath shown = stored;
    copy_settings(next, shown, row.kinds);
    const bool kept =
        row.panel.temp.has_value() && row.panel.shown != Shown::unit_default && row.panel.shown != Shown::found;
    EXPECT_TRUE(frame_shows(row, kept ? s : first, shown)) << row.key;
  }
}

void change(const app::toolpath_model::ToolSettingRow& row, ToolInfo& tool) {
  std::visit([&](auto field) { app::toolpath_model::testing::nudge(tool.*field); }, row.field);
}

// A tool picked for a new toolpath is kept in the tool temps, and each value
// with a temp comes back into the rebuilt working record's tool; the others
// stay that tool's own. A changed value of the frame's tool marks an edited
// toolpath of every router kind as changed.
TEST_F(SettingsTable, EveryToolRowIsKeptInItsTempAndMarksTheEditChanged) {
  ToolInfo own = ToolInfo::new_for_unit(Unit::Millimeter);
  own.manufacturer = "Maker";
  for (const PanelToolRow& row : panel_tool_table()) {
    const app::toolpath_model::ToolSettingRow& tool = app::toolpath_model::tool_setting_row(row.setting);
    ToolInfo picked = ToolInfo::new_for_unit(Unit::Millimeter);
    picked.name = "Cutter";
    change(tool, picked);
    write_tool_group(memory, frame.panel, picked);
    ToolInfo restored = own;
    restore_persisted_sidebar_tool(memory, frame.panel, restored, ToolInfo::new_for_unit(Unit::Millimeter));
    std::visit([&](auto field) { EXPECT_EQ(restored.*field, (row.temp ? picked : own).*field) << tool.key; },
               tool.field);

    Toolpath profile = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
    Toolpath pocket = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
    pocket.profile_type = app::toolpath_model::ProfileType::Pocket;
    const Toolpath stored[] = {profile,
                               pocket,
                               Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter),
                               Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter),
                               Toolpath::new_vcarve_for_unit("V-Carve 1", Unit::Millimeter)};
    for (Toolpath t : stored) {
      t.tool.name = "Cutter";
      t.finish_depth = 3.0f;
      t.shape_indices = {0};
      store.insert_or_assign(t.name, t);
      frame.edited_name = t.name;
      frame.kind = app::toolpath_model::kind_of(t);
      PanelFrameState s = build_frame_state(memory, frame, t, project, services);
      ASSERT_FALSE(settings_differ(s, memory, store)) << t.name << ": the first frame already differs";
      change(tool, s.tool);
      EXPECT_TRUE(settings_differ(s, memory, store)) << tool.key << " of " << t.name;
    }
  }
}

// The rows agree with the temp table, which keeps its own order for the
// panel memory: the same key, scaled on a unit change exactly when the
// setting is in the project unit, and only those fall back to the unit's
// default.
TEST(SettingsTableRows, KeysAndCarryRulesAgreeWithTheTempTable) {
  for (const SettingRow& row : app::toolpath_model::setting_table()) {
    // A default that differs between the units is a length's.
    if (row.panel.fallback.mm != row.panel.fallback.inch) {
      EXPECT_EQ(row.unit, UnitRule::project_unit) << row.key;
    }
    if (!row.panel.temp) {
      // Kept in no temp: none of the panel's is named after it.
      for (const TempSpec& temp : temp_table()) EXPECT_NE(temp.key, row.key);
      continue;
    }
    const TempSpec& temp = temp_row(row.setting);
    EXPECT_EQ(temp.key, row.key);
    // The fluting's temp scales its ramp length alone.
    const bool scaled = temp.carry == Carry::scale || temp.carry == Carry::fluting;
    EXPECT_EQ(scaled, row.unit == UnitRule::project_unit) << row.key;
  }
}

TEST(SettingsTableRows, EachRowHasItsOwnTempAndFields) {
  const auto rows = app::toolpath_model::setting_table();
  for (std::size_t a = 0; a < rows.size(); ++a) {
    for (std::size_t b = a + 1; b < rows.size(); ++b) {
      const std::string_view key = setting_row(rows[a].setting).key;
      if (rows[a].panel.temp && rows[b].panel.temp) {
        EXPECT_NE(temp_id(Id("panel"), rows[a].setting), temp_id(Id("panel"), rows[b].setting)) << key;
      }
      EXPECT_NE(setting_row(rows[a].setting).field, setting_row(rows[b].setting).field) << key;
    }
  }
}

// The tool rows kept in temps agree with the temp table likewise: the same
// key, scaled on a unit change exactly when in the project unit, the inch
// flag set to the new unit, the rest copied.
// What the tool temps leave out: a restored tool keeps its own maker,
// number and group flag.
constexpr std::array kToolKeptInNoTemp{app::toolpath_model::ToolSetting::manufacturer,
                                       app::toolpath_model::ToolSetting::tool_number,
                                       app::toolpath_model::ToolSetting::is_group};

TEST(SettingsTableRows, ToolRowsAgreeWithTheTempTable) {
  std::vector<std::string_view> used;
  for (const PanelToolRow& row : panel_tool_table()) {
    const app::toolpath_model::ToolSettingRow& tool = app::toolpath_model::tool_setting_row(row.setting);
    const bool left_out =
        std::find(kToolKeptInNoTemp.begin(), kToolKeptInNoTemp.end(), row.setting) != kToolKeptInNoTemp.end();
    EXPECT_EQ(row.temp.has_value(), !left_out) << tool.key;
    if (!row.temp) continue;
    EXPECT_EQ(std::count(used.begin(), used.end(), tool.key), 0) << tool.key;
    used.push_back(tool.key);
    const TempSpec& temp = temp_row(row.setting);
    EXPECT_EQ(temp.key, tool.key);
    // Of a type the unit change can carry.
    EXPECT_NE(temp.type, TempType::record) << tool.key;
    const Carry expected = tool.unit == UnitRule::project_unit ? Carry::scale
                           : tool.unit == UnitRule::inch_flag  ? Carry::new_unit
                                                               : Carry::copy;
    EXPECT_EQ(temp.carry, expected) << tool.key;
  }
}

// The tab groups' widgets edit the frame values the rows name.
TEST(SettingsTableRows, TabGroupsEditTheRowsFrameValues) {
  using app::toolpath_model::Setting;
  PanelFrameState s;
  const auto address = [&](Setting setting) -> const void* {
    return std::visit([&](auto field) -> const void* { return &(s.values.*field); }, setting_row(setting).field);
  };
  struct Group {
    TabFields fields;
    Setting enabled, automatic, count, max_count, max_count_enabled, by_spacing, spacing, offset, skip;
  };
  const Group groups[] = {
      {cnc_tab_fields(s), Setting::cnc_tabs_enabled, Setting::cnc_tab_auto, Setting::cnc_tab_count,
       Setting::cnc_tab_max_count, Setting::cnc_tab_max_count_enabled, Setting::cnc_tab_auto_by_spacing,
       Setting::cnc_tab_spacing, Setting::cnc_tab_auto_offset, Setting::cnc_tab_skip_nested_shapes},
      {laser_tab_fields(s), Setting::laser_tabs_enabled, Setting::laser_tab_auto, Setting::laser_tab_count,
       Setting::laser_tab_max_count, Setting::laser_tab_max_count_enabled, Setting::laser_tab_auto_by_spacing,
       Setting::laser_tab_spacing, Setting::laser_tab_auto_offset, Setting::laser_tab_skip_nested_shapes},
  };
  for (const Group& g : groups) {
    EXPECT_EQ(&g.fields.enabled, address(g.enabled));
    EXPECT_EQ(&g.fields.automatic, address(g.automatic));
    EXPECT_EQ(&g.fields.count, address(g.count));
    EXPECT_EQ(&g.fields.max_count, address(g.max_count));
    EXPECT_EQ(&g.fields.max_count_enabled, address(g.max_count_enabled));
    EXPECT_EQ(&g.fields.by_spacing, address(g.by_spacing));
    EXPECT_EQ(&g.fields.spacing, address(g.spacing));
    EXPECT_EQ(&g.fields.auto_offset, address(g.offset));
    EXPECT_EQ(&g.fields.skip_nested, address(g.skip));
  }
}

// The live update of an edited laser line: bridge sizes and the row spacing
// count exactly, the offset and overscan only beyond 1e-6 and the row angle
// beyond 1e-5; a value that is not a number never replaces the stored one
// where a tolerance is given. The maximum power is left to Save.
TEST(SettingsLiveApply, ToleranceAndNotANumber) {
  PanelFrameState s;
  Toolpath stored = Toolpath::new_laser("Line 1", "Line");
  // The travel feed every frame starts with.
  stored.travel_speed = 6000.0f;
  read_setting_temps(app::ui_memory::UiMemory(), panel_id(3, Unit::Millimeter), false, Unit::Millimeter, stored, s);
  struct Case {
    const char* what;
    void (*change)(PanelFrameState&);
    bool replaced;
  };
  const Case cases[] = {
      {"nothing", [](PanelFrameState&) {}, false},
      {"tab size by 1e-7", [](PanelFrameState& v) { v.values.laser_tab_size += 1e-7f; }, true},
      {"offset by 5e-7", [](PanelFrameState& v) { v.values.laser_tab_auto_offset += 5e-7f; }, false},
      {"offset by 1e-5", [](PanelFrameState& v) { v.values.laser_tab_auto_offset += 1e-5f; }, true},
      {"offset not a number", [](PanelFrameState& v) { v.values.laser_tab_auto_offset = std::nanf(""); }, false},
      {"count", [](PanelFrameState& v) { v.values.laser_tab_count += 1; }, true},
      {"row spacing by 1e-7", [](PanelFrameState& v) { v.values.laser_raster_line_spacing += 1e-7f; }, true},
      {"row angle by 5e-6", [](PanelFrameState& v) { v.values.laser_raster_angle += 5e-6f; }, false},
      {"row angle by 1e-4", [](PanelFrameState& v) { v.values.laser_raster_angle += 1e-4f; }, true},
      {"overscan not a number", [](PanelFrameState& v) { v.values.laser_raster_overscan_percent = std::nanf(""); },
       false},
      {"power", [](PanelFrameState& v) { v.values.power += 1.0f; }, true},
      {"travel speed", [](PanelFrameState& v) { v.values.travel_speed += 1.0f; }, true},
      {"maximum power", [](PanelFrameState& v) { v.values.max_power_value = 255; }, false},
  };
  for (const Case& c : cases) {
    PanelFrameState v = s;
    c.change(v);
    Toolpath target = stored;
    EXPECT_EQ(apply_settings(v, target, app::toolpath_model::kLaserKind | kLaserLineKind), c.replaced) << c.what;
    EXPECT_FALSE(apply_settings(v, target, kProfileKind)) << c.what;
  }
  // A negative count typed into its temp is taken as 0.
  app::ui_memory::UiMemory memory;
  set_temp<std::int32_t>(memory, panel_id(3, Unit::Millimeter), Setting::laser_tab_count, -2);
  Toolpath counted = stored;
  counted.laser_tab_count = 4;
  PanelFrameState negative;
  read_setting_temps(memory, panel_id(3, Unit::Millimeter), true, Unit::Millimeter, counted, negative);
  EXPECT_EQ(negative.values.laser_tab_count, 0u);
  Toolpath target = counted;
  EXPECT_TRUE(apply_settings(negative, target, kLaserLineKind));
  EXPECT_EQ(target.laser_tab_count, 0u);
}

// Save's rules for a pocket or profile: a zig-zag keeps its finishing pass,
// the allowance stays between 0 and the tool's step-over. A V-carve stores
// both as shown, and leaving it does not ask about its allowance.
TEST(SettingsSaveRules, PocketsFinishingPassAndAllowance) {
  using app::toolpath_model::kPocketKind;
  using app::toolpath_model::kVCarveKind;
  using app::toolpath_model::PocketStrategy;
  struct Case {
    const char* what;
    app::toolpath_model::SettingKinds kinds;
    PocketStrategy strategy;
    float allowance;
    bool saved_pass;
    float saved_allowance;
  };
  const Case cases[] = {
      {"zig-zag pocket", kPocketKind, PocketStrategy::Zigzag, 0.3f, true, 0.3f},
      {"offset pocket", kPocketKind, PocketStrategy::Offset, 0.3f, false, 0.3f},
      {"beyond the step-over", kPocketKind, PocketStrategy::Offset, 5.0f, false, 2.0f},
      {"negative", kPocketKind, PocketStrategy::Offset, -1.0f, false, 0.0f},
      {"zig-zag V-carve", kVCarveKind, PocketStrategy::Zigzag, 5.0f, false, 5.0f},
  };
  for (const Case& c : cases) {
    PanelFrameState s;
    s.values.pocket_strategy_zigzag = c.strategy;
    s.values.pocket_finishing_pass = false;
    s.values.pocket_finishing_allowance = c.allowance;
    Toolpath t = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
    t.tool.step_over = 2.0f;
    save_settings(s, t, c.kinds);
    EXPECT_EQ(t.pocket_finishing_pass, c.saved_pass) << c.what;
    EXPECT_FLOAT_EQ(t.pocket_finishing_allowance, c.saved_allowance) << c.what;
  }
  PanelFrameState s;
  read_setting_temps(app::ui_memory::UiMemory(), panel_id(3, Unit::Millimeter), false, Unit::Millimeter,
                     Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter), s);
  Toolpath other = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
  other.pocket_finishing_allowance += 1.0f;
  EXPECT_TRUE(settings_match(s, other, kVCarveKind));
  EXPECT_FALSE(settings_match(s, other, kPocketKind));
}

// Save's entry rules: a ramp distance only with a ramp, leads never for a
// pocket, a lead length only with a saved lead-in; a V-carve cuts any ramp
// as a zig-zag.
TEST(SettingsSaveRules, RampAndLeads) {
  using app::toolpath_model::kEntryKind;
  using app::toolpath_model::kRampKind;
  using app::toolpath_model::ProfileType;
  using app::toolpath_model::RampMode;
  struct Case {
    const char* what;
    app::toolpath_model::SettingKinds kinds;
    ProfileType type;
    RampMode ramp;
    bool lead_in;
    RampMode saved_ramp;
    float saved_distance;
    bool saved_lead_in;
    float saved_lead_length;
  };
  const Case cases[] = {
      {"profile ramping with a lead-in", kEntryKind, ProfileType::Outside, RampMode::Helix, true, RampMode::Helix, 4.0f,
       true, 6.0f},
      {"profile plunging without a lead-in", kEntryKind, ProfileType::Inside, RampMode::Plunge, false, RampMode::Plunge,
       0.0f, false, 0.0f},
      {"pocket with a lead-in", kEntryKind, ProfileType::Pocket, RampMode::Ramp, true, RampMode::Ramp, 4.0f, false,
       0.0f},
      {"V-carve ramping", kRampKind, ProfileType::Outside, RampMode::Helix, false, RampMode::Zigzag, 4.0f, false, 10.0f},
      {"V-carve plunging", kRampKind, ProfileType::Outside, RampMode::Plunge, false, RampMode::Plunge, 0.0f, false,
       10.0f},
  };
  for (const Case& c : cases) {
    PanelFrameState s;
    s.values.profile_type = c.type;
    s.values.ramp_mode = c.ramp;
    s.values.ramp_distance = 4.0f;
    s.values.lead_in_enabled = c.lead_in;
    s.values.lead_out_enabled = c.lead_in;
    s.values.lead_length = 6.0f;
    Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
    save_settings(s, t, c.kinds);
    EXPECT_EQ(t.ramp_mode, c.saved_ramp) << c.what;
    EXPECT_FLOAT_EQ(t.ramp_distance, c.saved_distance) << c.what;
    EXPECT_EQ(t.lead_in_enabled, c.saved_lead_in) << c.what;
    EXPECT_EQ(t.lead_out_enabled, c.saved_lead_in) << c.what;
    EXPECT_FLOAT_EQ(t.lead_length, c.saved_lead_length) << c.what;
  }
}

// A ramp distance counts as changed only while the entry ramps, a lead
// length only with a lead-in, both beyond 1e-5.
TEST(SettingsSaveRules, EntryLengthsCountWhereUsed) {
  using app::toolpath_model::kEntryKind;
  using app::toolpath_model::RampMode;
  struct Case {
    const char* what;
    RampMode ramp;
    bool lead_in;
    void (*change)(PanelFrameState&);
    bool match;
  };
  const Case cases[] = {
      {"distance while plunging", RampMode::Plunge, false, [](PanelFrameState& s) { s.values.ramp_distance += 3.0f; },
       true},
      {"distance while ramping", RampMode::Ramp, false, [](PanelFrameState& s) { s.values.ramp_distance += 3.0f; },
       false},
      {"distance within 1e-5", RampMode::Ramp, false, [](PanelFrameState& s) { s.values.ramp_distance += 5e-6f; },
       true},
      {"length without a lead-in", RampMode::Plunge, false, [](PanelFrameState& s) { s.values.lead_length += 3.0f; },
       true},
      {"length with a lead-in", RampMode::Plunge, true, [](PanelFrameState& s) { s.values.lead_length += 3.0f; },
       false},
      {"angle within 1e-5", RampMode::Plunge, false, [](PanelFrameState& s) { s.values.lead_angle_deg += 5e-6f; },
       true},
      {"angle beyond 1e-5", RampMode::Plunge, false, [](PanelFrameState& s) { s.values.lead_out_angle_deg += 1e-4f; },
       false},
  };
  for (const Case& c : cases) {
    Toolpath stored = Toolpath::new_for_unit("P", Unit::Millimeter);
    stored.ramp_mode = c.ramp;
    stored.lead_in_enabled = c.lead_in;
    PanelFrameState s;
    read_setting_temps(app::ui_memory::UiMemory(), panel_id(3, Unit::Millimeter), false, Unit::Millimeter, stored, s);
    ASSERT_TRUE(settings_match(s, stored, kEntryKind)) << c.what;
    c.change(s);
    EXPECT_EQ(settings_match(s, stored, kEntryKind), c.match) << c.what;
  }
}

}  // namespace panel_settings_tests

namespace panel_settings_tests {

// The frame's depths and tone values reach their own temps, and a frame
// with the temps in use reads them back; the depths lose their sign there.
TEST(SettingTemps, DepthsAndTonesGoToTheirTempsAndBack) {
  struct Case {
    TempName temp;
    float Toolpath::*field;
    float shown;
    float read_back;
  };
  const Case cases[] = {
      {Setting::start_depth, &Toolpath::start_depth, -1.5f, 1.5f},
      {Setting::finish_depth, &Toolpath::finish_depth, 4.5f, 4.5f},
      {Setting::laser_image_gamma, &Toolpath::laser_image_gamma, 0.7f, 0.7f},
      {Setting::laser_image_white_threshold, &Toolpath::laser_image_white_threshold, 0.3f, 0.3f},
  };
  app::ui_memory::UiMemory memory;
  ps::Project project;
  FrameServices services;
  PanelFrame frame;
  frame.panel = panel_id(3, Unit::Millimeter);
  PanelFrameState shown;
  for (const Case& c : cases) shown.values.*c.field = c.shown;
  write_setting_temps(memory, frame.panel, shown);
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(read_temp<float>(memory, frame.panel, c.temp, 0.0f), c.shown) << temp_row(c.temp).key;
  }
  const Toolpath working = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  frame.temps_in_use = true;
  const PanelFrameState back = build_frame_state(memory, frame, working, project, services);
  frame.temps_in_use = false;
  const PanelFrameState own = build_frame_state(memory, frame, working, project, services);
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(back.values.*c.field, c.read_back) << temp_row(c.temp).key;
    EXPECT_FLOAT_EQ(own.values.*c.field, std::fabs(working.*c.field)) << temp_row(c.temp).key;
  }
}

}  // namespace panel_settings_tests
