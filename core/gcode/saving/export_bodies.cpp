/*
 * Builds the cutting text of one toolpath for an exported program. The text already stored with
 * the toolpath is preferred; when it is blank, the milling, drilling, fluting or V-carve generator
 * makes a new one from the job's shapes. A V-bit change, when given, is written in place of its
 * marker while comments are still present; then comments are stripped, and the plunge height
 * rewrite comes last. The settings for newly generated milling come from the toolpath's
 * parameters, its tool and the job, and a toolpath without a tool ends in an exception.
 */
#include "core/gcode/saving/export_bodies.hpp"

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/cnc_tabs/tab_rewrite.hpp"
#include "core/gcode/output/drill_output.hpp"
#include "core/gcode/output/fluting.hpp"
#include "core/gcode/passes/plunge_height.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/saving/pending_generators.hpp"
#include "core/gcode/saving/program_text.hpp"
#include "core/gcode/output/selected_shapes.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/motion/vbit.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

using project_store::CncParams;
using project_store::DrillParams;
using project_store::FlutingParams;
using project_store::ToolInfo;
using project_store::VCarveParams;
using tool_compensation::ProfileType;

// Zero, tiny and negative values all count as unset.
bool unset(float value) { return value <= 1e-6f; }

// Compares within 0.001, used to recognise a millimetre default still held by an inch job.
bool near(float a, float b) { return std::fabs(a - b) <= 0.001f; }

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_start(std::string_view text) {
  // The trimmed view points into `text`, so the distance between the two data pointers is the
  // count of leading blanks; only those are dropped and the end stays as it is. Text that is all
  // blank returns before that subtraction.
  const std::string_view trimmed = post_processor::white_space::trim(text);
  return trimmed.empty() ? trimmed : text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Such a body carries its message in a comment. Callers ask this first, because stripping comments
// would leave the user without the reason.
bool starts_with_failure_comment(std::string_view body) {
  const std::string_view text = trim_start(body);
  return text.starts_with(pending::kVcarveFailedPrefix) || text.starts_with(pending::kCannotCutPrefix);
}

// The start and finish depth of the toolpath's kind.
std::pair<float, float> depth_span(const project_store::ToolpathParams& params) {
  return std::visit(
      [](const auto& p) -> std::pair<float, float> {
        // Kinds without a start depth report 0 for both depths. The test looks for `start_depth`
        // alone, so a kind that gains it must have `finish_depth` too or this no longer compiles.
        if constexpr (requires { p.start_depth; }) {
          return {p.start_depth, p.finish_depth};
        } else {
          return {0.0f, 0.0f};
        }
      },
      params.base());
}

bool vbit_like(const ToolInfo& t) { return t.is_vbit(); }
bool tapered_ball(const ToolInfo& t) { return vbit_like(t) && t.ball_nose && t.included_angle_deg > 0.001f; }
// The name settles what the angle leaves open: a ball nose with a taper angle counts as plain only
// if it is named like an end mill, and a tool without the flag counts if it is named like a ball
// nose.
bool plain_ball_nose(const ToolInfo& t) {
  if (t.ball_nose) return t.included_angle_deg <= 0.001f || ToolInfo::name_looks_like_end_mill(t.name);
  return ToolInfo::name_looks_like_ball_nose(t.name);
}
bool shaped_cutter(const ToolInfo& t) {
  return vbit_like(t) || t.ball_nose || ToolInfo::name_looks_like_ball_nose(t.name);
}

// A length that 0 leaves to the generator: 10 mm or 0.4 in when unset; in
// inches the millimetre default, 10, also becomes 0.4.
float length_with_default(float value, bool inch) {
  if (unset(value)) return inch ? 0.4f : 10.0f;
  // In an inch job a value within 0.001 of 10 is read as the millimetre default, so 10 becomes 0.4
  // while 9.5 is kept.
  if (inch && near(value, 10.0f)) return 0.4f;
  return value;
}

std::vector<std::size_t> selection_of(const project_store::Toolpath& toolpath) {
  return std::vector<std::size_t>(toolpath.shape_indices.begin(), toolpath.shape_indices.end());
}

// Fills what both builders share.
gcode::GCodeConfig common_settings(const project_store::Toolpath& toolpath, const ExportJob& job) {
  // Throws when the toolpath has no tool, so both builders fail before any setting is filled.
  const ToolInfo& tool = main_tool_or_throw(toolpath);
  gcode::GCodeConfig c;
  c.unit = job.unit;
  c.decimals = job.decimals();
  c.safe_z = job.safe_z;
  c.spindle_speed = whole_spindle_speed(tool.spindle_speed);
  // Not simply the tool's nominal diameter: it is worked out from the tip, the angle and the
  // depths.
  c.cutter_diameter = saved_profile_tool_diameter(toolpath);
  c.home_x = job.home_x;
  c.home_y = job.home_y;
  c.home_z = job.home_z;
  c.pocket_inner_clearing = true;
  return c;
}

// Whether the line is the marker where the V-bit takes over.
bool is_vbit_change(std::string_view line) {
  // The marker is a comment in parentheses; most lines hold none.
  if (line.find('(') == std::string_view::npos) return false;
  const auto tool = tool_comments::read_tool_comment(line);
  return tool && tool->kind == tool_comments::ToolComment::Kind::VbitChange;
}

// Whether a line of the body marks where its V-bit begins.
bool has_vbit_change(std::string_view body) {
  bool found = false;
  // The lambda stores its answer in `found` and returns the opposite, so reading stops at the
  // first marker and the rest of a long body is not scanned.
  program_reader::for_each_line_while(body, [&](std::string_view line) { return !(found = is_vbit_change(line)); });
  return found;
}

// The V-bit change written where the V-carve marker stands: a rapid to safe
// Z, then the tool change lines with the start of the cut after the marker.
std::string write_vbit_change(std::string_view body, const VbitChange& change, const ExportJob& job) {
  const std::uint64_t decimals = job.decimals();
  std::string out;
  out.reserve(body.size() + 256);
  program_reader::for_each_line_with_feed(body, [&](std::string_view line) {
    // Offset in `body` just past this line. It relies on the lines being views into `body`, not
    // copies. For a marker on the last line it equals the body's size, and the substr below is
    // then empty, not out of range.
    const auto next = static_cast<std::size_t>(line.data() - body.data()) + line.size();
    if (!is_vbit_change(line)) {
      out += line;
    } else {
      // The marker line itself is not copied; the lift to safe Z and the tool change lines stand
      // in for it. The lift comes first so that the change does not start with the cutter in the
      // material.
      out += job.post->commands.rapid;
      out += " Z";
      gcode::append_length(out, job.safe_z, decimals);
      out += '\n';
      const ToolChange tool_change{change.name, change.tool_number, change.spindle_speed,
                                   first_cut_xy(body.substr(next))};
      for (const std::string& l : tool_change_lines(*job.post, decimals, tool_change, job.safe_z)) {
        out += l;
        out += '\n';
      }
    }
  });
  return out;
}

std::string regenerate_cnc_body(const project_store::Toolpath& toolpath, const ExportJob& job) {
  const gcode::GCodeConfig config = create_full_gcode_config_from_toolpath(toolpath, job);
  const std::vector<std::size_t> selection = selection_of(toolpath);
  const std::string body =
      gcode::generate_gcode_for_selected_shapes(job.shapes, selection, config, job.inch());
  // Warning lines stay out of the tab rewrite and lead the body.
  std::string out;
  for (const std::string& warning : body_warnings::warnings_of(body)) out += body_warnings::warning_line(warning);
  // Comments are stripped here, before the warnings are put back in front through `out`. The
  // caller therefore must not strip this body again, which is why
  // export_toolpath_body_before_plunge treats it separately.
  out += apply_cnc_tabs_to_export_body(strip_gcode_comments(body_warnings::without_warning_lines(body)), toolpath,
                                       job, config);
  return out;
}

}  // namespace

