/*
 * Keeps the fields of the new-tool form in step as the user types or chooses. Most numbers exist
 * twice in the dialog state, as typed text and as a value, and an edit cleans the text first and
 * then updates the value if it reads as a number. Choosing a kind, units or a section changes the
 * related choices, and a new kind also fills in an angle and a tip diameter it cannot do without.
 * The section is kept as a key of category, bar and section name.
 */
#include "app/model/tool_library/add_tool_form.hpp"

#include <charconv>

#include "app/model/tool_library/builtin_tools.hpp"
#include "app/model/tool_library/details_text.hpp"

namespace app::tool_library {

namespace {

bool vbit_kind(ToolType t) { return t == ToolType::v_bit || t == ToolType::tapered_ball_nose; }

// The shortest text that reads back as `value`: 0.5, 0.02.
std::string shortest_text(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer suffices; "0" covers
  // a failed conversion.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

void clearance_follows(ToolDatabaseDialog& d) {
  // Applies to the two angled kinds, and stops once the user has typed a clearance.
  if (!vbit_kind(d.new_tool_type) || !d.clearance_follows_diameter) return;
  d.new_tool_clearance_step_over = fifth_of(d.new_tool_diameter);
  // The text is written from the value, with the number of decimals the units call for.
  d.new_tool_clearance_text = fixed_text(d.new_tool_clearance_step_over, length_decimals(d.new_tool_is_imperial));
}

}  // namespace

void fit_new_tool_to_kind(ToolDatabaseDialog& d) {
  if (d.new_tool_type == ToolType::v_bit) {
    if (d.new_tool_included_angle <= 0.001) {
      d.new_tool_included_angle = 90.0;
      d.new_tool_angle_text = "90";
    }
  } else if (d.new_tool_type == ToolType::tapered_ball_nose) {
    // 90 is what a V-bit is given, so it counts as left over from that kind and is replaced. Any
    // other angle above 0.001 is kept.
    if (d.new_tool_included_angle <= 0.001 || d.new_tool_included_angle == 90.0) {
      d.new_tool_included_angle = 7.2;
      d.new_tool_angle_text = "7.2";
    }
    if (d.new_tool_tip_diameter <= 1e-9) {
      // The default tip depends on the units: 0.02 for imperial, 0.5 for metric.
      d.new_tool_tip_diameter = d.new_tool_is_imperial ? 0.02 : 0.5;
      d.new_tool_tip_text = shortest_text(d.new_tool_tip_diameter);
    }
  }
  // Runs for every kind; clearance_follows itself passes over those it does not apply to.
  clearance_follows(d);
}

namespace {

// Cleans `text` to `decimals` and reads it into `value` when it is a number.
bool clean_and_read(std::string& text, int decimals, double& value) {
  // The text is replaced even if it then fails to read, while the value keeps its last number, so
  // a half-typed entry does not reset it.
  text = clean_number_text(text, decimals);
  const auto read = read_number_text(text);
  if (read) value = *read;
  return read.has_value();
}

}  // namespace

void new_tool_text_changed(ToolDatabaseDialog& d, NewToolText field) {
  const int length = length_decimals(d.new_tool_is_imperial);
  switch (field) {
    case NewToolText::tool_number:
      // This text is left as typed, without the cleaning the other fields get.
      if (const auto n = read_tool_number_text(d.new_tool_number_text)) d.new_tool_number = *n;
      return;
    case NewToolText::diameter:
      // The clearance is worked out again only when the diameter has a new value to derive it
      // from.
      if (clean_and_read(d.new_tool_diameter_text, length, d.new_tool_diameter)) clearance_follows(d);
      return;
    case NewToolText::included_angle: {
      // Read into a local first, so the raw number does not reach the form before stored_angle has
      // adjusted it.
      double typed = d.new_tool_included_angle;
      // The text keeps what was typed; the value stays a usable angle.
      if (clean_and_read(d.new_tool_angle_text, 1, typed)) d.new_tool_included_angle = stored_angle(typed);
      return;
    }
    case NewToolText::tip_diameter:
      (void)clean_and_read(d.new_tool_tip_text, length, d.new_tool_tip_diameter);
      return;
    case NewToolText::feed_rate:
      (void)clean_and_read(d.new_tool_feed_rate_text, 1, d.new_tool_feed_rate);
      return;
    case NewToolText::step_over:
      (void)clean_and_read(d.new_tool_step_over_text, length, d.new_tool_step_over);
      return;
    case NewToolText::clearance_step_over:
      // A clearance typed by hand no longer follows the diameter.
      d.clearance_follows_diameter = false;
      (void)clean_and_read(d.new_tool_clearance_text, length, d.new_tool_clearance_step_over);
      return;
    case NewToolText::step_down:
      (void)clean_and_read(d.new_tool_step_down_text, length, d.new_tool_step_down);
      return;
    case NewToolText::plunge_rate:
      (void)clean_and_read(d.new_tool_plunge_rate_text, 1, d.new_tool_plunge_rate);
      return;
    case NewToolText::spindle_speed:
      (void)clean_and_read(d.new_tool_spindle_speed_text, 0, d.new_tool_spindle_speed);
      return;
  }
}

void choose_new_tool_units(ToolDatabaseDialog& d, bool imperial) {
  d.new_tool_is_imperial = imperial;
  const std::string category = imperial ? "Imperial" : "Metric";
  // The units decide the category, so the section is looked up again there for the current kind.
  d.add_tool_section = category + "|" + section_for_type(d.groups, category, d.new_tool_type);
}

void choose_new_tool_kind(ToolDatabaseDialog& d, ToolType kind) {
  // Set before the fitting, which reads the kind to choose its defaults.
  d.new_tool_type = kind;
  d.align_new_tool_section();
  fit_new_tool_to_kind(d);
}

std::vector<SectionChoice> new_tool_section_choices(const Groups& groups) {
  std::vector<SectionChoice> choices;
  for (const Category& c : groups) {
    // The key joins the names with a bar and the label with a slash. A category without sections
    // adds no choice.
    for (const Section& s : c.sections) choices.push_back({c.name + "|" + s.name, c.name + " / " + s.name});
  }
  return choices;
}

// Works from the key's text without looking at the groups: "Metric|Drills" becomes "Metric /
// Drills".
std::string section_choice_label(std::string_view key) {
  std::string label;
  for (const char ch : key) {
    if (ch == '|') {
      label += " / ";
    } else {
      label += ch;
    }
  }
  return label;
}

void choose_new_tool_section(ToolDatabaseDialog& d, std::string_view key) {
  d.add_tool_section = std::string(key);
  const std::size_t bar = key.find('|');
  const std::string_view category = key.substr(0, bar);
  d.new_tool_is_imperial = category == "Imperial";
  // Without a bar the whole key was taken as the category. Going on would add 1 to npos, which
  // wraps to 0, and read that same text as a section name.
  if (bar == std::string_view::npos) return;
  // A section name that stands for no kind leaves the chosen kind and its values alone.
  if (const auto kind = tool_type_from_section_name(key.substr(bar + 1))) {
    d.new_tool_type = *kind;
    fit_new_tool_to_kind(d);
  }
}

std::string_view new_tool_tip_label(ToolType kind) {
  return kind == ToolType::tapered_ball_nose ? "Ball Diameter" : "Tip Diameter";
}

}  // namespace app::tool_library
