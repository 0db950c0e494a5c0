#pragma once
// Plunges that start from the safe height run at the plunge feed all the
// way down. This rewrite puts a rapid to a plunge height just above the work
// in front of each such plunge, so that only the last part of the descent
// runs at the feed.
//
// It understands a small, strict subset of G-code (absolute G0 to G3 moves
// and a few modal words) and returns the body unchanged as soon as any line
// falls outside it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::plunge_height {

// The body with "G0 Z{height}" (written with `decimals` digits) inserted
// before every feed move that only lowers Z from above the height to below
// it; a plunge that relies on a modal G1 gets its own "G1 " in front. A
// height that is not finite or not above 0, more than 65535 decimals, or a
// body with a line outside the understood subset (relative coordinates,
// work offsets such as G54, program numbers, M words beside axis words, ...)
// give an unchanged copy.
std::string rapid_to_plunge_height(std::string_view body, std::uint64_t decimals, float height);

// The same rewrite a line at a time, for a pass that does more with each
// line as it goes: it says where to put the rapid, and the caller writes the
// lines. Once a line falls outside the subset it is no longer active, and
// the body is to stay as it was, whatever was said about earlier lines.
class Rewrite {
 public:
  // Inactive from the start for a height rapid_to_plunge_height would not
  // write.
  Rewrite(std::uint64_t decimals, float height);

  bool active() const { return active_; }
  // The line to put in front of a plunge, without its line feed.
  std::string_view rapid() const { return rapid_; }

  struct Step {
    bool outside = false;     // the line falls outside the subset; the rewrite is now inactive
    bool plunge = false;      // the rapid goes in front of this line
    bool own_g1 = false;      // the line has its own G1; without it the line gets "G1 " in front, its
                              // leading blanks dropped (leading_blanks)
    bool read_whole = false;  // the line was read as it is, word by word, every word passed to `each`
  };
  // For a caller that writes the words' numbers again: the written digits
  // (program_reader::scan::written_digits) of the numbers of the words
  // lettered F, I, J, S, X, Y and Z, with `decimals` (`feed_decimals` for
  // F), each at the index its digits have; the other entries are left as
  // they were. Read once here, they also tell that the number reads.
  struct WrittenNumbers {
    std::uint64_t decimals = 0;
    std::uint64_t feed_decimals = 0;
    std::span<std::optional<program_reader::scan::WrittenDigits>> written;
  };

  // Reads the next line (without its line feed; carriage returns at its end
  // removed). The digits of the words read from the line as it is
  // (program_reader::scan::for_each_spaced_word) go to `digits` while it has
  // room, and their written digits to `numbers` when given; `words` counts
  // them all. Nothing is read once inactive.
  Step line(std::string_view content, std::span<std::string_view> digits, std::size_t& words,
            const WrittenNumbers* numbers = nullptr);

  // The motion in force, as far as the rewrite tells motions apart.
  enum class Motion { None, Rapid, Feed, Arc };

 private:
  bool active_ = false;
  std::string rapid_;
  double low_ = 0.0;
  double high_ = 0.0;
  Motion modal_ = Motion::None;
  bool z_known_ = false;
  double current_z_ = 0.0;
  std::string code_buffer_;
  std::string number_buffer_;
};

// The blanks at the start of a line, in bytes.
std::size_t leading_blanks(std::string_view content);

}  // namespace core::gcode::plunge_height
