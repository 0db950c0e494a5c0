/*
 * Finds what should stop or qualify the saving of toolpaths and words it for the user.
 * `gather_export_issues` judges the settings, the sheet and the post-processor without any body
 * and sorts its findings into issues and warnings; other functions read a finished body for
 * failure comments, cutting depth or running time. They keep no state between calls and return
 * text, with an empty result meaning there is nothing to report. Several checks step aside for
 * another: numbers that are not finite belong to `invalid_setting_issues` and unnamed tools to
 * `no_tool_issue`, so a new check should respect the same split.
 */
#include "core/gcode/saving/export_issues.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/post_processor/validator.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader_scan.hpp"
#include "core/gcode/saving/pending_generators.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core/gcode/text/time_estimate.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core_types/number_text.hpp"
#include "core_types/units.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace white_space = post_processor::white_space;
using core_types::units::Unit;
using project_store::CncParams;
using project_store::ToolInfo;
using project_store::VCarveParams;

// One hour. A V-bit-only job estimated at this or longer gets the advice about a clearance end
// mill.
constexpr float kLongJobSeconds = 3600.0f;

// A value that the formatter refuses is shown as "0", so a message is still produced.
std::string fixed(float value, int decimals) {
  std::string text;
  if (!core_types::number_text::append_fixed(text, value, static_cast<std::uint64_t>(decimals))) return "0";
  return text;
}

// The largest 32-bit value, 4294967295, has ten digits, so the buffer cannot be too small and the
// error code needs no check. `to_chars` writes no terminating zero, hence the string is built up
// to the returned end pointer.
std::string whole(std::uint32_t value) {
  char buffer[16];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

namespace scan = core::gcode::program_reader::scan;

// One index within the sheet is enough; indices past its end are ignored, and an empty list gives
// false.
bool has_shape_on_sheet(const project_store::Toolpath& toolpath, std::size_t shape_count) {
  return std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                     [&](std::uint64_t index) { return index < shape_count; });
}

bool is_laser(const project_store::Toolpath& toolpath) {
  return std::holds_alternative<project_store::LaserParams>(toolpath.params);
}

// The numbers a toolpath's body is made from, each with its name in plain
// words, in the order the panel shows them.
class SettingNumbers {
 public:
  // Only NaN and the infinities are recorded; zero and negative values pass, as they have checks
  // of their own. A name is kept once, however many values share it, and is copied, so callers may
  // pass a temporary string.
  void add(std::string_view name, float value) {
    if (std::isfinite(value)) return;
    if (std::find(invalid_.begin(), invalid_.end(), name) == invalid_.end()) invalid_.emplace_back(name);
  }

  // The prefix carries its own trailing space and tells several tools of one toolpath apart, as in
  // "clearance tool feed rate". For a drill the step-down field is reported as the peck depth.
  void add_tool(const ToolInfo& tool, std::string_view prefix, bool drilling) {
    const auto named = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
    add(named("tool diameter"), tool.diameter);
    add(named("feed rate"), tool.feed_rate);
    add(named("plunge rate"), tool.plunge_rate);
    add(named(drilling ? "peck depth" : "step-down"), tool.step_down);
    add(named("step-over"), tool.step_over);
    add(named("clearance step-over"), tool.clearance_step_over);
    add(named("spindle speed"), tool.spindle_speed);
    add(named("V-bit angle"), tool.included_angle_deg);
    add(named("tip diameter"), tool.tip_diameter);
  }

  // Both coordinates of every point go under one name, so a list with many bad points still yields
  // a single issue.
  void add_points(std::string_view name, const std::vector<project_store::TabPoint>& points) {
    for (const auto& [x, y] : points) {
      add(name, x);
      add(name, y);
    }
  }

  const std::vector<std::string>& invalid() const { return invalid_; }

 private:
  std::vector<std::string> invalid_;
};

// Run for every milling and V-carve toolpath, pockets or not, so a bad number is reported even
// where the present cut has no use for it. Inlay numbers count only when the toolpath has an
// inlay.
void add_pocket_settings(SettingNumbers& numbers, const project_store::Toolpath& toolpath) {
  numbers.add("zigzag angle", toolpath.pocket_zigzag_angle);
  numbers.add("full-depth overcut", toolpath.pocket_full_depth_overcut);
  numbers.add("rest machining tool diameter", toolpath.pocket_rest_from_tool_diameter);
  if (toolpath.inlay) {
    const project_store::InlaySettings& inlay = toolpath.inlay->settings;
    numbers.add("inlay pocket depth", inlay.pocket_depth);
    numbers.add("inlay glue gap", inlay.glue_gap);
    numbers.add("inlay plug height above the surface", inlay.proud);
    numbers.add("inlay boundary margin", inlay.boundary_margin);
    numbers.add("inlay wall clearance", inlay.wall_clearance);
  }
}