// Zero unless a pocket keeps its full depth and is cut with a tapered ball nose that is not named
// like an end mill. An unset value becomes 0.2 mm or 0.008 in, and a stored 0.2 in an inch job is
// taken for the millimetre default: 0.2 / 25.4 is about 0.008.
float pocket_full_depth_overcut(const ToolInfo& tool, bool pocket, bool keep_full_depth, float stored, bool inch) {
  if (!pocket || !keep_full_depth || !tapered_ball(tool) || ToolInfo::name_looks_like_end_mill(tool.name)) return 0.0f;
  if (unset(stored)) return inch ? 0.008f : 0.2f;
  if (inch && near(stored, 0.2f)) return 0.008f;
  return stored;
}

// Needs `post` to be set; the job's unit picks which of its two precisions applies.
std::uint64_t ExportJob::decimals() const {
  return inch() ? post->format.decimal_places_inch : post->format.decimal_places_mm;
}

// The reference points into the toolpath's own parameters, so it must not outlive `toolpath`.
// Without a tool the exception carries the message the toolpath itself gives for it.
const ToolInfo& main_tool_or_throw(const project_store::Toolpath& toolpath) {
  if (const ToolInfo* tool = project_store::tool_of(toolpath.params)) return *tool;
  throw std::logic_error(toolpath.tool().message());
}

