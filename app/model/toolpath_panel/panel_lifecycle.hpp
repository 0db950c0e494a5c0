#pragma once
// The life of the settings panel's state from opening to closing: taking an
// edit request, switching from one edited toolpath to another, starting a
// new toolpath, the working toolpath of a new toolpath of each kind, copying
// the lead, ramp, start-point and tab settings into a toolpath without Save,
// and what closing removes. What the close leaves (leads, ramps, start
// points, tabs, inlay, tool display values) is found by the next panel.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_panel {

using toolpath_model::Toolpath;
using toolpath_model::ToolpathKind;
using toolpath_model::ToolpathMap;

// When "edit_toolpath_name" names another toolpath than the panel's
// "current_toolpath": both tool tabs return to their first tab and that
// toolpath's vector selection is restored from the store.
void take_pending_edit(UiMemory& memory, Id panel, const ToolpathMap& store);

struct BeginEditing {
  std::optional<std::string> edited_name;  // the edit request, when there is one
  // "current_toolpath" was missing or named another toolpath: the temps
  // still hold nothing of this toolpath's own, whatever survived before.
  bool current_changed = false;
};
// Makes the edit request the panel's current toolpath; the switch set goes
// when it replaces another edited toolpath.
BeginEditing begin_editing(UiMemory& memory, Id panel);

// Removes the reset set: run for a new toolpath while no "name" temp exists.
void reset_for_new_toolpath(UiMemory& memory, Id panel);

// The working toolpath of a new toolpath of `kind`.
Toolpath new_toolpath_defaults(ToolpathKind kind, std::string laser_operation, std::string name,
                               core_types::units::Unit unit);

// The start-point, ramp, lead and holding-tab values of one frame.
struct ProfileApplyValues {
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  // The settings of `kProfileSettings`, as the record keeps them.
  Toolpath settings;
};
inline constexpr toolpath_model::SettingKinds kProfileSettings = toolpath_model::kProfileKind | toolpath_model::kEntryKind;

// A lead-in cannot start a smooth ramp or a helix; the zig-zag stands in.
toolpath_model::RampMode ramp_with_lead_in(toolpath_model::RampMode mode, bool lead_in);

// Copies each value that differs into `target` (floats only beyond the
// row's live tolerance); true when anything was replaced.
bool apply_profile_settings(const ProfileApplyValues& values, Toolpath& target);

// Stores the vector selection mode and its two lists.
void set_toolpath_vector_selection(UiMemory& memory, std::string mode, std::vector<std::uint64_t> layers,
                                   std::vector<std::uint64_t> cut_order);

// The V-carve selection warnings; a missing key is fine.
void clear_vcarve_unsupported_selection(UiMemory& memory);
void clear_vcarve_blocked_open_lines(UiMemory& memory);

// The close: the vector selection back to "manual", the V-carve warnings and
// panel kind flags gone, a new toolpath's live draft taken out of the store
// (marking the toolpaths updated), the close set removed, and the marks of
// what was changed while the panel was open (a tool chosen, roughing
// switched, start points picked on `panel_selection`), which the next
// toolpath opened would otherwise count as its own unsaved changes.
void run_closing_sequence(UiMemory& memory, Id panel, std::span<const std::size_t> panel_selection,
                          const std::optional<std::string>& edited_name,
                          ToolpathMap& store);

}  // namespace app::toolpath_panel
