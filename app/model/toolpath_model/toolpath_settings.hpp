#pragma once
// The plain settings of a toolpath, listed once. A row names the key the
// panel and the project file know the setting by, the record field that
// holds it, where the stored toolpath keeps it (its own field or a field of
// the parameters of the kinds that keep it), whether it is in the project
// unit, the generation key field it feeds, the kinds of toolpath it belongs
// to and how the settings panel treats it (its temp, the tolerances of its
// live update and of the unsaved-changes test, what Save makes of it). The
// copies between the record and the stored toolpath, the unit change, the
// generation key and the panel's temps, Save, live updates and baselines
// walk these rows instead of naming each field.
//
// A new plain setting is one row here, its field in both records and its
// key in the stored record's field list, which keeps the file's order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace app::toolpath_model {

enum class Setting : std::uint8_t {
  // Depths, the side of the cut, its direction and where it starts.
  start_depth, finish_depth, profile_type, sharp_corners, milling_direction, start_point_index, start_point_mid_edge,
  // A laser image's tones.
  laser_image_gamma, laser_image_invert, laser_image_dither, laser_image_adjust, laser_image_white_threshold,
  // Laser operation: which one (line, fill or image), power, speeds and the fill's rows.
  laser_ui_operation, laser_power, laser_cut_speed, laser_passes, laser_kerf, laser_air_assist, laser_dynamic_power,
  laser_raster_line_spacing, laser_raster_angle, laser_raster_overscan_enabled, laser_raster_crosshatch,
  laser_image_fast_travel, laser_raster_overscan_percent, laser_travel_speed, laser_max_power,
  // Laser bridges.
  laser_tabs_enabled, laser_tab_auto, laser_tab_size, laser_tab_power_pct, laser_tab_count,
  laser_tab_max_count, laser_tab_max_count_enabled, laser_tab_auto_by_spacing, laser_tab_spacing,
  laser_tab_auto_offset, laser_tab_skip_nested_shapes,
  // CNC holding tabs.
  cnc_tabs_enabled, cnc_tab_style, cnc_tab_length, cnc_tab_thickness, cnc_tab_auto, cnc_tab_count,
  cnc_tab_max_count, cnc_tab_max_count_enabled, cnc_tab_auto_by_spacing, cnc_tab_spacing,
  cnc_tab_auto_offset, cnc_tab_skip_nested_shapes,
  // Pocket clearing.
  pocket_strategy, pocket_subtract_nested_shapes, pocket_manual_tune, pocket_zigzag_vertical, pocket_zigzag_angle,
  pocket_keep_full_depth, pocket_full_depth_overcut, pocket_finishing_pass, pocket_finishing_allowance,
  // A pocket pair's roles.
  pocket_area_clear, pocket_emit_finishing_contour, pocket_emit_roughing_perimeter, pocket_rest_from_tool_diameter,
  // Entry: the ramp and the leads.
  ramp_mode, ramp_distance, lead_in_enabled, lead_out_enabled, lead_angle_deg, lead_out_angle_deg, lead_length,
  // Peck drilling.
  drill_peck_enabled, drill_peck_retract_mode, drill_peck_clearance_z,
  // Fluting.
  fluting_settings,
  // A V-carve's carve and clearance.
  vcarve_restrict_depth_enabled, vcarve_emit_carve, vcarve_emit_clearance, vcarve_rest_from_tool_diameter,
  vcarve_clearance_enabled,
  count_
};

// How a change of the project unit treats the value.
enum class UnitRule : std::uint8_t {
  keep,          // a count, switch, choice, angle, fraction or percentage
  project_unit,  // a length or feed in the project unit (a group's lengths): times the factor
  inch_flag      // a tool's switch saying its values are in inches: set to the new unit
};