void add_cnc_tab_settings(SettingNumbers& numbers, const project_store::Toolpath& toolpath) {
  // With tabs off their numbers are passed over, so a bad value left in a disabled setting raises
  // no issue.
  if (!toolpath.cnc_tabs_enabled) return;
  numbers.add("tab length", toolpath.cnc_tab_length);
  numbers.add("tab thickness", toolpath.cnc_tab_thickness);
  numbers.add("tab spacing", toolpath.cnc_tab_spacing);
  numbers.add("tab offset", toolpath.cnc_tab_auto_offset);
  numbers.add_points("tab position", toolpath.cnc_tabs_manual);
}

// The image settings are checked for every laser toolpath; only the image position and the tab
// numbers depend on being present or switched on.
void add_laser_settings(SettingNumbers& numbers, const project_store::Toolpath& toolpath,
                        const project_store::LaserParams& laser) {
  numbers.add("power", laser.power);
  numbers.add("cut speed", laser.cut_speed);
  numbers.add("travel speed", laser.travel_speed);
  numbers.add("kerf compensation", laser.kerf_compensation);
  numbers.add("image gamma", toolpath.laser_image_gamma);
  numbers.add("image white threshold", toolpath.laser_image_white_threshold);
  numbers.add("image brightness", toolpath.laser_image_adjust.brightness);
  numbers.add("image contrast", toolpath.laser_image_adjust.contrast);
  numbers.add("image sharpening", toolpath.laser_image_adjust.sharpen);
  numbers.add("overscan", toolpath.laser_raster_overscan_percent);
  if (toolpath.laser_raster_world_bounds) {
    for (float v : *toolpath.laser_raster_world_bounds) numbers.add("image position", v);
  }
  numbers.add("image rotation", toolpath.laser_raster_rotation);
  if (toolpath.laser_tabs_enabled) {
    numbers.add("tab size", toolpath.laser_tab_size);
    numbers.add("tab power", toolpath.laser_tab_power_pct);
    numbers.add("tab spacing", toolpath.laser_tab_spacing);
    numbers.add("tab offset", toolpath.laser_tab_auto_offset);
    numbers.add_points("tab position", toolpath.laser_tabs_manual);
  }
}

// The word the messages name a spindle toolpath's kind by.
std::string_view cut_kind_word(const project_store::Toolpath& toolpath) {
  if (std::holds_alternative<VCarveParams>(toolpath.params)) return "V-carve";
  // The comparison is exact: any other profile type, including "pocket" in lower case, ends up as
  // "Profile" below.
  if (const auto* cnc = std::get_if<CncParams>(&toolpath.params); cnc && cnc->profile_type == "Pocket") {
    return "Pocket";
  }
  if (std::holds_alternative<project_store::DrillParams>(toolpath.params)) return "Drill";
  if (std::holds_alternative<project_store::FlutingParams>(toolpath.params)) return "Fluting";
  return "Profile";
}

// Whether the definition writes the spindle speed as an S word: in its
// spindle-on command (which every tool change writes too) or in its header.
bool writes_spindle_speed(const post_processor::types::PostProcessor& post) {
  // A definition may use either placeholder for the speed, so both are searched for; finding one
  // of them in one line is enough.
  const auto names_speed = [](std::string_view text) {
    return text.find("{speed}") != std::string_view::npos || text.find("{spindle_speed}") != std::string_view::npos;
  };
  return names_speed(post.commands.spindle_cw) ||
         std::any_of(post.header.sequence.begin(), post.header.sequence.end(), names_speed);
}

// A number the user set to zero or below; one that is not finite has its
// own issue (invalid_setting_issues).
bool zero_or_below(float value) { return std::isfinite(value) && value <= 0.0f; }

// The feed in millimetres per minute, as the definition's limit counts it.
float feed_in_mm_per_min(float feed, Unit unit) {
  // An inch feed of 100 per minute becomes 100 x 25.4 = 2540, which can then be held against a
  // limit given in millimetres.
  return unit == Unit::Inch ? feed * core_types::units::kMillimetresPerInch<float> : feed;
}

}  // namespace

