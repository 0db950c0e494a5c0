#pragma once
// Small readings of program text shared by the export steps: whole-line
// comments taken out, the first X and Y a body moves to, and the part of a
// line that says what it does (for dropping repeated laser lines).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core::gcode::format_toolpaths_for_saving {

// The text without lines that are one parenthesised comment (trimmed, they
// begin with "(" and end with ")"), except refusal lines ("(Skipped: ...)",
// core/gcode/text/work_limits.hpp) and warning lines ("(Warning: ...)",
// core/gcode/text/body_warnings.hpp), which the export's checks turn into issues
// and warnings.
// Carriage returns at line ends are removed; other lines, blank ones
// included, are kept as they are and joined with line feeds, with no line
// feed after the last.
std::string strip_gcode_comments(std::string_view text);

// The X and Y of the first line that has both: its first readable X and Y
// words (32-bit floats), comments left out. None when no line has both.
std::optional<std::pair<float, float>> first_cut_xy(std::string_view text);

// The line trimmed, without its line number ("N" and digits) and the blanks
// after it.
std::string_view gcode_line_payload_for_dedup(std::string_view line);

}  // namespace core::gcode::format_toolpaths_for_saving
