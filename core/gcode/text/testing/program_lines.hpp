#pragma once
// Test support: a program's text cut at its line ends, the ends left out. A
// last line without an end still counts; a final end adds no empty line.

#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::testing {

inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace core::gcode::testing
