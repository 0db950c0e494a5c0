/*
 * Joins the hand-written rows of `kTable`, on first use, with rows derived from the setting table
 * and the panel tool table, and turns a `TempName` into its row by index. Ids are built from the
 * panel id and the row's key, so reads, writes and removals meet at the same place. Removal walks
 * the joined table and picks rows by bit set, while the tool group functions walk the panel tool
 * table in both directions, into the memory and back. The table is the one thing held here; the
 * values live in the `UiMemory` each caller passes in.
 */
#include "app/model/toolpath_panel/panel_temps.hpp"

#include <array>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_settings.hpp"

namespace app::toolpath_panel {
namespace {

using T = TempType;
using C = Carry;
using S = Scope;
// Short names for a row's removal bits. A `CRS` key goes with a close, a reset or a switch; a row
// with 0 is passed over by `remove_temp_set` whatever sets it is given.
constexpr std::uint8_t CRS = kClose | kReset | kSwitch;
constexpr std::uint8_t CS = kClose | kSwitch;
constexpr std::uint8_t CR = kClose | kReset;

// Rows stand in the order of `Temp`, because `temp_row` uses the enum value as the index. Unscoped
// rows take their key from the slot itself, so a removal here reaches the key the slot's users
// set.
constexpr std::array<TempSpec, static_cast<std::size_t>(Temp::count_)> kTable{{
    {Temp::name, "name", S::panel, T::text, C::copy, CRS},
    {Temp::current_toolpath, "current_toolpath", S::panel, T::text, C::copy, CR},

    {Temp::pocket_roughing_enabled, "pocket_roughing_enabled", S::panel, T::flag, C::copy, kClose},
    {Temp::pocket_roughing_tool, "pocket_roughing_tool", S::panel, T::tool, C::tool, kClose},

    {Temp::vcarve_clearance_tool, "vcarve_clearance_tool", S::panel, T::tool, C::tool, kClose},
    {Temp::vcarve_extra_clearance_tools, "vcarve_extra_clearance_tools", S::panel, T::tool_list, C::tool_list,
     kClose},
    // Five project-unit lengths, scaled like the stored toolpath's inlay.
    {Temp::inlay_settings, "inlay_settings", S::panel, T::inlay, C::inlay, 0},

    {Temp::laser_operation, "laser_operation", S::panel, T::text, C::copy, CS},

    {Temp::entry_tab, "entry_tab", S::panel, T::text, C::none, 0},
    {Temp::pocket_tool_tab, "pocket_tool_tab", S::panel, T::index, C::none, kClose},
    {Temp::vcarve_tool_tab, "vcarve_tool_tab", S::panel, T::index, C::none, kClose},
    {Temp::tool_changed, "tool_changed", S::panel, T::flag, C::copy, kReset},
    {Temp::pocket_roughing_changed, "pocket_roughing_changed", S::panel, T::flag, C::none, 0},
    {Temp::footer_height, "toolpath_options_footer_height", S::panel, T::f32, C::none, 0},

    {Temp::live_draft_toolpath_name, slots::live_draft_toolpath_name.key(), S::unscoped, T::text, C::none, kClose},
    {Temp::edit_toolpath_name, slots::edit_toolpath_name.key(), S::unscoped, T::text, C::none, CR},
    {Temp::toolpath_panel_mode, slots::toolpath_panel_mode.key(), S::unscoped, T::text, C::none, kClose},
    {Temp::pocket_manual_tune_canvas_active, slots::pocket_manual_tune_canvas_active.key(), S::unscoped, T::flag,
     C::none, kClose},
    {Temp::pocket_manual_tune_toolpath_key, slots::pocket_manual_tune_toolpath_key.key(), S::unscoped, T::text, C::none,
     kClose},
    {Temp::laser_tab_canvas_placement_active, slots::laser_tab_canvas_placement_active.key(), S::unscoped, T::flag,
     C::none, kClose},
    {Temp::laser_tab_place_active, slots::laser_tab_place_active.key(), S::unscoped, T::flag, C::none, kClose},
    {Temp::laser_tab_auto_mode, slots::laser_tab_auto_mode.key(), S::unscoped, T::flag, C::none, kClose},
    {Temp::laser_tabs_enabled_panel, slots::laser_tabs_enabled_panel.key(), S::unscoped, T::flag, C::none, kClose},
    {Temp::laser_tab_toolpath_key, slots::laser_tab_toolpath_key.key(), S::unscoped, T::text, C::none, kClose},

    {Temp::saved_pocket_subtract_nested_shapes, "saved_pocket_subtract_nested_shapes", S::per_toolpath, T::flag,
     C::none, kClose},
    {Temp::saved_pocket_manual_tune, "saved_pocket_manual_tune", S::per_toolpath, T::flag, C::none, kClose},
    {Temp::saved_pocket_manual_toggles, "saved_pocket_manual_toggles", S::per_toolpath, T::record, C::none,
     kClose},
    {Temp::saved_laser_toolpath_baseline, "saved_laser_toolpath_baseline", S::per_toolpath, T::record, C::none,
     kClose},
    {Temp::saved_cnc_profile_toolpath_baseline, "saved_cnc_profile_toolpath_baseline", S::per_toolpath,
     T::record, C::none, kClose},
}};

// Compares each row's position with its enum value. Two swapped rows would otherwise hand a temp
// the key, type and sets of another without any error at run time.
constexpr bool table_in_enum_order() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const TempName name = kTable[i].name;
    // `own()` only casts the stored index, so without the kind test a `Setting` with the same
    // number would pass as a `Temp`.
    if (name.kind() != TempName::Kind::own || static_cast<std::size_t>(name.own()) != i) return false;
  }
  return true;
}
static_assert(table_in_enum_order(), "every Temp has its row, in the enum's order");