// Describes the tool as a cone with half the tip diameter as its radius and hands it the nominal
// diameter and the depth span. The ball tip counts only with a taper angle and a name that does
// not look like an end mill. Kinds without depths pass 0 and 0.
float saved_profile_tool_diameter(const project_store::Toolpath& toolpath) {
  const ToolInfo& tool = main_tool_or_throw(toolpath);
  const bool ball_tip =
      tool.ball_nose && tool.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(tool.name);
  const vbit::Cone cone{tool.tip_diameter / 2.0f, tool.included_angle_deg, ball_tip};
  const auto [start_depth, finish_depth] = depth_span(toolpath.params);
  return cone.profile_cutter_diameter(tool.diameter, start_depth, finish_depth);
}

gcode::GCodeConfig create_full_gcode_config_from_toolpath(const project_store::Toolpath& toolpath,
                                                          const ExportJob& job) {
  const ToolInfo& tool = main_tool_or_throw(toolpath);
  const bool inch = job.inch();
  // Each pointer is null unless the toolpath is of that kind, so at most one is set; the branches
  // below use this to choose between stored settings and fixed defaults.
  const auto* cnc = std::get_if<CncParams>(&toolpath.params);
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  const bool drill_or_fluting =
      std::holds_alternative<DrillParams>(toolpath.params) || std::holds_alternative<FlutingParams>(toolpath.params);

  gcode::GCodeConfig c = common_settings(toolpath, job);
  c.feed_rate = tool.feed_rate;
  c.feed_rate_x2 = tool.feed_rate * 2.0f;
  c.finish_depth = depth_span(toolpath.params).second;
  c.tool_diameter = tool.diameter;
  // Other tools leave the angle and tip diameter at the config's defaults.
  if (vbit_like(tool)) {
    c.vbit_angle = tool.included_angle_deg;
    c.tip_diameter = tool.tip_diameter;
  }
  c.tapered_ball_nose = tapered_ball(tool);
  c.ball_nose = plain_ball_nose(tool);
  c.shaped_cutter = shaped_cutter(tool);
  c.plunge_rate = tool.plunge_rate;
  c.step_over = tool.step_over;
  c.step_down = tool.step_down;

  // The names are compared exactly, so "inside" in lower case, or a name not listed here, stays on
  // the line.
  c.profile_type = ProfileType::OnLine;
  if (cnc) {
    c.start_point_index = cnc->start_point_index;
    c.sharp_corners = cnc->sharp_corners;
    c.start_point_mid_edge = cnc->start_point_mid_edge;
    if (cnc->profile_type == "Inside") c.profile_type = ProfileType::Inside;
    if (cnc->profile_type == "Outside") c.profile_type = ProfileType::Outside;
    if (cnc->profile_type == "Pocket") c.profile_type = ProfileType::Pocket;
    c.is_pocket = cnc->profile_type == "Pocket";
    const std::string strategy = lower(cnc->pocket_strategy);
    // Zigzag is what remains: an empty or unknown strategy selects it too. The text was lowered
    // first, so "Offset" and "offset" mean the same.
    c.zigzag = strategy != "offset" && strategy != "spiral";
    c.pocket_subtract_nested_shapes = cnc->pocket_subtract_nested_shapes;
    c.pocket_finishing_pass = cnc->pocket_finishing_pass;
    c.lead_in_enabled = cnc->lead_in_enabled;
    c.lead_out_enabled = cnc->lead_out_enabled;
    c.lead_angle_deg = cnc->lead_angle_deg;
    c.lead_out_angle_deg = cnc->lead_out_angle_deg;
  } else {
    c.zigzag = true;
    c.lead_angle_deg = 45.0f;
    c.lead_out_angle_deg = 45.0f;
  }
  // Kinds other than milling and V-carve have no direction and get null, which leaves climb off,
  // as does any text but "Climb".
  const std::string* milling_direction = cnc ? &cnc->milling_direction : vcarve ? &vcarve->milling_direction : nullptr;
  c.climb = milling_direction && *milling_direction == "Climb" && !drill_or_fluting;
  if (cnc) c.pocket_finishing_allowance = cnc->pocket_finishing_allowance;
  if (vcarve) c.pocket_finishing_allowance = vcarve->pocket_finishing_allowance;

  // These pocket settings belong to the toolpath itself and not to its parameters, so they are
  // copied for every kind.
  c.pocket_area_clear = toolpath.pocket_area_clear;
  c.pocket_emit_finishing_contour = toolpath.pocket_emit_finishing_contour;
  c.pocket_emit_roughing_perimeter = toolpath.pocket_emit_roughing_perimeter;
  c.pocket_rest_from_tool_diameter = toolpath.pocket_rest_from_tool_diameter;
  c.pocket_zigzag_vertical = toolpath.pocket_zigzag_vertical;
  c.pocket_zigzag_angle = toolpath.pocket_zigzag_angle;
  c.pocket_manual_toggles = toolpath.pocket_manual_toggles;

  c.pocket_full_depth_overcut =
      pocket_full_depth_overcut(tool, cnc && cnc->profile_type == "Pocket", toolpath.pocket_keep_full_depth,
                                toolpath.pocket_full_depth_overcut, inch);

  const std::string_view ramp = cnc ? std::string_view(cnc->ramp_mode)
                                    : vcarve ? std::string_view(vcarve->ramp_mode) : std::string_view("None");
  c.ramp_mode = ramp::ramp_mode_from_str(ramp);
  // Kinds without a ramp distance pass 0 and so get the default, 10 mm or 0.4 in; the lead length
  // below works the same way.
  c.ramp_distance = length_with_default(cnc ? cnc->ramp_distance : vcarve ? vcarve->ramp_distance : 0.0f, inch);
  c.lead_length = length_with_default(cnc ? cnc->lead_length : 0.0f, inch);

  // Comes after the tool's step over has been copied, so nothing later in this function overwrites
  // what it sets.
  c.apply_vbit_pocket_step_overs_from_tool(tool);
  return c;
}

