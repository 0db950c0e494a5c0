#pragma once
// Reading program text a line at a time for the passes that rewrite or check
// bodies: lines, comments, block numbers, words and their numbers, read in
// place. Nothing here allocates per line; every answer is a view into the
// text it was given (or into a buffer the caller owns) or a number.
//
// read_program reads a whole program into blocks for checking it as a
// machine would; the passes over bodies read through these instead, each
// keeping the reading it has always had of text outside what the program
// writes (numbers split by blanks, packed words, nested comments).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core_types/ascii_case.hpp"
#include "core_types/blank_text.hpp"

namespace core::gcode::program_reader::scan {

// ---- Lines ----------------------------------------------------------------

// One line of a text: its characters without the line feed that ends it.
struct Line {
  std::string_view text;     // carriage returns included
  std::size_t begin = 0;     // offset of the line in the text
  std::size_t next = 0;      // offset just after its line feed (the size of the text for the last line)
  bool line_feed = false;    // the line ends with a line feed
};

// Calls `each` with every line of `text`, split at line feeds; there is no
// line after a closing line feed, and none in an empty text.
template <class F>
void for_each_line(std::string_view text, F&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    Line line;
    line.begin = start;
    line.line_feed = feed != std::string_view::npos;
    const std::size_t end = line.line_feed ? feed : text.size();
    line.text = std::string_view(text.data() + start, end - start);  // start < end <= size
    line.next = line.line_feed ? end + 1 : end;
    start = line.next;
    each(line);
  }
}

// The line without one carriage return at its end, as a line ended "\r\n"
// is read.
inline std::string_view without_final_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The line without any carriage returns at its end.
inline std::string_view without_carriage_returns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// ---- Comments and block numbers -------------------------------------------

// The code of a line, trimmed: what comes before its first ";" and before
// the first "(" of what is left. A line that is only a comment gives "".
std::string_view code_before_comment(std::string_view line);

// The line without comments: parenthesised text removed with nesting, and
// everything from a ";" outside parentheses on. A line without "(" or ";" is
// its own answer; otherwise the answer is built in `buffer`.
std::string_view without_nested_comments(std::string_view line, std::string& buffer);

// The line without a leading block number ("N20 G1 X5" gives "G1 X5"): an N
// or n followed by at least one digit, then any blanks, is removed.
std::string_view without_block_number(std::string_view line);

// Whether the word is a block number: "N" or "n" and nothing but digits
// (none at all included).
bool is_block_number_word(std::string_view word);

// Whether the trimmed line is a "%" tape mark or a program number ("O" and a
// digit), the lines a program writes without a block number.
bool is_tape_mark_or_program_number(std::string_view line);

// ---- Numbers ----------------------------------------------------------------

// The number of a word's value: the whole text must be read, one leading "+"
// is allowed, and only finite values within a double's range read.
std::optional<double> read_number(std::string_view text);

// The same as a float: values beyond a float's range (either way) do not read.
std::optional<float> read_number_float(std::string_view text);

// Whether read_number reads the text, without working out the value for a
// plain decimal (an optional "+", an optional "-", digits with at most one
// point, 15 digits at most).
bool reads_as_number(std::string_view text);

// A coordinate as a motion rewrite reads it: an optional sign, digits with
// an optional point (at least one digit), an optional exponent, and nothing
// else. A value too small for a float reads as zero; one too large, "inf"
// and "nan" do not read.
std::optional<float> read_coordinate(std::string_view text);

// The digits a plain decimal ("-12.5": an optional "-", digits with at most
// one point, 15 digits at most) is written with at `decimals` digits after
// the point, when the float nearest to it surely rounds to them: that float
// lies within 2^(m-25) of a decimal below 2^m, so the decimal must lie
// farther than that from every halfway point between two written values.
// None otherwise (then the float has to be read and written).
struct WrittenDigits {
  std::uint64_t units = 0;  // the written magnitude in units of the last written digit
  bool negative = false;    // the text has a "-" (no sign is written for 0 units)
};
std::optional<WrittenDigits> written_digits(std::string_view text, std::uint64_t decimals);

// ---- Words ------------------------------------------------------------------

// The number of a G word: "G" or "g", then an unsigned decimal integer (an
// optional "+", one or more digits, at most 4294967295) and nothing else;
// white space around the word is ignored.
std::optional<std::uint32_t> g_word_number(std::string_view word);

// Whether the line's content starts with a motion command: G0 to G3, also
// written G00 to G03, in either case, not followed by another digit.
bool starts_with_motion(std::string_view content);

// The last F word of the content whose number reads as a float, searching
// from the end: an F or f followed by a sign or a digit, then digits and
// points.
struct FeedWord {
  std::size_t begin = 0;  // the F
  std::size_t end = 0;    // just after the number
  float value = 0.0f;
};
std::optional<FeedWord> last_feed_word(std::string_view content);

// The height of content that is exactly a rapid to a height: the two words
// "G0" (or "G00", either case) and "Z" with a number (either case).
std::optional<double> rapid_to_height(std::string_view content);