// The `TempType` a value type is stored as; `record` for none.
template <class V, std::size_t... I>
constexpr TempType temp_type_of(std::index_sequence<I...>) {
  // `record` stands for no match. The fold then tries each type in turn and keeps the earlier
  // answer where the types differ: for `bool` only index 1 matches, which gives `flag`.
  TempType found = TempType::record;
  ((found = std::is_same_v<V, typename TempValue<static_cast<TempType>(I)>::type> ? static_cast<TempType>(I) : found),
   ...);
  return found;
}
template <class V>
constexpr TempType temp_type_of() {
  // The sequence ends just before `record`, which has no `TempValue` specialization; one step
  // further would not compile.
  return temp_type_of<V>(std::make_index_sequence<static_cast<std::size_t>(TempType::record)>());
}

// The stored type of a setting's temp; every setting has one.
template <class V>
constexpr TempType stored_type() {
  constexpr TempType made = temp_type_of<V>();
  // A setting whose type has no `TempValue` stops the build here instead of getting a row typed
  // `record`.
  static_assert(made != TempType::record, "every setting's value has a temp type");
  return made;
}

// How a unit change carries a temp of `type` whose value has `unit`.
Carry carry_of(toolpath_model::UnitRule unit, TempType type) {
  // `keep` and `inch_flag` settle the carry alone. A project-unit value leaves the switch, and its
  // type decides: an `f32` length gives `scale`, while `fluting` needs its own carry because it is
  // a struct with only one value to scale.
  switch (unit) {
    case toolpath_model::UnitRule::keep: return Carry::copy;
    case toolpath_model::UnitRule::inch_flag: return Carry::new_unit;
    case toolpath_model::UnitRule::project_unit: break;
  }
  return type == TempType::fluting ? Carry::fluting : Carry::scale;
}

// A setting's temp, made from its rows: its key, the type of its record
// field (see `SettingTempValue`), copied on a unit change or, in the project
// unit, scaled (a fluting's ramp length alone), and removed with the sets
// its panel columns name.
TempSpec setting_temp(const toolpath_model::SettingRow& row) {
  // The visit uses only the type of the member pointer, so no `Toolpath` is needed. A
  // `std::uint32_t` field passes through `SettingTempValue` and ends as `i32`.
  const TempType type = std::visit(
      []<class R>(R toolpath_model::Toolpath::*) { return stored_type<SettingTempValue<R>>(); }, row.field);
  // Dereferences `row.panel.temp`, so the row must have one; `full_table` skips the others before
  // calling.
  return {row.setting, row.key, Scope::panel, type, carry_of(row.unit, type), *row.panel.temp};
}

// A value of the panel tool's temp likewise: the key and type of its field
// of the tool.
TempSpec tool_temp(const PanelToolRow& row) {
  const toolpath_model::ToolSettingRow& tool = toolpath_model::tool_setting_row(row.setting);
  // The field's type is taken as it stands, without the signed mapping a setting's count gets.
  const TempType type =
      std::visit([]<class V>(V toolpath_model::ToolInfo::*) { return temp_type_of<V>(); }, tool.field);
  return {row.setting, tool.key, Scope::panel, type, carry_of(tool.unit, type), *row.temp};
}

// The joined rows with two maps from enum value to row. The maps hold indexes, not pointers, since
// `rows` may move its elements while it grows.
struct FullTable {
  std::vector<TempSpec> rows;
  // The row of each setting's and tool value's temp in `rows`; -1 for one
  // kept in none.
  std::array<int, static_cast<std::size_t>(Setting::count_)> of_setting{};
  std::array<int, static_cast<std::size_t>(ToolSetting::count_)> of_tool{};
};

