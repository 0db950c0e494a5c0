/*
 * Holds the decisions behind the settings panel of a CNC toolpath as free functions: from a kind,
 * a tool, depths or a selection they work out groups, warnings, entry names and detail lines, and
 * they keep no state between calls. Selections are indexes into the sheet's shapes, and an index
 * past the end is skipped. Most results are plain values or texts for the caller to show. Two
 * functions write to what they are given: ensure_full_depth_overcut changes the overcut in place,
 * and take_pending_picks moves waiting tool picks from the interface memory into the frame state,
 * the toolpath store and the panel temps.
 */
#include "app/model/toolpath_panel/cnc_section.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app/model/slots/tool_library_slots.hpp"
#include "core/gcode/saving/export_issues.hpp"
#include "core/shapes/kinds/ramp.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::toolpath_panel {

namespace {

using toolpath_model::ProfileType;
using toolpath_model::RampMode;

// A selection can name an index the sheet does not have, so callers must test for null before they
// read the shape. The pointer aims into the caller's span and lives no longer than those shapes.
const core::drawing::Shape* selected_shape(std::span<const core::drawing::Shape> shapes, std::size_t index) {
  return index < shapes.size() ? &shapes[index] : nullptr;
}

}  // namespace

// The order of the push_back calls is the order on the panel, so a new group belongs at the line
// where it should appear. A V-carve cleared in rows, for example, collects selection, direction,
// tool, raster angle, carve depth, entry, home, V-carve sections and vector selection.
std::vector<PanelGroup> panel_group_order(ToolpathKind kind, bool laser_toolpath, bool vcarve_clears_in_rows) {
  using G = PanelGroup;
  using K = ToolpathKind;
  // Either sign of a laser is enough, and it is tested before the kind. A pocket kind on a laser
  // toolpath therefore gets these three groups and none of the milling ones.
  if (laser_toolpath || is_laser(kind)) return {G::selection_summary, G::laser, G::vector_selection};
  const bool milled = is_mill(kind);
  const bool vcarved = is_vcarve(kind);
  std::vector<G> order{G::selection_summary};
  if (kind == K::profile) order.push_back(G::profile_type);
  if (clears_pocket(kind)) order.push_back(G::pocket_strategy);
  if (milled || vcarved) order.push_back(G::milling_direction);
  order.push_back(G::tool_settings);
  // The flag counts for a V-carve alone; a V-bit inlay gets the raster angle even when the flag is
  // false.
  if (kind == K::vbit_inlay || (kind == K::vcarve && vcarve_clears_in_rows)) order.push_back(G::raster_angle);
  if (kind == K::vcarve) order.push_back(G::carve_depth);
  if (kind == K::vbit_inlay) order.push_back(G::inlay_vbit);
  if (kind == K::end_mill_inlay) order.push_back(G::inlay_end_mill);
  // These are the same four kinds that zero_depth_warning accepts, so keep the two lists in step:
  // a kind that shows the depth fields also needs its warning under them.
  if (kind == K::profile || kind == K::pocket || kind == K::drill || kind == K::fluting) {
    order.push_back(G::depth_settings);
  }
  if (milled || vcarved) order.push_back(G::entry);
  if (kind == K::fluting) order.push_back(G::fluting);
  if (kind == K::profile) order.push_back(G::tabs);
  if (kind == K::drill) order.push_back(G::peck_drilling);
  order.push_back(G::home);
  if (kind == K::pocket) order.push_back(G::manual_selection);
  if (vcarved) order.push_back(G::vcarve_sections);
  order.push_back(G::vector_selection);
  return order;
}

// The switch has no default, which lets a compiler warn about a group without a heading. The
// return after it serves a value outside the enumeration. Headings are not unique, since both
// inlay groups read "Inlay", so they cannot serve as keys.
std::string_view group_heading(PanelGroup group) {
  switch (group) {
    case PanelGroup::selection_summary: return "Selection";
    case PanelGroup::laser: return "Laser";
    case PanelGroup::profile_type: return "Profile Type";
    case PanelGroup::pocket_strategy: return "Pocket Strategy";
    case PanelGroup::milling_direction: return "Milling Direction";
    case PanelGroup::tool_settings: return "Tool Settings";
    case PanelGroup::raster_angle: return "Raster Angle";
    case PanelGroup::carve_depth: return "Carve depth";
    case PanelGroup::inlay_vbit:
    case PanelGroup::inlay_end_mill: return "Inlay";
    case PanelGroup::depth_settings: return "Depth Settings";
    case PanelGroup::entry: return "Entry";
    case PanelGroup::fluting: return "Fluting";
    case PanelGroup::tabs: return "Bridges / Tabs";
    case PanelGroup::peck_drilling: return "Peck Drilling";
    case PanelGroup::home: return "Home & Safe Position (Project Settings)";
    case PanelGroup::manual_selection: return "Manual selection";
    case PanelGroup::vcarve_sections: return "";
    case PanelGroup::vector_selection: return "Vector Selection";
  }
  return "";
}

