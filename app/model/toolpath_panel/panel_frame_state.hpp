#pragma once
// One frame of the settings panel's values: the working toolpath (a copy of
// the stored one, a live draft or new defaults), the values read from the
// panel temps with the working toolpath as fallback, and what the panel
// derives itself (pair roles, the default start point of an open line, the
// fixed laser operation, the unit's fallbacks). The sections and the footer
// change the record in place; the live updates and the write-back read it
// at the end of the frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_baselines.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_panel {

using toolpath_model::ToolInfo;

// What the frame asks of the generation service, behind a seam so that
// tests can count and answer the calls. The defaults call the service.
class FrameServices {
 public:
  virtual ~FrameServices() = default;
  virtual bool clearance_mill_saves_time(std::span<const std::uint64_t> shape_indices,
                                         const core::project_store::Project& project);
  virtual std::string laser_gcode(const Toolpath& toolpath, const core::project_store::Project& project);
  // Whether a V-carve's clearance is cut in rows, so the panel offers the
  // raster angle.
  virtual bool vcarve_clears_in_rows(std::span<const std::uint64_t> shape_indices,
                                     const core::project_store::Project& project, bool emit_carve);
};

// The name a new toolpath of this kind gets, its kind's name word with the
// next free number (a laser operation's counted as its label's); empty for
// an edited toolpath.
std::string default_toolpath_name(ToolpathKind kind, bool editing, const ToolpathMap& store);

// "Fill" for a QR selection or a laser panel opened for fills, else "Line".
std::string new_laser_operation(ToolpathKind kind, std::string_view mode_text, bool qr_selection);

// The toolpath the panel edits this frame: the stored toolpath of the edited
// name, else a stored live draft of the new toolpath's name, else new
// defaults under the default name, with the panel tool kept in the temps.
Toolpath working_toolpath(const UiMemory& memory, const PanelFrame& frame, const ToolpathMap& store,
                          core_types::units::Unit unit);

// The start index a profile of an open polyline starts at, or none when the
// selection holds no open polyline or a shape has a start point picked.
std::optional<std::uint64_t> default_open_start_index(const UiMemory& memory,
                                                      std::span<const std::size_t> selection,
                                                      std::span<const core::drawing::Shape> shapes,
                                                      const Toolpath& toolpath);

// A length that is zero or negative (and, in an inch project, one still
// holding the millimetre default) gives the unit's default.
float length_fallback(float value, float mm_default, float inch_default, core_types::units::Unit unit);

struct PairRoles {
  bool pocket_pair_candidate = false;
  bool single_vcarve = false;
  bool vcarve_pair_half = false;
};

struct PanelFrameState {
  // Handed on.
  const core::project_store::Project* project = nullptr;
  Id panel = slots::toolpath_options_panel;
  std::vector<std::size_t> panel_selection;
  ToolpathKind kind = ToolpathKind::profile;
  std::string mode_text;
  std::string vector_selection_mode;
  bool qr_selection = false;
  bool no_start_point = false;
  bool unsupported_vcarve_selection = false;
  bool all_text = false;
  bool composite_inverted_pocket = false;
  bool temps_in_use = false;

  // The frame's copy of the working toolpath and its tools.
  Toolpath toolpath;
  ToolInfo tool;
  ToolInfo pocket_roughing_tool;

  // Texts.
  std::string name;
  std::optional<std::string> toolpath_key;
  std::optional<std::string> edited_name;
  std::string laser_operation;
  std::optional<std::string> fixed_laser_operation;

  // Save baselines of the pocket switches.
  bool saved_pocket_subtract_nested_shapes = false;
  bool saved_pocket_manual_tune = false;
  std::vector<core::geometry::fill_tune::FillManualIsland> saved_pocket_manual_toggles;
  // An edited laser operation or profile as first shown.
  std::optional<toolpath_model::Toolpath> laser_baseline;
  std::optional<toolpath_model::Toolpath> profile_baseline;

  // The values the panel shows and edits, read from the panel temps (when
  // they are in use) over the working toolpath's: every row of the settings
  // table that is not kept in the working toolpath itself (see
  // panel_settings.hpp), the start point found from the selection.
  // Its other fields are the working toolpath's and go nowhere.
  Toolpath values;
  bool pocket_roughing_enabled = false;

  // Derived.
  PairRoles roles;
  bool clearance_offer = true;
  std::string unit_label = "mm";
  float length_step = 0.1f;
  int length_decimals = 3;

  // Escape or another tool asks to leave; the footer settles it.
  bool leave_request = false;
  // What the footer asks for.
  bool close_request = false;
  bool deselect_request = false;
  std::optional<project_screen::toolpath_undo::ToolpathUndoCommit> undo;

  // A laser frame: the working toolpath is a laser toolpath or the panel is
  // a laser panel.
  bool laser_frame() const { return toolpath.is_laser() || is_laser(kind); }
};

// Builds the frame's record from the panel temps (when they are in use) and
// the working toolpath. Reads never create panel temps; the save baselines
// of an edited toolpath are kept from its first frame.
PanelFrameState build_frame_state(UiMemory& memory, const PanelFrame& frame, Toolpath working,
                                  const core::project_store::Project& project, FrameServices& services);

}  // namespace app::toolpath_panel
