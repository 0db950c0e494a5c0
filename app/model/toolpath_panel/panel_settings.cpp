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
using toolpath_model::Toolpath;

namespace panel_setting_rows {

using S = Setting;
constexpr toolpath_model::SettingKinds kVCarveCut = toolpath_model::kVCarveCutKind;
// The sets that remove a row's temp (bits of panel_temps.hpp).
constexpr std::uint8_t kNoSet = 0;
constexpr std::uint8_t kCloseSet = kClose;
constexpr std::uint8_t kCloseSwitch = kClose | kSwitch;
constexpr std::uint8_t kEverySet = kClose | kReset | kSwitch;
constexpr float kTab = 1e-6f;
constexpr float kRow = 1e-5f;    // the fill's row spacing and angle
constexpr float kEntry = 1e-5f;  // ramp and lead lengths and angles, the peck clearance
// Every frame starts with these: the travel feed in the unit and the power
// word of full power.
constexpr float kLaserTravelMmPerMinute = 6000.0f;
constexpr LengthDefaults kLaserTravel{kLaserTravelMmPerMinute, kLaserTravelMmPerMinute / 25.4f};
constexpr LengthDefaults kLaserMaxPower{1000.0f, 1000.0f};

constexpr std::array<PanelSettingRow, static_cast<std::size_t>(S::count_)> kRows{{
    {S::laser_power, kCloseSwitch, 0, 0, {}},
    {S::laser_cut_speed, kCloseSwitch, 0, 0, {}},
    {S::laser_passes, kCloseSwitch, 0, 0, {}},
    {S::laser_kerf, kCloseSwitch, 0, 0, {}},
    {S::laser_air_assist, kCloseSwitch, 0, 0, {}},
    {S::laser_dynamic_power, kCloseSwitch, 0, 0, {}},
    {S::laser_raster_line_spacing, kCloseSwitch, 0, kRow, {}},
    {S::laser_raster_angle, kCloseSwitch, kRow, kRow, {}},
    {S::laser_raster_overscan_enabled, kCloseSwitch, 0, 0, {}},
    {S::laser_raster_crosshatch, kCloseSwitch, 0, 0, {}},
    {S::laser_image_fast_travel, kCloseSwitch, 0, 0, {}},
    {S::laser_raster_overscan_percent, kCloseSwitch, kTab, kTab, {}},
    // Written to its temp but never read back; leaving does not ask about it.
    {S::laser_travel_speed, kCloseSwitch, 0, 0, kLaserTravel, SaveRule::as_shown, toolpath_model::kLaserKind,
     Counted::always, Shown::unit_default},
    // No widget edits it: Save stores the frame's value, the live update of
    // an edited operation keeps the stored one.
    {S::laser_max_power, std::nullopt, 0, 0, kLaserMaxPower, SaveRule::as_shown, 0, Counted::always,
     Shown::unit_default, false},

    {S::laser_tabs_enabled, kNoSet, 0, 0, {}},
    {S::laser_tab_auto, kNoSet, 0, 0, {}},
    {S::laser_tab_size, kNoSet, 0, kTab, {0.5f, 0.02f}},
    {S::laser_tab_power_pct, kNoSet, 0, kTab, {}},
    {S::laser_tab_count, kNoSet, 0, 0, {}},
    {S::laser_tab_max_count, kNoSet, 0, 0, {}},
    {S::laser_tab_max_count_enabled, kNoSet, 0, 0, {}},
    {S::laser_tab_auto_by_spacing, kNoSet, 0, 0, {}},
    {S::laser_tab_spacing, kNoSet, 0, kTab, {50.0f, 2.0f}},
    {S::laser_tab_auto_offset, kNoSet, kTab, kTab, {}},
    {S::laser_tab_skip_nested_shapes, kNoSet, 0, 0, {}},

    {S::cnc_tabs_enabled, kNoSet, 0, 0, {}},
    {S::cnc_tab_style, kNoSet, 0, 0, {}},
    {S::cnc_tab_length, kNoSet, kTab, kTab, {10.0f, 0.3f}},
    {S::cnc_tab_thickness, kNoSet, kTab, kTab, {1.0f, 0.04f}},
    {S::cnc_tab_auto, kNoSet, 0, 0, {}},
    {S::cnc_tab_count, kNoSet, 0, 0, {}},
    {S::cnc_tab_max_count, kNoSet, 0, 0, {}},
    {S::cnc_tab_max_count_enabled, kNoSet, 0, 0, {}},
    {S::cnc_tab_auto_by_spacing, kNoSet, 0, 0, {}},
    {S::cnc_tab_spacing, kNoSet, kTab, kTab, {50.0f, 2.0f}},
    {S::cnc_tab_auto_offset, kNoSet, kTab, kTab, {}},
    {S::cnc_tab_skip_nested_shapes, kNoSet, 0, 0, {}},

    {S::pocket_strategy, kCloseSet, 0, 0, {}},
    {S::pocket_subtract_nested_shapes, kCloseSet, 0, 0, {}},
    {S::pocket_manual_tune, kCloseSet, 0, 0, {}},
    {S::pocket_zigzag_vertical, kCloseSet, 0, 0, {}},
    {S::pocket_zigzag_angle, kCloseSet, 0, 0, {}},
    {S::pocket_keep_full_depth, kCloseSet, 0, 0, {}},
    {S::pocket_full_depth_overcut, kCloseSet, 0, 0, {}},
    {S::pocket_finishing_pass, kCloseSet, 0, 0, {}, SaveRule::on_with_zigzag},
    // A V-carve's changes of it are not asked about on leaving.
    {S::pocket_finishing_allowance, kCloseSet, 0, 0, {}, SaveRule::within_step_over, toolpath_model::kVCarveKind},

    {S::ramp_mode, kNoSet, 0, 0, {}, SaveRule::zigzag_ramp},
    {S::ramp_distance, kNoSet, kEntry, kEntry, {10.0f, 0.4f}, SaveRule::zero_without_ramp, 0, Counted::with_ramp},
    {S::lead_in_enabled, kNoSet, 0, 0, {}, SaveRule::off_for_pocket},
    {S::lead_out_enabled, kNoSet, 0, 0, {}, SaveRule::off_for_pocket},
    {S::lead_angle_deg, kNoSet, kEntry, kEntry, {.any_unit = 45.0f}},
    {S::lead_out_angle_deg, kNoSet, kEntry, kEntry, {.any_unit = 45.0f}},
    {S::lead_length, kNoSet, kEntry, kEntry, {10.0f, 0.4f}, SaveRule::zero_without_lead_in, 0,
     Counted::with_lead_in},

    {S::drill_peck_enabled, kEverySet, 0, 0, {}},
    {S::drill_peck_retract_mode, kEverySet, 0, 0, {}},
    {S::drill_peck_clearance_z, kEverySet, 0, kEntry, {}},

    {S::fluting_settings, kEverySet, 0, 0, {}},

    // The sections edit these in the working toolpath.
    {S::vcarve_restrict_depth_enabled, kCloseSet, 0, 0, {}, SaveRule::as_shown, 0, Counted::always, Shown::working},
    // Save sets which halves a V-carve cuts from its pair roles; leaving does
    // not ask about them.
    {S::vcarve_emit_carve, std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always, Shown::working},
    {S::vcarve_emit_clearance, std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always, Shown::working},
    {S::vcarve_rest_from_tool_diameter, std::nullopt, 0, 0, {}, SaveRule::as_shown, kVCarveCut, Counted::always,
     Shown::working},
    {S::vcarve_clearance_enabled, kCloseSet, 0, 0, {}, SaveRule::as_shown, 0, Counted::always, Shown::working},
}};

using T = toolpath_model::ToolSetting;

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

using R = FrameRecordRow;
using Tp = toolpath_model::Toolpath;

constexpr std::array kRecordRows{
    R{Temp::profile_type, &Tp::profile_type},
    R{Temp::sharp_corners, &Tp::sharp_corners},
    R{Temp::start_depth, &Tp::start_depth},
    R{Temp::finish_depth, &Tp::finish_depth},
    R{Temp::milling_direction, &Tp::milling_climb},
    R{Temp::start_point_index, &Tp::start_point_index, false},
    R{Temp::start_point_mid_edge, &Tp::start_point_mid_edge, false},
    R{Temp::laser_image_gamma, &Tp::laser_image_gamma},
    R{Temp::laser_image_invert, &Tp::laser_image_invert},
    R{Temp::laser_image_dither, &Tp::laser_image_dither},
    R{Temp::laser_image_adjust, &Tp::laser_image_adjust},
    R{Temp::laser_image_white_threshold, &Tp::laser_image_white_threshold},
};

}  // namespace panel_setting_rows

