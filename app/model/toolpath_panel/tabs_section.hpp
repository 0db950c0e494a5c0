#pragma once
// Holding tabs of a CNC profile and bridges of a laser line, without a
// window: the rules of the tab settings as the user edits them, what the
// canvas is told after the group, and how edits reach a stored toolpath or
// the laser line's live draft in the same frame.

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/toolpath_panel/panel_frame_state.hpp"

namespace app::toolpath_panel {

// The tab values one group edits: the CNC or the laser set of the frame.
struct TabFields {
  bool& enabled;
  bool& automatic;
  std::uint32_t& count;
  std::uint32_t& max_count;
  bool& max_count_enabled;
  bool& by_spacing;
  float& spacing;
  float& auto_offset;
  bool& skip_nested;
};
TabFields cnc_tab_fields(PanelFrameState& state);
TabFields laser_tab_fields(PanelFrameState& state);

// What the group reports after the user's edits of one frame.
struct TabEdits {
  bool changed = false;
  bool cleared = false;  // "Clear all tabs"
  bool place_active = false;
};

// The placement flag as the group starts: the remembered one, or, while
// none was written, on exactly when tabs are on and placed by hand.
bool read_cnc_tab_place_active(const UiMemory& memory, bool enabled, bool automatic);
bool read_laser_tab_place_active(const UiMemory& memory, bool enabled, bool automatic);

// "Enable tabs" toggled to `on`: turning tabs off ends placement; turning
// them on leaves placement as it is.
void set_tabs_enabled(TabFields tabs, TabEdits& edits, bool on);
// "Auto" (true) or "Manual" (false) picked: Manual starts placement, Auto
// ends it.
void choose_automatic(TabFields tabs, TabEdits& edits, bool automatic);
// "Tabs per shape" (false) or "Equal spacing" (true) picked.
void choose_by_spacing(TabFields tabs, TabEdits& edits, bool by_spacing);

// Entered counts held to their ranges: tabs per shape 0 to 100; the upper
// limit 1 to 100.
std::int32_t entered_tab_count(std::int32_t typed);
std::int32_t entered_max_tab_count(std::int32_t typed);

// "{} tab(s) placed".
std::string tabs_placed_text(std::size_t count);

// The CNC group's outputs handed on: the placement flag and the canvas's
// keys, the manual points cleared, the twelve settings copied into the
// stored toolpath being edited.
void finish_cnc_tabs_group(UiMemory& memory, PanelFrameState& state, ToolpathMap& store, const TabEdits& edits);

// "Enable canvas selection" of the CNC group switched on: the start-point
// picking of the canvas ends.
void end_start_point_picking(UiMemory& memory);

// --- laser bridges -------------------------------------------------------------------

// A length of the laser group as shown, in millimetres.
float laser_length_shown_mm(float stored, core_types::units::Unit unit);
// A millimetre value typed into a laser length: not below 0 (not a number
// becomes 0), back in the project unit.
float laser_length_entered_mm(float typed_mm, core_types::units::Unit unit);

// The warning under "Tab power": none when the tab power is 0 or below the
// operation's power.
std::optional<std::string> tab_power_warning(float tab_power_pct, float laser_power);

// The manual bridges shown for the frame: those of the toolpath under the
// store key when it is stored, else the working toolpath's.
std::size_t laser_manual_tab_count(const PanelFrameState& state, const ToolpathMap& store);

// The laser tab step after the group (a Line operation): the canvas keys,
// clearing, and on a change the edited toolpath's settings or, for a new
// operation with a selection, the live draft. Marks "toolpaths_updated" on
// any change.
void finish_laser_tabs_group(UiMemory& memory, PanelFrameState& state, ToolpathMap& store,
                             FrameServices& services, const TabEdits& edits);

}  // namespace app::toolpath_panel
