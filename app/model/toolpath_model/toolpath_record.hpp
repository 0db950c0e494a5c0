#pragma once
// The interface's working copy of one toolpath: a flat record holding the
// settings of every kind at once (profile and pocket, V-carve, drill,
// fluting, laser), its tools, its shape selection and its last body. The
// settings panel edits it, the toolpath store keeps it by name in cut order,
// and the conversions turn it into the project's stored toolpath and back.
//
// Lengths are in the project unit, feeds and speeds per minute, angles in
// degrees. A default-made record is the metric CNC profile ("Outside") with
// creation number 0; the constructors below take a creation number.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "app/model/toolpath_model/tool_record.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "core/document/toolpath/fluting.hpp"
#include "core/document/toolpath/image_adjust.hpp"
#include "core/document/toolpath/image_dither.hpp"
#include "core/document/toolpath/inlay.hpp"
#include "core/document/toolpath/persisted_luma_codec.hpp"
#include "core/geometry/fill_tune_record.hpp"
#include "core/shapes/kinds/cnc_tabs.hpp"
#include "core/shapes/kinds/milling_direction.hpp"
#include "core/shapes/kinds/ramp.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"
#include "core_types/shared_text.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_model {

using core::gcode::cnc_tabs::CncTabStyle;
using core::gcode::gcode::MillingDirection;
using core::gcode::ramp::RampMode;
using core::gcode::tool_compensation::PocketStrategy;
using core::gcode::tool_compensation::ProfileType;

using TabPoint = std::pair<float, float>;

// The process-wide creation counter: each call gives the next number, the
// first of a run 1.
std::uint64_t next_creation_order();

struct Toolpath {
  // Identity, selection and body.
  std::string name;
  std::uint64_t creation_order = 0;
  std::vector<std::uint64_t> shape_indices;
  std::string vector_selection_mode = "manual";  // or "layers"
  std::vector<std::uint64_t> vector_selected_layers;
  core_types::SharedText gcode;  // the last raw body, may be empty

  // How the body is made; `kind_of` adds what the cut side, the inlay and
  // the laser label say.
  Machining machining = Machining::mill;

  // Tools.
  ToolInfo tool;
  ToolInfo clearance_tool;
  std::vector<ToolInfo> clearance_prior_tools;         // largest first
  std::vector<ToolInfo> vcarve_extra_clearance_tools;  // never stored

  // Depths, profile and entry.
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  ProfileType profile_type = ProfileType::Outside;
  bool sharp_corners = false;
  MillingDirection milling_climb = MillingDirection::Conventional;
  std::uint64_t start_point_index = 0;
  bool start_point_mid_edge = false;
  RampMode ramp_mode = RampMode::Plunge;
  float ramp_distance = 10.0f;
  bool lead_in_enabled = false;
  bool lead_out_enabled = false;
  float lead_angle_deg = 45.0f;
  float lead_out_angle_deg = 45.0f;
  float lead_length = 10.0f;

  // Pocket clearing.
  PocketStrategy pocket_strategy_zigzag = PocketStrategy::Zigzag;
  bool pocket_subtract_nested_shapes = true;
  bool pocket_finishing_pass = true;
  float pocket_finishing_allowance = 0.5f;
  bool pocket_manual_tune = false;
  std::vector<core::geometry::fill_tune::FillManualIsland> pocket_manual_toggles;
  bool pocket_zigzag_vertical = false;
  float pocket_zigzag_angle = 0.0f;
  bool pocket_keep_full_depth = false;
  float pocket_full_depth_overcut = 0.0f;
  bool pocket_area_clear = true;
  bool pocket_emit_finishing_contour = true;
  bool pocket_emit_roughing_perimeter = false;
  float pocket_rest_from_tool_diameter = 0.0f;

  // V-carve, inlay, drill and fluting.
  bool restrict_depth_enabled = false;
  bool clearance_enabled = false;
  bool emit_clearance = false;
  bool emit_carve = true;
  float rest_from_tool_diameter = 0.0f;
  std::optional<core::project_store::InlayToolpath> inlay;
  bool peck_enabled = true;
  std::string peck_retract_mode = "AboveStart";
  float peck_clearance_z = 0.0f;
  core::project_store::FlutingSettings fluting;

