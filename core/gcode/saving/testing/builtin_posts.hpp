#pragma once
// Test support for saving: built-in post-processor definitions by name,
// program lines joined as a body, and a program's lines as written.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/post_processor/manager.hpp"

namespace core::gcode::format_toolpaths_for_saving::testing {

inline const post_processor::types::PostProcessor& builtin_named(std::string_view name) {
  static const post_processor::manager::PostProcessorManager registry;
  const post_processor::types::PostProcessor* post = registry.get_by_name(name);
  if (!post) throw std::runtime_error("no built-in definition " + std::string(name));
  return *post;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The lines of `text`, split at line feeds only: a carriage return or any
// other character that might end a line on a machine stays in its line.
inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace core::gcode::format_toolpaths_for_saving::testing