// The visitor feeds each kind's own fields into one `SettingNumbers`, and every name left there
// becomes a message. A NaN feed in the clearance tool of "carve", for instance, gives: Toolpath
// "carve" has an invalid clearance tool feed rate. The order of the calls is the order of the
// messages.
std::vector<std::string> invalid_setting_issues(const project_store::Toolpath& toolpath) {
  SettingNumbers numbers;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        // A laser goes its own way at compile time, because the other branch reads depths and a
        // tool from the parameters.
        if constexpr (std::is_same_v<P, project_store::LaserParams>) {
          add_laser_settings(numbers, toolpath, p);
        } else {
          numbers.add("start depth", p.start_depth);
          numbers.add("depth", p.finish_depth);
          numbers.add_tool(p.tool, "", std::is_same_v<P, project_store::DrillParams>);
          if constexpr (std::is_same_v<P, project_store::CncParams>) {
            numbers.add("finishing allowance", p.pocket_finishing_allowance);
            numbers.add("ramp distance", p.ramp_distance);
            numbers.add("lead-in angle", p.lead_angle_deg);
            numbers.add("lead-out angle", p.lead_out_angle_deg);
            numbers.add("lead length", p.lead_length);
            add_pocket_settings(numbers, toolpath);
            add_cnc_tab_settings(numbers, toolpath);
          } else if constexpr (std::is_same_v<P, project_store::DrillParams>) {
            numbers.add("peck clearance height", p.peck_clearance_z);
          } else if constexpr (std::is_same_v<P, VCarveParams>) {
            numbers.add("finishing allowance", p.pocket_finishing_allowance);
            numbers.add("rest machining tool diameter", p.rest_from_tool_diameter);
            numbers.add("ramp distance", p.ramp_distance);
            // Checked whenever it is stored, whether or not the clearance pass is on. The prefixes
            // keep its numbers, and those of the earlier tools, apart from the V-bit's, which
            // would otherwise merge under the same names.
            if (p.clearance_tool) numbers.add_tool(*p.clearance_tool, "clearance tool ", false);
            for (const ToolInfo& prior : p.clearance_prior_tools) numbers.add_tool(prior, "earlier tool ", false);
            add_pocket_settings(numbers, toolpath);
          } else if constexpr (std::is_same_v<P, project_store::FlutingParams>) {
            numbers.add("ramp length", p.settings.ramp_length);
          }
        }
      },
      toolpath.params.base());
  std::vector<std::string> issues;
  for (const std::string& name : numbers.invalid()) {
    issues.push_back("Toolpath " + in_quotes(toolpath.name) + " has an invalid " + name + ".");
  }
  return issues;
}

// Goes by the same function that writes the messages, so the answer cannot disagree with the list
// shown; it stops at the first toolpath that has one.
bool has_invalid_settings(std::span<const project_store::Toolpath> toolpaths) {
  return std::any_of(toolpaths.begin(), toolpaths.end(),
                     [](const project_store::Toolpath& t) { return !invalid_setting_issues(t).empty(); });
}

// Shared by the check of the sheet before generation and the check for an empty body after it, so
// the user reads the same sentence in both cases.
std::string no_shapes_to_cut_message(std::string_view toolpath_name) {
  return "Toolpath " + in_quotes(toolpath_name) + " has no shapes to cut.";
}

// The reason is read back out of the body itself; a body that holds none gives no issue.
std::optional<std::string> refused_work_issue(std::string_view toolpath_name, std::string_view body) {
  const std::optional<std::string> reason = work_limits::skipped_reason(body);
  if (!reason) return std::nullopt;
  return refused_work_message(toolpath_name, *reason);
}

std::string refused_work_message(std::string_view toolpath_name, std::string_view reason) {
  return "Toolpath " + in_quotes(toolpath_name) + " was not made: " + std::string(reason) + ".";
}

std::vector<std::string> body_warning_messages(std::string_view toolpath_name, std::string_view body) {
  std::vector<std::string> out;
  for (const std::string& text : body_warnings::warnings_of(body)) {
    out.push_back("Toolpath " + in_quotes(toolpath_name) + ": " + text);
  }
  return out;
}

std::string nothing_to_engrave_message(std::string_view toolpath_name) {
  return "Toolpath " + in_quotes(toolpath_name) + " has nothing to engrave.";
}

// Mixed programs are the only ones reported: lasers alone or spindle toolpaths alone give nothing.
// The names are views into `toolpaths` and are copied into the message before returning.
std::optional<std::string> laser_among_cnc_issue(std::span<const project_store::Toolpath> toolpaths) {
  std::vector<std::string_view> lasers;
  bool cnc = false;
  for (const project_store::Toolpath& toolpath : toolpaths) {
    if (std::holds_alternative<project_store::LaserParams>(toolpath.params)) {
      lasers.push_back(toolpath.name);
    } else {
      cnc = true;
    }
  }
  if (lasers.empty() || !cnc) return std::nullopt;
  std::string names;
  for (std::size_t i = 0; i < lasers.size(); ++i) {
    // The last name is joined with "and", the earlier ones with commas: three lasers read "A", "B"
    // and "C", two read "A" and "B".
    if (i > 0) names += i + 1 == lasers.size() ? " and " : ", ";
    names += in_quotes(lasers[i]);
  }
  const bool one = lasers.size() == 1;
  return std::string(one ? "Laser operation " : "Laser operations ") + names +
         " cannot be saved in one program with CNC toolpaths: the laser and the spindle need programs of their "
         "own. Save " + (one ? "it" : "them") + " in a separate file.";
}

