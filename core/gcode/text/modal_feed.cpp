#include "core/gcode/text/modal_feed.hpp"

#include <cmath>
#include <optional>

#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::modal_feed {

namespace {

namespace scan = program_reader::scan;
using core_types::blank_text::trim;

bool passes_through(std::string_view content) { return content.empty() || content.front() == '('; }

// Appends the line, without its F word when that repeats the feed in
// force; `feed` follows the F words of motion lines. `trimmed` is the line
// trimmed, `content` that without its line number.
void append_without_repeated_feed(std::string& out, std::string_view line, std::string_view trimmed,
                                  std::string_view content, std::optional<float>& feed) {
  if (passes_through(content) || !scan::starts_with_motion(content)) {
    out += line;
    return;
  }
  auto word = scan::last_feed_word(content);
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
    before = core_types::blank_text::trim_end(before);
    std::string_view after = content.substr(word->end);
    after = core_types::blank_text::trim_start(after);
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
  append_without_repeated_feed(out, line, trimmed, scan::without_block_number(trimmed), feed);
}

// The line as compaction leaves it, appended to `out` without a line feed;
// false, with nothing appended, when it repeats the rapid height in force.
// `trimmed` is the line trimmed, `content` that without its line number.
bool compact_line(std::string& out, std::string_view line, std::string_view trimmed, std::string_view content,
                  CompactionState& state) {
  if (!passes_through(content)) {
    const std::optional<double> z = scan::rapid_to_height(content);
    if (z && state.last_rapid_z && std::fabs(*z - *state.last_rapid_z) < 0.0001) return false;
    state.last_rapid_z = z;
  }
  append_without_repeated_feed(out, line, trimmed, content, state.feed);
  return true;
}

}  // namespace

std::string_view without_line_number(std::string_view line) { return scan::without_block_number(line); }

std::string strip_redundant_modal_feed_rates(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  std::optional<float> feed;
  scan::for_each_line(text, [&](const scan::Line& line) {
    if (line.begin > 0) out += '\n';
    append_without_repeated_feed(out, scan::without_carriage_returns(line.text), feed);
  });
  if (!text.empty() && text.back() == '\n') out += '\n';
  return out;
}

std::string compact_posted_motion(std::string_view text) {
  // One pass: a repeated rapid to the same height is dropped, then the
  // line kept loses a repeated feed, as strip_redundant_modal_feed_rates
  // would take it from the kept lines.
  std::string out;
  out.reserve(text.size() + 1);
  CompactionState state;
  scan::for_each_line(text, [&](const scan::Line& line) {
    append_compacted_line(out, scan::without_carriage_returns(line.text), state);
  });
  // Lines are joined by line feeds, with a final one only where the text
  // had it.
  if (!out.empty() && (text.empty() || text.back() != '\n')) out.pop_back();
  return out;
}

bool append_compacted_line(std::string& out, std::string_view line, CompactionState& state) {
  const std::string_view trimmed = trim(line);
  if (!compact_line(out, line, trimmed, scan::without_block_number(trimmed), state)) return false;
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
  scan::for_each_line(body, [&](const scan::Line& line) {
    const std::string_view trimmed = trim(line.text);
    if (trimmed.empty()) return;
    const std::uint32_t place = compacted.lines++;
    const std::string_view content = numbered ? trimmed : scan::without_block_number(trimmed);
    const bool sets_feed =
        in_head && !passes_through(content) && scan::starts_with_motion(content) && scan::last_feed_word(content);
    if (compact_line(compacted.tail, trimmed, trimmed, content, state)) {
      compacted.tail += '\n';
      if (numbered && !in_head) compacted.tail_places.push_back(place);
    }
    if (sets_feed) {
      in_head = false;
      compacted.head_size = line.next;
      compacted.tail.clear();
    }
  });
  if (in_head) {
    compacted.head_size = body.size();
    compacted.tail.clear();
  } else {
    compacted.state_after = state;
  }
  return compacted;
}

}  // namespace core::gcode::modal_feed
