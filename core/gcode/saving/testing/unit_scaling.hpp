#pragma once
// Test support: compares a program written in inches with one written in
// millimetres for the same job. Lines are matched one for one; the lengths
// and feeds of the inch program (X Y Z I J R F), scaled by 25.4, must agree
// with the millimetre ones within the rounding of the decimals each wrote;
// every other word must be the same. Comment lines only have to be comments
// in both.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::testing {

namespace unit_scaling_detail {

struct Word {
  char letter = 0;
  double value = 0.0;
  std::string_view text;
};

// The lines that are not empty.
inline std::vector<std::string_view> lines_of(std::string_view body) {
  std::vector<std::string_view> out;
  program_reader::for_each_line(body, [&](std::string_view line) {
    if (!line.empty()) out.push_back(line);
  });
  return out;
}

// The words of a move line; false when the line holds anything else.
inline bool words_of(std::string_view line, std::vector<Word>& out) {
  out.clear();
  bool only_words = true;
  program_reader::for_each_token(line, [&](const program_reader::Token& t) {
    const std::optional<double> value = t.kind == program_reader::TokenKind::Word ? t.word.read() : std::nullopt;
    if (!value) {
      only_words = false;
      return;
    }
    out.push_back(Word{t.word.letter, *value, t.word.number});
  });
  return only_words;
}

inline bool scaled_letter(char c) {
  return c == 'X' || c == 'Y' || c == 'Z' || c == 'I' || c == 'J' || c == 'R' || c == 'F';
}

}  // namespace unit_scaling_detail

// Empty when the programs agree; else the first line that does not, with
// its number.
inline std::string inch_program_mismatch(std::string_view mm_body, std::string_view inch_body, int mm_decimals,
                                         int inch_decimals) {
  using namespace unit_scaling_detail;
  const std::vector<std::string_view> mm = lines_of(mm_body);
  const std::vector<std::string_view> in = lines_of(inch_body);
  const double tolerance = 0.5 * std::pow(10.0, -mm_decimals) + 25.4 * 0.5 * std::pow(10.0, -inch_decimals) + 1e-4;
  std::vector<Word> a, b;
  for (std::size_t k = 0; k < std::min(mm.size(), in.size()); ++k) {
    const std::string where = "line " + std::to_string(k + 1) + ": mm \"" + std::string(mm[k]) + "\", inch \"" +
                              std::string(in[k]) + "\"";
    const bool mm_comment = program_reader::starts_with_comment(mm[k]);
    if (mm_comment || program_reader::starts_with_comment(in[k])) {
      if (mm_comment != program_reader::starts_with_comment(in[k])) return where;
      continue;
    }
    if (!words_of(mm[k], a) || !words_of(in[k], b) || a.size() != b.size()) return where;
    for (std::size_t w = 0; w < a.size(); ++w) {
      if (a[w].letter != b[w].letter) return where;
      if (!scaled_letter(a[w].letter)) {
        if (a[w].value != b[w].value) return where;
        continue;
      }
      // Feeds are written with the decimals of their own rule; allow a
      // thousandth of the value besides.
      const double slack = a[w].letter == 'F' ? 1e-3 * std::fabs(a[w].value) : 0.0;
      if (!(std::fabs(b[w].value * 25.4 - a[w].value) <= tolerance + slack)) return where;
    }
  }
  if (mm.size() != in.size()) {
    return std::to_string(mm.size()) + " millimetre lines but " + std::to_string(in.size()) + " inch lines";
  }
  return {};
}

}  // namespace core::gcode::testing
