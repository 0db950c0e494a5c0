#pragma once
// One cutter of the tool library, with its values in its own unit system
// (inches and inches per minute when `is_imperial`, else millimetres), and
// the two-level library of categories and sections that holds the cutters.
// Categories, sections and tools keep the order they were added in and are
// found by their exact names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/tool_record.hpp"
#include "core/document/toolpath/tool_info.hpp"

namespace app::tool_library {

using ToolType = toolpath_model::ToolType;

// The single-precision 0.2, widened: a fifth of a diameter.
inline constexpr double kFifth = static_cast<double>(0.2f);

struct LibraryTool {
  std::string name;
  std::string manufacturer;
  double diameter = 0.0;
  double feed_rate = 0.0;
  double step_over = 0.0;
  double clearance_step_over = 0.0;
  double step_down = 0.0;  // the peck depth of a drill
  double plunge_rate = 0.0;
  double spindle_speed = 0.0;
  bool is_group = false;  // kept and written back, nothing else
  bool is_imperial = false;
  bool is_drill = false;  // true exactly for the drill kind
  bool user_added = false;
  double included_angle_deg = 0.0;
  double tip_diameter = 0.0;  // the ball of a tapered ball nose
  std::uint32_t tool_number = 0;  // 0: not numbered yet
  ToolType tool_type = ToolType::end_mill;
  // Only between reading a file entry without a kind and the repair of loading.
  bool tool_type_missing = false;

  bool operator==(const LibraryTool&) const = default;

  // The messages of the field checks for this tool's values.
  std::vector<std::string> field_problems() const;
};

// "end_mill", "ball_nose", "v_bit", "tapered_ball_nose", "drill".
std::string_view tool_type_text(ToolType type);
std::optional<ToolType> tool_type_from_text(std::string_view text);
// The kind a section name stands for ("End Mills", "V-bits", "Drill", ...),
// compared exactly after trimming surrounding white space.
std::optional<ToolType> tool_type_from_section_name(std::string_view section);

// A fifth of the diameter, never below 0.
double fifth_of(double diameter);

// The values a tool of a V-bit kind needs and lacks: a tapered ball nose
// without angle gets 7.2 and without ball 0.5 mm (0.02 in); a V-bit without
// angle the one in its name or 90; both without clearance step-over a fifth
// of the diameter. Other kinds are left as they are.
void fill_kind_defaults(LibraryTool& tool);

struct Section {
  std::string name;
  std::vector<LibraryTool> tools;
  bool operator==(const Section&) const = default;
};

struct Category {
  std::string name;
  std::vector<Section> sections;
  bool operator==(const Category&) const = default;
};

using Groups = std::vector<Category>;

Category* find_category(Groups& groups, std::string_view name);
const Category* find_category(const Groups& groups, std::string_view name);
Section* find_section(Category& category, std::string_view name);
const Section* find_section(const Category& category, std::string_view name);
Section* find_section(Groups& groups, std::string_view category, std::string_view section);
const Section* find_section(const Groups& groups, std::string_view category, std::string_view section);
LibraryTool* find_tool(Section& section, std::string_view name);
const LibraryTool* find_tool(const Section& section, std::string_view name);

// "{category}|{section}|{name}": the key that keeps a deleted built-in tool out.
std::string deleted_default_key(std::string_view category, std::string_view section, std::string_view name);

// Between the library tool and the tool a toolpath keeps. The interface tool
// holds the values in the project unit (`project_is_imperial`) and a copy in
// the tool's own unit; the library tool only has its own unit.
toolpath_model::ToolInfo interface_tool_from_library(const LibraryTool& tool, bool project_is_imperial);
LibraryTool library_tool_from_interface(const toolpath_model::ToolInfo& tool);
core::project_store::ToolInfo stored_tool_from_library(const LibraryTool& tool, bool project_is_imperial);

}  // namespace app::tool_library
