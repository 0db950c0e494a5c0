#pragma once
// Test support: reading the cutting positions back out of a V-carve body.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace core::gcode::vcarve::testing {

inline std::vector<std::string> body_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The number after " X" (or the given letter) on the line; NaN without one.
inline double line_word(const std::string& line, char letter) {
  const auto at = line.find(std::string(" ") + letter);
  if (at == std::string::npos) return NAN;
  return std::stod(line.substr(at + 2));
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