// Unlike the headings, these names differ for every group, the two inlay groups included. Changing
// one breaks whatever looks the frame up by it.
std::string_view group_control_name(PanelGroup group) {
  switch (group) {
    case PanelGroup::selection_summary: return "toolpath_group_selection";
    case PanelGroup::laser: return "toolpath_group_laser";
    case PanelGroup::profile_type: return "toolpath_group_profile_type";
    case PanelGroup::pocket_strategy: return "toolpath_group_pocket_strategy";
    case PanelGroup::milling_direction: return "toolpath_group_milling_direction";
    case PanelGroup::tool_settings: return "toolpath_group_tool_settings";
    case PanelGroup::raster_angle: return "toolpath_group_raster_angle";
    case PanelGroup::carve_depth: return "toolpath_group_carve_depth";
    case PanelGroup::inlay_vbit: return "toolpath_group_inlay_vbit";
    case PanelGroup::inlay_end_mill: return "toolpath_group_inlay_end_mill";
    case PanelGroup::depth_settings: return "toolpath_group_depth_settings";
    case PanelGroup::entry: return "toolpath_group_entry";
    case PanelGroup::fluting: return "toolpath_group_fluting";
    case PanelGroup::tabs: return "toolpath_group_tabs";
    case PanelGroup::peck_drilling: return "toolpath_group_peck_drilling";
    case PanelGroup::home: return "toolpath_group_home";
    case PanelGroup::manual_selection: return "toolpath_group_manual_selection";
    case PanelGroup::vcarve_sections: return "toolpath_group_vcarve_sections";
    case PanelGroup::vector_selection: return "toolpath_group_vector_selection";
  }
  return "";
}

// Size 10 gives 1.2. Size 40 would give 4.8 and is held at 3, and size 2 would give 0.24 and is
// raised to 0.5.
float text_tool_limit(float font_size) { return std::clamp(font_size * 0.12f, 0.5f, 3.0f); }

// The largest text alone decides. With sizes 10 and 40 selected the limit is 3, so a tool of 2
// raises no warning, although it would for size 10 by itself (limit 1.2).
std::optional<TextToolHit> check_text_tool_warnings(float tool_diameter, std::span<const core::drawing::Shape> shapes,
                                                    std::span<const std::size_t> selection) {
  float largest = 0.0f;
  for (const std::size_t index : selection) {
    const core::drawing::Shape* shape = selected_shape(shapes, index);
    if (shape == nullptr) continue;
    if (const auto* text = std::get_if<core::drawing::Text>(&shape->geometry)) {
      if (text->font_size > largest) largest = text->font_size;
    }
  }
  // Still 0 when no text is selected or the texts have size 0. Without this return the lower bound
  // of the clamp would give a limit of 0.5 and warn about text that is not there.
  if (!(largest > 0.0f)) return std::nullopt;
  const float limit = text_tool_limit(largest);
  // Written as a negated "greater than", so that a tool exactly as wide as the limit fits and a
  // diameter that is not a number gives no warning.
  if (!(tool_diameter > limit)) return std::nullopt;
  return TextToolHit{largest, limit};
}

std::size_t inside_circle_fit_count(float tool_diameter, std::span<const core::drawing::Shape> shapes,
                                    std::span<const std::size_t> selection) {
  std::size_t count = 0;
  for (const std::size_t index : selection) {
    const core::drawing::Shape* shape = selected_shape(shapes, index);
    if (shape == nullptr) continue;
    if (const auto* circle = std::get_if<core::drawing::Circle>(&shape->geometry)) {
      const double diameter = 2.0 * static_cast<double>(circle->radius);
      // The small allowance counts a circle of the tool's own size even if rounding left it a hair
      // wider. Radius 3 counts for a tool of 6, but not for one of 5.9.
      if (diameter - 1e-6 <= static_cast<double>(tool_diameter)) ++count;
    }
  }
  return count;
}

