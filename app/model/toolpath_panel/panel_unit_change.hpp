#pragma once
// Carrying the panel temps over when the project's unit changes while the
// panel is open: every temp held under the old unit's panel id is written
// under the new one, lengths and feeds converted, so what the user typed
// survives the switch. The old panel id keeps its values.

#include <string_view>

#include "app/model/toolpath_panel/panel_temps.hpp"

namespace app::toolpath_panel {

// The factor from the `from` unit to the `to` unit: 1/25.4 (as a 32-bit
// float) from millimetres to inches, 25.4 back, 1 otherwise.
float unit_change_factor(core_types::units::Unit from, core_types::units::Unit to);

// Single-key steps: when `from` holds a value of the type under `key`, the
// same value (times `factor` for the scaled float) is stored under `to`.
template <class T>
void copy_panel_temp(UiMemory& memory, Id from, Id to, std::string_view key) {
  if (std::optional<T> held = memory.get<T>(from.with(key))) memory.set<T>(to.with(key), std::move(*held));
}
void scale_panel_temp_f32(UiMemory& memory, Id from, Id to, std::string_view key, float factor);

// Every temp of the key table carried from `from` to `to` as its row says.
// A temp not held under `from` is not created under `to`.
void migrate_toolpath_panel_temps_for_unit_change(UiMemory& memory, Id from, Id to, bool new_unit_is_inch,
                                                  float factor);

}  // namespace app::toolpath_panel
