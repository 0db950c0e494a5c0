#pragma once
// The V-carve program of one stored toolpath: the tool checks, the depth
// (planned from the widest region when Restrict depth is off), the region
// plan, the header and simulator lines, the clearance end mill (with the
// chain of larger mills that cut before it), the carving of every region and
// of the raised regions in travel order, air-cut removal against simulated
// stock and merged feed moves; the entry that guards it against faults and
// ramps its plunges; and the small questions the settings panel and the
// generation service ask of a selection.
//
// Problems become whole comment lines of the body, never error values. A
// body that begins (after white space) with "(Cannot cut: " or "(V-carve
// generation failed" is a failure note.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve {

// The depth of the clearance end mill's pocket.
struct ClearanceFloor {
  enum class Kind {
    Auto,     // the carve's floor depth
    Fixed,    // `depth`
    AutoRaw,  // as Auto, and the body keeps its air cuts and unmerged moves
  };
  Kind kind = Kind::Auto;
  float depth = 0.0f;  // Fixed only

  static ClearanceFloor automatic() { return {}; }
  static ClearanceFloor fixed(float depth) { return {Kind::Fixed, depth}; }
  static ClearanceFloor automatic_raw() { return {Kind::AutoRaw, 0.0f}; }
};

// The notes of a refused carve, each a whole line.
inline constexpr std::string_view kNoAngleNote = "(V-carve requires a V-bit with included angle)\n";
inline constexpr std::string_view kAngleTooWideNote =
    "(V-carve requires a V-bit included angle below 180\xC2\xB0)\n";
inline constexpr std::string_view kNoRegionsNote = "(V-carve: no closed regions in selection)\n";
inline constexpr std::string_view kGenerationFailedPrefix = "(V-carve generation failed";
inline constexpr std::string_view kCannotCutPrefix = "(Cannot cut: ";
inline constexpr std::string_view kTaperedBallInlayReason =
    "A V-bit inlay needs a V-bit. A tapered ball nose's round tip can't cut the sharp grooves and ridges that let "
    "the pocket and plug fit together.";

// The body of a V-carve toolpath (empty for other kinds or no selection).
// Runs at the unit's precision multiplier and restores the caller's. A fault
// inside unwinds to the caller.
std::string emit_vcarve_program(const core::project_store::Toolpath& toolpath,
                                std::span<const core::drawing::Shape> shapes, bool inch, VCarveEmitQuality quality,
                                ClearanceFloor floor, float safe_z);

// The entry of the generation service and of export: the program (or an
// inlay's) under the fault guard, a fault becoming the failure line, then
// the plunges ramped at Fine quality when the toolpath asks for ramps.
std::string generate_vcarve_gcode_with_quality(const core::project_store::Toolpath& toolpath,
                                               std::span<const core::drawing::Shape> shapes, bool inch,
                                               VCarveEmitQuality quality, float safe_z);
std::string generate_vcarve_gcode(const core::project_store::Toolpath& toolpath,
                                  std::span<const core::drawing::Shape> shapes, bool inch, float safe_z);

// The lines the program writes for the selected shapes the carve leaves
// out (each a skip comment with its warning line), found by planning the
// regions alone: what the carve skips can be told before it is made. Empty
// for other kinds and for carves refused before planning.
std::string vcarve_left_out_lines(const core::project_store::Toolpath& toolpath,
                                  std::span<const core::drawing::Shape> shapes, bool inch);

// The finish depth the carve works to: the stored one with Restrict depth
// on; otherwise |start| + the planned depth, negative when the stored finish
// is negative and the start is not positive. The stored one when nothing
// can be planned.
float vcarve_finish_depth(const core::project_store::Toolpath& toolpath,
                          std::span<const core::drawing::Shape> shapes, bool inch);

// How far a ramp may run: the stored distance when set; otherwise 10 mm, or
// 0.4 in for inches, where a stored 10 (the millimetre default) also means
// 0.4 in.
float vcarve_ramp_distance(const core::project_store::Toolpath& toolpath, bool inch);
// The same rule for a stored distance (0 when none is stored).
float ramp_distance_or_default(float stored, bool inch);

// What the depth plan needs of a V-bit.
struct VBitDescription {
  float tip_radius = 0.0f;  // half the tip diameter
  float included_angle_deg = 0.0f;
  bool tapered_ball = false;
};

// Whether the tool is a tapered ball nose: marked ball nose, with a cone, and
// not named like an end mill.
bool is_tapered_ball(const core::project_store::ToolInfo& tool);
VBitDescription describe_vbit(const core::project_store::ToolInfo& tool);

// Why the V-bit (or tapered ball nose) cannot be cut with when its tip is as
// wide as the tool or wider, in the tool settings' own words; none when the
// tip is narrower or the tool has no diameter above 0 to compare it with.
std::optional<std::string> tip_too_wide_reason(const core::project_store::ToolInfo& tool);

// How deep (positive, project units) the V-bit sinks where the selection is
// widest: the largest inscribed radius of the planned regions, capped at half
// the tool diameter (for normal regions only without `max`), turned into a
// depth. None for no selection, an unusable angle or nothing to carve.
std::optional<float> planned_depth(std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::uint64_t> indices, bool inch, const VBitDescription& vbit,
                                   bool max, float tool_diameter);
// The depth where the valleys meet, as the settings panel shows it.
std::optional<float> planned_max_depth(std::span<const core::drawing::Shape> shapes,
                                       std::span<const std::uint64_t> indices, bool inch,
                                       const VBitDescription& vbit, float tool_diameter);

// "(Cannot cut: {reason})\n" with the reason's parentheses blanked and its
// white space collapsed.
std::string cannot_cut_note(std::string_view reason);

// Questions of the region plan, each planned at the unit's precision.
bool vcarve_clears_in_rows(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                           bool inch, bool ask);
bool selection_is_raised_only(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                              bool inch);
bool clearance_mill_saves_time(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> indices,
                               bool inch, bool restrict_depth);

// Whether the body is a failure note.
bool vcarve_generation_failed(std::string_view text);
// The user's sentence for a failure note: the cannot-cut reason with the
// toolpath's name, or the fault message for anything else.
std::string vcarve_generation_failed_message(std::string_view toolpath_name, std::string_view text);

// "(V-carve generation failed: {message})\n" with the message's parentheses,
// carriage returns and line feeds blanked.
std::string generation_failed_line(std::string_view message);

}  // namespace core::gcode::vcarve
