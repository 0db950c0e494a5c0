#pragma once
// Things a generator left out of a body that still cuts: the comment line
// that says so, how the export finds such lines again (to list them as
// warnings with the saved program) and how it takes them out before the
// program is posted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::body_warnings {

// Opens every warning line.
inline constexpr std::string_view kWarningPrefix = "(Warning: ";

// "(Warning: {text})\n", the text cleaned so that it cannot end the comment
// early.
std::string warning_line(std::string_view text);

// The warning line for rest machining left out of the pocket of the shape
// (named when a name is given) for the reason given.
std::string rest_machining_left_out_line(const std::optional<std::string>& shape_name, std::string_view reason);

// How a warning names a shape: "Shape "{name}"", or "A shape without a
// name" for a shape without one.
std::string shape_reference(std::string_view shape_name);

// The warning lines for what a writer left out of one shape's body, found
// by the comments it wrote there ("(Profile skipped — tool too large for
// this circle)" and the like): one line for each distinct reason, in the
// order written, "Shape "{name}" skipped: {reason}." Empty when nothing was
// left out.
std::string skipped_shape_lines(std::string_view shape_body, std::string_view shape_name);

// The texts of the body's warning lines (leading blanks allowed), in order.
std::vector<std::string> warnings_of(std::string_view body);

// The body without its warning lines; every other line as it was.
std::string without_warning_lines(std::string_view body);

}  // namespace core::gcode::body_warnings
