#pragma once
// The settings panel's memory between frames. Everything the panel keeps
// lives in the interface memory: the panel temps under the panel id (one id
// per column and project unit, so millimetre and inch values never share a
// key), a few keys shared with the canvas, the toolpath list and the tool
// library, a few per edited toolpath and two per shape.
//
// `temp_table()` is the one list of those keys: scope, value type, how a
// unit change carries the value over and the sets that remove it (close,
// reset for a new toolpath, switch between edited toolpaths). The access
// operations below are the only way the panel reads and writes them. A
// value stored with another type than its reader's counts as absent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_panel {

using ui_memory::Id;
using ui_memory::UiMemory;

// --- the key table ----------------------------------------------------------

enum class Scope : std::uint8_t {
  panel,        // under the panel id
  unscoped,     // under the key alone
  per_toolpath  // the key combined with the edited toolpath's name
};

// The stored value type of a key; each maps to one C++ type (see `TempValue`).
enum class TempType : std::uint8_t {
  text,           // std::string
  flag,           // bool
  f32,            // float
  i32,            // std::int32_t
  index,          // std::uint64_t
  profile_type,   // ProfileType
  milling,        // MillingDirection
  pocket_strategy,
  ramp_mode,
  cnc_tab_style,
  dither,         // ImageDitherMode
  image_adjust,   // ImageAdjust
  fluting,        // FlutingSettings
  inlay,          // InlaySettings
  tool,           // toolpath_model::ToolInfo
  tool_list,      // std::vector<toolpath_model::ToolInfo>
  cutter_kind,    // toolpath_model::ToolType
  record          // a record of its own, only removed here
};

// How a change of the project unit carries a panel temp to the new panel id.
enum class Carry : std::uint8_t {
  none,         // left behind
  copy,         // the same value
  scale,        // a project-unit length or feed: times the factor
  new_unit,     // the inch flag of the working values: the new unit's flag
  tool,         // the seven project-unit values scaled, the inch flag set
  tool_list,    // each tool as `tool`
  fluting,      // the ramp length scaled, the rest kept
  inlay         // the five lengths scaled
};

// Removal sets, as bits.
inline constexpr std::uint8_t kClose = toolpath_model::kTempRemovedOnClose;
inline constexpr std::uint8_t kReset = toolpath_model::kTempRemovedOnReset;
inline constexpr std::uint8_t kSwitch = toolpath_model::kTempRemovedOnSwitch;

// The panel's own temps. The temp of a plain setting or of a value of the
// panel tool has no entry here: it is named by its row's enum (see
// `TempName`) and its row of `temp_table()` is made from that row.
enum class Temp : std::uint16_t {
  // General.
  name, current_toolpath,
  // Pocket.
  pocket_roughing_enabled, pocket_roughing_tool,
  // V-carve and inlays.
  vcarve_clearance_tool, vcarve_extra_clearance_tools, inlay_settings,
  // Laser operation.
  laser_operation,
  // Panel state.
  entry_tab, pocket_tool_tab, vcarve_tool_tab, tool_changed, pocket_roughing_changed, footer_height,
  // Unscoped keys the close removes.
  live_draft_toolpath_name, edit_toolpath_name, toolpath_panel_mode, pocket_manual_tune_canvas_active,
  pocket_manual_tune_toolpath_key, laser_tab_canvas_placement_active, laser_tab_place_active,
  laser_tab_auto_mode, laser_tabs_enabled_panel, laser_tab_toolpath_key,
  // Per edited toolpath.
  saved_pocket_subtract_nested_shapes, saved_pocket_manual_tune, saved_pocket_manual_toggles,
  saved_laser_toolpath_baseline, saved_cnc_profile_toolpath_baseline,
  count_
};

using toolpath_model::Setting;
using toolpath_model::ToolSetting;

// A panel temp: one of the panel's own, the temp of a plain setting or that
// of a value of the panel tool, where the panel keeps it in one (its row of
// `toolpath_model::setting_table()` or `panel_tool_table()` says so).
class TempName {
 public:
  enum class Kind : std::uint8_t { own, setting, tool };

  constexpr TempName(Temp temp) : kind_(Kind::own), index_(static_cast<std::uint16_t>(temp)) {}
  constexpr TempName(Setting setting) : kind_(Kind::setting), index_(static_cast<std::uint16_t>(setting)) {}
  constexpr TempName(ToolSetting tool) : kind_(Kind::tool), index_(static_cast<std::uint16_t>(tool)) {}

  constexpr Kind kind() const { return kind_; }
  constexpr Temp own() const { return static_cast<Temp>(index_); }
  constexpr Setting setting() const { return static_cast<Setting>(index_); }
  constexpr ToolSetting tool() const { return static_cast<ToolSetting>(index_); }
  constexpr bool operator==(const TempName&) const = default;

 private:
  Kind kind_;
  std::uint16_t index_;
};

struct TempSpec {
  TempName name;
  std::string_view key;
  Scope scope;
  TempType type;
  Carry carry;
  std::uint8_t sets;
};

// Every key: the panel's own in the order of `Temp`, then the settings'
// in the order of `Setting`, then the panel tool's in that of `ToolSetting`.
std::span<const TempSpec> temp_table();
// The row of a temp; a setting's or a tool value's only when the panel
// keeps it in one.
const TempSpec& temp_row(TempName temp);

