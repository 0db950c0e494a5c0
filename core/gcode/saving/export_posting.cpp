#include "core/gcode/saving/export_posting.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/passes/plunge_height.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader_scan.hpp"
#include "core_types/blank_text.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace scan = program_reader::scan;
using post_processor::motion_transform::BodyRewriter;

// The digits of the words of one line as the plunge height reads them.
class LineDigits {
 public:
  static constexpr std::size_t kMost = 12;

  void clear() { count_ = 0; }
  std::size_t count() const { return count_; }
  void add(std::string_view digits) {
    if (count_ < kMost) digits_[count_] = digits;
    ++count_;
  }
  // Where a reader puts the digits itself, and the count it sets.
  std::span<std::string_view> room() { return digits_; }
  std::size_t& count_slot() { return count_; }

  // Whether the words of `content` split at blanks are the words read, each
  // its letter and its digits: every digit run lies in the line right after
  // its letter, and only blanks, at least one, stand between words. If so,
  // the first count() of `words` are those words and `code` is the line
  // from its first word to its last.
  bool split_at_blanks(std::string_view content, std::array<std::string_view, kMost>& words,
                       std::string_view& code) const {
    if (count_ == 0 || count_ > kMost) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(content.data());
    const auto end = begin + content.size();
    std::size_t previous_end = 0;
    for (std::size_t k = 0; k < count_; ++k) {
      const std::string_view digits = digits_[k];
      const auto at = reinterpret_cast<std::uintptr_t>(digits.data());
      if (at <= begin || at + digits.size() > end) return false;  // gathered across blanks
      const std::size_t letter = at - begin - 1;
      // Most words follow the one before after a single space.
      const bool one_space = k > 0 && letter == previous_end + 1 && content[previous_end] == ' ';
      if (!one_space) {
        if (k > 0 && letter == previous_end) return false;  // packed words
        if (core_types::blank_text::skip_blanks(content, previous_end) != letter) return false;
      }
      words[k] = std::string_view(content.data() + letter, digits.size() + 1);  // within the line, checked above
      previous_end = letter + digits.size() + 1;
    }
    if (previous_end != content.size() &&
        core_types::blank_text::skip_blanks(content, previous_end) != content.size()) {
      return false;
    }
    const std::size_t first = static_cast<std::size_t>(words[0].data() - content.data());
    code = std::string_view(content.data() + first, previous_end - first);  // first <= previous_end <= size
    return true;
  }

 private:
  std::array<std::string_view, kMost> digits_;
  std::size_t count_ = 0;
};

// What a straight move written with a command says to compaction beyond
// its words: `plain` when it begins with "G" and holds no blank and no F,
// so that the line is its own trimmed content, is no rapid to a height once
// it has two words, and has no F word but its own; `motion` whether it
// begins with a motion command (the letter after the command ends its
// digits).
struct CommandFacts {
  bool plain = false;
  bool motion = false;
};

CommandFacts command_facts(std::string_view command) {
  CommandFacts facts;
  facts.plain = !command.empty() && (command[0] == 'G' || command[0] == 'g') &&
                std::all_of(command.begin(), command.end(), [](char c) {
                  return static_cast<unsigned char>(c) - 0x21u < 0x5Eu && c != 'F' && c != 'f';
                });
  facts.motion = scan::starts_with_motion(command);
  return facts;
}

// Compacts what the rewrite has just written from `mark` on. With a change
// message, a line that is the pause waits for the next line, which tells
// whether the message goes in front of it.
class WrittenCompaction {
 public:
  WrittenCompaction(const post_processor::types::PostProcessor& post, bool numbered, const ChangeMessage* change)
      : rapid_(command_facts(post.commands.rapid)), linear_(command_facts(post.commands.linear)),
        change_(change), compaction_(numbered) {}

  void reserve(std::size_t size) { compaction_.reserve(size); }