std::string inside_circle_warning(std::size_t count) {
  return "Inside circle fit warning: " + std::to_string(count) +
         " selected circle(s) are at or below tool diameter; these will be plunge-only (no circular XY pass).";
}

// The name is asked first and overrules the stored type: a tool of type V-bit whose name looks
// like an end mill is not treated as pointed.
bool tool_is_v_shaped(const ToolInfo& tool) {
  if (ToolInfo::name_looks_like_end_mill(tool.name)) return false;
  return tool.tool_type == ToolType::v_bit || tool.tool_type == ToolType::tapered_ball_nose ||
         ToolInfo::name_looks_like_vbit(tool.name);
}

std::optional<int> passes_needed(ToolpathKind kind, bool fluting_multi_pass, float start_depth,
                                 float finish_depth, float step_down) {
  if (kind == ToolpathKind::drill) return std::nullopt;
  if (kind == ToolpathKind::fluting && !fluting_multi_pass) return std::nullopt;
  const double depth = static_cast<double>(finish_depth) - static_cast<double>(start_depth);
  const double step = static_cast<double>(step_down);
  // The negated comparisons also turn away values that are not numbers, and the finite test stops
  // an infinite depth, which could not be converted to int below. A depth equal to the step-down
  // is a single pass and needs no note.
  if (!(step > 0.0) || !(depth > step) || !std::isfinite(depth) || !std::isfinite(step)) return std::nullopt;
  // A tolerance keeps a depth that is a whole number of steps from reading
  // one pass more.
  return static_cast<int>(std::ceil(depth / step - 1e-6));
}

std::string passes_note(int passes) {
  return "Material thickness requires " + std::to_string(passes) + " passes";
}

// Chooses the cut type for the kind and leaves both the test of the depths and the wording to the
// check used for saving, so that the panel and the save cannot disagree.
std::optional<std::string> zero_depth_warning(ToolpathKind kind, std::string_view name, float start_depth,
                                              float finish_depth) {
  using core::gcode::format_toolpaths_for_saving::DepthCut;
  DepthCut cut = DepthCut::profile;
  switch (kind) {
    case ToolpathKind::profile: break;
    case ToolpathKind::pocket: cut = DepthCut::pocket; break;
    case ToolpathKind::drill: cut = DepthCut::drill; break;
    case ToolpathKind::fluting: cut = DepthCut::fluting; break;
    // V-carves, inlays and lasers have no depth settings group, so zeros in their depths mean
    // nothing here.
    default: return std::nullopt;
  }
  return core::gcode::format_toolpaths_for_saving::zero_finish_depth_issue(cut, name, start_depth, finish_depth);
}

// Plunge and Zigzag pass through unchanged, and without a lead-in so does every mode. Applying the
// rule twice gives the same result as once.
RampMode profile_ramp_with_lead_in(RampMode mode, bool lead_in) {
  if (lead_in && (mode == RampMode::Ramp || mode == RampMode::Helix)) return RampMode::Zigzag;
  return mode;
}

RampMode pocket_like_ramp(RampMode mode) { return mode == RampMode::Plunge ? mode : RampMode::Zigzag; }

std::string_view ramp_choice_text(RampMode mode, bool pocket_like) {
  // Plunge comes first because it reads the same for both families. Only after it can every
  // remaining mode of a pocket-like toolpath be called "Ramp".
  if (mode == RampMode::Plunge) return "Vertical Plunge";
  if (pocket_like) return "Ramp";
  switch (mode) {
    case RampMode::Ramp: return "Smooth";
    case RampMode::Helix: return "Spiral";
    default: return "Zig Zag";
  }
}

// Uses the very text the mode is stored by, so a change to the stored words also changes which
// picture is asked for.
std::string_view ramp_picture_name(RampMode mode) {
  return core::gcode::ramp::stored_text(mode);
}

// Zero, negative values, tiny remainders such as 1e-7 and values that are not numbers all fail
// this comparison and get the default of the unit. An overcut of 0.05 is kept as the user set it.
bool ensure_full_depth_overcut(float& overcut, core_types::units::Unit unit) {
  if (overcut > 1e-6f) return false;
  overcut = unit == core_types::units::Unit::Inch ? 0.008f : 0.2f;
  return true;
}

