/*
 * Turns one stored V-carve toolpath into the text of a G-code body. Control runs from the quality
 * entry, which screens the tool and picks plain carve or inlay, to the program builder, which
 * refuses bad input, plans regions, settles the depth and writes the header, and then to the
 * stages that append clearance and carving moves and tidy them. The stages share one bundle of
 * references and one growing text, and must run under the unit's clipper multiplier. Ramps come
 * last, on the finished text. The settings queries rerun the region planning without writing
 * moves.
 */
#include "core/gcode/vcarve/vcarve_program.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/gcode/vcarve/region_order.hpp"
#include "core/gcode/vcarve/region_plan.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/vcarve/vcarve_program_stages.hpp"
#include "core/gcode/vcarve/vcarve_progress.hpp"
#include "core/gcode/vcarve/vcarve_ramps.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core_types/blank_text.hpp"

namespace core::gcode::vcarve {

namespace {

using core::geometry::PolygonF64;
using core::project_store::ToolInfo;
using core::project_store::Toolpath;
using core::project_store::VCarveParams;

constexpr std::string_view kDash = "\xE2\x80\x94";

double unit_multiplier(bool inch) {
  return inch ? core::geometry::kInchClipperMultiplier : core::geometry::kMillimeterClipperMultiplier;
}

// A fixed set of six characters keeps the result free of the locale, and takes bytes of UTF-8
// names that are negative as a char without a cast.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

using core_types::blank_text::trim_end;
using core_types::blank_text::trim_start;

// The simulator's tool line for the V-bit, without a line feed.
std::string simulator_line(const ToolInfo& vbit) {
  tool_comments::ToolComment line;
  line.kind = tool_comments::ToolComment::Kind::VBit;
  line.angle_deg = vbit.included_angle_deg;
  line.tip_diameter = vbit.tip_diameter;
  line.diameter = vbit.diameter;
  line.ball = is_tapered_ball(vbit);
  return tool_comments::write_tool_comment(line);
}

// The tip is the flat (on a tapered ball nose, the ball) at the bottom of
// the cone; below 0 it has no shape, and the sizes the carve takes from it
// run past every bound. As wide as the tool or wider, the cone it stands
// on has no flank to carve with. The tool checks refuse such values, so
// only a hand-edited project file or tool database holds one.
std::optional<std::string> tip_reason(const Toolpath& toolpath) {
  // A toolpath without a usable tool gives no reason here, so the caller goes on and the later
  // steps deal with it.
  const core_types::Result<ToolInfo> tool = toolpath.tool();
  if (!tool) return std::nullopt;
  if (tool->tip_diameter >= 0.0f) return tip_too_wide_reason(*tool);
  if (is_tapered_ball(*tool)) {
    return "Tool \"" + tool->name +
           "\" has a ball diameter below 0. Ball diameter must be more than 0: set it in the tool's settings.";
  }
  return "V-bit \"" + tool->name +
         "\" has a tip diameter below 0. Tip diameter can't be below 0: set it in the tool's settings, 0 for a "
         "pointed tip.";
}

// The line has no line feed. Code that adds it to a body directly must add its own, as run_stages
// does.
std::string retract_line(float safe_z, std::size_t decimals) {
  std::string line = "G0 Z";
  gcode::append_length(line, safe_z, decimals);
  return line;
}

// Tells a block that still cuts from one where only comments and rapid moves are left. Only a G1
// at the very start of a line counts.
bool has_feed_line(std::string_view text) {
  for (std::string_view line : split_body_lines(text)) {
    if (line.starts_with("G1")) return true;
  }
  return false;
}

// The end mill's pocket configuration before the tool is fitted to it.
gcode::GCodeConfig clearance_config(const VCarveParams& p, const VCarvePlan& plan, const VCarveEmitConfig& carve,
                                    ClearanceFloor floor, float pocket_zigzag_angle) {
  // One raised region is enough to switch the whole pocket: the finishing pass and its contour are
  // forced on, the allowance drops to 0 and the tool retracts between paths, whatever the stored
  // finishing settings say.
  const bool raised = !plan.raised_regions.empty();
  gcode::GCodeConfig c;
  c.unit = gcode::unit_of_text(carve.units);
  c.decimals = carve.decimals;
  c.start_point_index = 0;
  c.rest_bevel = std::nullopt;
  c.feed_rate = 200.0f;
  c.feed_rate_x2 = 1000.0f;
  // Auto and AutoRaw both take the carve's floor here; they differ only in the later cleanup.
  // clearing_steps_refusal picks the depth by the same rule, so change the two together, or the
  // check will count levels for another depth than the one cut.
  c.finish_depth = floor.kind == ClearanceFloor::Kind::Fixed ? floor.depth : carve.floor_depth();
  c.safe_z = carve.safe_z;
  c.spindle_speed = 10000;
  c.cutter_diameter = 3.175f;
  c.tool_diameter = 0.0f;
  c.vbit_angle = 0.0f;
  c.tip_diameter = 0.0f;
  c.plunge_rate = 100.0f;
  c.step_over = 1.0f;
  c.finish_step_over = 0.0f;
  c.step_down = 1.0f;
  c.home_x = 0.0f;
  c.home_y = 0.0f;
  // The sign of the stored start depth does not matter: 2 and -2 both give -2.
  c.home_z = -std::fabs(p.start_depth);
  c.pocket_finishing_allowance = raised ? 0.0f : p.pocket_finishing_allowance;
  c.pocket_rest_from_tool_diameter = 0.0f;
  c.rough_bevel_tan = 0.0f;
  c.bevel_wall_allowance = 0.0f;
  c.pocket_zigzag_angle = pocket_zigzag_angle;
  c.pocket_full_depth_overcut = 0.0f;
  c.ramp_distance = 0.0f;
  c.lead_length = 0.0f;
  c.lead_angle_deg = 45.0f;
  c.lead_out_angle_deg = 45.0f;
  c.tapered_ball_nose = false;
  c.is_pocket = false;
  c.ball_nose = false;
  c.sharp_corners = false;
  c.climb = carve.climb;
  c.shaped_cutter = false;
  c.vbit_pocket_valleys = false;
  c.vbit_level = false;
  c.start_point_mid_edge = false;
  c.zigzag = true;
  c.pocket_subtract_nested_shapes = true;
  c.pocket_finishing_pass = raised || p.pocket_finishing_pass;
  c.pocket_emit_finishing_contour = raised || p.pocket_finishing_pass;
  c.pocket_area_clear = true;
  c.pocket_emit_roughing_perimeter = false;
  c.pocket_full_clear = false;
  c.skip_finishing_contour = false;
  c.separate_centre_regions = false;
  c.retract_between_paths = raised;
  c.zigzag_variant = false;
  c.pocket_zigzag_vertical = false;
  c.lead_in_enabled = false;
  c.lead_out_enabled = false;
  c.pocket_inner_clearing = true;
  c.profile_type = tool_compensation::ProfileType::OnLine;
  c.ramp_mode = ramp::RampMode::Plunge;
  return c;
}

// The radius the planned depth rests on: the largest inscribed radius over
// the plan's polygons, each capped at the tool radius h (regions only when
// the max flag is clear). `regions_below` bounds every region's own radius
// from above where no region reached the cap, else it is +∞. Runs under the
// unit's precision multiplier.
struct PlannedRadius {
  double widest = 0.0;
  double regions_below = std::numeric_limits<double>::infinity();
};

// Carries the widest radius from region to region, as the floor of the next search. Normal regions
// go first, then the raised ones, and `regions_below` describes the normal ones only.
PlannedRadius planned_radius(const VCarvePlan& plan, double h, bool max) {
  // Each region only needs searching as far as it could raise the widest
  // radius found so far, and no further than the cap.
  const double inf = std::numeric_limits<double>::infinity();
  PlannedRadius out;
  double below = 0.0;
  // For a 6 mm tool h is 3, so a region with an inscribed radius of 5 counts as 3. With `max` set,
  // or with no usable tool radius, the cap is infinite and the loop visits every region.
  const double region_cap = !max && h > 1e-9 ? h : inf;
  for (const PolygonF64& region : plan.regions) {
    if (out.widest >= region_cap) break;
    const double r = inscribed_radius_clamped(region, out.widest, region_cap);
    // The search result is only exact to within its precision, so that is added to keep `below` an
    // upper bound.
    below = std::max(below, r + inscribed_radius_precision(region));
    out.widest = std::max(out.widest, r);
  }
  // Once the cap is reached, the loop may have skipped regions and the search may have stopped
  // short, so `below` proves nothing and the bound stays infinite.
  if (out.widest < region_cap) out.regions_below = below;
  // Raised regions are capped even with `max` set. If a normal region already gave 5 against a cap
  // of 3, the loop ends at once and the 5 stands.
  const double raised_cap = h > 1e-9 ? h : inf;
  for (const PolygonF64& region : plan.raised_regions) {
    if (out.widest >= raised_cap) break;
    out.widest = std::max(out.widest, inscribed_radius_clamped(region, out.widest, raised_cap));
  }
  return out;
}

// The depth at which the V-bit cuts a groove 2 × `widest` wide; none for a
// radius of at most 1e-9.
std::optional<float> depth_for_planned_radius(const VBitDescription& vbit, double widest) {
  // Works in the unit of `widest`, which must match that of the tip radius. An angle so small that
  // its tangent is about 0 gives a depth of 0 instead of a division by zero.
  if (widest <= 1e-9) return std::nullopt;
  const float angle = vbit.included_angle_deg;
  const float t = vbit.tip_radius;
  // Half the included angle, turned from degrees into radians.
  const float half = angle * 0.5f * 0.017453292f;
  const float tan_half = std::tan(half);
  const float r = static_cast<float>(widest);
  float depth = 0.0f;
  if (tan_half > 1e-9f) {
    if (vbit.tapered_ball && t > 1e-6f) {
      const float rr = std::max(r, 0.0f);
      // The ball touches the cone at radius t × cos(half), and below that the groove lies on the
      // ball alone. With 60° and t = 1 the limit is 0.866, where this branch gives 1 - sqrt(1 -
      // 0.75) = 0.5.
      if (rr <= t * std::cos(half)) {
        depth = t - std::sqrt(std::max(t * t - rr * rr, 0.0f));
      } else {
        // Depth of the ball up to where it meets the cone, plus the run down the flank. With 60°
        // and t = 1, a radius of 2 gives 0.5 + (2 - 0.866) / 0.577, about 2.46. At the limit
        // radius both branches give 0.5, so the depth has no jump.
        depth = (1.0f - std::sin(half)) * t + (rr - t * std::cos(half)) / tan_half;
      }
    } else {
      // A groove narrower than the flat tip gives 0, not a negative depth. With 90° and a tip
      // radius of 0.5, a radius of 3 gives (3 - 0.5) / 1 = 2.5.
      const float rr = std::max(r, t);
      depth = (rr - t) / tan_half;
    }
  }
  return std::max(depth, 0.0f);
}

// The finish depth the carve uses: the stored one with Restrict depth on,
// otherwise the planned depth below the start, on the stored side.
float finish_from_planned(const VCarveParams& p, std::optional<float> planned) {
  // Written as a negated comparison so that a NaN also falls back to the stored depth.
  if (!planned || !(*planned > 1e-6f) || !std::isfinite(*planned)) return p.finish_depth;
  const float depth = std::fabs(p.start_depth) + *planned;
  // A start of -1, a stored finish of -4 and a planned 2.5 give -3.5. With a start of 1 the result
  // is 3.5, even if the stored finish is negative.
  return p.finish_depth < 0.0f && !(p.start_depth > 0.0f) ? -depth : depth;
}

float carve_finish_depth(const Toolpath& toolpath, const VCarveParams& p,
                         std::span<const core::drawing::Shape> shapes, bool inch) {
  // Returns before any planning, which makes the restricted case cheap.
  if (p.restrict_depth_enabled) return p.finish_depth;
  // Uses the tool's own diameter and leaves `max` off, as emit_vcarve_program does, so the depth
  // reported matches the one carved.
  return finish_from_planned(
      p, planned_depth(shapes, toolpath.shape_indices, inch, describe_vbit(p.tool), false, p.tool.diameter));
}

// What the stages read of one program. The references and the span point at the caller's objects
// and own nothing, so a run must not outlive the call that built it.
struct ProgramRun {
  const Toolpath& toolpath;
  const VCarveParams& params;
  std::span<const core::drawing::Shape> shapes;
  bool inch;
  VCarveEmitQuality quality;
  ClearanceFloor floor;
  float safe_z;
  const VCarvePlan& plan;
  const VCarveEmitConfig& carve;
  std::string retract;
  // Whether air cuts are removed and feed moves merged.
  bool cleanup;
  // True only if the parameters hold a clearance tool; the stages dereference it on the strength
  // of this flag alone.
  bool clearance_wanted;
};

// The clearance tool as the stages write it: its name made safe for comments.
ToolInfo clean_tool(const ToolInfo& tool) {
  ToolInfo copy = tool;
  copy.name = gcode::clean_comment_text(tool.name);
  return copy;
}

// Writes the end mill's pockets for the whole plan. Without raised regions, each normal region
// becomes its own block and the blocks are joined in travel order. With raised regions, only those
// are handed to the pocket stage.
std::string clearance_closure(const ProgramRun& run, const ToolInfo& tool, const gcode::GCodeConfig& config) {
  const bool coarse = run.quality == VCarveEmitQuality::Coarse;
  const double radius = static_cast<double>(run.carve.r_max());
  std::string out;
  if (run.plan.raised_regions.empty()) {
    std::vector<std::string> blocks;
    for (const PolygonF64& region : run.plan.regions) {
      std::string block;
      stage::clearance_pocket(block, region, tool, false, config, coarse, false, radius);
      blocks.push_back(std::move(block));
    }
    append_in_travel_order(out, blocks, run.retract, run.safe_z);
    return out;
  }
  const auto& raised = run.plan.raised_regions;
  std::size_t largest = 0;
  double largest_area = -1.0;
  for (std::size_t i = 0; i < raised.size(); ++i) {
    // The sign of the area depends on the winding of the outline, so sizes are compared without
    // it. Starting from -1 lets even an area of 0 be picked, and on a tie the later region wins.
    const double a = std::fabs(core::geometry::polygon_signed_area(raised[i]));
    if (a >= largest_area) largest_area = a, largest = i;
  }
  const double r = std::max(radius, 0.0001);
  // The largest region goes straight into the output, so it is cut first and the travel ordering
  // below cannot move it. It alone gets the second flag set.
  stage::clearance_pocket(out, raised[largest], tool, true, config, coarse, true, r);
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < raised.size(); ++i) {
    if (i == largest) continue;
    std::string block;
    stage::clearance_pocket(block, raised[i], tool, true, config, coarse, false, r);
    blocks.push_back(std::move(block));
  }
  append_in_travel_order(out, blocks, run.retract, run.safe_z);
  return out;
}

// Appends to `text`, which already holds the header and skip lines, first the clearance and then
// the carve. The cleanup steps then rewrite the text as a whole. `prior` is the program of the
// larger mills and is used only when no carve is written.
void run_stages(const ProgramRun& run, std::string& text, const std::string& prior, const std::string& sim_line) {
  const VCarveParams& p = run.params;
  const double mm = millimetre_units();
  CleanupParams cleanup_params;
  cleanup_params.decimals = static_cast<unsigned>(run.carve.decimals);
  cleanup_params.mm = mm;
  cleanup_params.safe_z = run.safe_z;

  // The pocket as if no larger mill had run. It is made only beside a rest pocket, and only for
  // the check of leftovers at the end.
  std::optional<std::string> full_clearance;
  if (run.clearance_wanted) {
    const ToolInfo tool = clean_tool(*p.clearance_tool);
    report_vcarve_progress("Clearance pocket\xE2\x80\xA6", 0.12f);
    tool_comments::ToolComment flat;
    flat.diameter = tool.diameter;
    text += tool_comments::write_tool_comment(flat) + "\n";
    const gcode::GCodeConfig plain =
        clearance_config(p, run.plan, run.carve, run.floor, run.toolpath.pocket_zigzag_angle);
    std::optional<float> smallest_prior;
    for (const ToolInfo& t : p.clearance_prior_tools) {
      // The smallest earlier mill reached furthest into the corners, so the rest is measured from
      // it. After mills of 6 and 3, a 1.5 mill clears what the 3 left.
      if (!smallest_prior || t.diameter < *smallest_prior) smallest_prior = t.diameter;
    }
    // The margin keeps a mill of the same size from counting as smaller: 3 after 3 gets the plain
    // pocket, not a rest pocket.
    if (smallest_prior && !p.emit_carve && tool.diameter + 0.0001f < *smallest_prior) {
      gcode::GCodeConfig rest = plain;
      rest.pocket_rest_from_tool_diameter = *smallest_prior;
      rest.skip_finishing_contour = true;
      text += clearance_closure(run, tool, rest);
      if (run.cleanup) full_clearance = clearance_closure(run, tool, plain);
    } else {
      text += clearance_closure(run, tool, plain);
    }
    if (p.emit_carve) {
      tool_comments::ToolComment change;
      change.kind = tool_comments::ToolComment::Kind::VbitChange;
      change.tool_name = p.tool.name;
      text += tool_comments::write_tool_comment(change) + "\n";
      // The header gave the V-bit's line already, but the end mill's line has come since, so it is
      // repeated here for the moves that follow the tool change.
      text += sim_line + "\n";
    }
  }

  std::string_view closing;
  if (p.emit_carve) {
    report_vcarve_progress("V-carve centreline\xE2\x80\xA6", 0.45f);
    std::vector<std::string> blocks;
    blocks.reserve(run.plan.regions.size());
    for (const PolygonF64& region : run.plan.regions) {
      // Each region gets its own block, because the join below places whole blocks in travel
      // order.
      std::string block;
      emit_vcarve_region(block, region, run.carve);
      blocks.push_back(std::move(block));
    }
    append_in_travel_order(text, blocks, run.retract, run.safe_z);
    if (!run.plan.raised_regions.empty()) {
      report_vcarve_progress("V-bit leftover\xE2\x80\xA6", 0.62f);
      stage::raised_vcarve(text, run.plan.raised_regions, run.carve);
      report_vcarve_progress("Letter walls\xE2\x80\xA6", 0.88f);
    }
    if (run.cleanup) {
      report_vcarve_progress("Removing air cuts\xE2\x80\xA6", 0.95f);
      cleanup_params.plunge_rate = p.tool.plunge_rate;
      // The text now holds both clearance and carving, so V-bit moves through stock the end mill
      // has removed can be found. No earlier program is passed.
      text = drop_air_cuts_from(0.05, std::nullopt, text, cleanup_params);
    }
    closing = "V-carve complete";
  } else {
    if (run.cleanup && !prior.empty()) {
      // The plunge rate has to be that of the tool whose moves are being cleaned, here the end
      // mill if there is one.
      cleanup_params.plunge_rate = p.clearance_tool ? p.clearance_tool->plunge_rate : p.tool.plunge_rate;
      text = drop_air_cuts_from(0.05, std::string_view(prior), text, cleanup_params);
      if (full_clearance) {
        // Second look at the rest pocket: the stock is taken as it stands after the larger mills
        // and this one, and the full pocket is tried against it with a threshold of 0. Whatever
        // still cuts is material the rest pocket missed.
        const std::string program = prior + "\n" + text;
        const std::string left = drop_air_cuts_from(0.0, std::string_view(program), *full_clearance, cleanup_params);
        // Without this test, a block whose cuts were all dropped would still add a retract and a
        // comment.
        if (has_feed_line(left)) {
          // The added block starts somewhere else in the pocket, so the tool is lifted before it.
          text += run.retract + "\n";
          text += "(V-carve clearance " + std::string(kDash) + " what the larger mills left)\n";
          text += left;
        }
      }
    }
    closing = "Clearance complete";
  }
  report_vcarve_progress(closing, 1.0f);
  // Runs after the air cuts are gone, so moves are merged in their final sequence.
  if (run.cleanup) text = merge_feed_moves(text, mm);
}

// The refusal of a carve whose step-downs, of the V-bit or of the
// clearance end mill, are more than a real job has; none otherwise. The
// V-bit steps at least 0.05 mm at Fine quality and once at Coarse.
std::optional<std::string> clearing_steps_refusal(const VCarveParams& p, const VCarveEmitConfig& carve,
                                                  ClearanceFloor floor, bool clearance_wanted) {
  if (p.emit_carve && carve.quality == VCarveEmitQuality::Fine) {
    // One millimetre in the carve's unit.
    const float u = carve.units == "in" ? 1.0f / 25.4f : 1.0f;
    // The least step keeps a stored step of 0 from giving endless levels: a span of 10 mm then
    // counts as 200. In inches the least step is about 0.002.
    const float step = std::max(std::fabs(carve.step_down), 0.05f * u);
    if (auto refusal = work_limits::depth_levels_refusal(carve.depth_span(), step, "V-carve")) return refusal;
  }
  if (clearance_wanted && carve.quality == VCarveEmitQuality::Fine) {
    const float depth = floor.kind == ClearanceFloor::Kind::Fixed ? floor.depth : carve.floor_depth();
    // Dereferences the clearance tool, which `clearance_wanted` promises is there.
    return work_limits::depth_levels_refusal(depth, p.clearance_tool->step_down, "clearance pocket");
  }
  return std::nullopt;
}

// For every selected shape the plan left out, the comment that says why and
// the warning that names it with the saved program.
std::string left_out_lines(const VCarvePlan& plan, std::span<const core::drawing::Shape> shapes) {
  std::string out;
  for (const std::size_t index : plan.left_out) {
    // The plan's indices are used unchecked, so `shapes` must be the same span the plan was made
    // from.
    const core::drawing::Shape& shape = shapes[index];
    const std::string comment =
        std::string("(V-carve skipped: ") +
        (core::geometry::line_outline::is_open_line(shape) ? "an open line encloses nothing to carve"
                                                           : "the shape encloses no area to carve") +
        ")\n";
    out += comment;
    // The warning is built from the same comment text, so the two cannot drift apart.
    out += body_warnings::skipped_shape_lines(comment, shape.name);
  }
  return out;
}

// What a carve is instead of a program when the V-bit or the selection
// rules it out before any planning: the note (empty for no selection), or
// none when the plan can go ahead.
std::optional<std::string> refused_before_planning(const Toolpath& toolpath, const VCarveParams& p,
                                                   std::span<const core::drawing::Shape> shapes, bool inch) {
  const float angle = p.tool.included_angle_deg;
  if (angle <= 0.001f) return std::string(kNoAngleNote);
  // Negated so that a NaN angle is refused too. Close to 180° the tangent of the half angle runs
  // away: at 179.5° it is already about 229, and the depth shrinks to almost nothing.
  if (!(angle < 179.5f)) return std::string(kAngleTooWideNote);
  // An empty string is still a refusal, so callers must test the optional and not the text.
  if (toolpath.shape_indices.empty()) return std::string();
  for (const std::uint64_t index : toolpath.shape_indices) {
    // An index past the end names no shape to check, so it is passed over and does not refuse the
    // carve.
    if (index >= shapes.size()) continue;
    if (auto refusal = work_limits::shape_refusal(shapes[index], inch)) return refusal;
  }
  return std::nullopt;
}

std::string failure_or(core_types::Result<std::string> result) {
  if (result) return std::move(*result);
  return generation_failed_line(result.error().message);
}

}  // namespace

