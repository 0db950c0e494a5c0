#pragma once
// What is wrong with a job before its program is handed out, in sentences
// for the user: issues forbid saving, warnings are shown with the saved
// program.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::gcode::format_toolpaths_for_saving {

struct ExportProblems {
  std::vector<std::string> issues;
  std::vector<std::string> warnings;
};

// The checks of the whole job, in this order: the definition's validation
// errors ("Post-processor: ..."), the V-carve tool checks (the cutters a
// program loads, with the warning of an idle clearance end mill), the feeds and
// spindle speeds of every toolpath (feed_and_speed_issues), every milling,
// drilling, fluting or V-carve toolpath without a shape on the sheet, every
// setting that is not a finite number (invalid_setting_issues), the
// definition's validation warnings, then feeds and spindle speeds above the
// definition's limits. Feeds of inch projects are converted to millimetres
// per minute before they meet the limit, which is in millimetres per minute,
// and the message gives both in millimetres per minute.
ExportProblems gather_export_issues(const post_processor::types::PostProcessor& post,
                                    std::span<const project_store::Toolpath> toolpaths,
                                    std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit);

// The feeds and speeds that would make a program cut nothing or cut with a
// stopped spindle, one sentence each: `Profile "A": tool "6mm" has no feed
// rate.` for a profile, pocket or fluting cutter whose feed rate, and for
// those and a drill whose plunge rate, is 0 or below (a V-carve's feeds have
// their own check); a spindle speed below 1 of any cutter when
// `spindle_speed_written` (the definition writes it as an S word); a laser
// operation's cut speed of 0 or below. Cutters without a name and numbers
// that are not finite are left to their own issues.
std::vector<std::string> feed_and_speed_issues(const project_store::Toolpath& toolpath, bool spindle_speed_written);

// One issue for each setting of the toolpath that its body is made from and
// that holds a NaN or an infinity, named in plain words:
// `Toolpath "Drill 1" has an invalid depth.` The settings of its kind, of
// its tools (a V-carve's clearance tools too), and the pocket, holding-tab,
// inlay and laser image settings its kind reads. None when all are finite;
// a toolpath with any is not made into a program.
std::vector<std::string> invalid_setting_issues(const project_store::Toolpath& toolpath);

// Whether any of the toolpaths has an invalid setting.
bool has_invalid_settings(std::span<const project_store::Toolpath> toolpaths);

// The issue of a V-carve body: its failure comment (the body begins with
// one) or, when it never cuts below its start depth, that it has nothing to
// cut. None for other toolpaths.
std::optional<std::string> vcarve_nothing_to_cut(const project_store::Toolpath& toolpath, std::string_view body);

// The warning of a V-carve whose clearance end mill has no cutting move in
// its body (idle_clearance_tool), so that the program does not load it:
// `V-carve "{}": the end mill "{}" clears nothing here, so it was left out
// of the program.`
std::string idle_clearance_tool_message(std::string_view toolpath_name, std::string_view tool_name);

// The toolpaths cut between a start and a finish depth.
enum class DepthCut : unsigned char { profile, pocket, drill, fluting };

// "Profile "{}" cuts nothing: its finish depth is 0." ("Pocket", "Drill",
// "Fluting") when every pass of the cut would run on the stock's top: its
// finish depth is 0, and for a flute, which ramps between the two depths,
// its start depth too. A depth closer to 0 than 0.0001 project units is 0.
// None otherwise.
std::optional<std::string> zero_finish_depth_issue(DepthCut cut, std::string_view toolpath_name, float start_depth,
                                                   float finish_depth);

// The same of a stored toolpath; none for a laser or V-carve toolpath.
std::optional<std::string> zero_finish_depth_issue(const project_store::Toolpath& toolpath);

// "Profile "{}" has no tool: choose one in its settings." ("Pocket",
// "Drill", "Fluting") when the cutter the program would load has no name:
// nobody chose it, and the program would ask the operator for a tool by a
// number that stands for another one. A V-carve names what is missing: its
// V-bit, or the end mill of its clearance pass. None for a laser and for a
// toolpath whose cutters all have names.
std::optional<std::string> no_tool_issue(const project_store::Toolpath& toolpath);

// The issue of any other toolpath whose body for saving is blank: it would
// give a program that cuts nothing.
std::optional<std::string> empty_body_issue(const project_store::Toolpath& toolpath, std::string_view body);

// The warning of a V-carve cut by the V-bit alone that is estimated to take
// an hour or more.
std::optional<std::string> vcarve_long_vbit_only_job(const project_store::Toolpath& toolpath, std::string_view body,
                                                      std::span<const core::drawing::Shape> shapes,
                                                      core_types::units::Unit unit);

// The warning of a V-carve body deeper than the V-bit's cutting edge is tall.
std::optional<std::string> vcarve_deeper_than_vbit(const project_store::Toolpath& toolpath, std::string_view body,
                                                   core_types::units::Unit unit);

// "Toolpath "{}" has no shapes to cut."
std::string no_shapes_to_cut_message(std::string_view toolpath_name);

// "Toolpath "{}" was not made: {reason}.", for work refused as too large to
// finish (core/gcode/text/work_limits.hpp).
std::string refused_work_message(std::string_view toolpath_name, std::string_view reason);

// The issue of a body that holds a refusal line; none for a body without.
std::optional<std::string> refused_work_issue(std::string_view toolpath_name, std::string_view body);

// One warning for each warning line of the body (core/gcode/body_warnings):
// "Toolpath "{}": {text}".
std::vector<std::string> body_warning_messages(std::string_view toolpath_name, std::string_view body);

// "Toolpath "{}" has nothing to engrave."
std::string nothing_to_engrave_message(std::string_view toolpath_name);

// The issue of a job that puts laser operations in one program with CNC
// toolpaths (milling, drilling, fluting, V-carving), naming the laser ones;
// none when the job holds only one of the two. Such a program is not made.
std::optional<std::string> laser_among_cnc_issue(std::span<const project_store::Toolpath> toolpaths);

}  // namespace core::gcode::format_toolpaths_for_saving
