/*
 * Checks the carrying of panel temps across a change of unit: temps are set under the old unit's
 * panel id, the migration runs, and they are read back under the new unit's id. Some tests use
 * fixed numbers, so a wrong factor shows; two walk the setting and tool tables, so a newly added
 * row is checked without a new test. Reads with a fallback use one that differs from the expected
 * result, so a temp that was not carried fails. No memory is shared between tests.
 */
#include "app/model/toolpath_panel/panel_unit_change.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/testing/setting_nudge.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace panel_unit_change_tests {

using namespace app::toolpath_panel;
using app::toolpath_model::ToolInfo;
using core_types::units::Unit;

// The two ids differ in the unit alone, which is why a change of unit leaves the old temps behind
// unless they are carried.
const Id kMm = panel_id(3, Unit::Millimeter);
const Id kIn = panel_id(3, Unit::Inch);
const float kToInch = unit_change_factor(Unit::Millimeter, Unit::Inch);
const float kToMm = unit_change_factor(Unit::Inch, Unit::Millimeter);

// Wraps the migration with a flag and factor that agree: true goes with the millimetre-to-inch
// factor, false with its reverse in `to_mm`.
void to_inch(UiMemory& memory) { migrate_toolpath_panel_temps_for_unit_change(memory, kMm, kIn, true, kToInch); }
void to_mm(UiMemory& memory) { migrate_toolpath_panel_temps_for_unit_change(memory, kIn, kMm, false, kToMm); }

TEST(UnitChangeFactor, ByDirection) {
  // Compared exactly, because the table-driven tests below multiply by these same floats and
  // expect equal results.
  EXPECT_EQ(kToInch, 0.03937008f);
  EXPECT_EQ(kToMm, 25.4f);
  EXPECT_EQ(unit_change_factor(Unit::Inch, Unit::Inch), 1.0f);
}

TEST(UnitChangeOfTemps, FloatsScaledOrCopiedByTheirUnit) {
  struct Case {
    TempName temp;
    float before;
    float after;  // in inches
  };
  // Lengths and the cut speed are divided by 25.4, as 6.35 to 0.25 for the diameter. Power,
  // spindle speed, the lead angle and the display diameter keep their numbers, and so does the tab
  // auto offset.
  const Case cases[] = {
      {Setting::laser_cut_speed, 1000.0f, 39.370079f},
      {Setting::laser_kerf, 0.1f, 0.003937008f},
      {Setting::laser_power, 80.0f, 80.0f},
      {ToolSetting::diameter, 6.35f, 0.25f},
      {ToolSetting::display_diameter, 6.35f, 6.35f},
      {ToolSetting::spindle_speed, 18000.0f, 18000.0f},
      {Setting::lead_angle_deg, 30.0f, 30.0f},
      {Setting::cnc_tab_spacing, 50.8f, 2.0f},
      {Setting::cnc_tab_auto_offset, 0.25f, 0.25f},
      // A length like any other (it was carried unscaled before).
      {Setting::pocket_full_depth_overcut, 3.0f, 0.11811024f},
  };
  UiMemory memory;
  for (const Case& c : cases) set_temp(memory, kMm, c.temp, c.before);
  to_inch(memory);
  for (const Case& c : cases) {
    EXPECT_NEAR(read_temp(memory, kIn, c.temp, -1.0f), c.after, 1e-6f) << temp_row(c.temp).key;
    EXPECT_EQ(read_temp(memory, kMm, c.temp, -1.0f), c.before) << "the old id keeps " << temp_row(c.temp).key;
  }
}

// Every setting the panel keeps in a temp crosses a unit change in the type
// the panel writes it as: scaled when in the project unit (a fluting's ramp
// length alone), else as it was.
TEST(UnitChangeOfTemps, EverySettingTempCrossesInTheTypeThePanelWrites) {
  using app::toolpath_model::Toolpath;
  const Toolpath defaults = Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  for (const app::toolpath_model::SettingRow& row : app::toolpath_model::setting_table()) {
    if (!row.panel.temp) continue;
    const bool in_project_unit = row.unit == app::toolpath_model::UnitRule::project_unit;
    // The row holds a pointer to a `Toolpath` member; visiting it gives the field's type `R`, from
    // which `SettingTempValue` derives the type `V` that the temp is held in.
    std::visit(
        [&]<class R>(R Toolpath::*field) {
          using V = SettingTempValue<R>;
          // A local copy is changed, so `defaults` stays the same for the rows that follow.
          R value = defaults.*field;
          app::toolpath_model::testing::nudge(value);
          // A new memory for each row, so a value found under the inch id can only have come from
          // this row's migration.
          UiMemory memory;
          set_temp<V>(memory, kMm, row.setting, static_cast<V>(value));
          to_inch(memory);
          // Worked out with the same single float multiplication as the migration, which is what
          // lets the result be compared with ==.
          V expected = static_cast<V>(value);
          if constexpr (std::is_same_v<V, float>) {
            if (in_project_unit) expected *= kToInch;
          } else if constexpr (std::is_same_v<V, core::project_store::FlutingSettings>) {
            expected.ramp_length *= kToInch;
          }
          const std::optional<V> carried = memory.get<V>(temp_id(kIn, row.setting));
          // A failed ASSERT returns from the lambda alone, so the remaining rows are still
          // checked.
          ASSERT_TRUE(carried.has_value()) << row.key;
          EXPECT_TRUE(*carried == expected) << row.key;
        },
        row.field);
  }
}