// The C++ type each `TempType` is stored as.
template <TempType> struct TempValue;
template <> struct TempValue<TempType::text> { using type = std::string; };
template <> struct TempValue<TempType::flag> { using type = bool; };
template <> struct TempValue<TempType::f32> { using type = float; };
template <> struct TempValue<TempType::i32> { using type = std::int32_t; };
template <> struct TempValue<TempType::index> { using type = std::uint64_t; };
template <> struct TempValue<TempType::profile_type> { using type = toolpath_model::ProfileType; };
template <> struct TempValue<TempType::milling> { using type = toolpath_model::MillingDirection; };
template <> struct TempValue<TempType::pocket_strategy> { using type = toolpath_model::PocketStrategy; };
template <> struct TempValue<TempType::ramp_mode> { using type = toolpath_model::RampMode; };
template <> struct TempValue<TempType::cnc_tab_style> { using type = toolpath_model::CncTabStyle; };
template <> struct TempValue<TempType::dither> { using type = core::image_dither::ImageDitherMode; };
template <> struct TempValue<TempType::image_adjust> { using type = core::image_adjust::ImageAdjust; };
template <> struct TempValue<TempType::fluting> { using type = core::project_store::FlutingSettings; };
template <> struct TempValue<TempType::inlay> { using type = core::project_store::InlaySettings; };
template <> struct TempValue<TempType::tool> { using type = toolpath_model::ToolInfo; };
template <> struct TempValue<TempType::tool_list> { using type = std::vector<toolpath_model::ToolInfo>; };
template <> struct TempValue<TempType::cutter_kind> { using type = toolpath_model::ToolType; };

// The type a setting's temp holds: its record field's, but signed for a
// count, as the widgets edit it.
template <class R>
using SettingTempValue = std::conditional_t<std::is_same_v<R, std::uint32_t>, std::int32_t, R>;

// --- ids ----------------------------------------------------------------------

// The id all panel temps of one column and one project unit hang below.
Id panel_id(std::uint64_t column_id, core_types::units::Unit unit);
// The id of a panel temp.
Id temp_id(Id panel, TempName temp);
Id temp_id(Id panel, std::string_view key);
// The id of a per-edited-toolpath key.
Id per_toolpath_id(std::string_view key, std::string_view toolpath_name);

// --- access -------------------------------------------------------------------

// The panel temp, or `fallback` when it is missing or of another type. Never
// stores anything.
template <class T>
T read_temp(const UiMemory& memory, Id panel, TempName temp, T fallback) {
  return memory.get_or<T>(temp_id(panel, temp), std::move(fallback));
}

// Whether a text "name" temp exists: the presence test is typed.
bool has_name_temp(const UiMemory& memory, Id panel);

template <class T>
void set_temp(UiMemory& memory, Id panel, TempName temp, T value) {
  memory.set<T>(temp_id(panel, temp), std::move(value));
}

// Reads and removes "clearance_tool_slot"; 0 when it is absent.
std::size_t take_clearance_tool_slot(UiMemory& memory);

// The value kept under `key` for the edited toolpath `name`; when there is
// none, `produce()` makes it and a copy is kept. So the first frame of an
// edit decides it until the close removes it.
template <class T, class Producer>
T record_once(UiMemory& memory, std::string_view key, std::string_view name, Producer&& produce) {
  const Id id = per_toolpath_id(key, name);
  if (std::optional<T> held = memory.get<T>(id)) return std::move(*held);
  T made = produce();
  memory.set<T>(id, made);
  return made;
}

// Removes every key of the sets in `sets` (bits): panel temps under `panel`,
// unscoped keys by their own ids and, when `edited_name` is given, the
// per-edited-toolpath keys of that name.
void remove_temp_set(UiMemory& memory, Id panel, std::uint8_t sets, const std::string* edited_name);

// After a successful Save: the tool-change marks, the per-shape start picks
// of `shape_indices` and the pick mark.
void remove_save_set(UiMemory& memory, Id panel, std::span<const std::size_t> shape_indices);

// --- group operations ---------------------------------------------------------

// Stores each value of the panel tool that has a temp (the tool rows of
// `panel_tool_table()`) under it, so that a tool picked for a new toolpath
// survives the frame's rebuilt working toolpath.
void write_tool_group(UiMemory& memory, Id panel, const toolpath_model::ToolInfo& tool);

// The counterpart for a new toolpath's rebuilt working record: when a
// "tool_name" text is kept, every tool value comes from its temp, else from
// `fallback`; values without a temp keep what `target` holds. Then the
// cutter kind is inferred from the name. Nothing is written.
void restore_persisted_sidebar_tool(const UiMemory& memory, Id panel, toolpath_model::ToolInfo& target,
                                    const toolpath_model::ToolInfo& fallback);

// Reads the V-carve group into the frame's copy of the working toolpath: each
// of the five temps only when present (the two switches are rows of the
// settings table, see `read_working_temps`); the inlay settings only when
// the copy has some.
void read_vcarve_group(const UiMemory& memory, Id panel, toolpath_model::Toolpath& toolpath);

struct StartPoint {
  std::uint64_t index = 0;
  bool mid_edge = false;
  bool operator==(const StartPoint&) const = default;
};

// The profile start point of the panel: the first selected shape's pick on
// the canvas, else that shape's own start point, else the "start_point_index"
// temp (or the fallback) with the fallback flag.
StartPoint panel_start_point(const UiMemory& memory, std::span<const std::size_t> selection,
                             std::span<const core::drawing::Shape> shapes, Id panel, StartPoint fallback);

// Whether any of the shapes has a start point picked on the canvas.
bool any_shape_has_start_pick(const UiMemory& memory, std::span<const std::size_t> shape_indices);

}  // namespace app::toolpath_panel
