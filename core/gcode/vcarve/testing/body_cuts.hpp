#pragma once
// Test support: reading the cutting positions back out of a V-carve body.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::vcarve::testing {

inline std::vector<std::string> body_lines(const std::string& text) {
  std::vector<std::string> out;
  program_reader::for_each_line(text, [&](std::string_view line) { out.emplace_back(line); });
  return out;
}

// The number of the first word of the letter on the line; NaN without one.
inline double line_word(const std::string& line, char letter) {
  const auto word = program_reader::find_word(line, letter);
  const auto value = word ? word->read() : std::nullopt;
  return value ? *value : NAN;
}

struct BodyCut {
  double x, y, z;
};

// Every position the tool cuts at: each G1 (plunges and feed moves), a word
// left out keeping its last value.
inline std::vector<BodyCut> body_cuts(const std::string& text) {
  std::vector<BodyCut> out;
  double x = NAN, y = NAN, z = NAN;
  for (const std::string& l : body_lines(text)) {
    const bool feed = l.rfind("G1", 0) == 0;
    if (!feed && l.rfind("G0", 0) != 0) continue;
    if (!std::isnan(line_word(l, 'X'))) x = line_word(l, 'X');
    if (!std::isnan(line_word(l, 'Y'))) y = line_word(l, 'Y');
    if (!std::isnan(line_word(l, 'Z'))) z = line_word(l, 'Z');
    if (feed) out.push_back({x, y, z});
  }
  return out;
}

inline std::size_t count_lines_starting(const std::string& text, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& l : body_lines(text)) n += l.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace core::gcode::vcarve::testing
