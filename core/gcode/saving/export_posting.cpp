#include "core/gcode/saving/export_posting.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/gcode/body_warnings.hpp"
#include "core/gcode/modal_feed.hpp"
#include "core/gcode/plunge_height.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/program_reader_scan.hpp"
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
      if (k > 0 && letter == previous_end) return false;  // packed words
      if (core_types::blank_text::skip_blanks(content, previous_end) != letter) return false;
      words[k] = content.substr(letter, digits.size() + 1);
      previous_end = letter + digits.size() + 1;
    }
    if (core_types::blank_text::skip_blanks(content, previous_end) != content.size()) return false;
    const std::size_t first = static_cast<std::size_t>(words[0].data() - content.data());
    code = content.substr(first, previous_end - first);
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

// Compacts what the rewrite has just written from `mark` on.
class WrittenCompaction {
 public:
  WrittenCompaction(const post_processor::types::PostProcessor& post, bool numbered)
      : rapid_(command_facts(post.commands.rapid)), linear_(command_facts(post.commands.linear)),
        compaction_(numbered) {}

  void reserve(std::size_t size) { compaction_.reserve(size); }

  void written(const BodyRewriter& rewriter, std::string_view posted, std::size_t mark) {
    const std::optional<post_processor::motion_transform::WrittenMove>& move = rewriter.written_move();
    const CommandFacts* command = move ? (move->rapid ? &rapid_ : &linear_) : nullptr;
    if (command && command->plain && posted.size() > mark) {
      const std::string_view line = posted.substr(mark, posted.size() - 1 - mark);
      modal_feed::LineFacts facts;
      facts.motion = command->motion;
      if (move->words < 2) facts.rapid_height = scan::rapid_to_height(line);
      if (facts.motion && move->feed) facts.feed = scan::last_feed_word(line);
      compaction_.known_line(line, facts, posted.size());
      return;
    }
    scan::for_each_line(posted.substr(mark),
                        [&](const scan::Line& line) { compaction_.line(line.text, mark + line.next); });
  }

  modal_feed::CompactedBody finish(std::size_t size) && { return std::move(compaction_).finish(size); }

 private:
  CommandFacts rapid_;
  CommandFacts linear_;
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
    if (plunge && plunge->active()) {
      const plunge_height::Rewrite::Step step = plunge->line(content, digits.room(), digits.count_slot());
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
      rewriter.words(code, std::span(words.data(), digits.count()), posted);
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

PlungedAndPosted plunged_and_posted(std::string_view body, bool plunge, std::uint64_t decimals, float height,
                                    const post_processor::types::PostProcessor& post, bool is_inch,
                                    std::optional<bool> compact_numbered) {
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
      compaction.emplace(post, *compact_numbered);
      compaction->reserve(body.size());
    }
    if (!read_once(body, with_plunge ? &rewrite : nullptr, rewriter, compaction ? &*compaction : nullptr, result)) {
      return false;
    }
    if (compaction) result.compacted = std::move(*compaction).finish(result.posted.size());
    return true;
  };
  // A line outside the subset after a plunge: the body stays as it was.
  if (!read(plunge)) read(false);
  return result;
}

}  // namespace core::gcode::format_toolpaths_for_saving