  // Holding tabs (CNC).
  bool cnc_tabs_enabled = false;
  CncTabStyle cnc_tab_style_3d = CncTabStyle::Regular;
  float cnc_tab_length = 10.0f;
  float cnc_tab_thickness = 1.0f;
  bool cnc_tab_auto = true;
  std::uint32_t cnc_tab_count = 4;
  std::uint32_t cnc_tab_max_count = 10;
  bool cnc_tab_max_count_enabled = false;
  bool cnc_tab_auto_by_spacing = false;
  float cnc_tab_spacing = 50.0f;
  float cnc_tab_auto_offset = 0.0f;
  bool cnc_tab_skip_nested_shapes = false;
  std::vector<TabPoint> cnc_tabs_manual;

  // Laser operation.
  std::string laser_ui_operation = "Line";  // "Line", "Fill" or "Image"
  float power = 20.0f;                      // percent
  std::uint32_t max_power_value = 1000;
  float cut_speed = 6000.0f;
  float travel_speed = 3000.0f;
  std::uint32_t passes = 1;
  float kerf_compensation = 0.0f;
  bool air_assist = true;
  bool dynamic_power = true;
  float laser_raster_line_spacing = 0.1f;
  float laser_raster_angle = 0.0f;
  bool laser_raster_overscan_enabled = true;
  float laser_raster_overscan_percent = 0.0f;
  bool laser_raster_crosshatch = false;
  std::optional<std::array<float, 4>> laser_raster_world_bounds;  // min x, min y, max x, max y
  std::optional<core::project_store::PersistedLaserLuma> laser_raster_preview;
  std::optional<core::project_store::PersistedLaserLuma> laser_raster_image;
  float laser_image_gamma = 1.0f;
  float laser_image_white_threshold = 0.12f;
  bool laser_image_invert = false;
  bool laser_image_fast_travel = true;
  core::image_dither::ImageDitherMode laser_image_dither =
      core::image_dither::ImageDitherMode::Greyscale;
  core::image_adjust::ImageAdjust laser_image_adjust;
  bool laser_tabs_enabled = false;
  bool laser_tab_auto = true;
  bool laser_tab_max_count_enabled = false;
  bool laser_tab_auto_by_spacing = false;
  bool laser_tab_skip_nested_shapes = false;
  float laser_tab_size = 0.5f;
  float laser_tab_power_pct = 0.0f;
  float laser_tab_spacing = 50.0f;
  float laser_tab_auto_offset = 0.0f;
  std::uint32_t laser_tab_count = 4;
  std::uint32_t laser_tab_max_count = 10;
  std::vector<TabPoint> laser_tabs_manual;

  bool is_laser() const { return machining == Machining::laser; }
  bool is_fluting() const { return machining == Machining::fluting; }
  bool is_drill() const { return machining == Machining::drill; }
  bool is_vcarve() const { return machining == Machining::vcarve; }

  // Every field compared; floats by value, so a not-a-number field makes a
  // record unequal even to its own copy.
  bool operator==(const Toolpath&) const = default;

  // A CNC profile cutting outside, with the defaults of the unit.
  static Toolpath new_for_unit(std::string name, core_types::units::Unit unit);
  static Toolpath new_drill_for_unit(std::string name, core_types::units::Unit unit);
  static Toolpath new_vcarve_for_unit(std::string name, core_types::units::Unit unit);
  static Toolpath new_fluting_for_unit(std::string name, core_types::units::Unit unit);
  // A laser operation with the label "Line", "Fill" or "Image"; laser
  // defaults do not depend on the unit.
  static Toolpath new_laser(std::string name, std::string label);

  // Rescales every length, feed and tool of the record by `factor` after the
  // project changed unit (`now_imperial` is the new one) and drops the body.
  // Tool display copies, angles, speeds, counts and switches stay.
  void scale_project_units(bool now_imperial, float factor);
};

// The interface's toolpaths by name, in cut order. Every removal keeps the
// order of the rest (`erase`, never `unordered_erase`).
using ToolpathMap = tsl::ordered_map<std::string, Toolpath>;

}  // namespace app::toolpath_model