// Reports values of zero or below, leaving those that are not finite to `invalid_setting_issues`.
// `spindle_speed_written` is false when the definition never writes the speed; a speed of 0 then
// does not reach the program and is not reported.
std::vector<std::string> feed_and_speed_issues(const project_store::Toolpath& toolpath, bool spindle_speed_written) {
  std::vector<std::string> issues;
  if (const auto* laser = std::get_if<project_store::LaserParams>(&toolpath.params)) {
    // A laser has no spindle cutter to look at, so it is settled here and returns before the loop
    // below.
    if (zero_or_below(laser->cut_speed)) {
      issues.push_back("Laser operation " + in_quotes(toolpath.name) +
                       " has no cut speed: set one in its settings.");
    }
    return issues;
  }
  const bool vcarve = std::holds_alternative<VCarveParams>(toolpath.params);
  const bool drill = std::holds_alternative<project_store::DrillParams>(toolpath.params);
  const std::string kind(cut_kind_word(toolpath));
  for (const ToolInfo* cutter : used_spindle_cutters(toolpath)) {
    // A cutter nobody chose has its own issue.
    if (cutter->name.empty()) continue;
    const std::string tool = kind + " " + in_quotes(toolpath.name) + ": tool " + in_quotes(cutter->name);
    // A V-carve's feeds are checked with its other tool checks; a drill
    // only plunges, at its plunge rate.
    if (!vcarve && !drill && zero_or_below(cutter->feed_rate)) issues.push_back(tool + " has no feed rate.");
    if (!vcarve && zero_or_below(cutter->plunge_rate)) issues.push_back(tool + " has no plunge rate.");
    // The finite test comes before the conversion to a whole number, and the comparison uses that
    // whole number, since it is the form the speed is handled in, not the stored float.
    if (spindle_speed_written && std::isfinite(cutter->spindle_speed) &&
        whole_spindle_speed(cutter->spindle_speed) == 0) {
      issues.push_back(tool + " has a spindle speed of 0, so the program would start the spindle with S0 and "
                              "cut with it standing still. Set the tool's spindle speed; for a router switched on "
                              "by hand any speed above 0 will do.");
    }
  }
  return issues;
}

namespace {

// An end mill's path is offset from the outline by half its diameter, so a
// diameter of 0 or below (from a hand-edited project file or tool database)
// would run the cutter's centre on or inside the part it should leave
// whole. A V-bit's cut is shaped by its angle, a drill only plunges.
std::vector<std::string> tool_diameter_issues(const project_store::Toolpath& toolpath) {
  std::vector<std::string> issues;
  if (is_laser(toolpath) || std::holds_alternative<project_store::DrillParams>(toolpath.params)) return issues;
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  // A V-bit is recognised by its address, which holds only while `used_spindle_cutters` returns
  // pointers into this same toolpath. The check must not be given a copy of the parameters.
  for (const ToolInfo* cutter : used_spindle_cutters(toolpath)) {
    // A cutter nobody chose has its own issue.
    if (cutter->name.empty() || (vcarve && cutter == &vcarve->tool)) continue;
    if (zero_or_below(cutter->diameter)) {
      issues.push_back(std::string(cut_kind_word(toolpath)) + " " + in_quotes(toolpath.name) + ": tool " +
                       in_quotes(cutter->name) +
                       " has no diameter (0 or less), so its cut would run on or inside the shape's outline. Set "
                       "the tool's diameter.");
    }
  }
  return issues;
}

// A profile or pocket cut with a V-bit or tapered ball nose is offset by the
// cone's width at the depth, from the tip up; a tip as wide as the tool or
// wider (from a hand-edited project file or tool database) describes no
// cutter. A V-carve refuses such a V-bit itself, and drilling and fluting
// take nothing from the tip.
std::optional<std::string> vbit_tip_issue(const project_store::Toolpath& toolpath) {
  // Narrowed step by step to milling toolpaths with a chosen tool that counts as a V-bit. The
  // judgement and its wording come from the V-carve code, so both kinds of toolpath refuse the
  // same tips.
  const auto* cnc = std::get_if<CncParams>(&toolpath.params);
  if (!cnc || cnc->tool.name.empty() || !cnc->tool.is_vbit()) return std::nullopt;
  const std::optional<std::string> reason = vcarve::tip_too_wide_reason(cnc->tool);
  if (!reason) return std::nullopt;
  return std::string(cut_kind_word(toolpath)) + " " + in_quotes(toolpath.name) + ": " + *reason;
}

}  // namespace