// The kinds a setting belongs to, as bits: each names the settings one
// kind of toolpath (or one step of the panel) copies, reads back and checks.
using SettingKinds = std::uint32_t;
inline constexpr SettingKinds kProfileKind = 1;    // a CNC profile's holding tabs
inline constexpr SettingKinds kLaserLineKind = 2;  // a laser line's bridges
inline constexpr SettingKinds kLaserKind = 4;      // every laser operation
inline constexpr SettingKinds kPocketKind = 8;     // a CNC pocket's or profile's clearing
inline constexpr SettingKinds kVCarveKind = 16;    // the clearing a V-carve keeps
inline constexpr SettingKinds kFillTuneKind = 32;  // nested shapes and picked regions, shared with laser fills
inline constexpr SettingKinds kPocketLiveKind = 64;  // what an edited pocket takes without Save
inline constexpr SettingKinds kEntryKind = 128;      // a profile's or pocket's ramp and leads
inline constexpr SettingKinds kRampKind = 256;       // the ramp a V-carve keeps
inline constexpr SettingKinds kDrillKind = 512;      // a drill's pecking
inline constexpr SettingKinds kFlutingKind = 1024;   // a fluting's flutes
inline constexpr SettingKinds kTabSizeKind = 2048;   // the tab lengths every router kind reads back
inline constexpr SettingKinds kVCarveCutKind = 4096;  // a V-carve's carve and clearance, kept in its working copy
inline constexpr SettingKinds kLaserFillKind = 8192;  // the laser settings only a fill's rows use
inline constexpr SettingKinds kLaserKerfKind = 16384;  // the laser setting only a line's outline uses
inline constexpr SettingKinds kDepthKind = 32768;         // every router kind's depths
inline constexpr SettingKinds kMillingKind = 65536;       // the direction a profile, pocket or V-carve cuts in
inline constexpr SettingKinds kProfileSideKind = 131072;  // a profile's side, corners and start point
inline constexpr SettingKinds kLaserImageKind = 262144;   // an image's tone values
inline constexpr SettingKinds kPocketRoleKind = 524288;   // a pocket pair's roles, which Save sets from the pair
inline constexpr SettingKinds kLaserOperationKind = 1048576;  // which laser operation it is

using RecordField =
    std::variant<bool Toolpath::*, float Toolpath::*, std::uint32_t Toolpath::*, std::uint64_t Toolpath::*,
                 CncTabStyle Toolpath::*, PocketStrategy Toolpath::*, RampMode Toolpath::*,
                 ProfileType Toolpath::*, MillingDirection Toolpath::*, std::string Toolpath::*,
                 core::project_store::FlutingSettings Toolpath::*, core::image_dither::ImageDitherMode Toolpath::*,
                 core::image_adjust::ImageAdjust Toolpath::*>;
// Where the project file keeps a setting: a field of the stored toolpath or
// of one kind's parameters; none where the stored form differs and the
// conversion writes it by hand (the fill's row spacing and angle are part of
// the laser's operation). A field the file may leave out (an optional one)
// is written only for the kinds of toolpath that keep the setting, and read
// back only where it is present.
using StoredField = std::variant<
    std::monostate,
    bool core::project_store::Toolpath::*, float core::project_store::Toolpath::*,
    std::uint32_t core::project_store::Toolpath::*, std::string core::project_store::Toolpath::*,
    std::optional<std::string> core::project_store::Toolpath::*,
    core::image_dither::ImageDitherMode core::project_store::Toolpath::*,
    core::image_adjust::ImageAdjust core::project_store::Toolpath::*,
    bool core::project_store::CncParams::*, float core::project_store::CncParams::*,
    std::uint64_t core::project_store::CncParams::*, std::string core::project_store::CncParams::*,
    bool core::project_store::VCarveParams::*, float core::project_store::VCarveParams::*,
    std::string core::project_store::VCarveParams::*,
    bool core::project_store::LaserParams::*, float core::project_store::LaserParams::*,
    std::uint32_t core::project_store::LaserParams::*,
    bool core::project_store::DrillParams::*, float core::project_store::DrillParams::*,
    std::string core::project_store::DrillParams::*,
    core::project_store::FlutingSettings core::project_store::FlutingParams::*>;

// A choice the file keeps as text: its stored text, and the choice a text
// reads back as (other spellings taken, unknown texts a fixed fallback).
template <class E>
struct TextForm {
  std::string_view (*text)(E);
  E (*read)(std::string_view);
};
using StoredText = std::variant<std::monostate, TextForm<CncTabStyle>, TextForm<PocketStrategy>, TextForm<RampMode>,
                                TextForm<ProfileType>, TextForm<MillingDirection>>;

// The value type of a field pointer.
template <class M>
struct MemberValue;
template <class C, class V>
struct MemberValue<V C::*> {
  using type = V;
};
template <class M>
using member_value_t = typename MemberValue<M>::type;

// The class a field pointer points into; void for none.
template <class M>
struct MemberClass {
  using type = void;
};
template <class C, class V>
struct MemberClass<V C::*> {
  using type = C;
};
template <class M>
using member_class_t = typename MemberClass<M>::type;

