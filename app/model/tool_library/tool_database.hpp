#pragma once
// The state of the tool database dialog and the library operations it runs:
// checked changes of the selected tool, renaming, new tools and their
// numbers. Every accepted change is written to the library file at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/library_file.hpp"
#include "app/model/tool_library/library_tool.hpp"

namespace app::tool_library {

struct SectionKey {
  std::string category;
  std::string section;
  bool operator==(const SectionKey&) const = default;
};

struct ToolKey {
  std::string category;
  std::string section;
  std::string name;
  bool operator==(const ToolKey&) const = default;
};

// One change of a tool's values, applied to a copy before the checks.
using ToolChange = std::function<void(LibraryTool&)>;

namespace change {
// For a V-bit (not a tapered ball nose) without clearance step-over, the
// clearance follows as a fifth of the new diameter.
ToolChange diameter(double value);
// Step-over and clearance as shares of `diameter`; a clearance share of 0 or
// none leaves the clearance.
ToolChange shares(std::optional<double> step_over_percent, double diameter, std::optional<double> clearance_percent);
ToolChange feed_rate(double value);
ToolChange step_over(double value);
ToolChange clearance_step_over(double value);
ToolChange step_down(double value);
ToolChange plunge_rate(double value);
ToolChange spindle_speed(double value);
ToolChange included_angle(double value);
ToolChange tip_diameter(double value);
ToolChange tool_number(std::uint32_t value);
ToolChange manufacturer(std::string value);
// Sets the kind and fills in what the kind needs (see fill_kind_defaults).
ToolChange kind(ToolType type);
// Every field of the built-in tool, name and number included.
ToolChange restore(LibraryTool builtin);
}  // namespace change

class ToolDatabaseDialog {
 public:
  // Loads the library at `file` (none: no data directory).
  explicit ToolDatabaseDialog(std::optional<std::filesystem::path> file,
                              core::project_store::FileSteps steps = {});

  Groups groups;
  std::vector<std::string> deleted_defaults;
  std::string current_category = "Metric";
  std::string search_text;
  std::optional<ToolKey> scroll_target;
  std::optional<ToolKey> pending_delete;
  std::optional<LibraryTool> selected_tool;
  std::optional<SectionKey> selected_section;
  std::optional<ToolKey> editing_key;
  std::vector<std::string> problems;  // of the last refused change

  // The details pane's texts, as typed; refilled from the selected tool
  // when `editing_key` no longer names it.
  std::string edit_name;
  std::string edit_manufacturer_entry;
  std::string edit_diameter;
  std::string edit_feed_rate;
  std::string edit_step_over;
  std::string edit_step_over_percent;
  std::string edit_clearance_step_over;
  std::string edit_clearance_percent;
  std::string edit_step_down;
  std::string edit_plunge_rate;
  std::string edit_spindle_speed;
  std::string edit_tool_number;
  std::string edit_included_angle;
  std::string edit_tip_diameter;

  // The add-tool form.
  bool add_tool_open = false;
  std::string add_tool_section = "Metric|End Mills";
  std::string new_tool_name;
  std::string new_tool_manufacturer = "Generic";
  std::string new_tool_manufacturer_entry;  // the picker's "New" field
  std::string new_tool_number_text = "1";
  std::string new_tool_diameter_text = "0";
  std::string new_tool_feed_rate_text = "0";
  std::string new_tool_step_over_text = "0";
  std::string new_tool_clearance_text = "0";
  std::string new_tool_step_down_text = "0";
  std::string new_tool_plunge_rate_text = "0";
  std::string new_tool_spindle_speed_text = "0";
  std::string new_tool_angle_text = "90";
  std::string new_tool_tip_text = "0";
  double new_tool_diameter = 0.0;
  double new_tool_feed_rate = 0.0;
  double new_tool_step_over = 0.0;
  double new_tool_clearance_step_over = 0.0;
  double new_tool_step_down = 0.0;
  double new_tool_plunge_rate = 0.0;
  double new_tool_spindle_speed = 0.0;
  double new_tool_included_angle = 90.0;
  double new_tool_tip_diameter = 0.0;
  std::uint32_t new_tool_number = 1;
  bool clearance_follows_diameter = true;
  bool new_tool_is_imperial = false;
  ToolType new_tool_type = ToolType::end_mill;
  // The add-section form.
  bool add_section_open = false;
  std::string new_section_name;

  // Writes the whole library; failures are ignored.
  void save() const;

  // Applies `change` to the selected tool when it brings no problem the tool
  // did not have already, and saves; otherwise `problems` lists the new ones
  // and nothing changes.
  void update_selected_tool(const ToolChange& change);

  // "Enter a name" or "Another tool already has this name" for the trimmed
  // name, or none.
  std::optional<std::string> rename_problem(std::string_view proposed) const;
  // Renames the selected tool to the trimmed name; false when refused.
  bool rename_selected_tool(std::string_view proposed);

  // The tool the add-tool form describes.
  LibraryTool build_new_tool() const;
  // Moves the form's target section to one that fits its unit and kind.
  void align_new_tool_section();

 private:
  std::optional<std::filesystem::path> file_;
  core::project_store::FileSteps steps_;
};

// "Enter a name" for a blank name, "Another tool already has this name" when
// a tool anywhere in the library has the trimmed name exactly; else none.
std::optional<std::string> name_problem(const Groups& groups, std::string_view proposed);

// The smallest number from 1 up that no tool carries.
std::uint32_t next_free_tool_number(const Groups& groups);

}  // namespace app::tool_library