// Issues come out grouped by check, not by toolpath: post-processor errors, V-carve feeds, other
// feeds, speeds and tool shapes, empty toolpaths, then invalid numbers. That is why the toolpaths
// are walked several times; merging the loops would reorder the messages. No G-code is generated
// here, though the clearance question does look at the shapes.
ExportProblems gather_export_issues(const post_processor::types::PostProcessor& post,
                                    std::span<const project_store::Toolpath> toolpaths,
                                    std::span<const core::drawing::Shape> shapes, Unit unit) {
  ExportProblems out;
  const auto validation = post_processor::validator::validate(post);
  for (const auto& error : validation.errors) out.issues.push_back("Post-processor: " + error.text());

  // The same length in both units: 0.05 / 25.4 = 0.0019685 in.
  const float finest_step_down = unit == Unit::Inch ? 0.001968504f : 0.05f;
  for (const project_store::Toolpath& toolpath : toolpaths) {
    const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
    if (!vcarve) continue;
    for (const ToolInfo* cutter : used_spindle_cutters(toolpath)) {
      // Written as a negated comparison so that NaN is caught along with zero and negative values,
      // unlike `zero_or_below`, which leaves NaN out.
      if (!(cutter->feed_rate > 0.0f)) {
        out.issues.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(cutter->name) +
                             " has no feed rate.");
      }
      if (!(cutter->plunge_rate > 0.0f)) {
        out.issues.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(cutter->name) +
                             " has no plunge rate.");
      }
    }
    // The sign of the step-down does not matter, and 0 counts as too fine. It is looked at only
    // when the V-bit's own pass is put out.
    if (vcarve->emit_carve && std::fabs(vcarve->tool.step_down) < finest_step_down) {
      out.warnings.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(vcarve->tool.name) +
                             " step down is below 0.05 mm, the finest V-carve cuts, so it uses 0.05 mm.");
    }
    // An end mill with nothing to clear is reported as left out, and the advice in the other
    // branch is then skipped, since it would suggest removing a pass that is already gone. That
    // advice needs a definite false about the clearance area; an empty optional means no answer
    // and stays silent.
    if (const ToolInfo* idle = idle_clearance_tool(toolpath)) {
      out.warnings.push_back(idle_clearance_tool_message(toolpath.name, idle->name));
    } else if (vcarve->clearance_enabled && vcarve->emit_clearance && !vcarve->restrict_depth_enabled &&
               pending::vcarve_clearance_area(shapes, toolpath.shape_indices, unit) == std::optional<bool>(false)) {
      out.warnings.push_back("V-carve " + in_quotes(toolpath.name) +
                             ": with Restrict depth off the end mill adds time but saves the V-bit no work. You "
                             "can remove its clearance pass.");
    }
  }

  // Depends on the definition alone, so it is worked out once for all toolpaths.
  const bool speed_written = writes_spindle_speed(post);
  for (const project_store::Toolpath& toolpath : toolpaths) {
    // V-carve feeds were handled in the loop above, so for them this adds only the spindle speed;
    // the two places have to be kept in step.
    for (std::string& issue : feed_and_speed_issues(toolpath, speed_written)) out.issues.push_back(std::move(issue));
    for (std::string& issue : tool_diameter_issues(toolpath)) out.issues.push_back(std::move(issue));
    if (auto issue = vbit_tip_issue(toolpath)) out.issues.push_back(std::move(*issue));
  }

  for (const project_store::Toolpath& toolpath : toolpaths) {
    // Every index may point past the sheet, for example 5 on a sheet of three shapes, and that
    // counts as having no shapes just as an empty list does. Lasers are exempt.
    if (!is_laser(toolpath) && !has_shape_on_sheet(toolpath, shapes.size())) {
      out.issues.push_back(no_shapes_to_cut_message(toolpath.name));
    }
  }
  for (const project_store::Toolpath& toolpath : toolpaths) {
    for (std::string& issue : invalid_setting_issues(toolpath)) out.issues.push_back(std::move(issue));
  }

  for (const auto& warning : validation.warnings) out.warnings.push_back(warning.text());

  // A definition without a limit skips the whole block. Going over the limit is a warning, not an
  // issue, and a feed equal to the limit passes. With a limit of 2000, an inch tool at 100 per
  // minute is reported as 2540.0, so the message shows millimetres whatever the job's unit.
  if (post.safety.max_feed_rate) {
    const float limit = *post.safety.max_feed_rate;
    for (const project_store::Toolpath& toolpath : toolpaths) {
      const ToolInfo* tool = project_store::tool_of(toolpath.params);
      if (!tool) continue;
      const float feed = feed_in_mm_per_min(tool->feed_rate, unit);
      const float plunge = feed_in_mm_per_min(tool->plunge_rate, unit);
      // A feed that is not finite has its own issue.
      if (feed > limit && std::isfinite(feed)) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " feed rate " + fixed(feed, 1) +
                               " exceeds post maximum feed " + fixed(limit, 1));
      }
      if (plunge > limit && std::isfinite(plunge)) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " plunge rate " + fixed(plunge, 1) +
                               " exceeds post maximum feed " + fixed(limit, 1));
      }
    }
  }

  if (post.safety.max_spindle_speed) {
    const std::uint32_t limit = *post.safety.max_spindle_speed;
    for (const project_store::Toolpath& toolpath : toolpaths) {
      const ToolInfo* tool = project_store::tool_of(toolpath.params);
      if (!tool) continue;
      // Compared as the whole number that the message also shows, so a speed cannot be reported as
      // above a limit that it appears to equal.
      const std::uint32_t speed = whole_spindle_speed(tool->spindle_speed);
      if (speed > limit) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " spindle speed " + whole(speed) +
                               " exceeds post maximum " + whole(limit));
      }
    }
  }
  return out;
}

