#pragma once
// The tools the program ships with: "Metric" and "Imperial", each with end
// mills, ball noses, V-bits and drills, 49 tools numbered 1 to 49 in order,
// and the small queries beside them. None of these writes the library.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/library_tool.hpp"

namespace app::tool_library {

// Built afresh on every call.
Groups default_groups();

// A drill of `diameter` millimetres: "Drill 3mm", "Drill 1.5mm".
LibraryTool metric_drill(double diameter);
// An inch drill named "Drill {label}" (the label carries its inch mark).
LibraryTool imperial_drill(std::string_view label, double diameter);

// The built-in tool of exactly this category, section and name.
std::optional<LibraryTool> default_tool(std::string_view category, std::string_view section, std::string_view name);

// The manufacturers to choose from: "Generic" first, then every other
// trimmed, non-empty name once (letter case ignored), sorted.
std::vector<std::string> manufacturers(const Groups& groups);

// The section of `category` where a new tool of `type` belongs: the first
// whose name stands for the kind, else a new one with the kind's section
// name. Adds the category when it is missing.
std::string section_for_type(Groups& groups, std::string_view category, ToolType type);

}  // namespace app::tool_library
