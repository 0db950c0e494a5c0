/*
 * Reads program text line by line for the export steps, without changing the caller's text.
 * Comment stripping builds a new string, the search for the first X and Y stops at the line that
 * answers it, and the dedup key is a view into the line passed in, valid only as long as that
 * line's text.
 */
#include "core/gcode/saving/program_text.hpp"

#include <optional>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/work_limits.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace white_space = post_processor::white_space;

std::string strip_gcode_comments(std::string_view text) {
  // Without a parenthesis or a carriage return, no line changes: the lines
  // joined again are the text without a closing line feed.
  if (text.find('(') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    // Just one line feed goes: "G0 X1\n\n" keeps its blank last line and becomes "G0 X1\n".
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  bool first = true;
  program_reader::for_each_line(text, [&](std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = white_space::trim(line);
    if (!trimmed.empty() && trimmed.front() == '(' && trimmed.back() == ')' &&
        !trimmed.starts_with(work_limits::kSkippedPrefix) && !trimmed.starts_with(body_warnings::kWarningPrefix)) {
      return;
    }
    // A flag, not out.empty(), decides this: after a blank first line out is still empty, yet the
    // line feed is due.
    if (!first) out += '\n';
    out += line;
    first = false;
  });
  return out;
}

std::optional<std::pair<float, float>> first_cut_xy(std::string_view text) {
  std::optional<std::pair<float, float>> found;
  program_reader::for_each_line_while(text, [&](std::string_view line) {
    // Fresh for each line, so an X and a Y from different lines never pair up.
    std::optional<float> x, y;
    program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
      // An unreadable word leaves x empty, so in "G1 Xa X3 Y4" the later X3 counts.
      if (w.letter == 'X' && !x) x = w.read_float();
      if (w.letter == 'Y' && !y) y = w.read_float();
    });
    if (x && y) found = std::pair{*x, *y};
    return !found.has_value();
  });
  return found;
}

std::string_view gcode_line_payload_for_dedup(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  line = white_space::trim(line);
  // A line number opening the line: "N" and digits.
  std::optional<std::string_view> number;
  bool first = true;
  program_reader::for_each_token(line, [&](const program_reader::Token& t) {
    if (first && t.kind == program_reader::TokenKind::Word && t.word.letter == 'N' &&
        t.word.number.find_first_not_of("0123456789") == std::string_view::npos) {
      number = t.written;
    }
    first = false;
  });
  // The line was trimmed before, so the number starts at its first character and its length can be
  // cut from the front.
  if (number) return white_space::trim(line.substr(number->size()));
  return line;
}

}  // namespace core::gcode::format_toolpaths_for_saving
