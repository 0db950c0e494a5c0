#pragma once
// Comment removal shared by the passes that read motion back from G-code
// text (the job time estimate and the keep-out replay).

#include <string>
#include <string_view>

namespace core::gcode::line_comments {

// The line with everything from its first ";" on dropped, text in
// parentheses removed (nesting counted; a ")" outside parentheses stays) and
// white space trimmed from both ends.
std::string strip_comments(std::string_view line);

}  // namespace core::gcode::line_comments
