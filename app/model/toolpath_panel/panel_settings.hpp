#pragma once
// The settings panel's columns for the plain toolpath settings
// (toolpath_model::setting_table()): whether each is kept in a panel temp
// and the sets that remove it, where the frame keeps the value the sections
// edit, how far a number may move before the live update replaces the
// stored one and before the unsaved-changes test counts it, and the unit's
// default for a length that holds none. The frame keeps each value in the
// row's own record field, so a row names no frame member. The temp reads and
// writes, the copies into a toolpath, the live updates and the save
// comparison walk these rows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

struct PanelFrameState;

// What Save makes of a frame value (see `save_settings`).
enum class SaveRule : std::uint8_t {
  as_shown,
  on_with_zigzag,      // a pocket's: a zig-zag clearing always ends with its finishing pass
  within_step_over,    // a pocket's: kept between 0 and the tool's step-over
  zigzag_ramp,         // a V-carve's: any ramp is cut as a zig-zag
  zero_without_ramp,   // 0 when the entry plunges
  off_for_pocket,      // a lead: never for a pocket
  zero_without_lead_in // 0 when no lead-in is saved
};

// When the unsaved-changes test counts a value.
enum class Counted : std::uint8_t {
  always,
  with_ramp,    // only when the entry ramps (Save stores 0 else)
  with_lead_in  // only with a lead-in (likewise)
};

// Where the frame's value comes from. The frame keeps a row's value in its
// record field, in the frame's values (`PanelFrameState::values`) or, for
// the rows shown as `working`, in its working toolpath.
enum class Shown : std::uint8_t {
  kept,        // the temp when the temps are in use, else the record's value
  unit_default, // the unit's default of `fallback` in every frame: neither read back nor taken from the record
  working       // kept in the working toolpath, its temp read into that before the frame takes it (see
                // `read_working_temps`)
};

// The defaults a length of zero or less takes (see `length_fallback`); both
// 0 where the value keeps what it holds. A value that is no length (an
// angle) takes `any_unit` instead, in either unit.
struct LengthDefaults {
  float mm = 0.0f;
  float inch = 0.0f;
  float any_unit = 0.0f;
};

struct PanelSettingRow {
  toolpath_model::Setting setting;
  // The sets that remove its temp (bits, see `remove_temp_set`); none: the
  // frame keeps it in no temp. The temp is named by the setting and made
  // from its rows (see `temp_table()`).
  std::optional<std::uint8_t> temp;
  float live_tolerance;   // 0: any difference
  float saved_tolerance;  // 0: any difference
  LengthDefaults fallback;
  SaveRule save_rule = SaveRule::as_shown;
  // The kinds whose unsaved-changes test passes it by.
  toolpath_model::SettingKinds unchecked = 0;
  Counted counted = Counted::always;
  Shown shown = Shown::kept;
  bool live = true;  // false: only Save stores it, the live update leaves it
};

// Every row, in the order of `toolpath_model::Setting`.
std::span<const PanelSettingRow> panel_setting_table();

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

// The frame's values kept in record fields outside the settings table: the
// profile, the depths, the direction and the start point, and an image's
// tone values. Each is written to its temp every frame; the rows read back
// take the temp (when the temps are in use) over the working toolpath's
// value before the frame's own rules apply (a depth's sign, the panel
// mode's profile, the start point of the selection; see
// `build_frame_state`).
using FrameRecordField =
    std::variant<bool toolpath_model::Toolpath::*, float toolpath_model::Toolpath::*,
                 std::uint64_t toolpath_model::Toolpath::*, toolpath_model::ProfileType toolpath_model::Toolpath::*,
                 toolpath_model::MillingDirection toolpath_model::Toolpath::*,
                 core::image_dither::ImageDitherMode toolpath_model::Toolpath::*,
                 core::image_adjust::ImageAdjust toolpath_model::Toolpath::*>;

struct FrameRecordRow {
  Temp temp;
  FrameRecordField field;
  bool read_back = true;  // false: the frame finds the value by its own rule
};

std::span<const FrameRecordRow> frame_record_table();

// The frame values of every row not kept in the working toolpath, into the
// frame's values: the temp when `temps_in_use` (the record's value when it
// is missing; a negative count is read as 0), else the record's value; then
// a length's fallback for `unit`. A row shown at its unit's default takes
// that.
void read_setting_temps(const UiMemory& memory, Id panel, bool temps_in_use, core_types::units::Unit unit,
                        const toolpath_model::Toolpath& working, PanelFrameState& state);
// The rows of `frame_record_table()` read back, into the frame's values: the
// temp when `temps_in_use` (the record's value when it is missing), else
// the record's value.
void read_record_temps(const UiMemory& memory, Id panel, bool temps_in_use, const toolpath_model::Toolpath& working,
                       PanelFrameState& state);
// Every row's frame value into its temp, where it has one, and every frame
// record value into its temp.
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
// numbers within their saved tolerance; rows unchecked for all of `kinds`
// or not counted in this frame are passed by.
bool settings_match(const PanelFrameState& state, const toolpath_model::Toolpath& baseline,
                    toolpath_model::SettingKinds kinds);

}  // namespace app::toolpath_panel