std::optional<std::string> vcarve_nothing_to_cut(const project_store::Toolpath& toolpath, std::string_view body) {
  // Leading blanks are ignored when looking for a failure comment. This comes before the test for
  // a V-carve, so a body that opens with one is reported whatever the kind of toolpath.
  const std::string_view trimmed = white_space::trim(body);
  if (trimmed.starts_with(pending::kVcarveFailedPrefix) || trimmed.starts_with(pending::kCannotCutPrefix)) {
    return pending::vcarve_generation_failed_message(toolpath.name, body);
  }
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  if (!vcarve) return std::nullopt;
  // The margin keeps a move along the starting surface from counting as a cut. With a start depth
  // of 2 the limit is -2.001, so a feed move at -2.000 cuts nothing and one at -2.5 does; the sign
  // of the stored depth makes no difference.
  const float below = -std::fabs(vcarve->start_depth) - 0.001f;
  bool cuts = false;
  scan::for_each_line(body, [&](const scan::Line& line) {
    // Only lines that open with G1 are considered, because a rapid to a low Z is no cut. Once a
    // cut is found, the remaining lines are passed over at once.
    if (cuts || !line.text.starts_with("G1")) return;
    scan::for_each_word_value(line.text, 'Z', [&](float z) { cuts = cuts || z < below; });
  });
  if (cuts) return std::nullopt;
  return "V-carve " + in_quotes(toolpath.name) +
         " has nothing to cut. Check that its shapes are closed, that Restrict depth is above 0, and that the "
         "shapes are wider than the V-bit's flat tip.";
}

std::string idle_clearance_tool_message(std::string_view toolpath_name, std::string_view tool_name) {
  return "V-carve " + in_quotes(toolpath_name) + ": the end mill " + in_quotes(tool_name) +
         " clears nothing here, so it was left out of the program.";
}

std::optional<std::string> zero_finish_depth_issue(DepthCut cut, std::string_view toolpath_name, float start_depth,
                                                   float finish_depth) {
  // Depths under 0.0001 count as 0, which absorbs rounding in stored values. NaN compares false
  // and so is not reported as a zero depth.
  const auto zero = [](float depth) { return std::fabs(depth) < 1e-4f; };
  // A fluting toolpath with a finish depth of 0 is reported only if its start depth is 0 too: from
  // 3 to 0 it still cuts. The other kinds are judged by the finish depth alone.
  if (!zero(finish_depth) || (cut == DepthCut::fluting && !zero(start_depth))) return std::nullopt;
  std::string_view kind = "Profile";
  switch (cut) {
    case DepthCut::profile: break;
    case DepthCut::pocket: kind = "Pocket"; break;
    case DepthCut::drill: kind = "Drill"; break;
    case DepthCut::fluting: kind = "Fluting"; break;
  }
  return std::string(kind) + " " + in_quotes(toolpath_name) + " cuts nothing: its finish depth is 0.";
}

// Picks the kind and the depths out of the stored parameters and leaves the decision to the
// overload above. V-carve and laser toolpaths take the last branch and never give this issue.
std::optional<std::string> zero_finish_depth_issue(const project_store::Toolpath& toolpath) {
  return std::visit(
      [&](const auto& p) -> std::optional<std::string> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, CncParams>) {
          const DepthCut cut = p.profile_type == "Pocket" ? DepthCut::pocket : DepthCut::profile;
          return zero_finish_depth_issue(cut, toolpath.name, p.start_depth, p.finish_depth);
        } else if constexpr (std::is_same_v<P, project_store::DrillParams>) {
          return zero_finish_depth_issue(DepthCut::drill, toolpath.name, p.start_depth, p.finish_depth);
        } else if constexpr (std::is_same_v<P, project_store::FlutingParams>) {
          return zero_finish_depth_issue(DepthCut::fluting, toolpath.name, p.start_depth, p.finish_depth);
        } else {
          return std::nullopt;
        }
      },
      toolpath.params.base());
}

