/*
 * Carries toolpath settings between the panel's temps, the frame state and the toolpath record.
 * The functions walk one shared setting table, whose rows say which kinds a setting belongs to,
 * where the frame keeps it and which rule applies to it. Values come in through the two read
 * functions, go back to the temps through write_setting_temps, and reach a record by a plain copy,
 * by a save with its rules, or by a live update that reports changes. settings_match compares the
 * frame with a baseline record.
 */
#include "app/model/toolpath_panel/panel_settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "app/model/toolpath_panel/panel_frame_state.hpp"

namespace app::toolpath_panel {
namespace {

using toolpath_model::RampMode;
using toolpath_model::Setting;
using toolpath_model::SettingRow;
using toolpath_model::Toolpath;

namespace panel_setting_rows {

// The sets that remove a row's temp (bits of panel_temps.hpp).
constexpr std::uint8_t kNoSet = 0;
constexpr std::uint8_t kEverySet = kClose | kReset | kSwitch;

using T = toolpath_model::ToolSetting;

// kNoSet and std::nullopt differ: the first is a temp that none of the sets removes, the second a
// field without a temp. Rows must stay in the enum's order, which the static_assert below
// enforces.
constexpr std::array<PanelToolRow, static_cast<std::size_t>(T::count_)> kToolRows{{
    {T::tip_diameter, kNoSet},
    {T::name, kEverySet},
    {T::diameter, kEverySet},
    {T::feed_rate, kEverySet},
    {T::step_over, kEverySet},
    {T::step_down, kEverySet},
    {T::plunge_rate, kEverySet},
    {T::spindle_speed, kEverySet},
    {T::clearance_step_over, kEverySet},
    {T::included_angle_deg, kNoSet},
    {T::display_included_angle_deg, kNoSet},
    {T::tool_type, kNoSet},
    {T::is_imperial, kNoSet},
    {T::display_diameter, kNoSet},
    {T::display_feed_rate, kNoSet},
    {T::display_step_over, kNoSet},
    {T::display_clearance_step_over, kNoSet},
    {T::display_step_down, kNoSet},
    {T::display_plunge_rate, kNoSet},
    {T::display_tip_diameter, kNoSet},
    {T::display_is_imperial, kNoSet},
    // Kept in no temp: a restored tool keeps its own.
    {T::manufacturer, std::nullopt},
    {T::tool_number, std::nullopt},
    {T::is_group, std::nullopt},
}};

}  // namespace panel_setting_rows

constexpr const auto& kPanelToolRows = panel_setting_rows::kToolRows;

static_assert(toolpath_model::rows_in_setting_order(kPanelToolRows),
              "every ToolSetting has its panel row, in the enum's order");

// Signed temps can feed unsigned fields. A temp of -1 becomes 0 here, where a plain cast would
// give 4294967295.
template <class R, class V>
R from_temp(V value) {
  if constexpr (std::is_same_v<V, std::int32_t> && std::is_same_v<R, std::uint32_t>) {
    return static_cast<R>(std::max(value, 0));
  } else {
    return value;
  }
}

// The frame's value of a row: its record field in the frame's values, or in
// the working toolpath for the rows kept there.
template <class State>
auto& frame_toolpath(const SettingRow& row, State& s) {
  // read_setting_temps skips the working rows, so s.values does not hold their current value and
  // they must be read from s.toolpath.
  return row.panel.shown == Shown::working ? s.toolpath : s.values;
}

// Calls `fn(record_field)` with the row's record field pointer.
template <class Fn>
void visit_row(const SettingRow& row, Fn&& fn) {
  std::visit(fn, row.field);
}

// Kinds are bit sets, and one shared bit is enough.
bool in_kinds(const SettingRow& row, toolpath_model::SettingKinds kinds) {
  return (row.kinds & kinds) != 0;
}

// Whether the unsaved-changes test of `kinds` looks at the row this frame.
bool checked(const SettingRow& row, const PanelFrameState& s, toolpath_model::SettingKinds kinds) {
  // A row can belong to a kind and still be left out of its test: with kinds 0b11 and unchecked
  // 0b10, a test of 0b10 skips the row and a test of 0b01 looks at it.
  if ((row.kinds & kinds & ~row.panel.unchecked) == 0) return false;
  switch (row.panel.counted) {
    // Under Plunge the ramp's settings are not in use, so a leftover value there does not count as
    // an unsaved change. Lead-in settings are treated the same way.
    case Counted::with_ramp: return s.values.ramp_mode != RampMode::Plunge;
    case Counted::with_lead_in: return s.values.lead_in_enabled;
    case Counted::always: break;
  }
  return true;
}

// The value Save stores (see `save_settings`).
template <class R>
R saved_value(const SettingRow& row, const PanelFrameState& s, const Toolpath& t,
              toolpath_model::SettingKinds kinds, R value) {
  // The two flags have different sources: `pocket` follows the kinds being saved, `leads` the
  // profile type in the frame.
  const bool pocket = (kinds & toolpath_model::kPocketKind) != 0;
  const bool leads = s.values.profile_type != toolpath_model::ProfileType::Pocket;
  if constexpr (std::is_same_v<R, bool>) {
    if (row.panel.save_rule == SaveRule::on_with_zigzag && pocket &&
        s.values.pocket_strategy_zigzag == toolpath_model::PocketStrategy::Zigzag) {
      return true;
    }
    if (row.panel.save_rule == SaveRule::off_for_pocket) return leads && value;
  } else if constexpr (std::is_same_v<R, float>) {
    if (row.panel.save_rule == SaveRule::within_step_over && pocket) {
      // The limit comes from the record being saved, so its tool must be set before the settings.
      // With a step-over of 3, a value of 5 is stored as 3 and -1 as 0.
      return std::max(0.0f, std::min(value, t.tool.step_over));
    }
    if (row.panel.save_rule == SaveRule::zero_without_ramp && s.values.ramp_mode == RampMode::Plunge) return 0.0f;
    if (row.panel.save_rule == SaveRule::zero_without_lead_in && !(leads && s.values.lead_in_enabled)) return 0.0f;
  } else if constexpr (std::is_same_v<R, RampMode>) {
    if (row.panel.save_rule == SaveRule::zigzag_ramp && (kinds & toolpath_model::kEntryKind) == 0) {
      // Outside the entry kinds only two ramps are stored: Helix and Ramp both become Zigzag, and
      // Plunge stays.
      return value == RampMode::Plunge ? RampMode::Plunge : RampMode::Zigzag;
    }
  }
  // Also reached when a row's rule does not fit its field type or its condition does not hold; the
  // value is then stored unchanged.
  return value;
}

// Replaces `target` by `value` when they differ (beyond `tolerance` where
// there is one); true when it did.
template <class R>
bool replace_setting(R& target, const R& value, float tolerance) {
  if constexpr (std::is_same_v<R, float>) {
    if (tolerance > 0.0f) {
      // With a tolerance of 0.001, a change from 6 to 6.0005 is ignored and the old value stays.
      // The negated test also keeps the old value when the difference is NaN.
      if (!(std::fabs(target - value) > tolerance)) return false;
      target = value;
      return true;
    }
  }
  if (target == value) return false;
  target = value;
  return true;
}

// With either_sign, -3 and 3 count as equal. A difference of exactly the tolerance still matches,
// and without a tolerance floats must be identical.
template <class F>
bool same_setting(const F& shown, const F& saved, const toolpath_model::PanelColumns& columns) {
  if constexpr (std::is_same_v<F, float>) {
    const float a = columns.either_sign ? std::fabs(shown) : shown;
    const float b = columns.either_sign ? std::fabs(saved) : saved;
    if (columns.saved_tolerance > 0.0f) return std::fabs(a - b) <= columns.saved_tolerance;
    return a == b;
  }
  return shown == saved;
}

}  // namespace

std::span<const PanelToolRow> panel_tool_table() { return kPanelToolRows; }

// Fills the frame's values row by row. A value starts as the working toolpath's, is replaced from
// the temp when temps are in use, and only then gets its fallback length, so a zero that came from
// a temp is caught too.
void read_setting_temps(const UiMemory& memory, Id panel, bool temps_in_use, core_types::units::Unit unit,
                        const Toolpath& working, PanelFrameState& s) {
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (row.panel.shown == Shown::working || row.panel.shown == Shown::found) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      R& shown = s.values.*record;
      if constexpr (std::is_arithmetic_v<R>) {
        // Such a row takes its default for the unit and looks at neither the working toolpath nor
        // a temp.
        if (row.panel.shown == Shown::unit_default) {
          const LengthDefaults& fallback = row.panel.fallback;
          shown = static_cast<R>(unit == core_types::units::Unit::Inch ? fallback.inch : fallback.mm);
          return;
        }
      }
      R value = working.*record;
      if (temps_in_use && row.panel.temp) {
        using V = SettingTempValue<R>;
        value = from_temp<R>(read_temp<V>(memory, panel, row.setting, static_cast<V>(value)));
      }
      if constexpr (std::is_same_v<R, float>) {
        const LengthDefaults& fallback = row.panel.fallback;
        if (fallback.mm > 0.0f) value = length_fallback(value, fallback.mm, fallback.inch, unit);
        // Zero and negative values are replaced as well, so 0 with a fallback of 0.5 shows 0.5. A
        // fallback of 0 switches the step off.
        if (fallback.any_unit > 0.0f && value <= 1e-6f) value = fallback.any_unit;
      }
      shown = value;
    });
  }
}

