#pragma once
// The post-processor definitions built into the program: thirty TOML texts in
// a fixed order, read by the same reader as the user's files.

#include <span>
#include <string_view>

namespace core::gcode::post_processor::builtin {

struct BuiltinDefinition {
  std::string_view name;  // the definition's [meta] name
  std::string_view text;  // the TOML text; empty if the build lost the file
};

// All thirty, in table order: the order in which the registry reads them.
std::span<const BuiltinDefinition> definitions();

// Whether `name` is one of the thirty built-in names (exact bytes).
bool is_builtin_name(std::string_view name);

}  // namespace core::gcode::post_processor::builtin