// An empty name is what marks a tool as not chosen. For a V-carve only the first unnamed cutter is
// reported, so a second one shows up after the first has been chosen.
std::optional<std::string> no_tool_issue(const project_store::Toolpath& toolpath) {
  constexpr std::string_view kChoose = ": choose one in its settings.";
  if (const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params)) {
    for (const ToolInfo* cutter : used_spindle_cutters(toolpath)) {
      if (!cutter->name.empty()) continue;
      // The address tells the V-bit from the end mill, since both may have an empty name at this
      // point.
      const std::string_view missing = cutter == &vcarve->tool ? "V-bit" : "end mill for its clearance pass";
      return "V-carve " + in_quotes(toolpath.name) + " has no " + std::string(missing) + std::string(kChoose);
    }
    return std::nullopt;
  }
  const ToolInfo* tool = project_store::tool_of(toolpath.params);
  if (!tool || !tool->name.empty()) return std::nullopt;
  return std::string(cut_kind_word(toolpath)) + " " + in_quotes(toolpath.name) + " has no tool" + std::string(kChoose);
}

std::optional<std::string> empty_body_issue(const project_store::Toolpath& toolpath, std::string_view body) {
  // V-carves are left out because `vcarve_nothing_to_cut` gives a more exact reason for them.
  if (std::holds_alternative<VCarveParams>(toolpath.params) || !white_space::is_blank(body)) return std::nullopt;
  return no_shapes_to_cut_message(toolpath.name);
}

std::optional<std::string> vcarve_long_vbit_only_job(const project_store::Toolpath& toolpath, std::string_view body,
                                                      std::span<const core::drawing::Shape> shapes, Unit unit) {
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  // Applies only where the V-bit does all the work: a carve pass is put out, no clearance pass is
  // on, and no earlier tool is recorded for rest machining. A rest diameter up to 0.0001 counts as
  // none.
  if (!vcarve || !vcarve->emit_carve || vcarve->clearance_enabled || vcarve->rest_from_tool_diameter > 0.0001f) {
    return std::nullopt;
  }
  // The body is given a unit line of its own before it is timed, so that its lengths are read as
  // inches (G20) or millimetres (G21) according to the job.
  std::string program = unit == Unit::Inch ? "G20\n" : "G21\n";
  program += body;
  const float seconds = time_estimate::estimate_job_time(program, time_estimate::current_cnc_limits()).total_seconds;
  // The negated comparison also sends a NaN estimate back without a message.
  if (!(seconds >= kLongJobSeconds)) return std::nullopt;
  std::string advice = "A clearance end mill could take off much of that time.";
  // When the clearance area is definitely false and Restrict depth is off, an end mill alone would
  // not help, so the advice names both changes and the flat floor they bring. With no answer about
  // the area the general advice stands.
  if (!vcarve->restrict_depth_enabled &&
      pending::vcarve_clearance_area(shapes, toolpath.shape_indices, unit) == std::optional<bool>(false)) {
    advice =
        "Turning on Restrict depth and adding a clearance end mill could take off much of that time, but the carve "
        "then has a flat floor.";
  }
  return "V-carve " + in_quotes(toolpath.name) + " is cut with the V-bit alone and is estimated to take " +
         time_estimate::format_duration(seconds) + ". " + advice;
}

namespace export_issues_depth {

// The space and the codes 0x09 to 0x0D: tab, line feed, vertical tab, form feed and carriage
// return. The parameter is unsigned so that bytes from 0x80 up do not turn negative in the
// comparisons.
constexpr bool is_ascii_blank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// `lowest` lowered to the value of every Z word of the line whose number
// reads, the words split at blanks as scan::for_each_word splits them. Only
// the Z words are looked at: in ASCII a word starts after a blank and runs
// to the next one. Where a byte from 0x80 on stands before a Z or inside
// its word, the line is read word by word; the values taken before are
// taken again, which leaves the lowest as it is.
void fold_lowest_z(std::string_view line, float& lowest) {
  // Folding the same value twice changes nothing, which is what lets the slower reading start the
  // line over. A NaN leaves `lowest` alone, since `std::min` keeps its first argument unless the
  // second is smaller.
  const auto fold = [&](float z) { lowest = std::min(lowest, z); };
  std::size_t at = line.find('Z');
  while (at != std::string_view::npos) {
    if (at > 0) {
      const auto before = static_cast<unsigned char>(line[at - 1]);
      if (before >= 0x80) return scan::for_each_word_value(line, 'Z', fold);
      if (!is_ascii_blank(before)) {  // inside a word
        // A Z with a letter or digit right before it belongs to another word, so the search moves
        // on to the next one.
        at = line.find('Z', at + 1);
        continue;
      }
    }
    std::size_t end = at + 1;
    for (; end < line.size(); ++end) {
      const auto c = static_cast<unsigned char>(line[end]);
      if (c >= 0x80) return scan::for_each_word_value(line, 'Z', fold);
      if (is_ascii_blank(c)) break;
    }
    // In "X1 Z-2.5 F300" the Z stands at 3 and the next blank at 8, so the four characters from 4
    // on, "-2.5", are read. Text that is no number is skipped and the scan goes on.
    if (const auto z = scan::read_number_float(line.substr(at + 1, end - at - 1))) fold(*z);
    at = line.find('Z', end);
  }
}

}  // namespace export_issues_depth

