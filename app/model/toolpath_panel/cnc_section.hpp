#pragma once
// The CNC toolpath's settings, without a window: which groups its kind
// shows and in which order, the warnings about the tool against the
// selection, the passes note, the entry rules and the picks of the tool
// library taken into the frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"

namespace app::toolpath_panel {

enum class PanelGroup : std::uint8_t {
  selection_summary,
  laser,
  profile_type,
  pocket_strategy,
  milling_direction,
  tool_settings,
  raster_angle,
  carve_depth,
  inlay_vbit,
  inlay_end_mill,
  depth_settings,
  entry,
  fluting,
  tabs,
  peck_drilling,
  home,
  manual_selection,
  vcarve_sections,
  vector_selection
};

// The groups of the scroll body in order. `vcarve_clears_in_rows` says
// whether a V-carve's clearance is cut in rows (it then shows the raster
// angle, which a V-bit inlay always shows).
std::vector<PanelGroup> panel_group_order(ToolpathKind kind, bool laser_toolpath, bool vcarve_clears_in_rows);

// The heading a group is known by; empty for the V-carve sections, which
// are several groups.
std::string_view group_heading(PanelGroup group);

// The name a group's frame goes by in the test state file.
std::string_view group_control_name(PanelGroup group);

// --- warnings about the tool ---------------------------------------------------

struct TextToolHit {
  float font_size = 0.0f;
  float limit = 0.0f;
};

// The largest font size of the selected text shapes with its limit (0.12 of
// the size, held between 0.5 and 3); a hit only when the tool is wider.
std::optional<TextToolHit> check_text_tool_warnings(float tool_diameter, std::span<const core::drawing::Shape> shapes,
                                                    std::span<const std::size_t> selection);

// The limit alone, for a font size.
float text_tool_limit(float font_size);

// The selected circles a tool of `tool_diameter` cannot circle inside.
std::size_t inside_circle_fit_count(float tool_diameter, std::span<const core::drawing::Shape> shapes,
                                    std::span<const std::size_t> selection);

std::string inside_circle_warning(std::size_t count);

// A tool that cuts with a point: not named like an end mill, and a V-bit or
// tapered ball nose by kind or named like a V-bit.
bool tool_is_v_shaped(const ToolInfo& tool);

// --- cut settings ----------------------------------------------------------------

// The passes the depths take, when the note is shown: not for a drill, for
// fluting only with multiple passes, and only when the depth to cut exceeds
// a step-down above 0. A part pass counts as a pass.
std::optional<int> passes_needed(ToolpathKind kind, bool fluting_multi_pass, float start_depth,
                                 float finish_depth, float step_down);
std::string passes_note(int passes);

// The warning under the depth fields of a profile, pocket, drilling or
// fluting whose depths cut nothing, in the words the save refuses it with:
// "Profile "{name}" cuts nothing: its finish depth is 0."; none otherwise.
std::optional<std::string> zero_depth_warning(ToolpathKind kind, std::string_view name, float start_depth,
                                              float finish_depth);

// The entry rules. A profile with lead-in cannot ramp Smooth or Spiral: both
// become Zig Zag. A pocket-like toolpath knows only the plunge and the ramp
// (Zig Zag).
toolpath_model::RampMode profile_ramp_with_lead_in(toolpath_model::RampMode mode, bool lead_in);
toolpath_model::RampMode pocket_like_ramp(toolpath_model::RampMode mode);

// The entry type as the combo box shows it: "Vertical Plunge", then
// "Ramp" for any ramp of a pocket-like toolpath, else "Smooth", "Zig Zag"
// or "Spiral".
std::string_view ramp_choice_text(toolpath_model::RampMode mode, bool pocket_like);

// The name the entry picture is drawn for: "None", "Smooth", "ZigZag", "Spiral".
std::string_view ramp_picture_name(toolpath_model::RampMode mode);

// "Force full depth" holds a real overcut: one at or below 1e-6 becomes 0.2
// mm (0.008 in). True when it changed.
bool ensure_full_depth_overcut(float& overcut, core_types::units::Unit unit);

// How the direction group draws an On-line profile's selection.
struct DirectionView {
  bool mixed = false;      // closed polylines of both orientations
  bool climb_shown = false;
};
DirectionView direction_view(const PanelFrameState& state);

// --- picks of the tool library -------------------------------------------------------

// Takes the pending picks of the main, roughing and clearance tools into the
// frame: each is recorded in the recent tools, converted to the project
// unit and applied; a main pick also reaches the stored toolpath being
// edited (or, for a new toolpath, the tool temps) and marks "tool_changed".
void take_pending_picks(UiMemory& memory, PanelFrameState& state, ToolpathMap& store, RecentToolsBook& book);

// The lines of "Tool Details" for the main tool (`vcarve_kind` forces the
// V-bit lines, `drill_kind` the peck depth) and the short form.
std::vector<std::string> tool_detail_lines(const ToolInfo& tool, bool vcarve_kind, bool drill_kind);
std::vector<std::string> short_tool_detail_lines(const ToolInfo& tool);

// "Tool diameter {}{} may be too large".
std::string text_tool_warning(float diameter, int decimals, std::string_view unit_label);

}  // namespace app::toolpath_panel
