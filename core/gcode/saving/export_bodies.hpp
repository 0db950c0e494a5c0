#pragma once
// The body of each toolpath when a program is saved: the body stored with
// the toolpath, or one generated now with the full settings of the stored
// toolpath; the change from a V-carve's clearance end mill to its V-bit
// written into it, whole-line comments removed, holding tabs added to a
// regenerated milling body and rapid descents stopped at the plunge height.
// Also the generation settings that the program's header and footer read.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::drawing {
class Drawing;
}

namespace core::gcode::format_toolpaths_for_saving {

using core_types::units::Unit;

// What every step of one export is given besides its toolpaths. Lengths are
// in project units. `shapes` are the sheet's shapes, indexed by the
// toolpaths' `shape_indices`; `drawing`, when given, is the sheet they come
// from (laser QR fills read its codes); `post` must outlive the job.
struct ExportJob {
  std::span<const core::drawing::Shape> shapes;
  const core::drawing::Drawing* drawing = nullptr;
  Unit unit = Unit::Millimeter;
  bool use_plunge_height = false;
  const post_processor::types::PostProcessor* post = nullptr;
  std::string job_name;
  float home_x = 0.0f;
  float home_y = 0.0f;
  float home_z = 0.0f;
  float safe_z = 0.0f;
  float plunge_height = 0.0f;

  bool inch() const { return unit == Unit::Inch; }
  // The definition's decimal places for the job's unit.
  std::uint64_t decimals() const;
};

// The toolpath's main tool, or a thrown std::logic_error with the text of
// the failed request for a laser toolpath (saving asks for it only on the
// milling road, where the export's fault guard reports it).
const project_store::ToolInfo& main_tool_or_throw(const project_store::Toolpath& toolpath);

// The diameter the profile offsets use: the main tool's cone over the
// toolpath's depth span, capped at its diameter.
float saved_profile_tool_diameter(const project_store::Toolpath& toolpath);

// How much deeper than drawn a pocket with "keep full depth" may cut the
// channels too narrow for its cutter: only a pocket cut with a tapered ball
// tool (a ball tip on a cone, not named like an end mill) does. A stored
// value of at most 1e-6 means 0.2 mm or 0.008 in, and in inches a stored
// 0.2 (the millimetre default) also means 0.008. 0 for every other cut.
// The canvas builds its bodies with the same rule.
float pocket_full_depth_overcut(const project_store::ToolInfo& tool, bool pocket, bool keep_full_depth, float stored,
                                bool inch);

// The settings a milling body is regenerated with, from every cutting field
// of the stored toolpath.
gcode::GCodeConfig create_full_gcode_config_from_toolpath(const project_store::Toolpath& toolpath,
                                                          const ExportJob& job);

// The settings the program's header and footer read: unit, decimals, the
// main tool's spindle speed and profile diameter, safe Z and home from the
// job; everything else fixed (the header's feed shows 200 whatever the tools).
gcode::GCodeConfig create_gcode_config_from_project(const project_store::Toolpath& toolpath, const ExportJob& job);

// Holding tabs on a regenerated milling body (not on pockets, not with tabs
// off). With nested shapes skipped, every shape is generated on its own and
// the nested ones keep no tabs.
std::string apply_cnc_tabs_to_export_body(std::string_view body, const project_store::Toolpath& toolpath,
                                          const ExportJob& job, const gcode::GCodeConfig& config);

// The body of a milling, drilling, fluting or V-carve toolpath as made: the
// stored body when it is not blank, else one generated now from its
// settings, a milling body with its holding tabs. Comments stay, and with
// them a V-carve's V-bit change marker, so that a toolpath that keeps this
// body is saved from it without being made again. A laser toolpath throws
// as below.
std::string made_toolpath_body(const project_store::Toolpath& toolpath, const ExportJob& job);

// The body for saving of a milling, drilling, fluting or V-carve toolpath.
// A laser toolpath is not saved here: its settings request throws.
std::string export_toolpath_body_for_save(const project_store::Toolpath& toolpath, const ExportJob& job,
                                          const std::optional<VbitChange>& vbit_change);

// The same before its rapids to the plunge height, for an export that puts
// them in while it reads the body for more (export_posting.hpp).
std::string export_toolpath_body_before_plunge(const project_store::Toolpath& toolpath, const ExportJob& job,
                                               const std::optional<VbitChange>& vbit_change);

// Whether export_toolpath_body_before_plunge gives the toolpath's stored
// text with its comments taken out (strip_gcode_comments) and nothing more,
// so that the same stored text always gives the same body.
bool exported_as_stored(const project_store::Toolpath& toolpath, const std::optional<VbitChange>& vbit_change);

}  // namespace core::gcode::format_toolpaths_for_saving
