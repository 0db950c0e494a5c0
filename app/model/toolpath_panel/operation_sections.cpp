/*
 * Works out what the operation groups of the CNC settings show: which rows appear, their texts and
 * warnings, and the coordinates of two small diagrams. Settings and tool values come in as plain
 * arguments and a view struct, a text or a list goes back; a few functions also write to the
 * caller's setting through a reference. In the V-carve part the steps build on each other: the
 * tool becomes a cone, the cone and the selection give a planned depth, and that depth or the
 * user's limit gives the groove width. Planned depths are the one thing kept between calls, in the
 * UiMemory the caller passes in, under a hash of the inputs.
 */
#include "app/model/toolpath_panel/operation_sections.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/cnc_section.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/gcode/output/fluting.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/geometry/stable_hash.hpp"

namespace app::toolpath_panel {

using core::project_store::FluteRampType;
using core::project_store::FluteType;

namespace operation_sections {

// The head brings its own trailing space and the tail closes the bracket, so "Glue gap ", "mm" and
// "):" give "Glue gap (mm):".
std::string with_unit(std::string_view head, std::string_view unit_label, std::string_view tail) {
  std::string out(head);
  out += "(";
  out += unit_label;
  out += tail;
  return out;
}

std::string number_and_unit(float value, int decimals, std::string_view unit_label) {
  return fixed_text(value, decimals) + " " + std::string(unit_label);
}

// Feeds the value lowest byte first by shifting, not by copying memory, so the hash does not
// depend on the machine's byte order: 0x0102 in 16 bits goes in as 02, 01. The shift needs an
// integer type, which is why floats go through hash_float.
template <class T>
void hash_value(core::geometry::StableHasher64& hasher, T value) {
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
  hasher.write(bytes, sizeof(T));
}

// Hashes the bit pattern, so 0.0 and -0.0 count as different inputs even though they compare
// equal. For the memo that costs at most one extra plan.
void hash_float(core::geometry::StableHasher64& hasher, float value) {
  hash_value(hasher, std::bit_cast<std::uint32_t>(value));
}

// What the memo keeps for one input. An empty depth is a remembered answer of "none", which is
// different from having no entry; the key is stored as well so that a reader can check whose
// answer it is.
struct PlannedDepthEntry {
  std::optional<float> depth;
  std::uint64_t key = 0;
};

}  // namespace operation_sections

// --- raster angle ------------------------------------------------------------------

float shown_raster_angle(float angle, bool vertical) {
  // The remainder of an infinity is NaN, and NaN fails both range checks below, so it would reach
  // the field unless it is caught here.
  if (!std::isfinite(angle)) return 0.0f;
  // 100 with vertical on becomes 190 and leaves 10. The remainder keeps the sign of the angle, so
  // -30 stays -30 here and is lifted to 150 by the next step.
  float shown = std::fmod(vertical ? angle + 90.0f : angle, 180.0f);
  if (shown < 0.0f) shown += 180.0f;
  // A tiny negative remainder lifted by 180 rounds to 180 itself.
  if (shown >= 180.0f) shown = 0.0f;
  return shown;
}

bool apply_raster_angle(bool& vertical, float& angle, float field_value) {
  // Compared with the shown angle, not the stored one: at angle 100 with vertical on the field
  // shows 10, so getting 10 back must leave both settings alone.
  if (field_value == shown_raster_angle(angle, vertical)) return false;
  // The field's value already contains the quarter turn. Left on, vertical would add it again and
  // a typed 45 would show as 135.
  vertical = false;
  angle = field_value;
  return true;
}

// --- pocket strategy ---------------------------------------------------------------

bool raised_only_vbit_pocket(bool subtract_nested, bool has_manual_islands, bool vbit_tool_or_pair_roughing,
                             bool selection_raised_only) {
  return subtract_nested && !has_manual_islands && vbit_tool_or_pair_roughing && selection_raised_only;
}

// The tool type alone does not decide: a name that looks like an end mill rules the round tip out.
// cone_of uses the same pair of tests for its ball tip, so change them together.
bool pocket_cut_with_tapered_ball(const toolpath_model::ToolInfo& tool, bool raised_only_vbit) {
  return tool.tool_type == toolpath_model::ToolType::tapered_ball_nose &&
         !toolpath_model::ToolInfo::name_looks_like_end_mill(tool.name) && !raised_only_vbit;
}

// Zigzag and raised-only pockets get a finishing pass without a switch. Other pockets offer the
// switch, with two exceptions: an all-text selection has the pass forced on and no row, and a
// composite inverted pocket with nested shapes subtracted has no row and keeps the flag as it was.
PocketStrategyView pocket_strategy_view(const PocketStrategyInputs& in, bool& finishing_pass) {
  PocketStrategyView view;
  view.strategy_tabs = !in.raised_only_vbit;
  view.picture = !in.raised_only_vbit;
  const bool no_allowance_row = in.all_text || (in.composite_inverted && in.subtract_nested);
  if (in.zigzag || in.raised_only_vbit) {
    view.raster_angle_row = in.area_clear;
    // This changes the caller's setting, not just the view, and it happens even when the allowance
    // field is hidden. Nothing in this function switches it off again, so after a change back to
    // offset the switch starts out on.
    finishing_pass = true;
    view.allowance_field = !no_allowance_row;
    view.allowance_label =
        operation_sections::with_unit(in.roughing_enabled ? "Stock to leave " : "Finishing pass ", in.unit_label, "):");
  } else {
    if (in.all_text) {
      finishing_pass = true;
    } else if (!(in.composite_inverted && in.subtract_nested)) {
      view.finishing_switch = true;
      view.allowance_field = finishing_pass;
      view.allowance_label = operation_sections::with_unit("Finishing pass ", in.unit_label, "):");
    }
  }
  if (view.allowance_field) {
    // The allowance is only reported here, not cut down. With a step-over of 1.5 an allowance of
    // 2.0 warns and 1.5 itself does not; a negative step-over counts as 0, so then even 0.0001
    // warns.
    const float limit = std::max(in.tool_step_over, 0.0f);
    if (in.allowance > limit) {
      view.limit_warning = "Finishing pass is limited to tool step-over (" +
                           operation_sections::number_and_unit(limit, in.decimals, in.unit_label) + ").";
    }
  }
  return view;
}

// Centred in the picture: half the side is 23.4 and the centre 39, so the corners lie at 15.6 and
// 62.4.
DiagramRect strategy_square() {
  const float half = kStrategySquareSide * 0.5f;
  const float centre = kStrategyPictureSize * 0.5f;
  return {centre - half, centre - half, centre + half, centre + half};
}

std::vector<DiagramRect> offset_strategy_rects() {
  const DiagramRect square = strategy_square();
  std::vector<DiagramRect> rects;
  // The loop has no condition of its own; the size test below ends it because the inset keeps
  // growing. The sides are 32.8, 21.8 and 10.8 for insets 7, 12.5 and 18, and at 23.5 nothing is
  // left, so three rectangles come out.
  for (float inset = 7.0f;; inset += 5.5f) {
    const DiagramRect r{square.x0 + inset, square.y0 + inset, square.x1 - inset, square.y1 - inset};
    if (!(r.x1 - r.x0 > 6.0f && r.y1 - r.y0 > 6.0f)) break;
    rects.push_back(r);
  }
  return rects;
}

std::vector<DiagramLine> zigzag_strategy_lines() {
  const DiagramRect square = strategy_square();
  const DiagramRect inner{square.x0 + 7.0f, square.y0 + 7.0f, square.x1 - 7.0f, square.y1 - 7.0f};
  const float height = inner.y1 - inner.y0;
  std::vector<DiagramLine> lines;
  float previous_end_x = 0.0f, previous_y = 0.0f;
  for (int row = 0; row < 5; ++row) {
    // Each row runs through the middle of one of five equal bands. The inner height is 32.8, so a
    // band is 6.56 and the first row lies 3.28 from the inner edge.
    const float y = inner.y0 + height * (static_cast<float>(row) + 0.5f) / 5.0f;
    const bool rightwards = row % 2 == 0;
    const float from = rightwards ? inner.x0 : inner.x1;
    const float to = rightwards ? inner.x1 : inner.x0;
    // Directions alternate, so a row starts on the side where the last one stopped and the join is
    // a straight vertical line at that x. Each join goes in before its row, which leaves the rows
    // at even positions in the list and the joins at odd ones.
    if (row > 0) lines.push_back({previous_end_x, previous_y, previous_end_x, y, 1.2f});
    lines.push_back({from, y, to, y, 1.6f});
    previous_end_x = to;
    previous_y = y;
  }
  return lines;
}

// --- peck drilling -----------------------------------------------------------------

PeckView peck_view(const toolpath_model::ToolInfo& tool, std::string_view retract_mode) {
  PeckView view;
  // Unit and decimals come from the tool, not from the project, because the depth shown is the
  // tool's display value.
  const bool inch = tool.display_is_imperial;
  view.peck_depth =
      "Peck depth: " + operation_sections::number_and_unit(tool.display_step_down, inch ? 4 : 3, inch ? "in" : "mm");
  // The match is exact, including case. With any other text the choice stays at -1, so no option
  // is picked and the clearance row stays hidden.
  if (retract_mode == "PreviousPeck") view.retract_choice = 0;
  if (retract_mode == "AboveStart") view.retract_choice = 1;
  view.clearance_row = view.retract_choice == 1;
  return view;
}

// --- fluting -----------------------------------------------------------------------

std::string_view flute_type_name(FluteType type) {
  // Without a default case, compilers that check enum switches can point out a new type that has
  // no name yet. A value outside the enum falls through to the empty text.
  switch (type) {
    case FluteType::FullLength:
      return "Ramp full length";
    case FluteType::RampStart:
      return "Ramp at start";
    case FluteType::RampStartEnd:
      return "Ramp at start and end";
  }
  return "";
}

std::string_view flute_type_description(FluteType type) {
  switch (type) {
    case FluteType::FullLength:
      return "Ramps from the start depth at the vector's start to the finish depth at its end.";
    case FluteType::RampStart:
      return "Ramps down over the ramp length, then runs at the finish depth to the end.";
    case FluteType::RampStartEnd:
      return "Ramps down over the ramp length, runs at the finish depth, then ramps back up to the start depth at "
             "the end.";
  }
  return "";
}

// Anything other than Smooth reads as linear, the same test flute_diagram uses, so the name and
// the picture agree.
std::string_view flute_ramp_type_name(FluteRampType type) {
  return type == FluteRampType::Smooth ? "Smooth curve" : "Linear";
}

bool flute_shows_ramp_length(FluteType type) { return type != FluteType::FullLength; }

// Pass lines and profile go through the same depth-to-y mapping, so a dashed level meets the
// profile at the depth it stands for. Along x the picture is a model, not the real vector: its
// length is made up from the ramp length.
FluteDiagram flute_diagram(const core::project_store::FlutingSettings& settings, float start_depth, float finish_depth,
                           float step_down, float width) {
  FluteDiagram d;
  // The lower bound keeps the plot from collapsing or turning inside out: a width of 10 is drawn
  // as 60, with the plot from 4 to 56.
  const float w = std::max(width, 60.0f);
  d.plot = {4.0f, 8.0f, w - 4.0f, 64.0f - 4.0f};
  d.surface_y = d.plot.y0;
  const float plot_w = d.plot.x1 - d.plot.x0;
  const float plot_h = d.plot.y1 - d.plot.y0;

  float model_length = 1.0f, model_ramp = 1.0f;
  if (settings.flute_type != FluteType::FullLength) {
    // Four ramp lengths make the whole, so a ramp always fills a quarter of the picture: 25 gives
    // a length of 100, 300 gives 1200. A ramp near zero would leave no length at all, hence the
    // fallback to 1.
    model_length = settings.ramp_length <= 1e-4f ? 1.0f : 4.0f * settings.ramp_length;
    model_ramp = std::max(settings.ramp_length, 0.0f);
    // With ramps at both ends each may take at most half, or they would overlap. At the factor of
    // 4 above this cap is not reached; it starts to matter if the factor drops below 2.
    const float cap = settings.flute_type == FluteType::RampStartEnd ? model_length * 0.5f : model_length;
    model_ramp = std::min(model_ramp, cap);
  }
  // The deeper of the two depths lands on the bottom edge of the plot. The small floor avoids
  // dividing by zero when both are 0, and the profile then lies on the surface line.
  const float scale = std::max({start_depth, finish_depth, 0.001f});
  const auto y_of = [&](float depth) { return d.plot.y0 + plot_h * depth / scale; };

  // A step of 0.0001 or less counts as not set, so no levels are asked for.
  if (settings.multi_pass && step_down > 1e-4f) {
    const std::vector<float> levels = core::gcode::fluting::pass_levels(true, start_depth, finish_depth, step_down);
    for (std::size_t i = 0; i < levels.size() && i < kFluteMaxPassLines; ++i) d.pass_y.push_back(y_of(levels[i]));
  }

  // The profile comes from the G-code side's own FluteProfile instead of a second ramp formula
  // kept here.
  core::gcode::fluting::FluteProfile profile;
  profile.start_depth = start_depth;
  profile.full_depth = finish_depth;
  profile.length = model_length;
  profile.ramp_length = model_ramp;
  profile.ramp_ends = settings.flute_type;
  profile.smooth = settings.ramp_type == FluteRampType::Smooth;
  for (int j = 0; j < kFluteProfilePoints; ++j) {
    // Dividing by 96 puts the last of the 97 points exactly at the end. Quarter-length ramps then
    // have their corners on points 24 and 72, so the line does not cut them off.
    const float t = static_cast<float>(j) / static_cast<float>(kFluteProfilePoints - 1);
    d.xs.push_back(d.plot.x0 + plot_w * t);
    d.ys.push_back(y_of(profile.depth_at(model_length * t)));
  }
  return d;
}

// --- V-carve -----------------------------------------------------------------------

core::gcode::vbit::Cone cone_of(const toolpath_model::ToolInfo& tool) {
  core::gcode::vbit::Cone cone;
  cone.tip_radius = tool.tip_diameter * 0.5f;
  cone.included_angle_deg = tool.included_angle_deg;
  cone.ball_tip = tool.tool_type == toolpath_model::ToolType::tapered_ball_nose &&
                  !toolpath_model::ToolInfo::name_looks_like_end_mill(tool.name);
  return cone;
}

bool restrict_depth_preset(float thickness, float start_depth, float& finish_depth) {
  // Written as a negation so that a NaN thickness is turned away along with zero. Without a
  // thickness there is nothing to preset from.
  if (!(std::fabs(thickness) > 1e-4f)) return false;
  const bool unset = std::fabs(finish_depth) < 1e-4f || std::fabs(finish_depth - std::fabs(start_depth)) < 1e-4f;
  if (!unset) return false;
  // Measured from the same zero as the start depth: stock of 12 with a start of 2 gives 14, which
  // leaves a limit of 12 below the start.
  finish_depth = std::fabs(thickness) + std::fabs(start_depth);
  return true;
}

CarveDepthLines carve_depth_lines(std::optional<float> planned, float thickness, float start_depth, float finish_depth,
                                  bool restrict_depth, float included_angle, int decimals,
                                  std::string_view unit_label) {
  CarveDepthLines lines;
  // A missing or non-finite plan yields just a hint. The angle picks which one, using the
  // threshold at which the memo refuses to plan: without a usable angle the V-bit is what is
  // lacking, otherwise the shape.
  if (!planned || !std::isfinite(*planned)) {
    lines.weak_note = included_angle > 0.001f ? "Calculated depth (valleys meet): select a closed shape."
                                              : "Calculated depth (valleys meet): select a V-bit.";
    return lines;
  }
  const float p = *planned;
  lines.calculated = "Calculated depth (valleys meet): " + operation_sections::number_and_unit(p, decimals, unit_label);
  const float stock = std::fabs(thickness);
  // The planned depth counts from the start depth, so the two are added before comparing with the
  // stock. A thickness of 0 means no warning, and the 0.0001 margin lets 12.00005 pass on stock of
  // 12.
  if (stock > 1e-6f && std::fabs(start_depth) + p > stock + 1e-4f) {
    lines.stock_warning =
        "Deeper than stock (" + operation_sections::number_and_unit(stock, decimals, unit_label) + ")";
  }
  if (!restrict_depth) {
    lines.weak_note = "Restrict depth is off \u2014 using calculated valley depth.";
  } else {
    // Also counted from the start depth, so it compares directly with the planned value: start 1
    // and finish 4 allow 3.
    const float limit = std::fabs(finish_depth - start_depth);
    if (p > limit + 1e-4f) {
      lines.weak_note = "Currently limited to " + operation_sections::number_and_unit(limit, decimals, unit_label) +
                        " by Restrict depth.";
    }
  }
  return lines;
}

float groove_carve_depth(bool restrict_depth, float start_depth, float finish_depth, std::optional<float> planned) {
  // For start 1, finish 4 and a plan of 9 this gives 3 when restricted and 9 when not; with no
  // plan it is 3 either way.
  const float limit = std::fabs(finish_depth - start_depth);
  if (restrict_depth) return limit;
  return planned ? *planned : limit;
}

float widest_groove(const core::gcode::vbit::Cone& cone, float carve_depth, float tool_diameter) {
  const float cone_radius = cone.radius_at_depth(carve_depth);
  const float half_tool = tool_diameter * 0.5f;
  float radius = 0.0f;
  // A NaN in std::min gives a result that depends on the argument order, so a missing value is
  // handled first and the other one is used. With both present the smaller wins: a sharp 60 degree
  // cone at depth 5 has radius 2.887 and a groove of 5.774, while at depth 20 a 6 wide tool caps
  // it at 6.
  if (std::isnan(cone_radius)) {
    radius = half_tool;
  } else if (std::isnan(half_tool)) {
    radius = cone_radius;
  } else {
    radius = std::min(cone_radius, half_tool);
  }
  return 2.0f * radius;
}

std::vector<std::string> vbit_section_lines(const toolpath_model::ToolInfo& tool, float carve_depth, int decimals,
                                            std::string_view unit_label) {
  if (tool.name.empty()) return {"No V-bit selected. Choose one above to see its angle and groove width."};
  const core::gcode::vbit::Cone cone = cone_of(tool);
  std::vector<std::string> lines;
  lines.push_back("Included angle: " + fixed_text(tool.display_included_angle_deg, 1) + "\u00b0");
  lines.push_back(std::string(cone.ball_tip ? "Ball tip diameter" : "Tip diameter") + ": " +
                  operation_sections::number_and_unit(tool.display_tip_diameter, decimals, unit_label));
  lines.push_back(
      "Widest groove at carve depth: " +
      operation_sections::number_and_unit(widest_groove(cone, carve_depth, tool.diameter), decimals, unit_label));
  return lines;
}

std::uint64_t planned_depth_key(const core::drawing::Drawing& drawing, core_types::units::Unit unit,
                                std::span<const std::uint64_t> indices, const core::gcode::vbit::Cone& cone,
                                float tool_diameter) {
  // Whatever the planned depth depends on has to go into this hash. An input left out would let
  // the memo hand back a depth planned for an older state.
  core::geometry::StableHasher64 hasher;
  const auto& shapes = drawing.shapes();
  operation_sections::hash_value(hasher, static_cast<std::uint8_t>(unit == core_types::units::Unit::Inch ? 1 : 0));
  operation_sections::hash_value(hasher, static_cast<std::uint64_t>(shapes.size()));
  operation_sections::hash_value(hasher, drawing.next_vector_group_id());
  for (const std::uint64_t index : indices) {
    operation_sections::hash_value(hasher, index);
    // The revision stands in for the outline, so the points need not be hashed. An index past the
    // end adds just its own number, which avoids reading outside the list and still tells {0, 5}
    // from {0, 6}.
    if (index < shapes.size()) operation_sections::hash_value(hasher, shapes[index].geometry_revision);
  }
  operation_sections::hash_float(hasher, cone.included_angle_deg);
  operation_sections::hash_float(hasher, cone.tip_radius);
  operation_sections::hash_value(hasher, static_cast<std::uint8_t>(cone.ball_tip ? 1 : 0));
  operation_sections::hash_float(hasher, tool_diameter);
  return hasher.finish();
}

std::optional<float> vcarve_planned_depth_memo(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, std::span<const std::uint64_t> indices,
                                               const core::gcode::vbit::Cone& cone, float tool_diameter) {
  // The extra planner argument selects the overload below, so this call does not recurse.
  return vcarve_planned_depth_memo(memory, drawing, unit, indices, cone, tool_diameter,
                                   DepthPlanner(&core::gcode::vcarve::planned_max_depth));
}

std::optional<float> vcarve_planned_depth_memo(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, std::span<const std::uint64_t> indices,
                                               const core::gcode::vbit::Cone& cone, float tool_diameter,
                                               const DepthPlanner& planner) {
  // Leaves before the key is computed, so nothing is stored for an empty selection or a cone
  // without an angle. The negated test catches a NaN angle too.
  if (indices.empty() || !(cone.included_angle_deg > 0.001f)) return std::nullopt;
  const std::uint64_t key = planned_depth_key(drawing, unit, indices, cone, tool_diameter);
  // The slot is found by the key and the stored key is compared once more, so an entry written for
  // another input is not taken for this one. An entry with an empty depth is returned as it is,
  // which spares a second plan.
  if (const auto entry = memory.get(slots::vcarve_planned_max_depth.at(key)); entry && entry->key == key)
    return entry->depth;
  const core::gcode::vcarve::VBitDescription vbit{cone.tip_radius, cone.included_angle_deg, cone.ball_tip};
  const std::optional<float> depth =
      planner(drawing.shapes(), indices, unit == core_types::units::Unit::Inch, vbit, tool_diameter);
  // An empty result is stored like any other; otherwise a selection that cannot be carved would be
  // planned again on each call.
  memory.set(slots::vcarve_planned_max_depth.at(key), operation_sections::PlannedDepthEntry{depth, key});
  return depth;
}

// --- inlay -------------------------------------------------------------------------

std::vector<InlayField> inlay_fields(bool end_mill, std::string_view unit_label) {
  using S = core::project_store::InlaySettings;
  // Each entry ties a label to a member of the settings. hold_inlay_lengths walks the same list,
  // so a length added here is also held in range.
  std::vector<InlayField> fields{
      {operation_sections::with_unit("Pocket depth ", unit_label, "):"), "How deep the flat floor of the pocket is.",
       &S::pocket_depth},
      {operation_sections::with_unit("Glue gap ", unit_label, "):"), "Space left under the plug's top for glue.",
       &S::glue_gap},
      {operation_sections::with_unit("Plug proud ", unit_label, "):"),
       "How far the plug's board stays above the surface once seated, to be cut or sanded away.", &S::proud},
      {operation_sections::with_unit("Margin ", unit_label, "):"),
       "Width of cleared field left round the shapes on the plug.", &S::boundary_margin},
  };
  if (end_mill) {
    fields.push_back({operation_sections::with_unit("Wall clearance ", unit_label, "):"),
                      "Space left all round the plug's walls for it to go in and for glue. Tighter fits need a "
                      "test piece.",
                      &S::wall_clearance});
  }
  return fields;
}

void hold_inlay_lengths(core::project_store::InlaySettings& settings) {
  // Asks for the end-mill list whatever the inlay is, since that one includes the wall clearance.
  // The labels go unused.
  for (const InlayField& field : inlay_fields(true, "")) {
    float& v = settings.*field.value;
    // NaN is tested first because std::clamp would pass it through. Negative infinity becomes 0
    // and positive infinity the largest finite float.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, std::numeric_limits<float>::max());
  }
}

std::string plug_depth_line(const core::project_store::InlaySettings& settings, int decimals,
                            std::string_view unit_label) {
  // 3 deep with a gap of 0.5 and 1.5 proud gives 4. A gap larger than the pocket and proud
  // together gives a negative depth, which is shown as it is.
  const float plug = settings.pocket_depth - settings.glue_gap + settings.proud;
  return "Plug is cut " + operation_sections::number_and_unit(plug, decimals, unit_label) + " deep.";
}

}  // namespace app::toolpath_panel
