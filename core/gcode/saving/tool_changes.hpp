#pragma once
// Which cutters a saved program uses, their tool numbers across one job, and
// the lines that change from one cutter to the next, with an automatic tool
// changer or by hand (spindle off, a message for the operator, a pause).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::format_toolpaths_for_saving {

using project_store::ToolInfo;
using project_store::Toolpath;

// One cutter of one toolpath with its number in the job. `tool` points into
// the toolpath it came from, which must outlive the plan.
struct PlannedCutter {
  const ToolInfo* tool = nullptr;
  std::uint32_t tool_number = 0;
};

// One list of planned cutters per toolpath, in toolpath order.
using CutterPlan = std::vector<std::vector<PlannedCutter>>;

// The change from a V-carve's clearance end mill to its V-bit inside one body.
struct VbitChange {
  std::string name;
  std::uint32_t tool_number = 0;
  std::uint32_t spindle_speed = 0;
  bool operator==(const VbitChange&) const = default;
};

// A change to the cutter that cuts next; `start_xy` is where that cut begins.
struct ToolChange {
  std::string name;
  std::uint32_t tool_number = 0;
  std::uint32_t spindle_speed = 0;
  std::optional<std::pair<float, float>> start_xy;
};

// Two cutters are the same tool when their names are equal and their
// diameters equal bit for bit; nothing else of the record counts.
bool same_tool(const ToolInfo& a, const ToolInfo& b);

// Whether a program that has `loaded` in the spindle goes on with `next`
// without a tool change: the same number and the same tool.
bool same_loaded_cutter(const PlannedCutter& loaded, const PlannedCutter& next);

// A stored spindle speed as a whole number of revolutions per minute:
// truncated, 0 for negative values and not-a-number, at most 4294967295.
std::uint32_t whole_spindle_speed(float speed);

// The cutters a toolpath's settings ask for, in cut order: the one tool of a
// milling, drilling or fluting toolpath; for a V-carve the clearance end mill
// (when its pass is on and the tool present) and then the V-bit if the carve
// is on, otherwise the V-bit alone; none for a laser. Tool numbers are
// planned over these.
std::vector<const ToolInfo*> spindle_cutters(const Toolpath& toolpath);

// Whether the clearance end mill of a V-carve body has nothing to cut: the
// marker where the V-bit takes over comes before any feed move. False for a
// body without that marker (blank, a failure note, a clearance pass alone,
// or a body older than the marker), which does not tell. Reads no further
// than the first feed move or the marker.
bool clearance_pass_is_idle(std::string_view body);

// The clearance end mill of a V-carve that carves after it, when the body
// the toolpath carries shows that its pass has no cutting move; none
// otherwise. Such a mill is never loaded.
const ToolInfo* idle_clearance_tool(const Toolpath& toolpath);

// The cutters the toolpath's program loads, in cut order: those of
// spindle_cutters without an idle clearance end mill. Tool changes, the
// first tool, the count of tools and the checks of feeds and speeds follow
// these.
std::vector<const ToolInfo*> used_spindle_cutters(const Toolpath& toolpath);

// One number per cutter, in order. A number stored with the tool is kept
// (even when another tool has it too); the others reuse the number of the
// same tool met earlier, or take the lowest number from 1 on that no stored
// number and no earlier assignment holds.
std::vector<std::uint32_t> plan_tool_numbers(std::span<const ToolInfo* const> cutters);

// The used cutters of all toolpaths, handed back per toolpath, numbered
// together over the cutters the settings ask for, so that leaving an idle
// end mill out moves no other tool's number.
CutterPlan planned_spindle_cutters(std::span<const Toolpath> toolpaths);

// One number per toolpath from the main tools alone (a V-carve's V-bit, never
// its clearance end mill), 0 for a toolpath without a tool. The summary shows
// these; an export may number a V-carve's cutters differently.
std::vector<std::uint32_t> assign_tool_numbers(std::span<const Toolpath> toolpaths);

// Whether the used cutters of the toolpaths are not all the same tool.
bool uses_multiple_tools(std::span<const Toolpath> toolpaths);

// The V-bit change of one toolpath's planned cutters: its second cutter,
// unless it has fewer than two or the second is the first one again.
std::optional<VbitChange> vbit_change_for_cutters(std::span<const PlannedCutter> cutters);

// The operator's line of a change by hand: "Tool 2: load 6mm flat, set Z
// zero, then resume" in the definition's comment form, or none when
// comments are off. Brackets and semicolons are taken out of the name and
// the rest is cleaned for the comment (comment_text.hpp), so line breaks
// become blanks and the message stays one line.
std::optional<std::string> manual_tool_change_message(post_processor::types::CommentStyle style,
                                                      std::uint32_t tool_number, std::string_view tool_name);

// The lines of a tool change, without line feeds: spindle off, the
// definition's retract lines, the change itself (its tool change command, or
// message, pause and T word), a rapid to the start point when there were
// retract lines, the length offset, a rapid to safe Z, spindle on and the
// spin-up dwell. Lengths have `decimals` digits.
std::vector<std::string> tool_change_lines(const post_processor::types::PostProcessor& post,
                                           std::uint64_t decimals, const ToolChange& change, float safe_z);

}  // namespace core::gcode::format_toolpaths_for_saving
