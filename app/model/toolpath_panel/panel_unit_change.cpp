/*
 * Walks the key table of the panel's temps and carries each panel-scoped value from one panel id
 * to another, in the type it was stored as. A row's carry rule picks the treatment: nothing, a
 * plain copy, a multiplication by the factor, or the new unit's flag in place of the old one.
 * Plain copies go on to a second switch, over the row's type. The factor and the inch flag are
 * passed separately and have to describe the same change of unit.
 */
#include "app/model/toolpath_panel/panel_unit_change.hpp"

#include <vector>

#include "app/model/toolpath_model/toolpath_settings.hpp"

namespace app::toolpath_panel {
namespace {

using toolpath_model::ToolInfo;
using Unit = core_types::units::Unit;

// The tool's values in the project unit scaled (see
// `toolpath_model::scale_tool_settings`).
ToolInfo converted_tool(ToolInfo tool, bool new_unit_is_inch, float factor) {
  // Scales in place, which reaches only this function's own `tool`, as the parameter is taken by
  // value.
  toolpath_model::scale_tool_settings(tool, new_unit_is_inch, factor);
  return tool;
}

template <TempType type>
void copy_typed(UiMemory& memory, Id from, Id to, std::string_view key) {
  copy_panel_temp<typename TempValue<type>::type>(memory, from, to, key);
}

// Turns the row's run-time type into the compile-time type that reading and writing `UiMemory`
// needs. There is no default case, so a temp type without a case here would not be copied.
void copy_by_type(UiMemory& memory, Id from, Id to, const TempSpec& row) {
  switch (row.type) {
    case TempType::text: return copy_typed<TempType::text>(memory, from, to, row.key);
    case TempType::flag: return copy_typed<TempType::flag>(memory, from, to, row.key);
    case TempType::f32: return copy_typed<TempType::f32>(memory, from, to, row.key);
    case TempType::i32: return copy_typed<TempType::i32>(memory, from, to, row.key);
    case TempType::index: return copy_typed<TempType::index>(memory, from, to, row.key);
    case TempType::profile_type: return copy_typed<TempType::profile_type>(memory, from, to, row.key);
    case TempType::milling: return copy_typed<TempType::milling>(memory, from, to, row.key);
    case TempType::pocket_strategy: return copy_typed<TempType::pocket_strategy>(memory, from, to, row.key);
    case TempType::ramp_mode: return copy_typed<TempType::ramp_mode>(memory, from, to, row.key);
    case TempType::cnc_tab_style: return copy_typed<TempType::cnc_tab_style>(memory, from, to, row.key);
    case TempType::dither: return copy_typed<TempType::dither>(memory, from, to, row.key);
    case TempType::image_adjust: return copy_typed<TempType::image_adjust>(memory, from, to, row.key);
    case TempType::fluting: return copy_typed<TempType::fluting>(memory, from, to, row.key);
    case TempType::inlay: return copy_typed<TempType::inlay>(memory, from, to, row.key);
    case TempType::tool: return copy_typed<TempType::tool>(memory, from, to, row.key);
    case TempType::tool_list: return copy_typed<TempType::tool_list>(memory, from, to, row.key);
    case TempType::cutter_kind: return copy_typed<TempType::cutter_kind>(memory, from, to, row.key);
    case TempType::record: return;  // never carried
  }
}

}  // namespace

// Any other pair gives 1, so `Carry::scale` rows are still written under the new id, with their
// numbers unchanged.
float unit_change_factor(Unit from, Unit to) {
  if (from == Unit::Millimeter && to == Unit::Inch) return toolpath_model::kMillimetresToInches;
  if (from == Unit::Inch && to == Unit::Millimeter) return toolpath_model::kInchesToMillimetres;
  return 1.0f;
}

// A key that is absent, or held as something other than a float, writes nothing, and a value
// already under `to` stays.
void scale_panel_temp_f32(UiMemory& memory, Id from, Id to, std::string_view key, float factor) {
  if (std::optional<float> held = memory.get<float>(from.with(key))) memory.set<float>(to.with(key), *held * factor);
}

void migrate_toolpath_panel_temps_for_unit_change(UiMemory& memory, Id from, Id to, bool new_unit_is_inch,
                                                  float factor) {
  for (const TempSpec& row : temp_table()) {
    if (row.scope != Scope::panel) continue;
    const Id old_id = from.with(row.key);
    const Id new_id = to.with(row.key);
    switch (row.carry) {
      case Carry::none:
        break;
      case Carry::copy:
        copy_by_type(memory, from, to, row);
        break;
      case Carry::scale:
        scale_panel_temp_f32(memory, from, to, row.key, factor);
        break;
      case Carry::new_unit:
        // The old flag only has to exist; its value is ignored. Going to inches, a held false
        // becomes true.
        if (memory.get<bool>(old_id)) memory.set<bool>(new_id, new_unit_is_inch);
        break;
      case Carry::tool:
        if (std::optional<ToolInfo> tool = memory.get<ToolInfo>(old_id)) {
          memory.set<ToolInfo>(new_id, converted_tool(std::move(*tool), new_unit_is_inch, factor));
        }
        break;
      case Carry::tool_list:
        if (std::optional<std::vector<ToolInfo>> tools = memory.get<std::vector<ToolInfo>>(old_id)) {
          // Each tool is moved out, scaled and assigned back to its own place, so the list keeps
          // its length and order.
          for (ToolInfo& tool : *tools) tool = converted_tool(std::move(tool), new_unit_is_inch, factor);
          memory.set<std::vector<ToolInfo>>(new_id, std::move(*tools));
        }
        break;
      case Carry::fluting:
        if (auto fluting = memory.get<core::project_store::FlutingSettings>(old_id)) {
          // The ramp length is the one field multiplied; the rest of the record is carried as it
          // is.
          fluting->ramp_length *= factor;
          memory.set(new_id, *fluting);
        }
        break;
      case Carry::inlay:
        if (auto inlay = memory.get<core::project_store::InlaySettings>(old_id)) {
          toolpath_model::scale_inlay_settings(*inlay, factor);
          memory.set(new_id, *inlay);
        }
        break;
    }
  }
}

}  // namespace app::toolpath_panel