// Whether the V-carve clearance part of the generation key holds the value:
// a V-carve's own (after its inlay), or a clearance tool's (the record's own
// tool feeds its key fields instead).
enum class ClearanceKey : std::uint8_t {
  none,
  always,
  with_step_down  // only where the key counts the clearance tools' step-down
};

// --- how the settings panel treats a setting ---------------------------------

// The panel's events whose set removes a setting's temp (bits).
inline constexpr std::uint8_t kTempRemovedOnClose = 1;   // the panel closes
inline constexpr std::uint8_t kTempRemovedOnReset = 2;   // a new toolpath starts without a name temp
inline constexpr std::uint8_t kTempRemovedOnSwitch = 4;  // one edited toolpath replaces another

// What Save makes of the panel's value.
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

// Where the panel's value comes from. The panel's frame keeps a row's value
// in its record field, in the frame's values or, for the rows shown as
// `working`, in its working toolpath.
enum class Shown : std::uint8_t {
  kept,         // the temp when the temps are in use, else the record's value
  unit_default, // the unit's default of `fallback` in every frame: neither read back nor taken from the record
  working,      // kept in the working toolpath, its temp read into that before the frame takes it
  found         // the record's value, which the frame replaces by its own rule; its temp is written, never read
};

// The defaults a length of zero or less takes in the panel; both 0 where
// the value keeps what it holds. A value that is no length (an angle)
// takes `any_unit` instead, in either unit.
struct LengthDefaults {
  float mm = 0.0f;
  float inch = 0.0f;
  float any_unit = 0.0f;
};

struct PanelColumns {
  // The sets that remove its temp (bits above); none: the panel keeps it in
  // no temp.
  std::optional<std::uint8_t> temp;
  float live_tolerance = 0.0f;   // 0: any difference
  float saved_tolerance = 0.0f;  // 0: any difference
  LengthDefaults fallback{};
  SaveRule save_rule = SaveRule::as_shown;
  // The kinds whose unsaved-changes test passes it by.
  SettingKinds unchecked = 0;
  Counted counted = Counted::always;
  Shown shown = Shown::kept;
  bool live = true;  // false: only Save stores it, the live update leaves it
  // Compared by size in the unsaved-changes test: a depth is entered either
  // way round.
  bool either_sign = false;
};

// --- the generation keys a setting feeds -------------------------------------

// The generation keys made of the key fields (bits): the whole body's (the
// raw and the V-carve key), the body's before holding tabs and the canvas
// preview's, which also stands for what the canvas draws of a toolpath.
using KeyParts = std::uint8_t;
inline constexpr KeyParts kBodyKey = 1;
inline constexpr KeyParts kBeforeTabsKey = 2;
inline constexpr KeyParts kPreviewKey = 4;

// A field of the generation keys: its number, which orders it in every key,
// and the keys that leave it out. A field is in every key unless it says
// otherwise: a key that leaves out a field its body reads would hand out a
// stale body, one that holds a field too many only makes it again.
struct KeyField {
  std::uint8_t number = 0;  // 0: no field
  KeyParts left_out_of = 0;
  constexpr KeyField() = default;
  // A bare number is a field of every key.
  constexpr KeyField(std::uint8_t n, KeyParts left_out = 0) : number(n), left_out_of(left_out) {}
  constexpr bool feeds(KeyParts key) const { return number != 0 && (left_out_of & key) == 0; }
};

struct SettingRow {
  Setting setting;
  std::string_view key;
  RecordField field;
  StoredField stored;
  UnitRule unit;
  KeyField key_field;  // its field of the generation keys, none for 0
  SettingKinds kinds;
  PanelColumns panel;
  // A second kind's parameters that keep it too (a V-carve's copy of a
  // pocket's clearing and ramp, a laser fill's nested shapes).
  StoredField stored_too{};
  // The text form of a choice the file keeps as text.
  StoredText text{};
  // Fed in the clearance part of the generation key, in the table's order.
  ClearanceKey clearance_key = ClearanceKey::none;
};

// Every row, in the order of `Setting`.
std::span<const SettingRow> setting_table();

// Whether a table has one row per setting, in the order of its enum
// (`Setting` or `ToolSetting`).
template <class Rows>
constexpr bool rows_in_setting_order(const Rows& rows) {
  using Enum = decltype(rows[0].setting);
  if (rows.size() != static_cast<std::size_t>(Enum::count_)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].setting) != i) return false;
  }
  return true;
}
const SettingRow& setting_row(Setting setting);
// The row feeding generation key field `n`, or null.
const SettingRow* setting_of_key_field(int n);

