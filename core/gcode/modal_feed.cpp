#include "core/gcode/modal_feed.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/gcode/gcode_text.hpp"

namespace core::gcode::modal_feed {

namespace {

using core::gcode::text::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lines of the text, each without its trailing carriage returns, and
// whether the text ended with a line feed.
struct Lines {
  std::vector<std::string_view> lines;
  bool final_line_feed = false;
};

Lines split_lines(std::string_view text) {
  Lines out;
  out.final_line_feed = !text.empty() && text.back() == '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.lines.push_back(line);
    start = end + 1;
  }
  return out;
}

bool passes_through(std::string_view content) { return content.empty() || content.front() == '('; }

// G0..G3 or G00..G03 (any case) not followed by a further digit.
bool is_motion(std::string_view content) {
  if (content.empty() || (content[0] != 'G' && content[0] != 'g')) return false;
  std::size_t n = 1;
  while (n < content.size() && is_digit(content[n])) ++n;
  std::string_view number = content.substr(1, n - 1);
  if (number.size() == 2 && number[0] == '0') number.remove_prefix(1);
  return number.size() == 1 && number[0] >= '0' && number[0] <= '3';
}

struct FeedWord {
  std::size_t begin = 0;  // the F
  std::size_t end = 0;    // just after the number
  float value = 0.0f;
};

// The last F word whose number reads as a float, searching from the end.
std::optional<FeedWord> find_feed_word(std::string_view content) {
  for (std::size_t i = content.size(); i-- > 0;) {
    if (content[i] != 'F' && content[i] != 'f') continue;
    std::size_t j = i + 1;
    if (j >= content.size() || !(content[j] == '+' || content[j] == '-' || is_digit(content[j]))) continue;
    ++j;
    while (j < content.size() && (is_digit(content[j]) || content[j] == '.')) ++j;
    if (auto value = core::gcode::text::read_float(content.substr(i + 1, j - i - 1))) return FeedWord{i, j, *value};
  }
  return std::nullopt;
}

// Appends the line, without its F word when that repeats the feed in
// force; `feed` follows the F words of motion lines. `trimmed` is the line
// trimmed, `content` that without its line number.
void append_without_repeated_feed(std::string& out, std::string_view line, std::string_view trimmed,
                                  std::string_view content, std::optional<float>& feed) {
  if (passes_through(content) || !is_motion(content)) {
    out += line;
    return;
  }
  auto word = find_feed_word(content);
  if (!word) {
    out += line;
    return;
  }
  if (feed && *feed == word->value) {
    const std::string_view block = trim(trimmed.substr(0, trimmed.size() - content.size()));
    if (!block.empty()) {
      out += block;
      out += ' ';
    }
    std::string_view before = content.substr(0, word->begin);
    before = core::gcode::text::trim_end(before);
    std::string_view after = content.substr(word->end);
    after = core::gcode::text::trim_start(after);
    out += before;
    out += after;
    return;
  }
  feed = word->value;
  out += line;
}

// The same for a bare line.
void append_without_repeated_feed(std::string& out, std::string_view line, std::optional<float>& feed) {
  const std::string_view trimmed = trim(line);
  append_without_repeated_feed(out, line, trimmed, without_line_number(trimmed), feed);
}

std::string strip_lines(const Lines& input) {
  std::size_t size = input.lines.size() + 1;
  for (std::string_view line : input.lines) size += line.size();
  std::string out;
  out.reserve(size);
  std::optional<float> feed;
  for (std::size_t k = 0; k < input.lines.size(); ++k) {
    if (k > 0) out += '\n';
    append_without_repeated_feed(out, input.lines[k], feed);
  }
  if (input.final_line_feed) out += '\n';
  return out;
}

// The Z of a line whose content is exactly "G0 Z{}" (or G00, any case).
std::optional<double> rapid_to_z(std::string_view content) {
  // Either form of G0 begins "G0".
  if (content.size() < 2 || (content[0] != 'G' && content[0] != 'g') || content[1] != '0') return std::nullopt;
  std::string_view words[3];
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    i = core::gcode::text::skip_blanks(content, i);
    if (i >= content.size()) break;
    const std::size_t j = core::gcode::text::word_end(content, i);
    if (count == 2) return std::nullopt;
    words[count++] = content.substr(i, j - i);
    i = j;
  }
  if (count != 2) return std::nullopt;
  const std::string_view g = words[0];
  const bool g0 = (g.size() == 2 || (g.size() == 3 && g[1] == '0')) && (g[0] == 'G' || g[0] == 'g') && g.back() == '0';
  if (!g0) return std::nullopt;
  const std::string_view z = words[1];
  if (z.empty() || (z[0] != 'Z' && z[0] != 'z')) return std::nullopt;
  return core::gcode::text::read_double(z.substr(1));
}