  void written(const BodyRewriter& rewriter, std::string& posted, std::size_t mark) {
    const std::optional<post_processor::motion_transform::WrittenMove>& move = rewriter.written_move();
    const CommandFacts* command = move ? (move->rapid ? &rapid_ : &linear_) : nullptr;
    if (command && command->plain && posted.size() > mark) {
      // The line just written, without its line feed (posted.size() > mark).
      const std::string_view line(posted.data() + mark, posted.size() - 1 - mark);
      if (!change_ || !stands_for_change(line)) {
        std::string_view moved = line;
        if (pause_) {
          mark += take_pause(posted, false);
          moved = std::string_view(posted).substr(mark, posted.size() - 1 - mark);
        }
        modal_feed::LineFacts facts;
        facts.motion = command->motion;
        if (move->words < 2) facts.rapid_height = scan::rapid_to_height(moved);
        if (facts.motion && move->feed) facts.feed = scan::last_feed_word(moved);
        compaction_.known_line(moved, facts, posted.size());
        return;
      }
    }
    for (std::size_t begin = mark; begin < posted.size();) {
      const std::size_t feed = posted.find('\n', begin);
      const std::size_t next = feed == std::string::npos ? posted.size() : feed + 1;
      const std::size_t shift = take(posted, begin, next);
      begin = next + shift;
    }
  }

  modal_feed::CompactedBody finish(std::string& posted) && {
    if (pause_) take_pause(posted, false);
    return std::move(compaction_).finish(posted.size());
  }

 private:
  bool stands_for_change(std::string_view line) const {
    const std::string_view trimmed = post_processor::white_space::trim(line);
    return trimmed == change_->stop || trimmed == change_->t_word;
  }

  // Takes the line from `begin` to `next`; returns how far the message put
  // in front of a waiting pause moved it.
  std::size_t take(std::string& posted, std::size_t begin, std::size_t next) {
    std::size_t shift = 0;
    if (change_) {
      const std::string_view line = std::string_view(posted).substr(begin, next - begin);
      const std::string_view trimmed = post_processor::white_space::trim(scan::without_final_carriage_return(
          line.ends_with('\n') ? line.substr(0, line.size() - 1) : line));
      const bool tool_number = trimmed == change_->t_word;
      const bool pause = trimmed == change_->stop;
      if (pause_) shift = take_pause(posted, tool_number);
      if (pause) {
        pause_ = begin + shift;
        pause_next_ = next + shift;
        return shift;
      }
    }
    const std::string_view line = std::string_view(posted).substr(begin + shift, next - begin);
    compaction_.line(line.ends_with('\n') ? line.substr(0, line.size() - 1) : line, next + shift);
    return shift;
  }

  // Takes the waiting pause, with the message in front when `message`;
  // returns the length of what was put in front.
  std::size_t take_pause(std::string& posted, bool message) {
    std::size_t begin = *pause_;
    std::size_t next = pause_next_;
    pause_.reset();
    std::size_t shift = 0;
    if (message) {
      posted.insert(begin, change_->message + '\n');
      shift = change_->message.size() + 1;
      compaction_.line(change_->message, begin + shift);
      begin += shift;
      next += shift;
    }
    const std::string_view line = std::string_view(posted).substr(begin, next - begin);
    compaction_.line(line.ends_with('\n') ? line.substr(0, line.size() - 1) : line, next);
    return shift;
  }

  CommandFacts rapid_;
  CommandFacts linear_;
  const ChangeMessage* change_;
  std::optional<std::size_t> pause_;  // where a pause waits for the next line
  std::size_t pause_next_ = 0;
  modal_feed::BodyCompaction compaction_;
};