bool is_tapered_ball(const ToolInfo& tool) {
  return tool.ball_nose && tool.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(tool.name);
}

VBitDescription describe_vbit(const ToolInfo& tool) {
  return {tool.tip_diameter / 2.0f, tool.included_angle_deg, is_tapered_ball(tool)};
}

std::optional<std::string> tip_too_wide_reason(const ToolInfo& tool) {
  // A diameter of 0 or below, or not a number, has its own checks.
  if (!(tool.diameter > 0.0f) || !std::isfinite(tool.diameter) || !(tool.tip_diameter >= tool.diameter)) {
    return std::nullopt;
  }
  if (is_tapered_ball(tool)) {
    return "Tool \"" + tool.name +
           "\" has a ball as wide as the tool or wider. Ball diameter must be less than the diameter: set it in the "
           "tool's settings.";
  }
  return "V-bit \"" + tool.name +
         "\" has a tip as wide as the tool or wider. Tip diameter must be less than the diameter: set it in the "
         "tool's settings.";
}

// Settles every value of the carve before a move is written. Early returns come in two kinds:
// before the header the note stands alone, after it the refusal follows the header and skip lines.
std::string emit_vcarve_program(const Toolpath& toolpath, std::span<const core::drawing::Shape> shapes, bool inch,
                                VCarveEmitQuality quality, ClearanceFloor floor, float safe_z) {
  const auto* params = std::get_if<VCarveParams>(&toolpath.params);
  if (!params) return {};
  const VCarveParams& p = *params;
  if (auto refused = refused_before_planning(toolpath, p, shapes, inch)) return std::move(*refused);

  report_vcarve_progress("Planning V-carve\xE2\x80\xA6", 0.05f);
  const VCarvePlan plan = plan_vcarve_regions(shapes, toolpath.shape_indices, inch);
  if (plan.empty()) return std::string(kNoRegionsNote);

  const bool clearance_tool_present = p.clearance_tool.has_value();
  VCarveEmitConfig carve;
  carve.units = inch ? "in" : "mm";
  // The last decimal is 0.001 mm or 0.0001 in, which is about 0.0025 mm.
  carve.decimals = inch ? 4 : 3;
  // Points into the toolpath's parameters, which must stay alive and unchanged as long as `carve`
  // is used.
  carve.tool = &p.tool;
  carve.start_depth = p.start_depth;
  if (p.restrict_depth_enabled) {
    carve.finish_depth = p.finish_depth;
  } else {
    // The planned depth of the plan just made; the same search also bounds
    // every region's radius for the carving.
    const PlannedRadius planned = core::geometry::with_clipper_multiplier(
        unit_multiplier(inch), [&] { return planned_radius(plan, static_cast<double>(p.tool.diameter) / 2.0, false); });
    carve.finish_depth = finish_from_planned(p, depth_for_planned_radius(describe_vbit(p.tool), planned.widest));
    carve.inscribed_radius_bound = planned.regions_below;
  }
  carve.safe_z = safe_z;
  carve.feed_rate = p.tool.feed_rate;
  carve.plunge_rate = p.tool.plunge_rate;
  carve.step_down = p.tool.step_down;
  // A stored rest diameter wins over the clearance tool's own. The fallback asks whether clearance
  // is enabled, not whether it is written here, so a carve written alone still leaves the end
  // mill's share out of account.
  carve.rest_diameter = p.rest_from_tool_diameter > 0.0001f
                            ? p.rest_from_tool_diameter
                            : (p.clearance_enabled && clearance_tool_present ? p.clearance_tool->diameter : 0.0f);
  carve.pocket_zigzag_angle = toolpath.pocket_zigzag_angle;
  carve.quality = quality;
  carve.end_mill_cleared = carve.rest_diameter > 0.0001f && p.emit_carve;
  carve.follow_valleys = !p.restrict_depth_enabled;
  std::string direction = p.milling_direction;
  // Lowers ASCII letters only, so "Climb" matches too. Any other word means not climb.
  for (char& c : direction) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  carve.climb = direction == "climb";

  // All raised regions count as one: 3 normal and 4 raised are announced as 4 regions.
  const std::size_t region_count = plan.regions.size() + (plan.raised_regions.empty() ? 0 : 1);
  const std::string sim_line = simulator_line(p.tool);
  std::string text;
  if (p.emit_carve) {
    text += "(V-carve " + gcode::clean_comment_text(p.tool.name) + " " + std::string(kDash) + " " +
            std::to_string(region_count) + " regions)\n";
    text += sim_line + "\n";
  } else if (clearance_tool_present) {
    text += "(V-carve clearance pocket " + std::string(kDash) + " " +
            gcode::clean_comment_text(p.clearance_tool->name) + " " + std::string(kDash) + " " +
            std::to_string(region_count) + " regions)\n";
  }

  text += left_out_lines(plan, shapes);

  // Coarse programs and AutoRaw keep their moves as the stages wrote them.
  const bool cleanup = floor.kind != ClearanceFloor::Kind::AutoRaw && quality == VCarveEmitQuality::Fine;
  const bool clearance_wanted = p.emit_clearance && p.clearance_enabled && clearance_tool_present;
  if (auto refusal = clearing_steps_refusal(p, carve, floor, clearance_wanted)) return text + *refusal;
  // Without Restrict depth the depth is the start depth and what the widest
  // region and the V-bit's angle give, which an angle a hair above 0 makes
  // kilometres; a start depth out of reach is named alone there.
  const bool start_beyond = work_limits::is_beyond_machine_reach(carve.start_depth, inch);
  if (auto refusal = work_limits::depth_reach_refusal(
          "V-carve",
          {{carve.start_depth, "the start depth"},
           {p.restrict_depth_enabled || !start_beyond ? carve.finish_depth : 0.0f,
            p.restrict_depth_enabled ? "the depth" : "the V-bit's angle"}},
          inch)) {
    return text + *refusal;
  }

  std::string prior;
  // Earlier mills matter only to a body that writes clearance alone. With a carve in the body, the
  // cleanup simulates the text by itself.
  if (cleanup && clearance_wanted && !p.emit_carve) {
    for (std::size_t i = 0; i < p.clearance_prior_tools.size(); ++i) {
      // Works on a copy, so the caller's toolpath keeps its tool and flags.
      Toolpath copy = toolpath;
      if (auto* v = std::get_if<VCarveParams>(&copy.params)) {
        v->clearance_enabled = true;
        v->clearance_tool = p.clearance_prior_tools[i];
        v->emit_clearance = true;
        v->emit_carve = false;
        // Mill i sees only the mills before it, so the list shrinks with each level and the
        // recursion ends. The work doubles with each mill: three earlier ones mean eight programs,
        // this one included.
        v->clearance_prior_tools.assign(p.clearance_prior_tools.begin(),
                                        p.clearance_prior_tools.begin() + static_cast<std::ptrdiff_t>(i));
      }
      prior += emit_vcarve_program(copy, shapes, inch, VCarveEmitQuality::Fine, ClearanceFloor::automatic(), safe_z);
      prior += "\n";
    }
  }

  // Filled by position, so the values must stay in the order of the fields of ProgramRun.
  const ProgramRun run{toolpath, p,     shapes,  inch,   quality, floor,           safe_z,
                       plan,     carve, retract_line(safe_z, carve.decimals), cleanup, clearance_wanted};
  core::geometry::with_clipper_multiplier(unit_multiplier(inch), [&] { run_stages(run, text, prior, sim_line); });
  return text;
}

