#include "core/gcode/saving/program_text.hpp"

#include <charconv>

#include "core/gcode/gcode_text.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/body_warnings.hpp"
#include "core/gcode/work_limits.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace white_space = post_processor::white_space;

namespace {

// Calls `each` with every line of `text` (split at line feeds, one carriage
// return before the feed removed) until it returns true; a final empty
// remainder after a closing line feed is not a line.
template <class F>
void for_each_line_until(std::string_view text, F&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (each(line)) return;
    start = end + 1;
  }
}

using core::gcode::text::read_float;

std::optional<float> first_word_value(const std::vector<std::string_view>& words, char letter) {
  for (std::string_view w : words) {
    if (w.empty() || w.front() != letter) continue;
    if (auto v = read_float(w.substr(1))) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string strip_gcode_comments(std::string_view text) {
  // Without a parenthesis or a carriage return, no line changes: the lines
  // joined again are the text without a closing line feed.
  if (text.find('(') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return std::string(text);
  }
  std::string out;
  bool first = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    const std::string_view trimmed = white_space::trim(line);
    if (!trimmed.empty() && trimmed.front() == '(' && trimmed.back() == ')' &&
        !trimmed.starts_with(work_limits::kSkippedPrefix) && !trimmed.starts_with(body_warnings::kWarningPrefix)) {
      continue;
    }
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

std::optional<std::pair<float, float>> first_cut_xy(std::string_view text) {
  std::optional<std::pair<float, float>> found;
  for_each_line_until(text, [&](std::string_view line) {
    const std::size_t cut = line.find_first_of(";(");
    if (cut != std::string_view::npos) line = line.substr(0, cut);
    const auto words = white_space::split(line);
    const auto x = first_word_value(words, 'X');
    const auto y = x ? first_word_value(words, 'Y') : std::nullopt;
    if (x && y) found = std::pair{*x, *y};
    return found.has_value();
  });
  return found;
}

std::string_view gcode_line_payload_for_dedup(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  line = white_space::trim(line);
  if (line.size() >= 2 && (line[0] == 'N' || line[0] == 'n') && line[1] >= '0' && line[1] <= '9') {
    std::size_t k = 1;
    while (k < line.size() && line[k] >= '0' && line[k] <= '9') ++k;
    return white_space::trim(line.substr(k));
  }
  return line;
}

}  // namespace core::gcode::format_toolpaths_for_saving
