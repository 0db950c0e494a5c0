/*
 * Holds the decisions of the tool library dialog apart from its drawing: which tools a toolpath
 * may use, what a search shows, and how tools and sections are selected, copied, deleted and
 * added. The changing functions work on the shared ToolDatabaseDialog; those that alter the
 * library first edit its groups and then call save(). Opening the add form fills the fields,
 * add_tool_problem judges them, and add_new_tool repeats that check before it stores the tool.
 * Lookups go by category, section and tool name, so the names act as keys.
 */
#include "app/model/tool_library/dialog_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "app/model/tool_library/add_tool_form.hpp"
#include "app/model/tool_library/builtin_tools.hpp"
#include "app/model/tool_library/tool_check.hpp"
#include "core_types/ascii_case.hpp"

namespace app::tool_library {

namespace {

// Tests a fixed set of characters, so the result doesn't depend on the locale. It returns a view
// into the argument, which must outlive it.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool name_taken(const Groups& groups, std::string_view name) {
  for (const auto& c : groups) {
    for (const auto& s : c.sections) {
      if (find_tool(s, name) != nullptr) return true;
    }
  }
  return false;
}

// Accepts one leading plus sign, then demands that the whole rest is a number fitting 32 bits:
// "+2" passes, while "", "-2", "2x" and "4294967296" don't.
bool is_u32_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Takes 90% of the width and 80% of the height, rounded, then applies the limits: 1000 by 800
// gives 900 by 640. The lower limits win over the content size, so a content width of 500 still
// gives 760.
WindowSize dialog_size(float content_width, float content_height) {
  const float w = std::min(std::max(std::round(0.9f * content_width), 760.0f), 980.0f);
  const float h = std::min(std::max(std::round(0.8f * content_height), 540.0f), 720.0f);
  return {w, h};
}

// The flags are tested in a fixed order and the first one set decides. Outside a toolpath any tool
// may be picked; a toolpath with none of the special flags takes anything but a drill.
bool usable_for(const Role& role, ToolType type) {
  if (!role.from_toolpath) return true;
  if (role.for_drill) return type == ToolType::drill;
  if (role.for_vcarve) return type == ToolType::v_bit || type == ToolType::tapered_ball_nose;
  if (role.for_clearance || role.for_roughing) return type == ToolType::end_mill || type == ToolType::ball_nose;
  return type != ToolType::drill;
}

// Tests the flags in the same order as usable_for, so that with several set the message belongs to
// the rule that was applied. Keep the two in step.
std::string_view role_message(const Role& role) {
  if (role.for_drill) return "Drill toolpaths can only use drill bits";
  if (role.for_vcarve) return "V-carve toolpaths require a V-bit";
  if (role.for_clearance) return "Clearance requires an end mill or ball nose";
  if (role.for_roughing) return "Roughing requires an end mill or ball nose";
  return "Drill bits are only for drill toolpaths";
}

SelectButton select_button(const Role& role, const std::optional<LibraryTool>& selected) {
  if (!selected) return {false, "Pick a tool first."};
  if (!usable_for(role, selected->tool_type)) return {false, "This tool can't be used for this toolpath."};
  return {true, {}};
}

// A typed name that matches a listed one apart from letter case returns the listed spelling, which
// keeps one manufacturer from appearing under two. A blank entry gives none.
std::optional<std::string> manufacturer_from_entry(std::string_view entry, const std::vector<std::string>& listed) {
  const std::string_view name = trimmed(entry);
  if (name.empty()) return std::nullopt;
  for (const std::string& m : listed) {
    if (core_types::ascii_case::equal(m, name)) return m;
  }
  return std::string(name);
}

std::string search_query(std::string_view search_text) { return core_types::ascii_case::lowered(trimmed(search_text)); }

// Only the tool name is lowered here, so `query` must already come from search_query; a query with
// capitals would miss.
bool matches_search(std::string_view query, std::string_view tool_name) {
  return query.empty() || core_types::ascii_case::lowered(tool_name).find(query) != std::string::npos;
}

// The view holds indices into section.tools, so it must be rebuilt after tools are added or
// removed. The header counts the matches, not all tools, and an empty section is hidden only while
// a search is active.
SectionView section_view(const Section& section, std::string_view query) {
  SectionView view;
  for (std::size_t i = 0; i < section.tools.size(); ++i) {
    if (matches_search(query, section.tools[i].name)) view.tools.push_back(i);
  }
  view.shown = query.empty() || !view.tools.empty();
  view.header = section.name + " (" + std::to_string(view.tools.size()) + ")";
  return view;
}

void preselect(ToolDatabaseDialog& d, std::string_view name, bool is_imperial) {
  const Category* category = nullptr;
  const Section* section = nullptr;
  const LibraryTool* match = nullptr;
  for (const auto& c : d.groups) {
    for (const auto& s : c.sections) {
      for (const auto& t : s.tools) {
        if (t.name != name) continue;
        // The first tool of that name is taken, and replaced at most once, by the first one in the
        // wanted unit. After that the unit matches, so later tools of the same name can't displace
        // it.
        if (match == nullptr || (match->is_imperial != is_imperial && t.is_imperial == is_imperial)) {
          category = &c;
          section = &s;
          match = &t;
        }
      }
    }
  }
  // Editing ends whether or not a tool is found; without a match the selection is cleared too, but
  // the current category stays.
  d.editing_key.reset();
  if (match == nullptr) {
    d.selected_tool.reset();
    d.selected_section.reset();
    d.scroll_target.reset();
    return;
  }
  d.current_category = category->name;
  d.selected_section = SectionKey{category->name, section->name};
  d.scroll_target = ToolKey{category->name, section->name, std::string(name)};
  d.selected_tool = *match;
}

// Copying a copy doesn't stack suffixes: "Drill (copy 3)" is cut back to "Drill", then "Drill
// (copy)", "Drill (copy 2)" and so on are tried until one is unused in the whole library.
std::string copy_name(const Groups& groups, std::string_view name) {
  std::string_view base = name;
  if (name.ends_with(')')) {
    const std::string_view body = name.substr(0, name.size() - 1);
    const std::size_t at = body.rfind(" (copy");
    if (at != std::string_view::npos) {
      // 6 is the length of " (copy". What follows must be empty or a number; "Drill (copy x)" is
      // an ordinary name and becomes "Drill (copy x) (copy)".
      const std::string_view rest = body.substr(at + 6);
      if (rest.empty() || is_u32_number(trimmed(rest))) base = body.substr(0, at);
    }
  }
  std::string candidate = std::string(base) + " (copy)";
  for (std::uint32_t n = 2; name_taken(groups, candidate); ++n) {
    candidate = std::string(base) + " (copy " + std::to_string(n) + ")";
  }
  return candidate;
}

bool duplicate_tool(ToolDatabaseDialog& d, const ToolKey& key) {
  Section* section = find_section(d.groups, key.category, key.section);
  if (section == nullptr) return false;
  auto it = std::find_if(section->tools.begin(), section->tools.end(),
                         [&](const LibraryTool& t) { return t.name == key.name; });
  if (it == section->tools.end()) return false;
  // Copied out before the insert, which may move the tools and leave `it` invalid. The new name
  // and number are also worked out first, from the library without the copy.
  LibraryTool copy = *it;
  copy.name = copy_name(d.groups, key.name);
  copy.tool_number = next_free_tool_number(d.groups);
  copy.user_added = true;
  copy.tool_type_missing = false;
  // Goes directly behind its original; the lines below then make the copy the selected tool and
  // the scroll target.
  section->tools.insert(it + 1, copy);
  d.current_category = key.category;
  d.selected_section = SectionKey{key.category, key.section};
  d.scroll_target = ToolKey{key.category, key.section, copy.name};
  d.editing_key.reset();
  d.selected_tool = std::move(copy);
  d.save();
  return true;
}

bool delete_tool(ToolDatabaseDialog& d, const ToolKey& key) {
  Section* section = find_section(d.groups, key.category, key.section);
  // Without a section the iterator is only a placeholder. The null test in the condition below
  // comes first, so it is never compared or dereferenced.
  auto found = section ? std::find_if(section->tools.begin(), section->tools.end(),
                                      [&](const LibraryTool& t) { return t.name == key.name; })
                       : std::vector<LibraryTool>::iterator{};
  if (section == nullptr || found == section->tools.end()) {
    d.pending_delete.reset();
    return false;
  }
  section->tools.erase(found);
  // Deleting a built-in tool also records its key, once, in deleted_defaults. Whether it is built
  // in is decided by category, section and name alone.
  if (default_tool(key.category, key.section, key.name)) {
    const std::string deleted = deleted_default_key(key.category, key.section, key.name);
    if (std::find(d.deleted_defaults.begin(), d.deleted_defaults.end(), deleted) == d.deleted_defaults.end()) {
      d.deleted_defaults.push_back(deleted);
    }
  }
  if (d.selected_section == SectionKey{key.category, key.section} && d.selected_tool &&
      d.selected_tool->name == key.name) {
    d.selected_tool.reset();
    d.selected_section.reset();
    d.editing_key.reset();
  }
  d.save();
  // Cleared as the last step because `key` may be a reference to this very member, and it is still
  // read above.
  d.pending_delete.reset();
  return true;
}

// The steps build on each other: the target section comes first, the unit and kind are read from
// it, and the kind may then adjust the angle and tip. The selected section is preferred, then the
// first section of the current category; with neither, the earlier target stays.
void open_add_tool_form(ToolDatabaseDialog& d) {
  if (d.selected_section) {
    d.add_tool_section = d.selected_section->category + "|" + d.selected_section->section;
  } else if (const Category* c = find_category(d.groups, d.current_category); c && !c->sections.empty()) {
    d.add_tool_section = c->name + "|" + c->sections.front().name;
  }
  d.new_tool_name.clear();
  d.new_tool_manufacturer = "Generic";
  d.new_tool_manufacturer_entry.clear();
  d.new_tool_diameter = d.new_tool_feed_rate = d.new_tool_step_over = d.new_tool_clearance_step_over = 0.0;
  d.new_tool_step_down = d.new_tool_plunge_rate = d.new_tool_spindle_speed = 0.0;
  d.new_tool_included_angle = 90.0;
  d.new_tool_tip_diameter = 0.0;
  // The texts are separate from the numbers zeroed above and have to be reset with them, or the
  // fields would show the previous tool's entries.
  for (std::string* text : {&d.new_tool_diameter_text, &d.new_tool_feed_rate_text, &d.new_tool_step_over_text,
                            &d.new_tool_clearance_text, &d.new_tool_step_down_text, &d.new_tool_plunge_rate_text,
                            &d.new_tool_spindle_speed_text, &d.new_tool_tip_text}) {
    *text = "0";
  }
  d.new_tool_angle_text = "90";
  d.new_tool_number = next_free_tool_number(d.groups);
  d.new_tool_number_text = std::to_string(d.new_tool_number);
  d.clearance_follows_diameter = true;
  d.new_tool_is_imperial = d.add_tool_section.starts_with("Imperial");
  const std::size_t bar = d.add_tool_section.rfind('|');
  const std::string_view section =
      bar == std::string::npos ? std::string_view(d.add_tool_section) : std::string_view(d.add_tool_section).substr(bar + 1);
  // A section whose name stands for no kind, such as "Engraving", starts the form as an end mill.
  d.new_tool_type = tool_type_from_section_name(section).value_or(ToolType::end_mill);
  // A tapered ball nose section starts the form with its own taper and ball
  // rather than a V-bit's 90 degrees.
  if (d.new_tool_type == ToolType::tapered_ball_nose) fit_new_tool_to_kind(d);
  d.add_tool_open = true;
}

// A name problem is returned alone; otherwise the messages of the tool's own check are joined with
// spaces. The form itself isn't changed, so this can be called as often as needed.
std::optional<std::string> add_tool_problem(const ToolDatabaseDialog& d) {
  // The name is checked as a rename would be: a blank name or one another
  // tool has would let the export take the wrong tool number by name.
  if (auto problem = name_problem(d.groups, d.new_tool_name)) return problem;
  const auto messages = d.build_new_tool().field_problems();
  if (messages.empty()) return std::nullopt;
  std::string joined;
  for (const auto& m : messages) {
    if (!joined.empty()) joined += ' ';
    joined += m;
  }
  return joined;
}

bool add_new_tool(ToolDatabaseDialog& d) {
  if (add_tool_problem(d)) return false;
  LibraryTool tool = d.build_new_tool();
  // The explicit std::string copies the trimmed part before the assignment overwrites the text
  // that the view points into.
  tool.name = std::string(trimmed(tool.name));
  d.align_new_tool_section();
  // Splits the key at the bar: "Metric|End Mills" gives the category "Metric" and the section "End
  // Mills". This comes after align_new_tool_section, which may settle the target.
  const std::size_t bar = d.add_tool_section.find('|');
  if (bar != std::string::npos) {
    if (Section* s = find_section(d.groups, d.add_tool_section.substr(0, bar), d.add_tool_section.substr(bar + 1))) {
      s->tools.push_back(std::move(tool));
      d.save();
    }
  }
  d.add_tool_open = false;
  return true;
}

// Adds to the current category, not to that of the selected section. A blank name, an unknown
// category or a name already found there is refused, and nothing is saved.
bool add_section(ToolDatabaseDialog& d, std::string_view name) {
  const std::string_view clean = trimmed(name);
  Category* c = find_category(d.groups, d.current_category);
  if (clean.empty() || c == nullptr || find_section(*c, clean) != nullptr) return false;
  c->sections.push_back(Section{std::string(clean), {}});
  d.save();
  return true;
}

}  // namespace app::tool_library
