#pragma once
// Test support for saving: built-in post-processor definitions by name, and
// program lines joined as a body.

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

}  // namespace core::gcode::format_toolpaths_for_saving::testing