// The settings with a field of the stored toolpath copied from the record
// to the stored toolpath; back only those of the kinds in `kinds` (bits).
void write_stored_settings(const Toolpath& from, core::project_store::Toolpath& to);
void read_stored_settings(const core::project_store::Toolpath& from, Toolpath& to, SettingKinds kinds);
// The settings the kind of `to` keeps in its parameters, copied from the
// record; back the same.
void write_params_settings(const Toolpath& from, core::project_store::ToolpathParams& to);
void read_params_settings(const core::project_store::ToolpathParams& from, Toolpath& to);

// Every setting in the project unit times `factor` (of the fluting, its
// ramp length).
void scale_setting_lengths(Toolpath& toolpath, float factor);

// ---------------------------------------------------------------------------
// The tool group: the values of a cutting tool, one row per field of
// `ToolInfo`. The rows name the field of a tool, so they reach the record's
// tool (`Toolpath::tool`, whose values feed the generation key) as well as
// its clearance tools and the panel's roughing tool. The copies between the
// record's tools and the stored ones, the display copies, the unit change,
// the panel's tool temps and the generation key walk these rows.

enum class ToolSetting : std::uint8_t {
  tip_diameter, name, diameter, feed_rate, step_over, step_down, plunge_rate, spindle_speed, clearance_step_over,
  included_angle_deg, display_included_angle_deg, tool_type, is_imperial, display_diameter, display_feed_rate,
  display_step_over, display_clearance_step_over, display_step_down, display_plunge_rate, display_tip_diameter,
  display_is_imperial, manufacturer, tool_number, is_group,
  count_
};

using ToolField = std::variant<std::string ToolInfo::*, float ToolInfo::*, bool ToolInfo::*,
                               std::uint32_t ToolInfo::*, ToolType ToolInfo::*>;
using StoredToolField =
    std::variant<std::monostate, std::string core::project_store::ToolInfo::*, float core::project_store::ToolInfo::*,
                 bool core::project_store::ToolInfo::*, std::uint32_t core::project_store::ToolInfo::*>;

struct ToolSettingRow {
  ToolSetting setting;
  // The key the panel keeps the value of its tool under; the rows it keeps
  // in no temp are named alike.
  std::string_view key;
  ToolField field;
  // The stored tool's field, copied as it is either way; none where the
  // conversion makes it by its own rules (a V-bit's angle, tip and
  // clearance step-over, the cutter kind) or the stored tool has none.
  StoredToolField stored;
  UnitRule unit;
  // The generation key field the record's tool feeds with it, 0 for none;
  // a field fed by several rows takes them in the table's order.
  KeyField key_field;
  // Its copy in the tool's own unit, made from it when a stored tool is
  // read: times the display factor when in the project unit, else as it is.
  float ToolInfo::* display = nullptr;
  ClearanceKey clearance_key = ClearanceKey::none;
};

// Every tool row, in the order of `ToolSetting`.
std::span<const ToolSettingRow> tool_setting_table();
const ToolSettingRow& tool_setting_row(ToolSetting setting);
// The tool rows feeding generation key field `n`, as bits by row (bit i
// for the row of `ToolSetting` i); 0 for none.
std::uint32_t tool_rows_of_key_field(int n);

// The values the record's tool and the stored tool share, copied.
void write_tool_settings(const ToolInfo& from, core::project_store::ToolInfo& to);
void read_tool_settings(const core::project_store::ToolInfo& from, ToolInfo& to);
// Every display copy made from its value, lengths and feeds times `factor`.
void set_tool_display(ToolInfo& tool, float factor);
// Every value in the project unit times `factor`, the inch flag set to
// `now_imperial`; the display copies stay.
void scale_tool_settings(ToolInfo& tool, bool now_imperial, float factor);

// ---------------------------------------------------------------------------
// The inlay group: the values of an inlay's settings, which the working
// toolpath keeps in its inlay (`Toolpath::inlay`) and the panel in one temp
// ("inlay_settings"). The unit changes of both and the generation key's
// inlay part walk these rows, in this order.

struct InlaySettingRow {
  std::string_view key;  // its key in the project file's inlay settings
  float core::project_store::InlaySettings::* field;
  UnitRule unit;
};

std::span<const InlaySettingRow> inlay_setting_table();
// Every value in the project unit times `factor`.
void scale_inlay_settings(core::project_store::InlaySettings& settings, float factor);

}  // namespace app::toolpath_model
