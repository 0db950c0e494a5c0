/*
 * Edits the tool library behind the database dialog. A value edit arrives as a function that is
 * applied to a copy of the selected tool; the copy replaces the stored tool only if it shows no
 * new problem, and the library is then saved. The selected tool is a copy too, found again in the
 * groups by category, section and name, so an accepted edit must refresh it. Renaming also keeps
 * the list of removed built-ins in step, and the add-tool form has its own helpers for building a
 * tool, choosing a section and numbering.
 */
#include "app/model/tool_library/tool_database.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include "app/model/tool_library/builtin_tools.hpp"
#include "core/gcode/motion/vbit.hpp"

namespace app::tool_library {

namespace {

// The result is a view into the argument's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a whole text as an unsigned number. from_chars takes no plus sign, so one is stripped
// first; "12a", "-3" and 4294967296, one past the largest value, give none. A typed 0 comes back
// as 0, and the caller decides what it means.
std::optional<std::uint32_t> read_tool_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace change {

ToolChange diameter(double value) {
  return [value](LibraryTool& t) {
    t.diameter = value;
    // Only a missing clearance is filled in, so one the user has set survives a new diameter.
    if (t.tool_type == ToolType::v_bit && t.clearance_step_over <= 1e-9) t.clearance_step_over = fifth_of(value);
  };
}

ToolChange shares(std::optional<double> step_over_percent, double diameter, std::optional<double> clearance_percent) {
  return [=](LibraryTool& t) {
    // 40 percent of a diameter of 6 gives 2.4. A step-over share of 0 is written as 0, unlike a
    // clearance share of 0.
    if (step_over_percent) t.step_over = *step_over_percent * diameter / 100.0;
    if (clearance_percent && *clearance_percent > 0.0) t.clearance_step_over = *clearance_percent * diameter / 100.0;
  };
}

// Generates the plain setters, which touch one field and leave all checking to
// update_selected_tool.
#define QUARN_FIELD_CHANGE(fn, field, type) \
  ToolChange fn(type value) {               \
    return [value](LibraryTool& t) { t.field = value; }; \
  }
QUARN_FIELD_CHANGE(feed_rate, feed_rate, double)
QUARN_FIELD_CHANGE(step_over, step_over, double)
QUARN_FIELD_CHANGE(clearance_step_over, clearance_step_over, double)
QUARN_FIELD_CHANGE(step_down, step_down, double)
QUARN_FIELD_CHANGE(plunge_rate, plunge_rate, double)
QUARN_FIELD_CHANGE(spindle_speed, spindle_speed, double)
QUARN_FIELD_CHANGE(included_angle, included_angle_deg, double)
QUARN_FIELD_CHANGE(tip_diameter, tip_diameter, double)
QUARN_FIELD_CHANGE(tool_number, tool_number, std::uint32_t)
#undef QUARN_FIELD_CHANGE

ToolChange manufacturer(std::string value) {
  // The text is copied out on each call, so the same change can be applied more than once.
  return [value = std::move(value)](LibraryTool& t) { t.manufacturer = value; };
}

ToolChange kind(ToolType type) {
  return [type](LibraryTool& t) {
    t.tool_type = type;
    // is_drill repeats what tool_type says, so both must change together, and before the defaults
    // for the new kind are filled in.
    t.is_drill = type == ToolType::drill;
    fill_kind_defaults(t);
  };
}

ToolChange restore(LibraryTool builtin) {
  return [builtin = std::move(builtin)](LibraryTool& t) { t = builtin; };
}

}  // namespace change

ToolDatabaseDialog::ToolDatabaseDialog(std::optional<std::filesystem::path> file, core::project_store::FileSteps steps)
    : file_(std::move(file)), steps_(std::move(steps)) {
  // Reads the members, because both parameters have been moved from by now.
  ToolLibraryFile lib = load_library(file_, steps_);
  groups = std::move(lib.groups);
  deleted_defaults = std::move(lib.deleted_defaults);
}

void ToolDatabaseDialog::save() const { (void)save_library(file_, groups, deleted_defaults, steps_); }

void ToolDatabaseDialog::update_selected_tool(const ToolChange& apply) {
  if (!selected_section || !selected_tool) return;
  Section* section = find_section(groups, selected_section->category, selected_section->section);
  LibraryTool* tool = section ? find_tool(*section, selected_tool->name) : nullptr;
  if (tool == nullptr) return;
  // Problems are compared by message text. A tool with a feed rate of 0 can still get a new
  // spindle speed, since the feed message was there before; a change that adds any other message
  // is refused whole.
  const std::vector<std::string> before = tool->field_problems();
  LibraryTool changed = *tool;
  apply(changed);
  std::vector<std::string> fresh;
  for (auto& message : changed.field_problems()) {
    if (std::find(before.begin(), before.end(), message) == before.end()) fresh.push_back(std::move(message));
  }
  if (!fresh.empty()) {
    problems = std::move(fresh);
    return;
  }
  problems.clear();
  *tool = std::move(changed);
  // Later lookups use the name in this copy, and a restore may have changed the name.
  selected_tool = *tool;
  save();
}

std::optional<std::string> name_problem(const Groups& groups, std::string_view proposed) {
  const std::string_view name = trimmed(proposed);
  if (name.empty()) return "Enter a name";
  for (const auto& c : groups) {
    for (const auto& s : c.sections) {
      // The comparison is exact, so "end mill 3mm" is free although "End Mill 3mm" exists.
      if (find_tool(s, name) != nullptr) return "Another tool already has this name";
    }
  }
  return std::nullopt;
}

std::optional<std::string> ToolDatabaseDialog::rename_problem(std::string_view proposed) const {
  const std::string_view name = trimmed(proposed);
  // Without this the tool would clash with itself when its name is confirmed unchanged.
  if (!name.empty() && selected_tool && selected_tool->name == name) return std::nullopt;
  return name_problem(groups, proposed);
}

bool ToolDatabaseDialog::rename_selected_tool(std::string_view proposed) {
  if (rename_problem(proposed) || !selected_section || !selected_tool) return false;
  const std::string name(trimmed(proposed));
  // An unchanged name counts as success but writes nothing and leaves editing_key alone.
  if (name == selected_tool->name) return true;
  const std::string& k = selected_section->category;
  const std::string& s = selected_section->section;
  const std::string old = selected_tool->name;
  // A renamed built-in would return under its old name at the next load, so the old name is
  // recorded as deleted, once.
  if (default_tool(k, s, old)) {
    const std::string key = deleted_default_key(k, s, old);
    if (std::find(deleted_defaults.begin(), deleted_defaults.end(), key) == deleted_defaults.end()) {
      deleted_defaults.push_back(key);
    }
  }
  // The new name is in use again, so it must not stay listed as deleted, as when a built-in gets
  // its own name back.
  std::erase(deleted_defaults, deleted_default_key(k, s, name));
  if (Section* section = find_section(groups, k, s)) {
    if (LibraryTool* tool = find_tool(*section, old)) {
      tool->name = name;
      problems.clear();
      selected_tool = *tool;
    }
  }
  save();
  // The key holds the old name; dropping it makes the details pane refill.
  editing_key.reset();
  return true;
}

LibraryTool ToolDatabaseDialog::build_new_tool() const {
  LibraryTool t;
  t.name = new_tool_name;
  t.manufacturer = new_tool_manufacturer;
  t.diameter = new_tool_diameter;
  t.step_down = new_tool_step_down;
  t.plunge_rate = new_tool_plunge_rate;
  t.spindle_speed = new_tool_spindle_speed;
  const bool drill = new_tool_type == ToolType::drill;
  // A drill has no feed or step-over, so whatever the form still holds from another kind is
  // dropped.
  t.feed_rate = drill ? 0.0 : new_tool_feed_rate;
  t.step_over = drill ? 0.0 : new_tool_step_over;
  t.is_imperial = new_tool_is_imperial;
  t.is_drill = drill;
  t.user_added = true;
  t.tool_type = new_tool_type;
  const auto typed = read_tool_number(new_tool_number_text);
  // The typed text wins if it is a number above 0, else the form's number, but at least 1: "+12"
  // gives 12, "0" with 7 gives 7, "+" with 0 gives 1.
  t.tool_number = typed && *typed != 0 ? *typed : std::max<std::uint32_t>(new_tool_number, 1);
  // Other kinds ignore these form values, so leftovers from an earlier choice of kind do not reach
  // the tool.
  if (new_tool_type == ToolType::v_bit || new_tool_type == ToolType::tapered_ball_nose) {
    const bool angle_given = new_tool_included_angle > 0.001;
    t.included_angle_deg = angle_given ? new_tool_included_angle : 0.0;
    t.tip_diameter = new_tool_tip_diameter;
    t.clearance_step_over = new_tool_clearance_step_over;
    // Angle, ball and clearance the form left unset come from the kind; a
    // V-bit's tip of 0 is a sharp point and stays.
    fill_kind_defaults(t);
  }
  return t;
}

void ToolDatabaseDialog::align_new_tool_section() {
  const std::string category = new_tool_is_imperial ? "Imperial" : "Metric";
  const std::string prefix = category + "|";
  if (add_tool_section.starts_with(prefix)) {
    const std::string_view rest = std::string_view(add_tool_section).substr(prefix.size());
    const auto kind = tool_type_from_section_name(rest);
    // A section name that states a kind is judged by that kind alone; any other name, such as
    // "Favourites", is kept if the section exists.
    if (kind ? *kind == new_tool_type : find_section(groups, category, rest) != nullptr) return;
  }
  add_tool_section = prefix + section_for_type(groups, category, new_tool_type);
}

std::uint32_t next_free_tool_number(const Groups& groups) {
  std::set<std::uint32_t> used;
  for (const auto& c : groups) {
    for (const auto& s : c.sections) {
      for (const auto& t : s.tools) {
        // 0 means no number and takes none away.
        if (t.tool_number != 0) used.insert(t.tool_number);
      }
    }
  }
  // Counting up from 1 finds the first gap: 1, 2, 3, 5 gives 4.
  std::uint32_t n = 1;
  while (used.count(n) != 0) ++n;
  return n;
}

}  // namespace app::tool_library