// The line as compaction leaves it, appended to `out` without a line feed;
// false, with nothing appended, when it repeats the rapid height in force.
// `trimmed` is the line trimmed, `content` that without its line number.
bool compact_line(std::string& out, std::string_view line, std::string_view trimmed, std::string_view content,
                  CompactionState& state) {
  if (!passes_through(content)) {
    const std::optional<double> z = rapid_to_z(content);
    if (z && state.last_rapid_z && std::fabs(*z - *state.last_rapid_z) < 0.0001) return false;
    state.last_rapid_z = z;
  }
  append_without_repeated_feed(out, line, trimmed, content, state.feed);
  return true;
}

}  // namespace

std::string_view without_line_number(std::string_view line) {
  if (line.size() < 2 || (line[0] != 'N' && line[0] != 'n') || !is_digit(line[1])) return line;
  std::size_t i = 1;
  while (i < line.size() && is_digit(line[i])) ++i;
  i = core::gcode::text::skip_blanks(line, i);
  return line.substr(i);
}

std::string strip_redundant_modal_feed_rates(std::string_view text) { return strip_lines(split_lines(text)); }

std::string compact_posted_motion(std::string_view text) {
  // One pass: a repeated rapid to the same height is dropped, then the
  // line kept loses a repeated feed, as strip_redundant_modal_feed_rates
  // would take it from the kept lines.
  std::string out;
  out.reserve(text.size() + 1);
  CompactionState state;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    append_compacted_line(out, line, state);
  }
  // Lines are joined by line feeds, with a final one only where the text
  // had it.
  if (!out.empty() && (text.empty() || text.back() != '\n')) out.pop_back();
  return out;
}

bool append_compacted_line(std::string& out, std::string_view line, CompactionState& state) {
  const std::string_view trimmed = trim(line);
  if (!compact_line(out, line, trimmed, without_line_number(trimmed), state)) return false;
  out += '\n';
  return true;
}

CompactedBody compact_body_ahead(std::string_view body, bool numbered) {
  CompactedBody compacted;
  compacted.tail.reserve(body.size());
  CompactionState state;
  // The head ends with the first motion line that carries a feed word: it
  // sets the feed whatever it was, and as it is no rapid to a height, the
  // height in force is none after it, whatever it was.
  bool in_head = true;
  for (std::size_t start = 0; start < body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view trimmed = trim(body.substr(start, end - start));
    start = end + 1;
    if (trimmed.empty()) continue;
    const std::uint32_t place = compacted.lines++;
    const std::string_view content = numbered ? trimmed : without_line_number(trimmed);
    const bool sets_feed = in_head && !passes_through(content) && is_motion(content) && find_feed_word(content);
    if (compact_line(compacted.tail, trimmed, trimmed, content, state)) {
      compacted.tail += '\n';
      if (numbered && !in_head) compacted.tail_places.push_back(place);
    }
    if (sets_feed) {
      in_head = false;
      compacted.head_size = std::min(start, body.size());
      compacted.tail.clear();
    }
  }
  if (in_head) {
    compacted.head_size = body.size();
    compacted.tail.clear();
  } else {
    compacted.state_after = state;
  }
  return compacted;
}

}  // namespace core::gcode::modal_feed
