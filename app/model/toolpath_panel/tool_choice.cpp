/*
 * Turns library and recent tools into panel tools and carries a pick from one frame to a later one
 * through the interface memory. A pick waits in a slot until take_pick removes it, records it in
 * the recent tools and returns it as a library tool in its own unit;
 * apply_database_tool_to_sidebar then does the scaling to the project unit. For a clearance pick,
 * clearance_pick_target finds the tool to overwrite, using the slot number that
 * request_clearance_tool left in memory. The library requests share one helper that writes the
 * full set of dialog flags.
 */
#include "app/model/toolpath_panel/tool_choice.hpp"

#include <cmath>
#include <utility>

#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/tool_library/dialog_rules.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core_types/number_text.hpp"
#include "core_types/units.hpp"

namespace app::toolpath_panel {

namespace {

// The single-precision 25.4, widened, and its inverse.
constexpr double kInch = static_cast<double>(core_types::units::kMillimetresPerInch<float>);

// Multiplier that takes a length from the tool's unit to the project's. Matching units return
// exactly 1, so values pass without rounding; an inch tool in a millimetre project is multiplied
// by 25.4, and the reverse case by its inverse.
double factor_between(bool tool_imperial, bool project_imperial) {
  if (tool_imperial == project_imperial) return 1.0;
  return project_imperial ? 1.0 / kInch : kInch;
}

float f32(double value) { return static_cast<float>(value); }

double widen(float value) { return static_cast<double>(value); }

}  // namespace

void apply_database_tool_to_sidebar(toolpath_model::ToolInfo& target, const tool_library::LibraryTool& tool,
                                    bool project_is_imperial) {
  const double factor = factor_between(tool.is_imperial, project_is_imperial);
  target.name = tool.name;
  target.diameter = f32(tool.diameter * factor);
  target.feed_rate = f32(tool.feed_rate * factor);
  target.step_over = f32(tool.step_over * factor);
  target.clearance_step_over = f32(tool.clearance_step_over * factor);
  target.step_down = f32(tool.step_down * factor);
  target.plunge_rate = f32(tool.plunge_rate * factor);
  target.tip_diameter = f32(tool.tip_diameter * factor);
  // Spindle speed and angle are not lengths, so the unit factor must not touch them.
  target.spindle_speed = f32(tool.spindle_speed);
  target.included_angle_deg = f32(tool.included_angle_deg);
  target.display_diameter = f32(tool.diameter);
  target.display_feed_rate = f32(tool.feed_rate);
  target.display_step_over = f32(tool.step_over);
  target.display_clearance_step_over = f32(tool.clearance_step_over);
  target.display_step_down = f32(tool.step_down);
  target.display_plunge_rate = f32(tool.plunge_rate);
  target.display_included_angle_deg = f32(tool.included_angle_deg);
  target.display_tip_diameter = f32(tool.tip_diameter);
  target.is_imperial = project_is_imperial;
  target.display_is_imperial = tool.is_imperial;
  target.tool_number = tool.tool_number;
  target.tool_type = tool.tool_type;
}

ToolType kind_of_kept_tool(const core::project_store::ToolInfo& tool) {
  // Both values must be missing: a tool with a step over but no feed rate is not a drill. Written
  // as a negated comparison, the test also treats negative numbers and NaN as missing.
  if (!(tool.feed_rate > 0.0f) && !(tool.step_over > 0.0f)) return ToolType::drill;
  // Only the kind is taken from this conversion; the converted tool itself is discarded, so its
  // other values have no effect.
  return toolpath_model::sidebar_tool_from_core(tool, false, false, ToolType::end_mill, 1.0f).tool_type;
}

// Copies the numbers without scaling and takes the unit from the recent entry, since the tool
// inside is not asked for one. Scaling here as well would convert the tool twice once it is
// applied to the panel.
tool_library::LibraryTool library_tool_of(const RecentTool& recent) {
  const core::project_store::ToolInfo& t = recent.tool;
  tool_library::LibraryTool out;
  out.name = t.name;
  out.manufacturer = t.manufacturer;
  out.diameter = widen(t.diameter);
  out.feed_rate = widen(t.feed_rate);
  out.step_over = widen(t.step_over);
  out.clearance_step_over = widen(t.clearance_step_over);
  out.step_down = widen(t.step_down);
  out.plunge_rate = widen(t.plunge_rate);
  out.spindle_speed = widen(t.spindle_speed);
  out.is_group = t.is_group;
  out.is_imperial = recent.is_imperial;
  out.included_angle_deg = widen(t.included_angle_deg);
  out.tip_diameter = widen(t.tip_diameter);
  out.tool_number = t.tool_number;
  out.tool_type = kind_of_kept_tool(t);
  // Derived from the kind set just above, so the two fields cannot disagree.
  out.is_drill = out.tool_type == ToolType::drill;
  return out;
}

std::string fixed_text(double value, int decimals) {
  std::string out;
  // A negative number of decimals is raised to 0 before the cast, because -1 as an unsigned value
  // would ask for an enormous number of digits. If formatting fails, a dash replaces whatever was
  // written so far.
  if (!core_types::number_text::append_fixed(out, value, static_cast<std::uint64_t>(decimals < 0 ? 0 : decimals))) {
    out = "-";
  }
  return out;
}

std::string recent_diameter_text(const RecentTool& tool) {
  return fixed_text(widen(tool.tool.diameter), tool.is_imperial ? 4 : 3) + (tool.is_imperial ? " in" : " mm");
}

QuickPick recent_tools_quick_pick(std::span<const RecentTool> recent, const RecentFilter& filter,
                                  std::string_view current_name) {
  // The filters are tested in this order, so when several are set the first one wins. With none
  // set, drills are still left out: they are offered only on request.
  const auto kept = [&](ToolType kind) {
    if (filter.drills_only) return kind == ToolType::drill;
    if (filter.vbits_only) return kind == ToolType::v_bit || kind == ToolType::tapered_ball_nose;
    if (filter.end_mills_only) return kind == ToolType::end_mill || kind == ToolType::ball_nose;
    return kind != ToolType::drill;
  };
  QuickPick pick;
  for (std::size_t i = 0; i < recent.size(); ++i) {
    const RecentTool& tool = recent[i];
    if (!kept(kind_of_kept_tool(tool.tool))) continue;
    QuickPickRow row;
    // The position in the full recent list, not among the rows. If a drill comes first and an end
    // mill second, the unfiltered pick has one row with index 1.
    row.index = i;
    row.name = tool.tool.name;
    row.in_use = tool.tool.name == current_name;
    const std::string size = tool.tool.name + " (\u00d8" + recent_diameter_text(tool) + ")";
    row.hover = row.in_use ? size + " \u2014 already in use" : "Use " + size;
    pick.rows.push_back(std::move(row));
  }
  if (pick.rows.empty()) {
    // The end-mill filter has no wording of its own and shares the general text.
    pick.empty_text = filter.drills_only  ? "No recent drills"
                      : filter.vbits_only ? "No recent V-bits"
                                          : "No recent tools";
  }
  return pick;
}

void store_recent_pick(UiMemory& memory, const ui_memory::TypedId<core::project_store::ToolInfo>& slot,
                       const RecentTool& tool) {
  // The value is stored as a RecentTool under an id declared for a ToolInfo, so a reader must ask
  // for that same type; take_pick does so first.
  memory.set<RecentTool>(slot.id(), tool);
}

std::optional<tool_library::LibraryTool> take_pick(UiMemory& memory,
                                                   const ui_memory::TypedId<core::project_store::ToolInfo>& slot,
                                                   bool project_is_imperial, RecentToolsBook& book) {
  // Taking removes the pick, so it is applied once and not again in the next frame.
  std::optional<RecentTool> pick = memory.take<RecentTool>(slot.id());
  if (!pick) {
    if (std::optional<core::project_store::ToolInfo> handed = memory.take(slot)) {
      // A tool handed over by the dialog carries no unit of its own here. It is already in project
      // units, so the project's flag is attached before it enters the recent tools.
      pick = RecentTool{std::move(*handed), project_is_imperial};
    }
  }
  if (!pick) return std::nullopt;
  // The pick is a separate value, so reordering the recent list cannot change the tool returned
  // below.
  if (book.record(*pick)) book.save();
  return library_tool_of(*pick);
}

// With one smaller tool present, slot 1 returns it, and slot 2 or any higher slot appends a
// second. With two present, slot 3 gives null, which callers must check. The pointer leads into
// the toolpath, and for a smaller tool it stays valid only until that list grows or is otherwise
// reallocated.
toolpath_model::ToolInfo* clearance_pick_target(toolpath_model::Toolpath& toolpath, std::size_t slot,
                                                core_types::units::Unit unit) {
  std::vector<toolpath_model::ToolInfo>& extra = toolpath.vcarve_extra_clearance_tools;
  if (slot == 0) return &toolpath.clearance_tool;
  if (slot <= extra.size()) return &extra[slot - 1];
  if (extra.size() >= kMaxSmallerClearanceTools) return nullptr;
  extra.push_back(toolpath_model::ToolInfo::new_for_unit(unit));
  return &extra.back();
}

std::vector<SmallerToolRow> smaller_clearance_rows(const toolpath_model::Toolpath& toolpath,
                                                   std::string_view unit_label, int decimals) {
  // Starts with the main clearance tool, so the first smaller tool already has something to be
  // compared with.
  std::vector<float> known{toolpath.clearance_tool.diameter};
  std::vector<SmallerToolRow> rows;
  for (const toolpath_model::ToolInfo& tool : toolpath.vcarve_extra_clearance_tools) {
    SmallerToolRow row;
    row.name = tool.name;
    for (const float d : known) {
      // The tolerance is an absolute number in the diameters' own unit; it is not scaled between
      // inches and millimetres.
      if (std::fabs(tool.diameter - d) <= 1e-4f) {
        row.same_diameter_warning = "Another clearance tool is also \u00d8" + fixed_text(widen(tool.diameter), decimals) +
                                    std::string(unit_label) +
                                    ", so this one would have nothing left to clear. It is left out when you save.";
        // One match is enough, since a row holds a single warning.
        break;
      }
    }
    // Added after the comparison, or the tool would match itself. Tools that drew a warning are
    // added too: with a clearance tool of 6 and smaller tools of 3, 3 and 6, the second and third
    // rows warn.
    known.push_back(tool.diameter);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool can_add_smaller_clearance_tool(const toolpath_model::Toolpath& toolpath) {
  // The same limit as in clearance_pick_target, so a tool is offered exactly while a further slot
  // can still be filled.
  return toolpath.vcarve_extra_clearance_tools.size() < kMaxSmallerClearanceTools;
}

namespace {

// Writes every purpose flag, including the false ones, because the values persist in memory and a
// flag from an earlier request would otherwise still apply.
void open_library(UiMemory& memory, bool drill, bool vcarve, bool clearance, bool roughing, std::string name,
                  bool imperial) {
  memory.set(slots::show_tool_library_dialog, true);
  memory.set(slots::tool_dialog_from_toolpath, true);
  memory.set(slots::tool_dialog_for_drill, drill);
  memory.set(slots::tool_dialog_for_vcarve, vcarve);
  memory.set(slots::tool_dialog_for_clearance, clearance);
  memory.set(slots::tool_dialog_for_roughing, roughing);
  memory.set(slots::tool_dialog_preselect,
                                          tool_library::ToolPreselect{std::move(name), imperial});
}

}  // namespace

void request_clearance_tool(UiMemory& memory, std::size_t slot, std::string_view preselect_name,
                            bool preselect_imperial) {
  // The dialog flags say only that a clearance tool is wanted. The slot number is kept apart so
  // that the later pick can be matched to the right tool.
  memory.set(slots::clearance_tool_slot, slot);
  open_library(memory, false, false, true, false, std::string(preselect_name), preselect_imperial);
}

// The clearance flag is fixed to false and the stored clearance slot is left as it was, so that
// slot has meaning only for a clearance request.
void request_tool_library(UiMemory& memory, const LibraryRequest& request) {
  open_library(memory, request.for_drill, request.for_vcarve, false, request.for_roughing, request.preselect_name,
               request.preselect_imperial);
}

}  // namespace app::toolpath_panel