// Calls `each(letter, number)` with every word of a comment-free line read
// letter by letter: blanks and "%" between words are skipped; each word is
// a letter (given upper case) and the run of digits, signs and points after
// it, which blanks may split (the number is then gathered in `buffer`).
// Stops with false at a character that begins no word, or when `each`
// returns false; true when the whole line was read.
template <class F>
bool for_each_spaced_word(std::string_view line, std::string& buffer, F&& each);

// Calls `each` with every word of the line: the runs between blanks (those
// of core_types/blank_text.hpp), in order. Printable ASCII, what program
// lines are made of, is told from the blanks by one comparison.
template <class F>
void for_each_word(std::string_view line, F&& each) {
  using core_types::blank_text::blank_at;
  const std::size_t size = line.size();
  std::size_t i = 0;
  while (true) {
    while (i < size) {
      if (static_cast<unsigned char>(line[i]) - 0x21u < 0x5Fu) break;
      const std::size_t blank = blank_at(line, i);
      if (blank == 0) break;
      i += blank;
    }
    if (i >= size) return;
    const std::size_t begin = i;
    while (i < size && (static_cast<unsigned char>(line[i]) - 0x21u < 0x5Fu || blank_at(line, i) == 0)) ++i;
    each(line.substr(begin, i - begin));
  }
}

// Calls `each(value)` with the value of every blank-separated word of the
// line that begins with `letter` and whose rest reads as a float.
template <class F>
void for_each_word_value(std::string_view line, char letter, F&& each) {
  for_each_word(line, [&](std::string_view word) {
    if (word.front() != letter) return;
    if (const auto value = read_number_float(word.substr(1))) each(*value);
  });
}

// ---- Definitions of the templates above -------------------------------------

namespace detail {
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
using core_types::ascii_case::to_upper;
constexpr bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// What the word scan needs to know of a byte, looked up once: a byte of a
// number, a letter, another printable ASCII byte (never a blank), an ASCII
// blank. Bytes from 0x80 on are none of these.
enum : unsigned char { kNumberByte = 1, kLetterByte = 2, kPrintableByte = 4, kAsciiBlankByte = 8 };
struct ByteClasses {
  unsigned char of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0x21; c < 0x7F; ++c) {
      of[c] = kPrintableByte;
      if (is_number_char(static_cast<char>(c))) of[c] |= kNumberByte;
      if (is_letter(static_cast<char>(c))) of[c] |= kLetterByte;
    }
    for (int c = 0x09; c <= 0x0D; ++c) of[c] = kAsciiBlankByte;
    of[static_cast<unsigned char>(' ')] = kAsciiBlankByte;
  }
};
inline constexpr ByteClasses kByteClasses;
inline unsigned char byte_class(char c) { return kByteClasses.of[static_cast<unsigned char>(c)]; }
}  // namespace detail

template <class F>
bool for_each_spaced_word(std::string_view line, std::string& buffer, F&& each) {
  using core_types::blank_text::blank_at;
  using core_types::blank_text::skip_blanks;
  const char* const data = line.data();
  const std::size_t size = line.size();
  std::size_t i = 0;
  while (i < size) {
    const char c = data[i];
    const unsigned char kind = detail::byte_class(c);
    if (!(kind & detail::kLetterByte)) {
      if (kind & detail::kAsciiBlankByte) {
        ++i;
        continue;
      }
      if (!(kind & detail::kPrintableByte)) {  // may be a blank of more than one byte
        if (const std::size_t blank = blank_at(line, i)) {
          i += blank;
          continue;
        }
      }
      if (c == '%') {
        ++i;
        continue;
      }
      return false;
    }
    const char letter = detail::to_upper(c);
    ++i;
    const std::size_t begin = i;
    while (i < size && (detail::byte_class(data[i]) & detail::kNumberByte)) ++i;
    std::string_view number(data + begin, i - begin);  // begin <= i <= size
    // Most words end the line, or are followed by one space and the letter
    // of the next word; printable bytes are never blanks.
    if (i == size || (detail::byte_class(data[i]) & detail::kPrintableByte)) {
      if (!each(letter, number)) return false;
      continue;
    }
    if (data[i] == ' ' && i + 1 < size &&
        (detail::byte_class(data[i + 1]) & (detail::kPrintableByte | detail::kNumberByte)) == detail::kPrintableByte) {
      ++i;
      if (!each(letter, number)) return false;
      continue;
    }
    // Blanks after the number usually end the word; the number goes on only
    // when more of its characters follow them.
    const std::size_t after_blanks = skip_blanks(line, i);
    if (after_blanks < size && after_blanks > i && !detail::is_number_char(data[after_blanks])) {
      i = after_blanks;
    } else if (after_blanks > i) {
      buffer.assign(number);
      while (i < size) {
        if (const std::size_t blank = blank_at(line, i)) {
          i += blank;
        } else if (detail::is_number_char(data[i])) {
          buffer += data[i++];
        } else {
          break;
        }
      }
      number = buffer;
    }
    if (!each(letter, number)) return false;
  }
  return true;
}

}  // namespace core::gcode::program_reader::scan
