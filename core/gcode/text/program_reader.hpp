#pragma once
// Reading a program back into words, as a machine controller would: one
// block a line, comments in parentheses or after ";" left out, "%" lines
// and program numbers ("O" and digits) kept as words, every word a letter
// of the RS-274 address set and a number. Anything else on a line is kept
// as an unknown word, so that callers can tell a program a controller would
// refuse.
//
// Two ways in: `read_program` makes blocks that own their words, for
// checks that look at a whole program; `for_each_line`, `for_each_token`
// and `for_each_word` walk the text in place, without an allocation, for
// the passes that read and rewrite bodies as they are made. Both follow
// one grammar, that of `for_each_token`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/gcode/text/gcode_text.hpp"

namespace core::gcode::program_reader {

struct Word {
  char letter = 0;  // upper case
  double value = 0.0;
  bool operator==(const Word&) const = default;
};

struct Block {
  std::size_t line = 0;  // 1 for the first line of the text
  std::vector<Word> words;
  std::vector<std::string> unknown;  // fragments that are not words, as written
  bool percent = false;              // the line is a "%" tape mark
  // Address letters written alone as switches: Marlin's inline laser mode
  // "M3 I" (an "I" on a block that switches the spindle or laser) is the
  // only one a controller takes.
  std::string flags;

  // The value of the first word with this letter, if any.
  const Word* find(char letter) const;
};

// The blocks of every line that holds a word, an unknown fragment or a "%".
// Never fails. Letters may be written in either case and words may follow
// each other without blanks ("G0X1.5Y-2"); numbers have an optional sign,
// digits and at most one decimal point. A parenthesised comment that is not
// closed on its line, and a word whose number no double holds, are unknown
// fragments.
std::vector<Block> read_program(std::string_view text);

// Whether `letter` (upper case) is an address this reader knows:
// A B C D F G H I J K L M N O P Q R S T X Y Z.
bool is_address_letter(char letter);

// --- reading in place ------------------------------------------------------

// Calls `each` with every line of `text`: split at line feeds, a carriage
// return before a feed dropped, no line after a closing feed.
using text::for_each_line;

// The same, stopping after the first line for which `each` returns false.
template <class F>
void for_each_line_while(std::string_view text, F&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool has_feed = end != std::string_view::npos;
    if (!has_feed) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (has_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!each(line)) return;
    start = end + 1;
  }
}

// Calls `each` with every line of `text` as written, its line feed
// included (the last line has none when the text does not end with one).
template <class F>
void for_each_line_with_feed(std::string_view text, F&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    each(text.substr(start, end - start));
    start = end;
  }
}