std::string vcarve_left_out_lines(const Toolpath& toolpath, std::span<const core::drawing::Shape> shapes, bool inch) {
  const auto* params = std::get_if<VCarveParams>(&toolpath.params);
  if (!params) return {};
  // The same gate as the program's, so no lines are promised for a carve that would be refused
  // before planning.
  if (refused_before_planning(toolpath, *params, shapes, inch)) return {};
  return left_out_lines(plan_vcarve_regions(shapes, toolpath.shape_indices, inch), shapes);
}

std::string generation_failed_line(std::string_view message) {
  std::string cleaned(message);
  for (char& c : cleaned) {
    // A parenthesis would end the G-code comment early, and a line break would leave the rest of
    // the message as a line of its own for the machine to read.
    if (c == '(' || c == ')' || c == '\n' || c == '\r') c = ' ';
  }
  return "(V-carve generation failed: " + cleaned + ")\n";
}

float vcarve_finish_depth(const Toolpath& toolpath, std::span<const core::drawing::Shape> shapes, bool inch) {
  const auto* p = std::get_if<VCarveParams>(&toolpath.params);
  return p ? carve_finish_depth(toolpath, *p, shapes, inch) : 0.0f;
}

float vcarve_ramp_distance(const Toolpath& toolpath, bool inch) {
  float stored = 0.0f;
  if (const auto* v = std::get_if<VCarveParams>(&toolpath.params)) {
    stored = v->ramp_distance;
  } else if (const auto* c = std::get_if<core::project_store::CncParams>(&toolpath.params)) {
    stored = c->ramp_distance;
  }
  return ramp_distance_or_default(stored, inch);
}