constexpr const auto& kPanelRows = panel_setting_rows::kRows;
constexpr const auto& kPanelToolRows = panel_setting_rows::kToolRows;
constexpr const auto& kFrameRecordRows = panel_setting_rows::kRecordRows;

static_assert(toolpath_model::rows_in_setting_order(kPanelRows),
              "every Setting has its panel row, in the enum's order");
static_assert(toolpath_model::rows_in_setting_order(kPanelToolRows),
              "every ToolSetting has its panel row, in the enum's order");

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
auto& frame_toolpath(const PanelSettingRow& row, State& s) {
  return row.shown == Shown::working ? s.toolpath : s.values;
}

// Calls `fn(record_field)` with the row's record field pointer.
template <class Fn>
void visit_row(const PanelSettingRow& row, Fn&& fn) {
  std::visit(fn, toolpath_model::setting_row(row.setting).field);
}

bool in_kinds(const PanelSettingRow& row, toolpath_model::SettingKinds kinds) {
  return (toolpath_model::setting_row(row.setting).kinds & kinds) != 0;
}

// Whether the unsaved-changes test of `kinds` looks at the row this frame.
bool checked(const PanelSettingRow& row, const PanelFrameState& s, toolpath_model::SettingKinds kinds) {
  if ((toolpath_model::setting_row(row.setting).kinds & kinds & ~row.unchecked) == 0) return false;
  switch (row.counted) {
    case Counted::with_ramp: return s.values.ramp_mode != RampMode::Plunge;
    case Counted::with_lead_in: return s.values.lead_in_enabled;
    case Counted::always: break;
  }
  return true;
}