// The panel tool's values likewise, the inch flag set to the new unit.
TEST(UnitChangeOfTemps, EveryToolTempCrossesInItsOwnType) {
  const ToolInfo defaults = ToolInfo::new_for_unit(Unit::Millimeter);
  for (const PanelToolRow& row : panel_tool_table()) {
    if (!row.temp) continue;
    const app::toolpath_model::ToolSettingRow& tool = app::toolpath_model::tool_setting_row(row.setting);
    std::visit(
        [&]<class V>(V ToolInfo::*field) {
          V value = defaults.*field;
          app::toolpath_model::testing::nudge(value);
          // The flag is recognised by its unit rule and not by its key; other bools have to cross
          // unchanged.
          const bool inch_flag = tool.unit == app::toolpath_model::UnitRule::inch_flag;
          if constexpr (std::is_same_v<V, bool>) {
            if (inch_flag) value = false;  // millimetres, as the old unit
          }
          UiMemory memory;
          set_temp<V>(memory, kMm, row.setting, value);
          to_inch(memory);
          V expected = value;
          if constexpr (std::is_same_v<V, float>) {
            if (tool.unit == app::toolpath_model::UnitRule::project_unit) expected *= kToInch;
          } else if constexpr (std::is_same_v<V, bool>) {
            if (inch_flag) expected = true;
          }
          const std::optional<V> carried = memory.get<V>(temp_id(kIn, row.setting));
          ASSERT_TRUE(carried.has_value()) << tool.key;
          EXPECT_EQ(*carried, expected) << tool.key;
        },
        tool.field);
  }
}

TEST(UnitChangeOfTemps, InchToMillimetreUsesTheFloatFactor) {
  UiMemory memory;
  set_temp(memory, kIn, Setting::start_depth, 0.5f);
  to_mm(memory);
  // The first check is exact, as the migration does this very multiplication; the second ties it
  // to the true length, 0.5 in = 12.7 mm.
  EXPECT_EQ(read_temp(memory, kMm, Setting::start_depth, 0.0f), 0.5f * 25.4f);
  EXPECT_NEAR(read_temp(memory, kMm, Setting::start_depth, 0.0f), 12.7f, 1e-6f);
}

TEST(UnitChangeOfTemps, OtherTypesCopied) {
  UiMemory memory;
  set_temp<std::int32_t>(memory, kMm, Setting::laser_passes, 3);
  set_temp<std::string>(memory, kMm, Temp::name, "Profile 2");
  set_temp(memory, kMm, Setting::profile_type, app::toolpath_model::ProfileType::Inside);
  set_temp<std::uint64_t>(memory, kMm, Setting::start_point_index, 6);
  set_temp(memory, kMm, ToolSetting::tool_type, app::toolpath_model::ToolType::v_bit);
  to_inch(memory);
  EXPECT_EQ(read_temp<std::int32_t>(memory, kIn, Setting::laser_passes, 0), 3);
  EXPECT_EQ(read_temp<std::string>(memory, kIn, Temp::name, ""), "Profile 2");
  EXPECT_EQ(read_temp(memory, kIn, Setting::profile_type, app::toolpath_model::ProfileType::Outside),
            app::toolpath_model::ProfileType::Inside);
  EXPECT_EQ(read_temp<std::uint64_t>(memory, kIn, Setting::start_point_index, 0), 6u);
  EXPECT_EQ(read_temp(memory, kIn, ToolSetting::tool_type, app::toolpath_model::ToolType::end_mill),
            app::toolpath_model::ToolType::v_bit);
}

TEST(UnitChangeOfTemps, ToolUnitFlagFollowsTheNewUnit) {
  UiMemory memory;
  set_temp(memory, kMm, ToolSetting::is_imperial, false);
  to_inch(memory);
  EXPECT_TRUE(read_temp(memory, kIn, ToolSetting::is_imperial, false));
}

TEST(UnitChangeOfTemps, AbsentTempsAreNotCreated) {
  UiMemory memory;
  set_temp<float>(memory, kIn, Setting::laser_kerf, 0.5f);  // left from an earlier inch panel
  // Only the inch id holds anything here, so the migration has no value to write and must leave
  // that id alone.
  to_inch(memory);
  EXPECT_FALSE(memory.contains(temp_id(kIn, ToolSetting::is_imperial)));
  EXPECT_FALSE(memory.contains(temp_id(kIn, Setting::lead_length)));
  EXPECT_EQ(read_temp(memory, kIn, Setting::laser_kerf, 0.0f), 0.5f) << "what the new id held stays";
  // A temp of another type than its row's is skipped too.
  set_temp<double>(memory, kMm, Setting::lead_length, 4.0);
  to_inch(memory);
  EXPECT_FALSE(memory.contains(temp_id(kIn, Setting::lead_length)));
}

