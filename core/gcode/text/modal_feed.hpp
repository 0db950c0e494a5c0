#pragma once
// Dropping words that repeat what the controller already holds: feed words
// equal to the feed in force, and rapids to a Z height the tool is already
// at. Line-based passes that keep every other character of the text; lines
// come out joined by single line feeds (carriage returns at line ends are
// dropped), with a final line feed exactly when the input had one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::modal_feed {

// The line without a leading block number ("N20 G1 X5" gives "G1 X5"): an
// N or n followed by at least one digit, then white space, is removed.
std::string_view without_line_number(std::string_view line);

// Removes the F word of a motion line (G0 to G3, also written G00 to G03)
// when it equals, as a 32-bit float, the feed of the last motion line that
// carried one. Comment lines and other lines are left alone and do not
// change the feed in force.
std::string strip_redundant_modal_feed_rates(std::string_view text);

// For posted programs: also drops a "G0 Z{}" line when the last line before
// it other than empty and comment lines was a "G0 Z{}" to within 0.0001 of
// the same height; then strips redundant feeds.
std::string compact_posted_motion(std::string_view text);

// What compact_posted_motion carries from one line to the next: the height
// of the last line other than empty and comment lines when that was a
// "G0 Z{}", and the feed in force.
struct CompactionState {
  std::optional<double> last_rapid_z;
  std::optional<float> feed;
};

// One line of a posted program (no line feed) as compact_posted_motion
// takes it: appended to `out` with a line feed when kept, nothing when it
// repeats the rapid height in force. Returns whether it was kept.
bool append_compacted_line(std::string& out, std::string_view line, CompactionState& state);

// A posted body compacted before it is known what comes in front of it, for
// a program put together from bodies made in parallel. The lines of a body
// are its lines that are not blank, trimmed, as the formatter numbers them.
// Only its head depends on the state in front (a rapid height that may
// repeat the one in force, a feed word that may repeat the feed in force):
// the lines up to and including the first motion line with a feed word,
// after which neither can come from in front. The head is left to whoever
// joins the program; every line after it is compacted here.
struct CompactedBody {
  std::size_t head_size = 0;  // bytes at the start of the body that form the head
  std::string tail;           // the lines after the head as compaction leaves them, each ending in a line feed
  // With numbering, for each line of the tail its place among all lines of
  // the body (0 for the first), which fixes its line number.
  std::vector<std::uint32_t> tail_places;
  std::uint32_t lines = 0;  // lines of the whole body
  // The state after the body; none when the head is the whole body, so that
  // the state after it depends on the state in front.
  std::optional<CompactionState> state_after;
};

// `numbered`: the formatter puts a line number in front of every line, so a
// block number the body writes itself is part of the line's content.
CompactedBody compact_body_ahead(std::string_view body, bool numbered);

// What compaction reads of a line: whether it passes through (empty or a
// comment); when not, whether it is a rapid to a height (which one) and
// whether it begins with a motion command, and for a motion line its last
// F word (program_reader::scan::last_feed_word).
struct LineFacts {
  bool passes = false;
  std::optional<double> rapid_height;
  bool motion = false;
  std::optional<program_reader::scan::FeedWord> feed;
};

// compact_body_ahead a line at a time, for a pass that writes the posted
// body and can compact each line as it is written.
class BodyCompaction {
 public:
  explicit BodyCompaction(bool numbered);
  void reserve(std::size_t size);
  // The next line of the body, without its line feed; `next` is the offset
  // just after that line feed in the body.
  void line(std::string_view line, std::size_t next);
  // The same for a line whose writer knows what it says: trimmed, not
  // blank, beginning with neither a block number nor "(", with `facts`
  // those of the line.
  void known_line(std::string_view line, const LineFacts& facts, std::size_t next);
  // What compact_body_ahead gives for the body of `size` bytes.
  CompactedBody finish(std::size_t size) &&;

 private:
  void take(std::string_view trimmed, std::string_view content, const LineFacts& facts, std::size_t next);

  bool numbered_;
  bool in_head_ = true;
  CompactionState state_;
  CompactedBody compacted_;
};

}  // namespace core::gcode::modal_feed