float ramp_distance_or_default(float stored, bool inch) {
  // In inches 0.25 stays 0.25, while 0 and 10 both become 0.4. A NaN fails the first comparison
  // and gets the default as well.
  if (inch) return stored > 1e-6f && std::fabs(stored - 10.0f) >= 0.001f ? stored : 0.4f;
  return stored > 1e-6f ? stored : 10.0f;
}

std::string generate_vcarve_gcode_with_quality(const Toolpath& toolpath, std::span<const core::drawing::Shape> shapes,
                                               bool inch, VCarveEmitQuality quality, float safe_z) {
  // Stays "None" for a toolpath that is neither a V-carve nor a CNC one. Otherwise it views the
  // string stored in the toolpath and must not outlive it.
  std::string_view ramp_text = "None";
  if (const auto* v = std::get_if<VCarveParams>(&toolpath.params)) {
    ramp_text = v->ramp_mode;
  } else if (const auto* c = std::get_if<core::project_store::CncParams>(&toolpath.params)) {
    ramp_text = c->ramp_mode;
  }
  const float distance = vcarve_ramp_distance(toolpath, inch);

  // Asked before anything is planned, and for inlays as well as plain carves.
  if (std::optional<std::string> reason = tip_reason(toolpath)) return cannot_cut_note(*reason);

  std::string text;
  if (!toolpath.inlay) {
    // A fault unwinds out of the builder, is caught here and comes back as the failure line, so
    // the caller gets a body either way.
    text = failure_or(generation_fault::catch_generation_panic([&] {
      return emit_vcarve_program(toolpath, shapes, inch, quality, ClearanceFloor::automatic(), safe_z);
    }));
  } else {
    const core::project_store::InlaySettings& settings = toolpath.inlay->settings;
    if (std::optional<std::string> problem = settings.problem()) return cannot_cut_note(*problem);
    const core_types::Result<ToolInfo> tool = toolpath.tool();
    // Only inlays refuse a tapered ball nose; a plain carve accepts it and uses the ball's own
    // depth rule.
    if (tool && is_tapered_ball(*tool)) return cannot_cut_note(kTaperedBallInlayReason);
    const bool plug = toolpath.inlay->role == core::project_store::InlayRole::Plug;
    text = failure_or(generation_fault::catch_generation_panic([&]() -> std::string {
      if (plug) {
        return stage::inlay_plug(toolpath, shapes, inch, settings, quality, safe_z)
            .value_or(std::string(kNoRegionsNote));
      }
      return stage::inlay_pocket(toolpath, shapes, inch, quality, safe_z, settings.pocket_depth);
    }));
  }

  const ramp::RampMode mode = ramp::ramp_mode_from_str(ramp_text);
  // A failure note must skip the ramps, so that it reaches the caller unchanged.
  if (quality == VCarveEmitQuality::Fine && mode != ramp::RampMode::Plunge && !vcarve_generation_failed(text)) {
    RampParams ramp_params;
    ramp_params.distance = distance;
    ramp_params.decimals = inch ? 4 : 3;
    // One millimetre in project units: 1 / 25.4 for inches.
    ramp_params.mm = inch ? 0.03937007874015748 : 1.0;
    // Guarded on its own. A fault here replaces the whole finished program with the failure line,
    // so unramped plunges are not passed off as ramped.
    text = failure_or(generation_fault::catch_generation_panic([&] { return ramp_into_cuts(text, ramp_params); }));
  }
  return text;
}

