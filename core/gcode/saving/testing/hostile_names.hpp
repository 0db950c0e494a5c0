#pragma once
// Test support: names a user, or a crafted project file, may give to shapes,
// tools, toolpaths and jobs that try to end the comment they are written
// into and put a move of their own on the next line: every kind of line
// break, the comment closers of both comment styles and the "%" that marks
// the start and end of a program on several controls.

#include <string>
#include <vector>

namespace core::gcode::testing {

inline const std::vector<std::string>& hostile_names() {
  using namespace std::string_literals;
  static const std::vector<std::string> names = {
      "x)\nG0 Z-50\n(",
      "3mm x)\nG0 Z-50\n(",
      "x)\rG0 Z-50\r(",
      "x)\r\nG0 Z-50\r\n(",
      "x)\xE2\x80\xA8G0 Z-50\xE2\x80\xA8(",  // line separator
      "x)\xE2\x80\xA9G0 Z-50\xE2\x80\xA9(",  // paragraph separator
      "x)\xC2\x85G0 Z-50\xC2\x85(",          // next line
      "x)\0G0 Z-50\0("s,
      "x)\v\fG0 Z-50\x1b(",
      "%\nG0 Z-50\n%",
      "100% x);G0 Z-50;(",
      "x{name}{tool_number})\nG0 Z-50\n(",
  };
  return names;
}

}  // namespace core::gcode::testing