// What follows `line` (a line of `text` as the two functions above give
// it) and its line feed.
inline std::string_view text_after_line(std::string_view text, std::string_view line) {
  std::size_t after = static_cast<std::size_t>(line.data() - text.data()) + line.size();
  if (after < text.size() && text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') ++after;
  if (after < text.size() && text[after] == '\n') ++after;
  return text.substr(after);
}

// One word of a line as written: its letter in upper case and the text of
// its number (an optional sign, digits, at most one point, at least one
// digit). The value is read only when asked for.
struct WordView {
  char letter = 0;
  std::string_view number;  // as written, sign included
  std::string_view text;    // the letter and the number, as written

  // The number in 64 bits, rounded correctly; none when it lies beyond the
  // range of the type (hundreds of digits).
  std::optional<double> read() const { return text::read_double(number); }
  // The float nearest the number (not the double rounded again).
  std::optional<float> read_float() const { return text::read_float(number); }
  // One of the two above, by type (float or double).
  template <class T>
  std::optional<T> read_as() const {
    if constexpr (std::is_same_v<T, float>) {
      return read_float();
    } else {
      return read();
    }
  }
};

enum class TokenKind { Word, Comment, Unknown, Percent };

// A piece of a line: a word; a comment (its text inside the parentheses, or
// after ";", without them); a fragment that is not a word; or a "%" tape
// mark at the start of a block.
struct Token {
  TokenKind kind = TokenKind::Unknown;
  WordView word;             // for a word
  std::string_view text;     // as written: the word, the comment's inside, the fragment or "%"
  std::string_view written;  // the whole piece as written, a comment with its "(" and ")" or ";"
};

namespace detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the number at the start of `text` (sign, digits, one
// point, at least one digit), 0 when there is none.
[[gnu::always_inline]] constexpr std::size_t number_length(std::string_view text) {
  std::size_t k = 0;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  bool digits = false;
  bool point = false;
  while (k < text.size()) {
    if (is_digit(text[k])) {
      digits = true;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++k;
  }
  return digits ? k : 0;
}

constexpr bool is_address(char upper_letter) {
  switch (upper_letter) {
    case 'A': case 'B': case 'C': case 'D': case 'F': case 'G': case 'H': case 'I': case 'J': case 'K': case 'L':
    case 'M': case 'N': case 'O': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'X': case 'Y': case 'Z':
      return true;
    default:
      return false;
  }
}

}  // namespace detail

// Calls `each(const Token&)` with the pieces of one line, in order, until
// it returns false. Blanks
// (those of core_types/blank_text.hpp) separate pieces and are not pieces;
// a word may follow another without one. An unknown fragment runs to the
// next blank, "(" or ";"; a "(" without its ")" makes the rest of the line
// one unknown fragment.
template <class F>
void for_each_token_while(std::string_view line, F&& each) {
  std::size_t k = 0;
  std::size_t unknown_start = std::string_view::npos;  // start of the fragment being gathered
  bool any_word = false;  // a word came before (a "%" then is a fragment)
  // Hands on the fragment gathered so far; false when `each` asks to stop.
  auto flush_unknown = [&](std::size_t end) {
    if (unknown_start == std::string_view::npos) return true;
    Token t;
    t.kind = TokenKind::Unknown;
    t.text = line.substr(unknown_start, end - unknown_start);
    t.written = t.text;
    unknown_start = std::string_view::npos;
    return static_cast<bool>(each(static_cast<const Token&>(t)));
  };
  while (k < line.size()) {
    const char c = line[k];
    if (const std::size_t blank = text::blank_at(line, k)) {
      if (!flush_unknown(k)) return;
      k += blank;
    } else if (c == ';') {
      if (!flush_unknown(k)) return;
      Token t;
      t.kind = TokenKind::Comment;
      t.text = line.substr(k + 1);
      t.written = line.substr(k);
      each(static_cast<const Token&>(t));
      return;
    } else if (c == '(') {
      if (!flush_unknown(k)) return;
      const std::size_t close = line.find(')', k);
      Token t;
      if (close == std::string_view::npos) {
        t.kind = TokenKind::Unknown;
        t.text = line.substr(k);
        t.written = t.text;
        each(static_cast<const Token&>(t));
        return;
      }
      t.kind = TokenKind::Comment;
      t.text = line.substr(k + 1, close - k - 1);
      t.written = line.substr(k, close - k + 1);
      if (!each(static_cast<const Token&>(t))) return;
      k = close + 1;
    } else if (unknown_start != std::string_view::npos) {
      ++k;
    } else if (c == '%' && !any_word) {
      Token t;
      t.kind = TokenKind::Percent;
      t.text = line.substr(k, 1);
      t.written = t.text;
      if (!each(static_cast<const Token&>(t))) return;
      ++k;
    } else if (text::is_letter(c) && detail::is_address(text::to_upper(c))) {
      // Views made in place: every line is read here, and k < size.
      const std::size_t n = detail::number_length(std::string_view(line.data() + k + 1, line.size() - k - 1));
      if (n == 0) {
        unknown_start = k++;
        continue;
      }
      Token t;
      t.kind = TokenKind::Word;
      t.text = std::string_view(line.data() + k, n + 1);
      t.word.letter = text::to_upper(c);
      t.word.number = std::string_view(line.data() + k + 1, n);
      t.word.text = t.text;
      t.written = t.text;
      any_word = true;
      if (!each(static_cast<const Token&>(t))) return;
      k += 1 + n;
    } else {
      unknown_start = k++;
    }
  }
  flush_unknown(line.size());
}

// Calls `each(const Token&)` with every piece of the line.
template <class F>
void for_each_token(std::string_view line, F&& each) {
  for_each_token_while(line, [&](const Token& t) {
    each(t);
    return true;
  });
}

// Whether `piece` (a view into `line`, such as a token's `written`) has a
// blank or an end of the line on either side of it.
inline bool stands_alone(std::string_view line, std::string_view piece) {
  const auto begin = static_cast<std::size_t>(piece.data() - line.data());
  const std::size_t end = begin + piece.size();
  const bool before = begin == 0 || core_types::blank_text::blank_before(line, begin) != 0;
  const bool after = end == line.size() || text::blank_at(line, end) != 0;
  return before && after;
}

// Whether `piece` (a view into `line`) is the line's first piece.
inline bool starts_with_word(std::string_view line, std::string_view piece) {
  return static_cast<std::size_t>(piece.data() - line.data()) == text::skip_blanks(line, 0);
}

// Calls `each(const WordView&)` with the words of one line, in order;
// comments, tape marks and fragments that are not words are passed over.
template <class F>
void for_each_word(std::string_view line, F&& each) {
  for_each_token(line, [&](const Token& t) {
    if (t.kind == TokenKind::Word) each(t.word);
  });
}

// Whether every piece of the line is a word or a comment (no fragment a
// controller would refuse, no tape mark).
bool only_words(std::string_view line);

// Whether the line opens with a comment: its first byte after blanks is
// "(" or ";".
inline bool starts_with_comment(std::string_view line) {
  const std::size_t k = text::skip_blanks(line, 0);
  return k < line.size() && (line[k] == '(' || line[k] == ';');
}

// Whether the first piece of the line is a G word.
bool starts_with_g_word(std::string_view line);

// The first word of the line with this letter (upper case), if any.
std::optional<WordView> find_word(std::string_view line, char letter);

// The motion a line commands when its first piece is a G word of one of
// these values (written "G1", "G01" or "G1.0"): 0 for a rapid, 1 for a
// feed, 2 and 3 for arcs; none otherwise.
std::optional<int> motion_of(std::string_view line);

// A move read strictly, as the passes over made bodies need it: the
// motion of its first word (0 to 3) and the X, Y, Z, F, I and J words after
// it (a later word of a letter replaces an earlier one).
struct Move {
  int motion = 0;
  std::optional<double> x, y, z, f, i, j;
};

// The move of a line whose first piece is a G0 to G3 word and whose every
// other piece is an X, Y, Z, F, I or J word; none for any other line (a
// comment or another word on it included).
std::optional<Move> read_move(std::string_view line);

}  // namespace core::gcode::program_reader