// Covers the rows kept in the working toolpath too, since frame_toolpath picks the source. The
// cast to the temp's type is the reverse of from_temp.
void write_setting_temps(UiMemory& memory, Id panel, const PanelFrameState& s) {
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!row.panel.temp) continue;
    visit_row(row, [&](auto record) {
      using V = SettingTempValue<toolpath_model::member_value_t<decltype(record)>>;
      set_temp<V>(memory, panel, row.setting, static_cast<V>(frame_toolpath(row, s).*record));
    });
  }
}

// Handles the rows that read_setting_temps leaves out. It overwrites the toolpath in place,
// applies no fallbacks and has no temps_in_use switch, so the caller decides when temps count.
void read_working_temps(const UiMemory& memory, Id panel, Toolpath& working) {
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (row.panel.shown != Shown::working || !row.panel.temp) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      using V = SettingTempValue<R>;
      working.*record = from_temp<R>(read_temp<V>(memory, panel, row.setting, static_cast<V>(working.*record)));
    });
  }
}

// Copies values as they are, without the save rules. `except` wins over `kinds`: a row that
// belongs to both is skipped.
void copy_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds,
                   toolpath_model::SettingKinds except) {
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!in_kinds(row, kinds) || in_kinds(row, except)) continue;
    visit_row(row, [&](auto record) { t.*record = frame_toolpath(row, s).*record; });
  }
}

