#pragma once
// The settings panel's columns for the plain toolpath settings
// (toolpath_model::setting_table()): the panel temp each is kept in, the
// frame value the sections edit, how far a number may move before the live
// update replaces the stored one and before the unsaved-changes test counts
// it, and the unit's default for a length that holds none. The temp reads
// and writes, the copies into a toolpath, the live updates and the save
// comparison walk these rows.

#include <cstdint>
#include <span>
#include <variant>

#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

struct PanelFrameState;

// The frame value; counts are signed there, as the widgets edit them.
using FrameField = std::variant<bool PanelFrameState::*, float PanelFrameState::*, std::int32_t PanelFrameState::*,
                                toolpath_model::CncTabStyle PanelFrameState::*>;

// The defaults a length of zero or less takes (see `length_fallback`); both
// 0 where the value keeps what it holds.
struct LengthDefaults {
  float mm = 0.0f;
  float inch = 0.0f;
};

struct PanelSettingRow {
  toolpath_model::Setting setting;
  Temp temp;
  FrameField field;
  float live_tolerance;   // 0: any difference
  float saved_tolerance;  // 0: any difference
  LengthDefaults fallback;
};

// Every row, in the order of `toolpath_model::Setting`.
std::span<const PanelSettingRow> panel_setting_table();

// The frame values of every row: the temp when `temps_in_use` (the record's
// value when it is missing), else the record's value; then a length's
// fallback for `unit`.
void read_setting_temps(const UiMemory& memory, Id panel, bool temps_in_use, core_types::units::Unit unit,
                        const toolpath_model::Toolpath& working, PanelFrameState& state);
// Every row's frame value into its temp.
void write_setting_temps(UiMemory& memory, Id panel, const PanelFrameState& state);

// The frame values of the rows of `kinds` (bits of toolpath_model) into the
// record; a negative count is stored as 0.
void copy_settings(const PanelFrameState& state, toolpath_model::Toolpath& toolpath, std::uint8_t kinds);
// The same, replacing only values that differ: beyond the live tolerance
// where the row has one (so not a number never replaces), else by `==`;
// true when anything was replaced.
bool apply_settings(const PanelFrameState& state, toolpath_model::Toolpath& toolpath, std::uint8_t kinds);
bool apply_settings(const toolpath_model::Toolpath& values, toolpath_model::Toolpath& toolpath, std::uint8_t kinds);
// Whether the frame values of the rows of `kinds` are those of `baseline`,
// numbers within their saved tolerance.
bool settings_match(const PanelFrameState& state, const toolpath_model::Toolpath& baseline, std::uint8_t kinds);

}  // namespace app::toolpath_panel