const FullTable& full_table() {
  // Built once, on the first call, and not changed afterwards, so the span of `temp_table` and the
  // references of `temp_row` stay valid while the program runs.
  static const FullTable table = [] {
    FullTable made;
    made.rows.assign(kTable.begin(), kTable.end());
    // The arrays start as zeros, and 0 is a real row (`name`), so the mark for "no temp" has to be
    // written before any row is entered.
    made.of_setting.fill(-1);
    made.of_tool.fill(-1);
    for (const toolpath_model::SettingRow& row : toolpath_model::setting_table()) {
      if (!row.panel.temp) continue;
      // The size before the push is the index of the row about to be added, so this line must come
      // first. With the 29 own rows in place, the first setting that has a temp gets 29.
      made.of_setting[static_cast<std::size_t>(row.setting)] = static_cast<int>(made.rows.size());
      made.rows.push_back(setting_temp(row));
    }
    for (const PanelToolRow& row : panel_tool_table()) {
      if (!row.temp) continue;
      // Tool rows follow the last setting row, again indexed before the push.
      made.of_tool[static_cast<std::size_t>(row.setting)] = static_cast<int>(made.rows.size());
      made.rows.push_back(tool_temp(row));
    }
    return made;
  }();
  return table;
}

}  // namespace

std::span<const TempSpec> temp_table() { return full_table().rows; }

// Asking for a setting or tool value without a temp ends the process, so loops over those tables
// test the row's `temp` before they build an id.
const TempSpec& temp_row(TempName temp) {
  const FullTable& table = full_table();
  int at = -1;
  switch (temp.kind()) {
    // This is the row in `kTable`, not its copy in `rows`; compare rows by name, not by address.
    case TempName::Kind::own: return kTable[static_cast<std::size_t>(temp.own())];
    case TempName::Kind::setting: at = table.of_setting[static_cast<std::size_t>(temp.setting())]; break;
    case TempName::Kind::tool: at = table.of_tool[static_cast<std::size_t>(temp.tool())]; break;
  }
  // A value the panel keeps in no temp has no row to name.
  if (at < 0) std::abort();
  return table.rows[static_cast<std::size_t>(at)];
}

Id panel_id(std::uint64_t column_id, core_types::units::Unit unit) {
  return slots::toolpath_options_panel_in(column_id, unit);
}

Id temp_id(Id panel, TempName temp) { return panel.with(temp_row(temp).key); }
// Does no lookup: a key from the table gives the same id as its `TempName`, and other keys are
// accepted too.
Id temp_id(Id panel, std::string_view key) { return panel.with(key); }
// Starts from the key instead of a panel id, so all columns and both units share the record of one
// toolpath name.
Id per_toolpath_id(std::string_view key, std::string_view toolpath_name) { return Id(key).with(toolpath_name); }

bool has_name_temp(const UiMemory& memory, Id panel) {
  return memory.get<std::string>(temp_id(panel, Temp::name)).has_value();
}

std::size_t take_clearance_tool_slot(UiMemory& memory) { return memory.take(slots::clearance_tool_slot).value_or(0); }

// Walks the joined table, so a new setting or tool row is covered as soon as its table names its
// sets.
void remove_temp_set(UiMemory& memory, Id panel, std::uint8_t sets, const std::string* edited_name) {
  for (const TempSpec& row : temp_table()) {
    // One common bit is enough: a `CS` row goes when `kClose | kReset` is asked for, through
    // `kClose`.
    if ((row.sets & sets) == 0) continue;
    switch (row.scope) {
      case Scope::panel:
        memory.remove(panel.with(row.key));
        break;
      case Scope::unscoped:
        memory.remove(Id(row.key));
        break;
      case Scope::per_toolpath:
        // The id needs the toolpath's name, so without one these keys stay, as do those of other
        // names.
        if (edited_name != nullptr) memory.remove(per_toolpath_id(row.key, *edited_name));
        break;
    }
  }
}

void remove_save_set(UiMemory& memory, Id panel, std::span<const std::size_t> shape_indices) {
  memory.remove(temp_id(panel, Temp::tool_changed));
  // This row has no removal bits, so `remove_temp_set` leaves it and it has to be removed by name.
  memory.remove(temp_id(panel, Temp::pocket_roughing_changed));
  for (const std::size_t index : shape_indices) {
    memory.remove(slots::start_point_index_of_shape.at(index));
    // The mid-edge flag goes with its index. Left behind, it could be joined to a later pick of
    // the same shape in `panel_start_point`.
    memory.remove(slots::start_point_mid_edge_of_shape.at(index));
  }
  memory.remove(slots::start_point_pick_changed);
}

void write_tool_group(UiMemory& memory, Id panel, const toolpath_model::ToolInfo& tool) {
  for (const PanelToolRow& row : panel_tool_table()) {
    // `temp_row` aborts for a value without a temp, so this test must come before the id is built.
    if (!row.temp) continue;
    // `V` comes from the field, so each value is stored as exactly the type that
    // `restore_persisted_sidebar_tool` asks for; with another type the read would give the
    // fallback.
    std::visit(
        [&]<class V>(V toolpath_model::ToolInfo::*field) { set_temp<V>(memory, panel, row.setting, tool.*field); },
        toolpath_model::tool_setting_row(row.setting).field);
  }
}