// One reading of the body; false when a line falls outside the plunge
// height's subset after a rapid was put in, so that the body has to be
// read again without them.
bool read_once(std::string_view body, plunge_height::Rewrite* plunge, BodyRewriter& rewriter,
               WrittenCompaction* compaction, PlungedAndPosted& result) {
  std::string& posted = result.posted;
  std::size_t mark = 0;
  const auto written = [&] {
    if (compaction) compaction->written(rewriter, posted, mark);
  };
  LineDigits digits;
  std::array<std::string_view, LineDigits::kMost> words;
  // The written digits of the words' numbers, read with the plunge height.
  std::array<std::optional<scan::WrittenDigits>, LineDigits::kMost> word_numbers;
  const plunge_height::Rewrite::WrittenNumbers numbers{rewriter.decimals(), rewriter.feed_decimals(), word_numbers};
  bool numbers_read = false;
  std::string number_buffer;
  std::string prefixed;
  std::string plunged;
  std::size_t copied = 0;
  bool restart = false;
  scan::for_each_line(body, [&](const scan::Line& line) {
    if (restart) return;
    const std::string_view content = scan::without_carriage_returns(line.text);
    digits.clear();
    bool read_whole = false;
    numbers_read = false;
    if (plunge && plunge->active()) {
      const plunge_height::Rewrite::Step step =
          plunge->line(content, digits.room(), digits.count_slot(), &numbers);
      numbers_read = true;
      if (step.outside && !plunged.empty()) {
        restart = true;
        return;
      }
      read_whole = step.read_whole;
      if (step.plunge) {
        if (plunged.empty()) plunged.reserve(body.size() + body.size() / 8);
        plunged.append(body.substr(copied, line.begin - copied));
        plunged += plunge->rapid();
        plunged += '\n';
        copied = line.begin;
        mark = posted.size();
        rewriter.line(plunge->rapid(), posted);
        written();
        if (!step.own_g1) {
          const std::size_t blanks = plunge_height::leading_blanks(content);
          plunged += "G1 ";
          copied += blanks;
          prefixed.assign("G1 ");
          prefixed.append(line.text.substr(blanks));
          mark = posted.size();
          rewriter.line(scan::without_final_carriage_return(prefixed), posted);
          written();
          return;
        }
      }
    } else {
      read_whole = scan::for_each_spaced_word(content, number_buffer, [&](char, std::string_view d) {
        digits.add(d);
        return true;
      });
    }
    std::string_view code;
    mark = posted.size();
    if (read_whole && digits.split_at_blanks(content, words, code)) {
      const std::size_t count = digits.count();
      rewriter.words(code, std::span(words.data(), count), posted,
                     numbers_read ? std::span<const std::optional<scan::WrittenDigits>>(word_numbers.data(), count)
                                  : std::span<const std::optional<scan::WrittenDigits>>());
    } else {
      rewriter.line(scan::without_final_carriage_return(line.text), posted);
    }
    written();
  });
  if (restart) return false;
  if (!plunged.empty() && plunge->active()) {
    plunged.append(body.substr(copied));
    result.plunged = std::move(plunged);
  }
  return true;
}

}  // namespace

std::string with_change_message(std::string_view posted, const ChangeMessage& change) {
  std::vector<std::string_view> lines;
  scan::for_each_line(posted, [&](const scan::Line& line) {
    lines.push_back(scan::without_final_carriage_return(line.text));
  });
  std::string out;
  out.reserve(posted.size() + change.message.size() + 1);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (post_processor::white_space::trim(lines[k]) == change.stop && k + 1 < lines.size() &&
        post_processor::white_space::trim(lines[k + 1]) == change.t_word) {
      out += change.message;
      out += '\n';
    }
    out += lines[k];
    out += '\n';
  }
  return out;
}

PlungedAndPosted plunged_and_posted(std::string_view body, bool plunge, std::uint64_t decimals, float height,
                                    const post_processor::types::PostProcessor& post, bool is_inch,
                                    std::optional<bool> compact_numbered, const ChangeMessage* change) {
  PlungedAndPosted result;
  if (body.find(body_warnings::kWarningPrefix) != std::string_view::npos) {
    // Warning lines are read for the plunge height but not posted.
    if (plunge) {
      std::string plunged = plunge_height::rapid_to_plunge_height(body, decimals, height);
      if (plunged != body) result.plunged = std::move(plunged);
    }
    result.posted = post_processor::motion_transform::transform_toolpath_body_for_post_processor(
        body_warnings::without_warning_lines(result.plunged ? std::string_view(*result.plunged) : body), post,
        is_inch);
    if (change) result.posted = with_change_message(result.posted, *change);
    if (compact_numbered) result.compacted = modal_feed::compact_body_ahead(result.posted, *compact_numbered);
    return result;
  }
  const auto read = [&](bool with_plunge) {
    result.posted.clear();
    result.posted.reserve(body.size() + body.size() / 4);
    plunge_height::Rewrite rewrite(decimals, height);
    BodyRewriter rewriter(post, is_inch);
    std::optional<WrittenCompaction> compaction;
    if (compact_numbered) {
      compaction.emplace(post, *compact_numbered, change);
      compaction->reserve(body.size());
    }
    if (!read_once(body, with_plunge ? &rewrite : nullptr, rewriter, compaction ? &*compaction : nullptr, result)) {
      return false;
    }
    if (compaction) {
      result.compacted = std::move(*compaction).finish(result.posted);
    } else if (change) {
      result.posted = with_change_message(result.posted, *change);
    }
    return true;
  };
  // A line outside the subset after a plunge: the body stays as it was.
  if (!read(plunge)) read(false);
  return result;
}

}  // namespace core::gcode::format_toolpaths_for_saving
