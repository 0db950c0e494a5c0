#pragma once
// The settings panel's walks over the plain toolpath settings
// (toolpath_model::setting_table(), whose rows hold the panel's columns:
// whether each is kept in a panel temp and the sets that remove it, where
// the frame keeps the value the sections edit, how far a number may move
// before the live update replaces the stored one and before the
// unsaved-changes test counts it, and the unit's default for a length that
// holds none). The frame keeps each value in the row's own record field, so
// a row names no frame member. The temp reads and writes, the copies into a
// toolpath, the live updates and the save comparison walk these rows.

#include <cstdint>
#include <optional>
#include <span>

#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

struct PanelFrameState;

// The panel's columns of each setting are those of its row
// (`toolpath_model::SettingRow::panel`).
using toolpath_model::Counted;
using toolpath_model::LengthDefaults;
using toolpath_model::SaveRule;
using toolpath_model::Shown;

// Whether the panel keeps a value of the panel tool in a temp while a new
// toolpath is set up (see `write_tool_group`), and the sets that remove it.
struct PanelToolRow {
  toolpath_model::ToolSetting setting;
  // The sets that remove its temp (bits); none: kept in no temp. The temp
  // is named by the tool value and made from its row (see `temp_table()`).
  std::optional<std::uint8_t> temp;
};

// Every tool row, in the order of `toolpath_model::ToolSetting`.
std::span<const PanelToolRow> panel_tool_table();

// The frame values of every row kept in the frame's values and read back,
// into them: the temp when `temps_in_use` (the record's value when it is
// missing; a negative count is read as 0), else the record's value; then a
// length's fallback for `unit`. A row shown at its unit's default takes
// that; a row the frame finds by its own rule keeps what the frame holds.
void read_setting_temps(const UiMemory& memory, Id panel, bool temps_in_use, core_types::units::Unit unit,
                        const toolpath_model::Toolpath& working, PanelFrameState& state);
// Every row's frame value into its temp, where it has one.
void write_setting_temps(UiMemory& memory, Id panel, const PanelFrameState& state);
// The temps of the rows kept in the working toolpath into `working`, where
// they are kept.
void read_working_temps(const UiMemory& memory, Id panel, toolpath_model::Toolpath& working);

// The frame values of the rows of `kinds` (bits of toolpath_model) into the
// record, but for those also of `except`.
void copy_settings(const PanelFrameState& state, toolpath_model::Toolpath& toolpath,
                   toolpath_model::SettingKinds kinds, toolpath_model::SettingKinds except = 0);
// The same as Save stores them: each row's save rule applied, the pocket's
// only with `kPocketKind` in `kinds`, the V-carve's ramp only without
// `kEntryKind`. The step-over is the record's tool's.
void save_settings(const PanelFrameState& state, toolpath_model::Toolpath& toolpath,
                   toolpath_model::SettingKinds kinds);
// The same, replacing only values that differ: beyond the live tolerance
// where the row has one (so not a number never replaces), else by `==`;
// true when anything was replaced. Rows that only Save stores are left.
bool apply_settings(const PanelFrameState& state, toolpath_model::Toolpath& toolpath,
                    toolpath_model::SettingKinds kinds);
bool apply_settings(const toolpath_model::Toolpath& values, toolpath_model::Toolpath& toolpath,
                    toolpath_model::SettingKinds kinds);
// Whether the frame values of the rows of `kinds` are those of `baseline`,
// numbers within their saved tolerance (by size where either sign is
// taken); rows unchecked for all of `kinds`
// or not counted in this frame are passed by.
bool settings_match(const PanelFrameState& state, const toolpath_model::Toolpath& baseline,
                    toolpath_model::SettingKinds kinds);

}  // namespace app::toolpath_panel