// Takes only the unit, heights, home position, spindle speed and cutter diameter from the toolpath
// and job. The feeds, depths and steps are fixed numbers, the same in millimetres and inches, and
// the toolpath's own parameters are not consulted for them. It still throws without a tool.
gcode::GCodeConfig create_gcode_config_from_project(const project_store::Toolpath& toolpath, const ExportJob& job) {
  gcode::GCodeConfig c = common_settings(toolpath, job);
  c.feed_rate = 200.0f;
  c.feed_rate_x2 = 1000.0f;
  c.finish_depth = -1.0f;
  c.plunge_rate = 100.0f;
  c.step_over = 1.0f;
  c.step_down = 1.0f;
  c.pocket_finishing_allowance = 0.25f;
  c.lead_angle_deg = 45.0f;
  c.lead_out_angle_deg = 45.0f;
  c.profile_type = ProfileType::OnLine;
  c.zigzag = true;
  c.pocket_subtract_nested_shapes = true;
  c.pocket_finishing_pass = true;
  c.pocket_area_clear = true;
  c.pocket_emit_finishing_contour = true;
  return c;
}

std::string apply_cnc_tabs_to_export_body(std::string_view body, const project_store::Toolpath& toolpath,
                                          const ExportJob& job, const gcode::GCodeConfig& config) {
  const auto* cnc = std::get_if<CncParams>(&toolpath.params);
  // Pockets, other kinds and toolpaths with tabs turned off get their body back unchanged.
  if (!cnc || cnc->profile_type == "Pocket" || !toolpath.cnc_tabs_enabled) return std::string(body);
  const bool inch = job.inch();
  if (toolpath.cnc_tab_skip_nested_shapes && toolpath.shape_indices.size() >= 2) {
    const std::set<std::size_t> nested =
        pending::nested_shape_indices_in_selection(job.shapes, toolpath.shape_indices, job.unit);
    // With nested shapes to leave out, the given `body` is not used. Each shape is generated on
    // its own, because the tab rewrite has to know which moves belong to which shape.
    if (!nested.empty()) {
      std::vector<std::pair<std::size_t, std::string>> bodies;
      for (std::uint64_t index : toolpath.shape_indices) {
        const std::size_t one[] = {static_cast<std::size_t>(index)};
        std::string shape_body = gcode::generate_gcode_for_selected_shapes(job.shapes, one, config, inch);
        if (post_processor::white_space::is_blank(shape_body)) continue;
        // Separate bodies do not know of each other, so the cutter is lifted before each one after
        // the first. The test is on the bodies kept, not the shape's position: if the first shape
        // writes nothing, the second leads without a lift.
        if (!bodies.empty()) {
          std::string retract = "G0 Z" + config.fmt(config.safe_z) + "\n";
          shape_body.insert(0, retract);
        }
        bodies.emplace_back(one[0], std::move(shape_body));
      }
      return cnc_tabs::apply_cnc_tabs_to_shape_bodies(bodies, toolpath, config.decimals, inch, nested);
    }
  }
  return cnc_tabs::apply_cnc_tabs_to_toolpath_body(body, toolpath, config.decimals, inch);
}

