/*
 * Maps tool kinds to and from text, fills in values a tool lacks, looks things up in the library
 * and converts its tools to the form toolpaths use. Lookups are linear scans that return the first
 * exact match, as a pointer into the caller's vectors or null. Conversion runs from library tool
 * to interface tool, which carries each length both in the tool's unit and in the project's, and
 * from there to the stored tool. The way back reads the tool's own unit, so project scaling
 * doesn't touch library values.
 */
#include "app/model/tool_library/library_tool.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/model/tool_library/tool_check.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/gcode/motion/vbit.hpp"

namespace app::tool_library {

namespace {

// Both directions read this one table, so a text written for a kind is read back as the same kind.
// A new kind needs a row here, or it is written as "end_mill".
constexpr std::array<std::pair<ToolType, std::string_view>, 5> kTypeTexts{{
    {ToolType::end_mill, "end_mill"},
    {ToolType::ball_nose, "ball_nose"},
    {ToolType::v_bit, "v_bit"},
    {ToolType::tapered_ball_nose, "tapered_ball_nose"},
    {ToolType::drill, "drill"},
}};

// Matching is case-sensitive, so each accepted spelling needs its own row.
constexpr std::array<std::pair<std::string_view, ToolType>, 11> kSectionNames{{
    {"End Mill", ToolType::end_mill},
    {"End Mills", ToolType::end_mill},
    {"Ball Nose", ToolType::ball_nose},
    {"V-bit", ToolType::v_bit},
    {"V-Bit", ToolType::v_bit},
    {"V-bits", ToolType::v_bit},
    {"V-Bits", ToolType::v_bit},
    {"Tapered Ball Nose", ToolType::tapered_ball_nose},
    {"Tapered Ball Noses", ToolType::tapered_ball_nose},
    {"Drill", ToolType::drill},
    {"Drills", ToolType::drill},
}};

// The result is a view into the caller's characters and must not outlive them. Input that is all
// white space gives an empty view.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// The values are matched by position to the fields of ToolFieldValues. Nine doubles stand in a
// row, so a changed order would still compile and check the wrong values.
std::vector<std::string> LibraryTool::field_problems() const {
  return tool_field_problems({diameter, feed_rate, step_over, clearance_step_over, step_down, plunge_rate,
                              spindle_speed, included_angle_deg, tip_diameter, tool_type});
}

std::string_view tool_type_text(ToolType type) {
  for (const auto& [t, text] : kTypeTexts) {
    if (t == type) return text;
  }
  return "end_mill";
}

std::optional<ToolType> tool_type_from_text(std::string_view text) {
  for (const auto& [t, name] : kTypeTexts) {
    if (name == text) return t;
  }
  return std::nullopt;
}

std::optional<ToolType> tool_type_from_section_name(std::string_view section) {
  // Only the ends are trimmed: " Drills\n" matches "Drills", while "drills" gives no kind.
  section = trimmed(section);
  for (const auto& [name, t] : kSectionNames) {
    if (name == section) return t;
  }
  return std::nullopt;
}

// The widened factor makes 10 give about 2.00000003, not exactly 2. A negative diameter gives 0.
double fifth_of(double diameter) { return std::max(diameter * kFifth, 0.0); }

// Zero and negative values count as missing; values above the small thresholds are kept. Name,
// unit, diameter and kind must be set before the call, since the defaults are derived from them.
void fill_kind_defaults(LibraryTool& tool) {
  if (tool.tool_type == ToolType::tapered_ball_nose) {
    if (tool.included_angle_deg <= 0.001) tool.included_angle_deg = 7.2;
    if (tool.tip_diameter <= 1e-9) tool.tip_diameter = tool.is_imperial ? 0.02 : 0.5;
  } else if (tool.tool_type == ToolType::v_bit) {
    if (tool.included_angle_deg <= 0.001) {
      // The name is consulted only when the angle is missing, so an angle already set wins over
      // one in the name.
      const auto from_name = core::gcode::vbit::included_angle_from_name(tool.name);
      tool.included_angle_deg = from_name ? static_cast<double>(*from_name) : 90.0;
    }
  } else {
    return;
  }
  // Without a positive diameter this stays 0, which field_problems() then reports.
  if (tool.clearance_step_over <= 1e-9) tool.clearance_step_over = fifth_of(tool.diameter);
}

// The pointer goes stale once categories are added to or removed from the vector, as its elements
// may move.
Category* find_category(Groups& groups, std::string_view name) {
  for (auto& c : groups) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const Category* find_category(const Groups& groups, std::string_view name) {
  // The cast selects the non-const overload, which only reads; without it this function would call
  // itself without end.
  return find_category(const_cast<Groups&>(groups), name);
}

Section* find_section(Category& category, std::string_view name) {
  for (auto& s : category.sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const Section* find_section(const Category& category, std::string_view name) {
  return find_section(const_cast<Category&>(category), name);
}

Section* find_section(Groups& groups, std::string_view category, std::string_view section) {
  Category* c = find_category(groups, category);
  // An unknown category ends the search here, so null can mean that either level is missing.
  return c ? find_section(*c, section) : nullptr;
}

const Section* find_section(const Groups& groups, std::string_view category, std::string_view section) {
  return find_section(const_cast<Groups&>(groups), category, section);
}

LibraryTool* find_tool(Section& section, std::string_view name) {
  for (auto& t : section.tools) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

const LibraryTool* find_tool(const Section& section, std::string_view name) {
  return find_tool(const_cast<Section&>(section), name);
}

std::string deleted_default_key(std::string_view category, std::string_view section, std::string_view name) {
  std::string key;
  // The 2 is for the two separators: "Metric", "Drills" and "3 mm" take 6 + 6 + 4 + 2 = 18
  // characters.
  key.reserve(category.size() + section.size() + name.size() + 2);
  key.append(category).append("|").append(section).append("|").append(name);
  return key;
}

toolpath_model::ToolInfo interface_tool_from_library(const LibraryTool& tool, bool project_is_imperial) {
  const float factor = toolpath_model::unit_factor(tool.is_imperial, project_is_imperial);
  toolpath_model::ToolInfo out;
  out.name = tool.name;
  out.manufacturer = tool.manufacturer;
  out.display_diameter = static_cast<float>(tool.diameter);
  out.display_feed_rate = static_cast<float>(tool.feed_rate);
  out.display_step_over = static_cast<float>(tool.step_over);
  out.display_clearance_step_over = static_cast<float>(tool.clearance_step_over);
  out.display_step_down = static_cast<float>(tool.step_down);
  out.display_plunge_rate = static_cast<float>(tool.plunge_rate);
  out.display_included_angle_deg = static_cast<float>(tool.included_angle_deg);
  out.display_tip_diameter = static_cast<float>(tool.tip_diameter);
  out.display_is_imperial = tool.is_imperial;
  // Project values are computed from the already narrowed display values, so the two sets differ
  // only by the factor. With a factor of 25.4, a display diameter of 0.25 becomes 6.35.
  out.diameter = out.display_diameter * factor;
  out.feed_rate = out.display_feed_rate * factor;
  out.step_over = out.display_step_over * factor;
  out.clearance_step_over = out.display_clearance_step_over * factor;
  out.step_down = out.display_step_down * factor;
  out.plunge_rate = out.display_plunge_rate * factor;
  out.tip_diameter = out.display_tip_diameter * factor;
  // An angle doesn't depend on the length unit, so it is copied unscaled, as is the spindle speed
  // below.
  out.included_angle_deg = out.display_included_angle_deg;
  out.spindle_speed = static_cast<float>(tool.spindle_speed);
  out.is_imperial = project_is_imperial;
  out.is_group = tool.is_group;
  out.tool_number = tool.tool_number;
  out.tool_type = tool.tool_type;
  return out;
}

// Values that passed through the interface tool come back in single precision: 0.1 returns as
// about 0.1000000015. The user_added mark isn't carried over and is false in the result, so a
// caller that needs it must set it again.
LibraryTool library_tool_from_interface(const toolpath_model::ToolInfo& tool) {
  LibraryTool out;
  out.name = tool.name;
  out.manufacturer = tool.manufacturer;
  out.diameter = tool.display_diameter;
  out.feed_rate = tool.display_feed_rate;
  out.step_over = tool.display_step_over;
  out.clearance_step_over = tool.display_clearance_step_over;
  out.step_down = tool.display_step_down;
  out.plunge_rate = tool.display_plunge_rate;
  out.spindle_speed = tool.spindle_speed;
  out.is_group = tool.is_group;
  out.is_imperial = tool.display_is_imperial;
  out.included_angle_deg = tool.display_included_angle_deg;
  out.tip_diameter = tool.display_tip_diameter;
  out.tool_number = tool.tool_number;
  out.tool_type = tool.tool_type;
  // Derived from the kind, which keeps the flag and tool_type in agreement.
  out.is_drill = tool.tool_type == ToolType::drill;
  return out;
}

core::project_store::ToolInfo stored_tool_from_library(const LibraryTool& tool, bool project_is_imperial) {
  return toolpath_model::core_tool_from_sidebar(interface_tool_from_library(tool, project_is_imperial));
}

}  // namespace app::tool_library