// The value Save stores (see `save_settings`).
template <class R>
R saved_value(const PanelSettingRow& row, const PanelFrameState& s, const Toolpath& t,
              toolpath_model::SettingKinds kinds, R value) {
  const bool pocket = (kinds & toolpath_model::kPocketKind) != 0;
  const bool leads = s.values.profile_type != toolpath_model::ProfileType::Pocket;
  if constexpr (std::is_same_v<R, bool>) {
    if (row.save_rule == SaveRule::on_with_zigzag && pocket &&
        s.values.pocket_strategy_zigzag == toolpath_model::PocketStrategy::Zigzag) {
      return true;
    }
    if (row.save_rule == SaveRule::off_for_pocket) return leads && value;
  } else if constexpr (std::is_same_v<R, float>) {
    if (row.save_rule == SaveRule::within_step_over && pocket) return std::max(0.0f, std::min(value, t.tool.step_over));
    if (row.save_rule == SaveRule::zero_without_ramp && s.values.ramp_mode == RampMode::Plunge) return 0.0f;
    if (row.save_rule == SaveRule::zero_without_lead_in && !(leads && s.values.lead_in_enabled)) return 0.0f;
  } else if constexpr (std::is_same_v<R, RampMode>) {
    if (row.save_rule == SaveRule::zigzag_ramp && (kinds & toolpath_model::kEntryKind) == 0) {
      return value == RampMode::Plunge ? RampMode::Plunge : RampMode::Zigzag;
    }
  }
  return value;
}

// Replaces `target` by `value` when they differ (beyond `tolerance` where
// there is one); true when it did.
template <class R>
bool replace_setting(R& target, const R& value, float tolerance) {
  if constexpr (std::is_same_v<R, float>) {
    if (tolerance > 0.0f) {
      if (!(std::fabs(target - value) > tolerance)) return false;
      target = value;
      return true;
    }
  }
  if (target == value) return false;
  target = value;
  return true;
}

template <class F>
bool same_setting(const F& shown, const F& saved, float tolerance) {
  if constexpr (std::is_same_v<F, float>) {
    if (tolerance > 0.0f) return std::fabs(shown - saved) <= tolerance;
  }
  return shown == saved;
}

}  // namespace

std::span<const PanelSettingRow> panel_setting_table() { return kPanelRows; }

std::span<const PanelToolRow> panel_tool_table() { return kPanelToolRows; }

std::span<const FrameRecordRow> frame_record_table() { return kFrameRecordRows; }

