/*
 * Splits a program text into lines and each line into address words, unknown fragments and a tape
 * mark flag. The line scanner walks the characters once, and whatever it cannot read as a word
 * gathers in a pending fragment that a blank, a comment or the line end closes. Lines that yield
 * nothing are dropped but still counted.
 */
#include "core/gcode/program_reader.hpp"

#include <charconv>
#include <string_view>

#include "core_types/blank_text.hpp"

namespace core::gcode::program_reader {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the number at the start of `text` (sign, digits, one
// point, at least one digit), 0 when there is none.
std::size_t number_length(std::string_view text) {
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
  // A lone sign or point has no digit and counts as no number, while "5." and ".5" both do.
  return digits ? k : 0;
}

// The plus sign is removed because std::from_chars does not accept one. A value out of double's
// range leaves the result at 0.
double number_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Block read_line(std::string_view line, std::size_t index) {
  Block block;
  block.line = index;
  std::size_t k = 0;
  std::string unknown;
  auto flush_unknown = [&] {
    if (!unknown.empty()) block.unknown.push_back(std::move(unknown));
    unknown.clear();
  };
  while (k < line.size()) {
    const char c = line[k];
    if (const std::size_t blank = core_types::blank_text::blank_at(line, k)) {
      flush_unknown();
      k += blank;
    } else if (c == ';') {
      break;
    } else if (c == '(') {
      flush_unknown();
      const std::size_t close = line.find(')', k);
      if (close == std::string_view::npos) {
        block.unknown.emplace_back(line.substr(k));
        break;
      }
      k = close + 1;
    } else if (c == '%' && block.words.empty() && unknown.empty()) {
      block.percent = true;
      ++k;
    } else if (is_letter(c) && is_address_letter(upper(c)) && unknown.empty()) {
      const std::size_t n = number_length(line.substr(k + 1));
      if (n == 0) {
        // A letter without a number opens a fragment, and while one is open no new word can start.
        // So "MSG" stays whole although M, S and G are all address letters.
        unknown += c;
        ++k;
        continue;
      }
      // Scanning resumes right after the number: "X1.2.3" gives X = 1.2, and the second point
      // starts the fragment ".3".
      block.words.push_back({upper(c), number_value(line.substr(k + 1, n))});
      k += 1 + n;
    } else {
      unknown += c;
      ++k;
    }
  }
  flush_unknown();
  return block;
}

}  // namespace

// The pointer refers into `words`, so it is valid only while the block lives and its words are
// unchanged.
const Word* Block::find(char letter) const {
  for (const Word& w : words) {
    if (w.letter == letter) return &w;
  }
  return nullptr;
}

bool is_address_letter(char letter) {
  return std::string_view("ABCDFGHIJKLMNOPQRSTXYZ").find(letter) != std::string_view::npos;
}

std::vector<Block> read_program(std::string_view text) {
  std::vector<Block> blocks;
  std::size_t start = 0;
  std::size_t index = 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Block block = read_line(text.substr(start, end - start), index);
    if (!block.words.empty() || !block.unknown.empty() || block.percent) blocks.push_back(std::move(block));
    start = end + 1;
    ++index;
  }
  return blocks;
}

}  // namespace core::gcode::program_reader