std::string generate_vcarve_gcode(const Toolpath& toolpath, std::span<const core::drawing::Shape> shapes, bool inch,
                                  float safe_z) {
  return generate_vcarve_gcode_with_quality(toolpath, shapes, inch, VCarveEmitQuality::Fine, safe_z);
}

std::optional<float> planned_depth(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                                   bool inch, const VBitDescription& vbit, bool max, float tool_diameter) {
  if (indices.empty()) return std::nullopt;
  const float angle = vbit.included_angle_deg;
  // The same angle limits as in refused_before_planning. Keep them equal, or a depth would be
  // shown for a carve that is refused.
  if (!(angle > 0.001f) || !(angle < 179.5f)) return std::nullopt;
  // Planning and radius search share one multiplier scope, which is why the planner variant that
  // expects the multiplier to be set already is called.
  return core::geometry::with_clipper_multiplier(unit_multiplier(inch), [&]() -> std::optional<float> {
    const VCarvePlan plan = plan_vcarve_regions_in_clipper_units(shapes, indices, inch);
    if (plan.empty()) return std::nullopt;
    return depth_for_planned_radius(vbit, planned_radius(plan, static_cast<double>(tool_diameter) / 2.0, max).widest);
  });
}

std::optional<float> planned_max_depth(std::span<const core::drawing::Shape> shapes,
                                       std::span<const std::uint64_t> indices, bool inch, const VBitDescription& vbit,
                                       float tool_diameter) {
  // Lifts the tool radius cap from the normal regions. With a pointed 90° bit of 6 mm and a region
  // of radius 5, the depth is 5 here and 3 with the cap.
  return planned_depth(shapes, indices, inch, vbit, true, tool_diameter);
}

