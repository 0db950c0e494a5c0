/*
 * Cuts at the first ";" before looking at parentheses, so one inside a bracketed comment ends the
 * line too.
 */
#include "core/gcode/line_comments.hpp"

#include "core/gcode/gcode_text.hpp"

namespace core::gcode::line_comments {

std::string strip_comments(std::string_view line) {
  const std::size_t semicolon = line.find(';');
  if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
  std::string out;
  out.reserve(line.size());
  // An unclosed "(" keeps this above 0 and drops the rest.
  std::size_t depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return std::string(core::gcode::text::trim(out));
}

}  // namespace core::gcode::line_comments
