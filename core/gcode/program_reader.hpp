#pragma once
// Reading a program back into words, as a machine controller would: one
// block a line, comments in parentheses or after ";" left out, "%" lines
// and program numbers ("O" and digits) kept as words, every word a letter
// of the RS-274 address set and a number. Anything else on a line is kept
// as an unknown word, so that callers can tell a program a controller would
// refuse.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

  // The value of the first word with this letter, if any.
  const Word* find(char letter) const;
};

// The blocks of every line that holds a word, an unknown fragment or a "%".
// Never fails. Letters may be written in either case and words may follow
// each other without blanks ("G0X1.5Y-2"); numbers have an optional sign,
// digits and at most one decimal point. A parenthesised comment that is not
// closed on its line is an unknown fragment.
std::vector<Block> read_program(std::string_view text);

// Whether `letter` (upper case) is an address this reader knows:
// A B C D F G H I J K L M N O P Q R S T X Y Z.
bool is_address_letter(char letter);

}  // namespace core::gcode::program_reader