std::string cannot_cut_note(std::string_view reason) {
  std::string out(kCannotCutPrefix);
  bool pending_blank = false;
  bool any = false;
  for (char c : reason) {
    if (c == '(' || c == ')') c = ' ';
    if (is_blank(c)) {
      // A blank is only remembered, and written once the next visible character comes. Leading
      // blanks are dropped because `any` is still false, and trailing ones are never written: "a
      // (b) " becomes "a b".
      pending_blank = any;
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out += c;
    any = true;
  }
  out += ")\n";
  return out;
}

bool vcarve_clears_in_rows(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                           bool inch, bool ask) {
  // Planning is the costly part, so a caller that does not need the answer gets false without it.
  if (!ask) return false;
  return !plan_vcarve_regions(shapes, indices, inch).raised_regions.empty();
}

bool selection_is_raised_only(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                              bool inch) {
  const VCarvePlan plan = plan_vcarve_regions(shapes, indices, inch);
  return plan.regions.empty() && !plan.raised_regions.empty();
}

bool clearance_mill_saves_time(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                               bool inch, bool restrict_depth) {
  // With Restrict depth on, the answer needs no planning. Otherwise it depends on the selection
  // having raised regions.
  if (restrict_depth) return true;
  return !plan_vcarve_regions(shapes, indices, inch).raised_regions.empty();
}

bool vcarve_generation_failed(std::string_view text) {
  const std::string_view t = trim_start(text);
  // Only these two prefixes count. Notes such as the missing angle or the lack of closed regions
  // begin differently and are not failures here, nor is an empty body.
  return t.starts_with(kGenerationFailedPrefix) || t.starts_with(kCannotCutPrefix);
}

std::string vcarve_generation_failed_message(std::string_view toolpath_name, std::string_view text) {
  const std::string_view t = trim_start(text);
  if (t.starts_with(kCannotCutPrefix)) {
    std::string_view reason = t.substr(kCannotCutPrefix.size());
    // The note is the first line only; with no line feed, find gives npos and the whole text is
    // kept.
    reason = reason.substr(0, reason.find('\n'));
    if (reason.ends_with('\r')) reason.remove_suffix(1);
    // White space has to go first, or the closing parenthesis would not be the last character. The
    // reason holds no parentheses of its own, since cannot_cut_note blanked them.
    reason = trim_end(reason);
    while (reason.ends_with(')')) reason.remove_suffix(1);
    reason = trim_end(trim_start(reason));
    std::string message = "\"";
    message += toolpath_name;
    message += "\" cannot be cut as set up. ";
    message += reason;
    return message;
  }
  // Any text without the cannot-cut prefix ends up here. Its own message is not quoted, so call
  // this only for a body that vcarve_generation_failed accepts.
  std::string message = "V-carve \"";
  message += toolpath_name;
  message +=
      "\" could not be generated, so no G-code was made for it. This is a fault in Quarn, not in your settings. "
      "Changing its shapes, V-bit or depth may get round it. Please send us the project file so we can fix it.";
  return message;
}

}  // namespace core::gcode::vcarve