TEST(UnitChangeOfTemps, RoundTripGivesBackTheValues) {
  UiMemory memory;
  const float values[] = {1000.0f, 0.1f, 3.175f, 12.0f};
  const TempName temps[] = {Setting::laser_cut_speed, Setting::laser_kerf, ToolSetting::diameter, Setting::finish_depth};
  for (int i = 0; i < 4; ++i) set_temp(memory, kMm, temps[i], values[i]);
  to_inch(memory);
  for (int i = 0; i < 4; ++i) set_temp(memory, kMm, temps[i], -1.0f);  // the way back overwrites these
  to_mm(memory);
  for (int i = 0; i < 4; ++i) {
    // Both factors are rounded floats, so the way there and back can be off in the last digits.
    // The allowance grows with the value: 0.0004 for 1000, about 0.0000013 for 3.175.
    EXPECT_NEAR(read_temp(memory, kMm, temps[i], 0.0f), values[i], values[i] * 4e-7f) << temp_row(temps[i]).key;
  }
}

TEST(UnitChangeOfTemps, ToolRecordsAndTheirListConverted) {
  UiMemory memory;
  ToolInfo big = ToolInfo::new_for_unit(Unit::Millimeter);
  // These give round inches: 25.4 becomes 1, 254 becomes 10 and 2.54 becomes 0.1. The angle has no
  // length in it and stays 60.
  big.diameter = 25.4f;
  big.feed_rate = 254.0f;
  big.tip_diameter = 2.54f;
  big.included_angle_deg = 60.0f;
  ToolInfo small = ToolInfo::new_for_unit(Unit::Millimeter);
  small.diameter = 12.7f;
  set_temp(memory, kMm, Temp::vcarve_clearance_tool, big);
  set_temp(memory, kMm, Temp::vcarve_extra_clearance_tools, std::vector<ToolInfo>{big, small});
  to_inch(memory);

  const auto clearance = memory.get<ToolInfo>(temp_id(kIn, Temp::vcarve_clearance_tool));
  ASSERT_TRUE(clearance);
  EXPECT_NEAR(clearance->diameter, 1.0f, 1e-6f);
  EXPECT_NEAR(clearance->feed_rate, 10.0f, 1e-5f);
  EXPECT_NEAR(clearance->tip_diameter, 0.1f, 1e-7f);
  EXPECT_EQ(clearance->included_angle_deg, 60.0f);
  EXPECT_EQ(clearance->spindle_speed, big.spindle_speed);
  EXPECT_EQ(clearance->display_diameter, big.display_diameter);
  EXPECT_TRUE(clearance->is_imperial);

  const auto list = memory.get<std::vector<ToolInfo>>(temp_id(kIn, Temp::vcarve_extra_clearance_tools));
  ASSERT_TRUE(list);
  // Asserted before indexing, as a shorter list would make the element reads below invalid.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_NEAR((*list)[0].diameter, 1.0f, 1e-6f);
  EXPECT_NEAR((*list)[1].diameter, 0.5f, 1e-6f);
  EXPECT_TRUE((*list)[1].is_imperial);
}

TEST(UnitChangeOfTemps, RecordsWithLengthsScaled) {
  UiMemory memory;
  // Filled by position: 3 is read back as `pocket_depth`, 10 as `boundary_margin` and 0.1 as
  // `wall_clearance`, so the order of the struct's fields matters here. All five values are
  // lengths and are scaled.
  core::project_store::InlaySettings inlay{3.0f, 1.0f, 1.0f, 10.0f, 0.1f};
  core::project_store::FlutingSettings fluting;
  fluting.ramp_length = 25.4f;
  // Not a length, so it has to come through as false while the ramp length goes from 25.4 to 1.
  fluting.multi_pass = false;
  set_temp(memory, kMm, Temp::inlay_settings, inlay);
  set_temp(memory, kMm, Setting::fluting_settings, fluting);
  to_inch(memory);

  const auto moved = memory.get<core::project_store::InlaySettings>(temp_id(kIn, Temp::inlay_settings));
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->pocket_depth, 0.11811024f, 1e-7f);
  EXPECT_NEAR(moved->glue_gap, 0.03937008f, 1e-7f);
  EXPECT_NEAR(moved->proud, 0.03937008f, 1e-7f);
  EXPECT_NEAR(moved->boundary_margin, 0.3937008f, 1e-6f);
  EXPECT_NEAR(moved->wall_clearance, 0.003937008f, 1e-8f);

  const auto flute = memory.get<core::project_store::FlutingSettings>(temp_id(kIn, Setting::fluting_settings));
  ASSERT_TRUE(flute);
  EXPECT_NEAR(flute->ramp_length, 1.0f, 1e-6f);
  EXPECT_FALSE(flute->multi_pass);
}

}  // namespace panel_unit_change_tests