void read_record_temps(const UiMemory& memory, Id panel, bool temps_in_use, const Toolpath& working,
                       PanelFrameState& s) {
  for (const FrameRecordRow& row : kFrameRecordRows) {
    if (!row.read_back) continue;
    std::visit(
        [&]<class V>(V Toolpath::*field) {
          s.values.*field = temps_in_use ? read_temp<V>(memory, panel, row.temp, working.*field) : working.*field;
        },
        row.field);
  }
}

void read_setting_temps(const UiMemory& memory, Id panel, bool temps_in_use, core_types::units::Unit unit,
                        const Toolpath& working, PanelFrameState& s) {
  for (const PanelSettingRow& row : kPanelRows) {
    if (row.shown == Shown::working) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      R& shown = s.values.*record;
      if constexpr (std::is_arithmetic_v<R>) {
        if (row.shown == Shown::unit_default) {
          shown = static_cast<R>(unit == core_types::units::Unit::Inch ? row.fallback.inch : row.fallback.mm);
          return;
        }
      }
      R value = working.*record;
      if (temps_in_use && row.temp) {
        using V = SettingTempValue<R>;
        value = from_temp<R>(read_temp<V>(memory, panel, row.setting, static_cast<V>(value)));
      }
      if constexpr (std::is_same_v<R, float>) {
        if (row.fallback.mm > 0.0f) value = length_fallback(value, row.fallback.mm, row.fallback.inch, unit);
        if (row.fallback.any_unit > 0.0f && value <= 1e-6f) value = row.fallback.any_unit;
      }
      shown = value;
    });
  }
}

void write_setting_temps(UiMemory& memory, Id panel, const PanelFrameState& s) {
  for (const FrameRecordRow& row : kFrameRecordRows) {
    std::visit([&]<class V>(V Toolpath::*field) { set_temp<V>(memory, panel, row.temp, s.values.*field); }, row.field);
  }
  for (const PanelSettingRow& row : kPanelRows) {
    if (!row.temp) continue;
    visit_row(row, [&](auto record) {
      using V = SettingTempValue<toolpath_model::member_value_t<decltype(record)>>;
      set_temp<V>(memory, panel, row.setting, static_cast<V>(frame_toolpath(row, s).*record));
    });
  }
}

void read_working_temps(const UiMemory& memory, Id panel, Toolpath& working) {
  for (const PanelSettingRow& row : kPanelRows) {
    if (row.shown != Shown::working || !row.temp) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      using V = SettingTempValue<R>;
      working.*record = from_temp<R>(read_temp<V>(memory, panel, row.setting, static_cast<V>(working.*record)));
    });
  }
}

void copy_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds,
                   toolpath_model::SettingKinds except) {
  for (const PanelSettingRow& row : kPanelRows) {
    if (!in_kinds(row, kinds) || in_kinds(row, except)) continue;
    visit_row(row, [&](auto record) { t.*record = frame_toolpath(row, s).*record; });
  }
}

void save_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds) {
  for (const PanelSettingRow& row : kPanelRows) {
    if (!in_kinds(row, kinds)) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      t.*record = saved_value<R>(row, s, t, kinds, frame_toolpath(row, s).*record);
    });
  }
}

bool apply_settings(const PanelFrameState& s, Toolpath& t, toolpath_model::SettingKinds kinds) {
  bool changed = false;
  for (const PanelSettingRow& row : kPanelRows) {
    if (!in_kinds(row, kinds) || !row.live) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      changed |= replace_setting<R>(t.*record, frame_toolpath(row, s).*record, row.live_tolerance);
    });
  }
  return changed;
}

bool apply_settings(const Toolpath& values, Toolpath& t, toolpath_model::SettingKinds kinds) {
  bool changed = false;
  for (const PanelSettingRow& row : kPanelRows) {
    if (!in_kinds(row, kinds) || !row.live) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      changed |= replace_setting<R>(t.*record, values.*record, row.live_tolerance);
    });
  }
  return changed;
}

bool settings_match(const PanelFrameState& s, const Toolpath& baseline, toolpath_model::SettingKinds kinds) {
  bool match = true;
  for (const PanelSettingRow& row : kPanelRows) {
    if (!checked(row, s, kinds)) continue;
    visit_row(row, [&](auto record) {
      using R = toolpath_model::member_value_t<decltype(record)>;
      match = match && same_setting<R>(frame_toolpath(row, s).*record, baseline.*record, row.saved_tolerance);
    });
  }
  return match;
}

}  // namespace app::toolpath_panel