// Unlike copy_settings, this passes each value through saved_value, so the record can differ from
// what the frame shows. `t` is both the target and the source of the tool's step-over limit.
void save_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds) {
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!in_kinds(row, kinds)) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      t.*record = saved_value<R>(row, s, t, kinds, frame_toolpath(row, s).*record);
    });
  }
}

// Updates only the live rows and returns whether any of them changed. Values go in without the
// save rules.
bool apply_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds) {
  bool changed = false;
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!in_kinds(row, kinds) || !row.panel.live) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      // `|=` does not short-circuit, so the later rows are still applied after the first change.
      changed |= replace_setting<R>(t.*record, frame_toolpath(row, s).*record, row.panel.live_tolerance);
    });
  }
  return changed;
}

// The same update with another record as the source. All rows are read from that record, with no
// split between shown and working values.
bool apply_settings(const Toolpath& values, Toolpath& t, toolpath_model::SettingKinds kinds) {
  bool changed = false;
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!in_kinds(row, kinds) || !row.panel.live) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      changed |= replace_setting<R>(t.*record, values.*record, row.panel.live_tolerance);
    });
  }
  return changed;
}

// Compares the frame's values as shown, before any save rule. The result is true when no row is
// checked for the given kinds.
bool settings_match(const PanelFrameState& s, const Toolpath& baseline, toolpath_model::SettingKinds kinds) {
  bool match = true;
  for (const SettingRow& row : toolpath_model::setting_table()) {
    if (!checked(row, s, kinds)) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      match = match && same_setting<R>(frame_toolpath(row, s).*record, baseline.*record, row.panel);
    });
  }
  return match;
}

}  // namespace app::toolpath_panel