// Works out how tall the cutting edge is from the bit's angle, tip and diameter, finds how far the
// body goes below the starting surface, and reports when the cut is deeper than the edge. A bit
// whose numbers describe no usable cone gives no message, since there is no height to compare
// with.
std::optional<std::string> vcarve_deeper_than_vbit(const project_store::Toolpath& toolpath, std::string_view body,
                                                   Unit unit) {
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  if (!vcarve || !vcarve->emit_carve) return std::nullopt;
  const ToolInfo& vbit = vcarve->tool;
  const float big_r = vbit.diameter / 2.0f;
  const float r = vbit.tip_diameter / 2.0f;
  // Half the included angle, turned into radians; the factor is pi / 180. A 60 degree bit has a
  // half angle of 30 degrees and a tangent of about 0.577.
  const float theta = vbit.included_angle_deg / 2.0f * 0.017453292f;
  const float tan_theta = std::tan(theta);
  float h = 0.0f;
  // A ball tip on a cone needs its own height formula. A tool whose name looks like an end mill is
  // not treated as one, even with the ball flag set.
  const bool tapered = vbit.ball_nose && vbit.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(vbit.name);
  if (tapered && r > 0.000001f && tan_theta > 0.000000001f) {
    if (big_r < -0.000001f) return std::nullopt;
    const float rr = std::max(big_r, 0.0f);
    // The ball passes into the cone at radius r cos(theta). A bit no wider than that never reaches
    // the cone, so its height is that of a cap of the ball; the inner `max` keeps rounding from
    // putting a negative number under the root.
    if (rr <= r * std::cos(theta)) {
      h = r - std::sqrt(std::max(r * r - rr * rr, 0.0f));
    } else {
      // Height of the ball up to where the cone starts, plus the cone from there to the full
      // radius. With a tip radius of 0.5, a half angle of 10 degrees and a tool radius of 3: 0.413
      // + (3 - 0.492) / 0.176 gives about 14.6.
      h = (1.0f - std::sin(theta)) * r + (rr - r * std::cos(theta)) / tan_theta;
    }
  } else {
    // A flat tip may equal the tool's radius within rounding but not exceed it, and the angle must
    // be above 0 because its tangent is divided by next. NaN in any of these also ends the check.
    if (!(big_r >= r - 0.000001f && tan_theta > 0.000000001f)) return std::nullopt;
    // A pointed 60 degree bit of 12 mm diameter gives 6 / 0.577, about 10.4 mm.
    h = (big_r - r) / tan_theta;
  }
  if (!(h > 0.0f)) return std::nullopt;

  const float top = -std::fabs(vcarve->start_depth);
  // Starting at the surface means that a body without Z words, or with only higher ones, has a
  // depth of 0 and is never reported.
  float lowest = top;
  // Only a line with a "Z" in it has a Z word.
  scan::for_each_line(body, [&](const scan::Line& line) {
    if (line.text.find('Z') == std::string_view::npos) return;
    export_issues_depth::fold_lowest_z(line.text, lowest);
  });
  const float depth = top - lowest;
  const bool inch = unit == Unit::Inch;
  // The same allowance in both units, 0.01 / 25.4 = 0.0003937, so that rounded coordinates do not
  // raise the message for a cut exactly as deep as the edge is tall.
  const float tolerance = inch ? 0.0003937008f : 0.01f;
  // With an edge of 10.4 mm, a start depth of 0 and a lowest Z of -12 the depth is 12, so the
  // message appears; at -10.4 it does not. The comparison is arranged so that a NaN depth gives
  // none.
  if (!(h + tolerance < depth)) return std::nullopt;
  const int decimals = inch ? 3 : 1;
  const std::string unit_text = inch ? "in" : "mm";
  return "V-carve " + in_quotes(toolpath.name) + " cuts " + fixed(depth, decimals) + " " + unit_text +
         " deep, but the cutting edge of V-bit " + in_quotes(vbit.name) + " is only " + fixed(h, decimals) + " " +
         unit_text +
         " tall. Check that the bit is long enough and that its shank and the collet will clear the stock, " +
         (vcarve->restrict_depth_enabled ? "or make the carve shallower" : "or turn on Restrict depth") + ".";
}

}  // namespace core::gcode::format_toolpaths_for_saving
