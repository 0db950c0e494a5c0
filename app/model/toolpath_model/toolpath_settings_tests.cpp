#include "app/model/toolpath_model/toolpath_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/model/toolpath_model/testing/setting_rows.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/document/project/project.hpp"
#include "core/document/project/unit_conversion.hpp"
#include "core_types/json/record.hpp"

namespace toolpath_settings_tests {

using namespace app::toolpath_model;
using core_types::units::Unit;
namespace ps = core::project_store;
using app::toolpath_model::testing::change;
using app::toolpath_model::testing::inlay_vcarve;
using app::toolpath_model::testing::of_kind;
using app::toolpath_model::testing::router_kinds;

// Whether the row's stored field is one of the stored toolpath's own.
bool in_stored_toolpath(const SettingRow& row) {
  return std::visit([]<class St>(St) { return std::is_same_v<member_class_t<St>, ps::Toolpath>; }, row.stored);
}
// Whether the row names a field of the parameters `params` holds.
bool kept_in(const SettingRow& row, const ps::ToolpathParams& params) {
  bool kept = false;
  for (const StoredField& where : {row.stored, row.stored_too}) {
    std::visit(
        [&]<class St>(St) {
          using Params = member_class_t<St>;
          if constexpr (!std::is_void_v<Params> && !std::is_same_v<Params, ps::Toolpath>) {
            kept = kept || std::holds_alternative<Params>(params.base());
          }
        },
        where);
  }
  return kept;
}

// The stored toolpath keeps its own field list for the file's order; every
// row with a stored field names one of its keys, and the field the row
// copies is that key's.
TEST(SettingRows, StoredFieldsAreTheProjectFileKeys) {
  const auto stored_fields = core_types::json::Record<ps::Toolpath>::fields();
  for (const SettingRow& row : setting_table()) {
    if (!in_stored_toolpath(row)) continue;
    int named = 0;
    std::apply(
        [&](const auto&... field) {
          const auto check = [&](const auto& f) {
            if (f.key != row.key) return;
            ++named;
            std::visit(
                [&](auto member) {
                  if constexpr (std::is_same_v<decltype(member), decltype(f.member)>) {
                    EXPECT_EQ(member, f.member) << row.key;
                  }
                },
                row.stored);
          };
          (check(field), ...);
        },
        stored_fields);
    EXPECT_EQ(named, 1) << row.key << " is not a key of the project file";
  }
}

TEST(SettingRows, WriteAndReadCopyOnlyTheKindsAsked) {
  for (const SettingRow& row : setting_table()) {
    const Toolpath base = of_kind(row);
    Toolpath t = base;
    change(row, t);
    ps::Toolpath stored;
    write_stored_settings(t, stored);
    Toolpath back = base;
    read_stored_settings(stored, back, static_cast<SettingKinds>(~row.kinds));
    EXPECT_EQ(back, base) << row.key << " read for another kind";
    read_stored_settings(stored, back, row.kinds);
    // Kept in a kind's parameters, or written by the conversion.
    if (!in_stored_toolpath(row)) continue;
    EXPECT_EQ(back, t) << row.key;
  }
}

// A row's value written into the parameters of each kind comes back from
// the kinds that keep it, choices through their texts, and moves nothing
// else; the other kinds' parameters leave the record as it was.
TEST(SettingRows, ParametersKeepTheirKindsSettings) {
  const ps::ToolpathParams kinds[] = {ps::CncParams{}, ps::VCarveParams{}, ps::LaserParams{}, ps::DrillParams{},
                                      ps::FlutingParams{}};
  for (const SettingRow& row : setting_table()) {
    const Toolpath base = of_kind(row);
    Toolpath t = base;
    change(row, t);
    for (ps::ToolpathParams params : kinds) {
      write_params_settings(t, params);
      Toolpath back = base;
      read_params_settings(params, back);
      EXPECT_EQ(back, kept_in(row, params) ? t : base) << row.key << " in " << ps::kind_name(params);
    }
  }
}

// `t` of a millimetre project stored, the project converted to inches by its
// own conversion and the toolpath read back.
Toolpath reopened_in_inches(const Toolpath& t) {
  ps::ProjectStore store;
  store.project.toolpaths().insert_or_assign(t.name, project_toolpath_from_ui(t));
  ps::convert_material_dimensions(store, Unit::Inch);
  return sidebar_toolpath_from_project(t.name, store.project.toolpaths().at(t.name), store.project);
}

// The project's own unit conversion keeps its list of lengths in the core;
// it scales exactly the settings the rows mark as in the project unit, and
// the record's unit change scales them alike.
TEST(SettingRows, ProjectUnitChangeScalesTheSameSettings) {
  for (const SettingRow& row : setting_table()) {
    Toolpath t = of_kind(row);
    // The operation stays: it decides which of the others a laser keeps.
    for (const SettingRow& other : setting_table()) {
      if (other.setting != Setting::laser_ui_operation || other.setting == row.setting) change(other, t);
    }
    const Toolpath back = reopened_in_inches(t);
    const float factor = ps::unit_factor(Unit::Millimeter, Unit::Inch);
    Toolpath scaled = t;
    scaled.scale_project_units(true, factor);
    std::visit(
        [&]<class V>(V Toolpath::*field) {
          if constexpr (std::is_same_v<V, float>) {
            const float expected = row.unit == UnitRule::project_unit ? t.*field * factor : t.*field;
            EXPECT_FLOAT_EQ(back.*field, expected) << row.key;
            EXPECT_FLOAT_EQ(scaled.*field, expected) << row.key;
          } else if constexpr (std::is_same_v<V, ps::FlutingSettings>) {
            // The ramp length is the fluting's one length.
            ps::FlutingSettings expected = t.*field;
            expected.ramp_length *= row.unit == UnitRule::project_unit ? factor : 1.0f;
            for (const ps::FlutingSettings& got : {back.*field, scaled.*field}) {
              EXPECT_FLOAT_EQ(got.ramp_length, expected.ramp_length) << row.key;
              ps::FlutingSettings rest = got;
              rest.ramp_length = expected.ramp_length;
              EXPECT_EQ(rest, expected) << row.key;
            }
          } else {
            EXPECT_EQ(back.*field, t.*field) << row.key;
            EXPECT_EQ(scaled.*field, t.*field) << row.key;
          }
        },
        row.field);
  }
}

// ---------------------------------------------------------------------------
// The tool group.

Toolpath reopened(const Toolpath& t, const ps::Project& project) {
  const auto text = core_types::json::to_text(project_toolpath_from_ui(t));
  return sidebar_toolpath_from_project(t.name, core_types::json::from_text<ps::Toolpath>(text.value()).value(),
                                       project);
}

// A value's display copy is the field named alike, and so is its row; the
// copies are in the tool's own unit, so none is scaled with the project.
TEST(ToolRows, DisplayCopiesAreTheirValuesNamesakes) {
  for (const ToolSettingRow& row : tool_setting_table()) {
    if (row.display == nullptr) continue;
    const auto copy = std::find_if(tool_setting_table().begin(), tool_setting_table().end(),
                                   [&](const ToolSettingRow& other) { return other.field == ToolField(row.display); });
    ASSERT_NE(copy, tool_setting_table().end()) << row.key;
    EXPECT_EQ(copy->key, "tool_display_" + std::string(row.key.substr(std::string_view("tool_").size())));
    EXPECT_EQ(copy->unit, UnitRule::keep) << copy->key;
  }
}

// A value the stored tool keeps comes back from the project file into every
// tool of the record, its display copy made from it, and moves nothing
// else. The others the conversion makes by its own rules
// (ToolpathConversion.*).
TEST(ToolRows, StoredValuesReachTheProjectFileAndBack) {
  const ps::Project project;
  for (const ToolSettingRow& row : tool_setting_table()) {
    if (std::holds_alternative<std::monostate>(row.stored)) continue;
    for (const Toolpath& base : router_kinds()) {
      const Toolpath base_back = reopened(base, project);
      for (ToolInfo Toolpath::*tool : {&Toolpath::tool, &Toolpath::clearance_tool}) {
        if (tool == &Toolpath::clearance_tool && !base.is_vcarve()) continue;
        Toolpath t = base;
        change(row, t.*tool);
        const Toolpath back = reopened(t, project);
        Toolpath expected = base_back;
        // A drill stores neither feed nor step-over.
        const bool dropped = tool == &Toolpath::tool && t.is_drill() &&
                             (row.setting == ToolSetting::feed_rate || row.setting == ToolSetting::step_over);
        if (!dropped) {
          std::visit([&](auto field) { (expected.*tool).*field = (t.*tool).*field; }, row.field);
          if (row.display != nullptr) {
            (expected.*tool).*row.display = (t.*tool).*std::get<float ToolInfo::*>(row.field);
          }
        }
        EXPECT_NE(t, base) << row.key;
        EXPECT_EQ(back, expected) << row.key << " of " << t.name;
      }
    }
  }
}

// The project's own unit conversion scales the stored tool's values in the
// core; it scales exactly those the rows mark as in the project unit, and
// the record's unit change scales them alike and sets the inch flag.
TEST(ToolRows, ProjectUnitChangeScalesTheSameValues) {
  const float factor = ps::unit_factor(Unit::Millimeter, Unit::Inch);
  for (const Toolpath& base : router_kinds()) {
    Toolpath t = base;
    for (const ToolSettingRow& row : tool_setting_table()) change(row, t.tool);
    const Toolpath back = reopened_in_inches(t);
    Toolpath scaled = t;
    scaled.scale_project_units(true, factor);
    for (const ToolSettingRow& row : tool_setting_table()) {
      std::visit(
          [&]<class V>(V ToolInfo::*field) {
            if constexpr (std::is_same_v<V, float>) {
              const float expected = row.unit == UnitRule::project_unit ? t.tool.*field * factor : t.tool.*field;
              EXPECT_FLOAT_EQ(scaled.tool.*field, expected) << row.key;
              if (!std::holds_alternative<std::monostate>(row.stored)) {
                EXPECT_FLOAT_EQ(back.tool.*field, expected) << row.key << " of " << t.name;
              }
            } else if constexpr (std::is_same_v<V, bool>) {
              EXPECT_EQ(scaled.tool.*field, row.unit == UnitRule::inch_flag ? true : t.tool.*field) << row.key;
            } else {
              EXPECT_EQ(scaled.tool.*field, t.tool.*field) << row.key;
            }
          },
          row.field);
    }
  }
}

// ---------------------------------------------------------------------------
// The inlay group.

// Every value of the file's inlay settings has its row, under its key.
TEST(InlayRows, EveryFieldOfTheFilesInlaySettingsHasItsRow) {
  const auto fields = core_types::json::Record<ps::InlaySettings>::fields();
  EXPECT_EQ(inlay_setting_table().size(), std::tuple_size_v<decltype(fields)>);
  std::apply(
      [&](const auto&... field) {
        const auto check = [&](const auto& f) {
          const auto row = std::find_if(inlay_setting_table().begin(), inlay_setting_table().end(),
                                        [&](const InlaySettingRow& r) { return r.key == f.key; });
          ASSERT_NE(row, inlay_setting_table().end()) << f.key << " has no row";
          EXPECT_EQ(row->field, f.member) << f.key;
        };
        (check(field), ...);
      },
      fields);
}

// The project's own unit conversion scales the stored inlay in the core; it
// scales exactly the values the rows mark as in the project unit, and the
// record's unit change scales them alike.
TEST(InlayRows, ProjectUnitChangeScalesTheSameValues) {
  const Toolpath t = inlay_vcarve();
  const Toolpath back = reopened_in_inches(t);
  const float factor = ps::unit_factor(Unit::Millimeter, Unit::Inch);
  Toolpath scaled = t;
  scaled.scale_project_units(true, factor);
  ASSERT_TRUE(back.inlay.has_value());
  for (const InlaySettingRow& row : inlay_setting_table()) {
    const float value = t.inlay->settings.*row.field;
    const float expected = row.unit == UnitRule::project_unit ? value * factor : value;
    EXPECT_FLOAT_EQ(back.inlay->settings.*row.field, expected) << row.key;
    EXPECT_FLOAT_EQ(scaled.inlay->settings.*row.field, expected) << row.key;
  }
}

}  // namespace toolpath_settings_tests