DirectionView direction_view(const PanelFrameState& state) {
  DirectionView view;
  const bool climb = state.values.milling_climb == toolpath_model::MillingDirection::Climb;
  // The setting itself is the answer unless the selection below gives a reason to turn it.
  view.climb_shown = climb;
  // The orientation of the lines matters only for an On-line profile. The V-carve test is needed
  // too, because the profile type in the values is read whatever the kind is.
  if (state.values.profile_type != ProfileType::OnLine || is_vcarve(state.kind) || state.project == nullptr) return view;
  const std::vector<core::drawing::Shape>& shapes = state.project->drawing().shapes();
  std::vector<bool> clockwise;
  for (const std::size_t index : state.panel_selection) {
    const core::drawing::Shape* shape = selected_shape(shapes, index);
    if (shape == nullptr) continue;
    const auto* line = std::get_if<core::drawing::Polyline>(&shape->geometry);
    if (line == nullptr) continue;
    const std::vector<core::drawing::Point> points = core::drawing::polyline_world_points(line->points, line->rotation);
    if (points.size() < 3) continue;
    // A line counts as closed when its last point returns to its first within 1e-6 on both axes.
    // An open line has no orientation and must not take part in the mixed test.
    if (std::fabs(points.front().x - points.back().x) >= 1e-6f ||
        std::fabs(points.front().y - points.back().y) >= 1e-6f) {
      continue;
    }
    // The shoelace sum: each edge adds the cross product of its ends, giving twice the signed
    // area. For (0,0), (10,0), (10,10), (0,0) the terms are 0, 100, 0 and 0, so the area is +50,
    // which is counter-clockwise. The wrap from last to first joins two equal points and adds
    // practically nothing.
    double twice_area = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const core::drawing::Point& a = points[i];
      const core::drawing::Point& b = points[(i + 1) % points.size()];
      twice_area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    clockwise.push_back(twice_area * 0.5 < 0.0);
  }
  // Looks for two neighbours that differ, which exist exactly when the list holds both
  // orientations. In that case climb_shown stays at the setting, as no single direction fits.
  if (clockwise.size() > 1 && std::adjacent_find(clockwise.begin(), clockwise.end(), std::not_equal_to<>()) !=
                                  clockwise.end()) {
    view.mixed = true;
    return view;
  }
  // All orientations agree here, so the first speaks for the rest. Clockwise with Climb and
  // counter-clockwise with Conventional both show climb; the other two pairings do not.
  if (!clockwise.empty()) view.climb_shown = clockwise.front() == climb;
  return view;
}

// Each pick is taken out of its slot as it is read, so it is applied in one frame and later edits
// are not overwritten. The three tools are independent, and several can arrive in the same frame.
void take_pending_picks(UiMemory& memory, PanelFrameState& state, ToolpathMap& store, RecentToolsBook& book) {
  const core_types::units::Unit unit =
      state.project != nullptr ? state.project->unit : core_types::units::Unit::Millimeter;
  const bool inch = unit == core_types::units::Unit::Inch;

  if (std::optional<tool_library::LibraryTool> pick = take_pick(memory, slots::selected_tool, inch, book)) {
    apply_database_tool_to_sidebar(state.tool, *pick, inch);
    // The frame holds the tool twice, on its own and inside its toolpath; both must change
    // together.
    state.toolpath.tool = state.tool;
    if (state.edited_name) {
      // The edited name may no longer be in the store. The pick then stays in the frame and no
      // entry is created.
      if (auto it = store.find(*state.edited_name); it != store.end()) {
        // The entry is copied, changed and assigned back through value(), the iterator's writable
        // access, which leaves its key and its place in the cut order alone.
        Toolpath changed = it->second;
        changed.tool = state.tool;
        it.value() = std::move(changed);
      }
    } else {
      // A new toolpath has no entry in the store yet, so the temps of this panel carry its tool
      // over to the next frame.
      write_tool_group(memory, state.panel, state.tool);
    }
    set_temp<bool>(memory, state.panel, Temp::tool_changed, true);
  }
  if (std::optional<tool_library::LibraryTool> pick =
          take_pick(memory, slots::selected_roughing_tool, inch, book)) {
    apply_database_tool_to_sidebar(state.pocket_roughing_tool, *pick, inch);
    // Unlike the main pick, a roughing pick is not written to the store here, even while editing;
    // the flag is what tells of the change.
    set_temp<bool>(memory, state.panel, Temp::pocket_roughing_changed, true);
  }
  if (std::optional<tool_library::LibraryTool> pick =
          take_pick(memory, slots::selected_clearance_tool, inch, book)) {
    // The slot number is read only together with a pick; taking it earlier would lose it for a
    // pick that comes later.
    const std::size_t slot = take_clearance_tool_slot(memory);
    // A null target means the slot has no place, for example slot 3 when there are already two
    // extra tools. The pick is used up all the same.
    if (ToolInfo* target = clearance_pick_target(state.toolpath, slot, unit)) {
      apply_database_tool_to_sidebar(*target, *pick, inch);
    }
  }
}