std::string made_toolpath_body(const project_store::Toolpath& toolpath, const ExportJob& job) {
  // A laser toolpath has no milling settings; asking for them reports it.
  if (std::holds_alternative<project_store::LaserParams>(toolpath.params)) {
    (void)create_full_gcode_config_from_toolpath(toolpath, job);
  }
  // Stored text wins over new generation for every kind that gets here, so changed parameters have
  // no effect until that text is cleared. Text of nothing but white space counts as none.
  if (!post_processor::white_space::is_blank(toolpath.gcode.view())) return std::string(toolpath.gcode.view());
  if (std::holds_alternative<CncParams>(toolpath.params)) return regenerate_cnc_body(toolpath, job);
  if (std::holds_alternative<DrillParams>(toolpath.params)) {
    return drill_output::generate_drill_gcode(toolpath, job.shapes, job.inch(), job.safe_z);
  }
  if (std::holds_alternative<FlutingParams>(toolpath.params)) {
    return fluting::generate_fluting_gcode(toolpath, job.shapes, job.inch(), job.safe_z);
  }
  if (std::holds_alternative<VCarveParams>(toolpath.params)) {
    // Without a V-carve result the body becomes a notice that it is unavailable, so the export
    // does not silently lose the toolpath.
    return pending::vcarve_body(toolpath, job.shapes, job.unit, job.safe_z).value_or(pending::vcarve_unavailable_body());
  }
  return std::string();
}

std::string export_toolpath_body_for_save(const project_store::Toolpath& toolpath, const ExportJob& job,
                                          const std::optional<VbitChange>& vbit_change) {
  std::string body = export_toolpath_body_before_plunge(toolpath, job, vbit_change);
  // Runs last, so that it also sees the moves added by tabs and by a V-bit change.
  if (job.use_plunge_height) body = plunge_height::rapid_to_plunge_height(body, job.decimals(), job.plunge_height);
  return body;
}

// True when the stored text needs nothing but its comments removed. Laser toolpaths are kept out
// so that made_toolpath_body still gets to report them, and failure comments so that their message
// is not stripped.
bool exported_as_stored(const project_store::Toolpath& toolpath, const std::optional<VbitChange>& vbit_change) {
  const std::string_view kept = toolpath.gcode.view();
  return !vbit_change && !std::holds_alternative<project_store::LaserParams>(toolpath.params) &&
         !post_processor::white_space::is_blank(kept) && !starts_with_failure_comment(kept);
}

std::string export_toolpath_body_before_plunge(const project_store::Toolpath& toolpath, const ExportJob& job,
                                               const std::optional<VbitChange>& vbit_change) {
  // A stored milling, drilling, fluting or V-carve body without a change of
  // tool is copied once, as its comments are taken out.
  if (exported_as_stored(toolpath, vbit_change)) return strip_gcode_comments(toolpath.gcode.view());
  std::string body = made_toolpath_body(toolpath, job);
  const bool stored = !post_processor::white_space::is_blank(toolpath.gcode.view());
  // A milling body made just now has already been stripped and may begin with warnings, so it
  // skips both steps below.
  const bool regenerated_cnc = std::holds_alternative<CncParams>(toolpath.params) && !stored;
  if (!regenerated_cnc) {
    if (vbit_change) {
      // A stored body without the marker does not say where the V-bit
      // begins; only a new one does. One made just now is as good as any.
      if (stored && std::holds_alternative<VCarveParams>(toolpath.params) &&
          !has_vbit_change(body)) {
        body = pending::vcarve_body(toolpath, job.shapes, job.unit, job.safe_z)
                   .value_or(pending::vcarve_unavailable_body());
      }
      // Has to come before the stripping below: the marker is itself a comment and would be gone
      // afterwards.
      body = write_vbit_change(body, *vbit_change, job);
    }
    if (!starts_with_failure_comment(body)) body = strip_gcode_comments(body);
  }
  return body;
}

}  // namespace core::gcode::format_toolpaths_for_saving