void restore_persisted_sidebar_tool(const UiMemory& memory, Id panel, toolpath_model::ToolInfo& target,
                                    const toolpath_model::ToolInfo& fallback) {
  // Only a kept name says the group was written.
  if (!memory.get<std::string>(temp_id(panel, ToolSetting::name))) return;
  // With only the name "A" kept, `target` gets "A" but the diameter of `fallback`, not its own.
  for (const PanelToolRow& row : panel_tool_table()) {
    if (!row.temp) continue;
    std::visit(
        [&]<class V>(V toolpath_model::ToolInfo::*field) {
          target.*field = read_temp<V>(memory, panel, row.setting, fallback.*field);
        },
        toolpath_model::tool_setting_row(row.setting).field);
  }
  // Runs after the loop because it works from the name that was just restored.
  target.infer_cutter_type_from_name_if_needed();
}

void read_vcarve_group(const UiMemory& memory, Id panel, toolpath_model::Toolpath& toolpath) {
  using toolpath_model::ToolInfo;
  read_working_temps(memory, panel, toolpath);
  if (auto v = memory.get<ToolInfo>(temp_id(panel, Temp::vcarve_clearance_tool))) {
    toolpath.clearance_tool = std::move(*v);
  }
  // A list that is present but empty still replaces the toolpath's own list.
  if (auto v = memory.get<std::vector<ToolInfo>>(temp_id(panel, Temp::vcarve_extra_clearance_tools))) {
    toolpath.vcarve_extra_clearance_tools = std::move(*v);
  }
  if (toolpath.inlay) {
    if (auto v = memory.get<core::project_store::InlaySettings>(temp_id(panel, Temp::inlay_settings))) {
      toolpath.inlay->settings = *v;
    }
  }
}

namespace {

// The start point a shape keeps of its own, when its kind keeps one.
std::optional<StartPoint> shape_start_point(const core::drawing::ShapeGeometry& geometry) {
  using namespace core::drawing;
  // Circles and ellipses have no mid-edge flag, so theirs is false. A polyline without a start,
  // and the kinds not tested here, give nothing, which sends the caller on to the temp.
  if (const auto* s = std::get_if<Square>(&geometry)) return StartPoint{s->start_point_index, s->start_point_mid_edge};
  if (const auto* c = std::get_if<Circle>(&geometry)) return StartPoint{c->start_point_index, false};
  if (const auto* e = std::get_if<Ellipse>(&geometry)) return StartPoint{e->start_point_index, false};
  if (const auto* p = std::get_if<Polygon>(&geometry)) return StartPoint{p->start_point_index, p->start_point_mid_edge};
  if (const auto* l = std::get_if<Polyline>(&geometry)) {
    if (l->start_point_index) return StartPoint{*l->start_point_index, l->start_point_mid_edge};
    return std::nullopt;
  }
  if (std::holds_alternative<Region>(geometry)) return StartPoint{0, false};
  return std::nullopt;
}

}  // namespace

StartPoint panel_start_point(const UiMemory& memory, std::span<const std::size_t> selection,
                             std::span<const core::drawing::Shape> shapes, Id panel, StartPoint fallback) {
  if (!selection.empty()) {
    // Only the first selected shape counts; picks on the others are not looked at.
    const std::size_t first = selection.front();
    const bool mid_edge = memory.get_or(slots::start_point_mid_edge_of_shape.at(first), false);
    // The pick is looked up before the bounds test, so it decides even for an index past `shapes`.
    // A mid-edge flag without an index has no effect.
    if (auto picked = memory.get(slots::start_point_index_of_shape.at(first))) {
      return {*picked, mid_edge};
    }
    // The selection may hold an index past the shapes, which must not be used to read `shapes`.
    if (first < shapes.size()) {
      if (std::optional<StartPoint> own = shape_start_point(shapes[first].geometry)) return *own;
    }
  }
  // The temp holds an index alone, so the flag comes from the fallback: temp 4 with fallback {9,
  // true} gives {4, true}.
  return {read_temp<std::uint64_t>(memory, panel, Setting::start_point_index, fallback.index), fallback.mid_edge};
}

// Only the index key makes a pick, as in `panel_start_point`; an empty list gives false.
bool any_shape_has_start_pick(const UiMemory& memory, std::span<const std::size_t> shape_indices) {
  for (const std::size_t index : shape_indices) {
    if (memory.get(slots::start_point_index_of_shape.at(index))) return true;
  }
  return false;
}

}  // namespace app::toolpath_panel
