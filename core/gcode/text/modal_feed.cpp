#include "core/gcode/text/modal_feed.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::modal_feed {

namespace {

namespace scan = program_reader::scan;
using core_types::blank_text::trim;

bool passes_through(std::string_view content) { return content.empty() || content.front() == '('; }

// Appends the line, without its F word when that repeats the feed in
// force; `feed` follows the F words of motion lines. `trimmed` is the line
// trimmed, `content` that without its line number, `word` the last F word
// of content that is motion.
void append_without_repeated_feed(std::string& out, std::string_view line, std::string_view trimmed,
                                  std::string_view content, const std::optional<scan::FeedWord>& word,
                                  std::optional<float>& feed) {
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

// The last F word of content that is motion.
std::optional<scan::FeedWord> motion_feed_word(std::string_view content) {
  if (passes_through(content) || !scan::starts_with_motion(content)) return std::nullopt;
  return scan::last_feed_word(content);
}

// The same for a bare line.
void append_without_repeated_feed(std::string& out, std::string_view line, std::optional<float>& feed) {
  const std::string_view trimmed = trim(line);
  const std::string_view content = scan::without_block_number(trimmed);
  append_without_repeated_feed(out, line, trimmed, content, motion_feed_word(content), feed);
}

LineFacts facts_of(std::string_view content) {
  LineFacts facts;
  facts.passes = passes_through(content);
  if (facts.passes) return facts;
  facts.rapid_height = scan::rapid_to_height(content);
  facts.motion = scan::starts_with_motion(content);
  if (facts.motion) facts.feed = scan::last_feed_word(content);
  return facts;
}

// The line as compaction leaves it, appended to `out` without a line feed;
// false, with nothing appended, when it repeats the rapid height in force.
// `trimmed` is the line trimmed, `content` that without its line number,
// `facts` what its content says.
bool compact_line(std::string& out, std::string_view line, std::string_view trimmed, std::string_view content,
                  const LineFacts& facts, CompactionState& state) {
  if (!facts.passes) {
    const std::optional<double>& z = facts.rapid_height;
    if (z && state.last_rapid_z && std::fabs(*z - *state.last_rapid_z) < 0.0001) return false;
    state.last_rapid_z = z;
  }
  append_without_repeated_feed(out, line, trimmed, content, facts.feed, state.feed);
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
  const std::string_view content = scan::without_block_number(trimmed);
  if (!compact_line(out, line, trimmed, content, facts_of(content), state)) return false;
  out += '\n';
  return true;
}

BodyCompaction::BodyCompaction(bool numbered) : numbered_(numbered) {}

void BodyCompaction::reserve(std::size_t size) { compacted_.tail.reserve(size); }

void BodyCompaction::line(std::string_view line, std::size_t next) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty()) return;
  const std::string_view content = numbered_ ? trimmed : scan::without_block_number(trimmed);
  take(trimmed, content, facts_of(content), next);
}

void BodyCompaction::known_line(std::string_view line, const LineFacts& facts, std::size_t next) {
  take(line, line, facts, next);
}

void BodyCompaction::take(std::string_view trimmed, std::string_view content, const LineFacts& facts,
                          std::size_t next) {
  const std::uint32_t place = compacted_.lines++;
  // The head ends with the first motion line that carries a feed word: it
  // sets the feed whatever it was, and as it is no rapid to a height, the
  // height in force is none after it, whatever it was.
  const bool sets_feed = in_head_ && facts.feed.has_value();
  if (compact_line(compacted_.tail, trimmed, trimmed, content, facts, state_)) {
    compacted_.tail += '\n';
    if (numbered_ && !in_head_) compacted_.tail_places.push_back(place);
  }
  if (sets_feed) {
    in_head_ = false;
    compacted_.head_size = next;
    compacted_.tail.clear();
  }
}

CompactedBody BodyCompaction::finish(std::size_t size) && {
  if (in_head_) {
    compacted_.head_size = size;
    compacted_.tail.clear();
  } else {
    compacted_.state_after = state_;
  }
  return std::move(compacted_);
}

CompactedBody compact_body_ahead(std::string_view body, bool numbered) {
  BodyCompaction compaction(numbered);
  compaction.reserve(body.size());
  scan::for_each_line(body, [&](const scan::Line& line) { compaction.line(line.text, line.next); });
  return std::move(compaction).finish(body.size());
}

}  // namespace core::gcode::modal_feed
