#pragma once
// What the "Add Tool" and "Add Section" windows do with what the user
// chooses and types: the unit, kind and section pickers keep the form's
// target section, kind values and clearance in step, and typed texts are
// cleaned and read into their values. The windows only draw and call these.

#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/tool_database.hpp"

namespace app::tool_library {

// The form's typed fields that feed a number.
enum class NewToolText {
  tool_number,
  diameter,
  included_angle,
  tip_diameter,
  feed_rate,
  step_over,
  clearance_step_over,
  step_down,
  plunge_rate,
  spindle_speed,
};

// Cleans the field's text after the user changed it and reads it into its
// value; a text that reads as no number leaves the value as it was.
void new_tool_text_changed(ToolDatabaseDialog& dialog, NewToolText field);

// "Metric" or "Imperial" chosen: the unit, and the target section becomes
// that category's section for the form's kind. Typed values stay as they are.
void choose_new_tool_units(ToolDatabaseDialog& dialog, bool imperial);

// A kind chosen: the target section follows the kind, and a V-bit or
// tapered ball nose gets a usable angle and tip, with the clearance
// following the diameter until the user types one.
void choose_new_tool_kind(ToolDatabaseDialog& dialog, ToolType kind);

// Gives a V-bit an angle and a tapered ball nose its own taper and ball
// size, each only where the form holds none (a tapered ball nose also
// replaces the 90 degrees of a V-bit), in the value and in its text; a
// clearance that follows the diameter is set from it.
void fit_new_tool_to_kind(ToolDatabaseDialog& dialog);

// One line of the section picker: its key ("Metric|End Mills") and what it
// shows ("Metric / End Mills").
struct SectionChoice {
  std::string key;
  std::string label;
};
// Every section of every category, in library order.
std::vector<SectionChoice> new_tool_section_choices(const Groups& groups);
// A key as the picker shows it: every "|" written as " / ".
std::string section_choice_label(std::string_view key);

// A section chosen: it becomes the target, the unit follows its category
// and, when its name names a kind, the kind follows too.
void choose_new_tool_section(ToolDatabaseDialog& dialog, std::string_view key);

// The label of the tip field: "Ball Diameter" for a tapered ball nose,
// "Tip Diameter" otherwise.
std::string_view new_tool_tip_label(ToolType kind);

}  // namespace app::tool_library