namespace {

std::string unit_of(bool imperial) { return imperial ? "in" : "mm"; }
std::string feed_unit_of(bool imperial) { return imperial ? "in/min" : "mm/min"; }
// An inch is 25.4 mm, so inch values need the extra decimal to stay about as fine as millimetres.
int decimals_of(bool imperial) { return imperial ? 4 : 3; }

std::string length_line(std::string_view label, float value, bool imperial) {
  return std::string(label) + ": " + fixed_text(value, decimals_of(imperial)) + " " + unit_of(imperial);
}

std::string feed_line(std::string_view label, float value, bool imperial) {
  return std::string(label) + ": " + fixed_text(value, decimals_of(imperial)) + " " + feed_unit_of(imperial);
}

std::string_view type_name(ToolType type) {
  switch (type) {
    case ToolType::end_mill: return "End Mill";
    case ToolType::ball_nose: return "Ball Nose";
    case ToolType::v_bit: return "V-Bit";
    case ToolType::tapered_ball_nose: return "Tapered Ball Nose";
    case ToolType::drill: return "Drill";
  }
  return "End Mill";
}

}  // namespace

// Reads the display values, so the lines appear in the tool's own unit, whatever unit the project
// has.
std::vector<std::string> tool_detail_lines(const ToolInfo& tool, bool vcarve_kind, bool drill_kind) {
  const bool in = tool.display_is_imperial;
  // Goes by type and kind and, unlike tool_is_v_shaped, not by the name.
  const bool v_shaped =
      vcarve_kind || tool.tool_type == ToolType::v_bit || tool.tool_type == ToolType::tapered_ball_nose;
  // A drilling toolpath treats any tool as a drill, while a drill bit on a V-carve still gets the
  // ordinary milling lines. For a peck the step-down value is shown as the peck depth, and
  // step-over and feed rate are left out.
  const bool peck = drill_kind || (tool.tool_type == ToolType::drill && !vcarve_kind);
  std::vector<std::string> lines;
  lines.push_back("Type: " + std::string(type_name(tool.tool_type)));
  lines.push_back("Diameter: \u00d8" + fixed_text(tool.display_diameter, decimals_of(in)) + " " + unit_of(in));
  if (v_shaped) {
    lines.push_back("Included Angle: " + fixed_text(tool.display_included_angle_deg, 1) + "\u00b0");
    lines.push_back(length_line("Tip Diameter", tool.display_tip_diameter, in));
  }
  lines.push_back(length_line(peck ? "Peck Depth" : "Step Down", tool.display_step_down, in));
  if (!peck) {
    lines.push_back(length_line("Step Over", tool.display_step_over, in));
    if (v_shaped) lines.push_back(length_line("Clearance Step Over", tool.display_clearance_step_over, in));
    lines.push_back(feed_line("Feed Rate", tool.display_feed_rate, in));
  }
  lines.push_back(feed_line("Plunge Rate", tool.display_plunge_rate, in));
  return lines;
}

// The short form does not look at the tool type: a drill reads "Step Down" here too, and a V-bit
// shows no angle.
std::vector<std::string> short_tool_detail_lines(const ToolInfo& tool) {
  const bool in = tool.display_is_imperial;
  return {"Diameter: \u00d8" + fixed_text(tool.display_diameter, decimals_of(in)) + " " + unit_of(in),
          length_line("Step Down", tool.display_step_down, in), length_line("Step Over", tool.display_step_over, in),
          feed_line("Feed Rate", tool.display_feed_rate, in), feed_line("Plunge Rate", tool.display_plunge_rate, in)};
}

// The unit follows the number without a space, as in "6.000mm", unlike the detail lines.
std::string text_tool_warning(float diameter, int decimals, std::string_view unit_label) {
  return "Tool diameter " + fixed_text(diameter, decimals) + std::string(unit_label) + " may be too large";
}

}  // namespace app::toolpath_panel
