/*
 * Builds the built-in library from constant tables and answers small questions about a library.
 * default_groups turns the rows into tools, places them in sections and categories, and numbers
 * them last, so table order decides the numbers. default_tool searches a fresh copy of that
 * library, while manufacturers only reads the groups it is given. section_for_type is the one
 * function here that changes its argument: it may append a category or a section.
 */
#include "app/model/tool_library/builtin_tools.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "core_types/ascii_case.hpp"
#include "core_types/units.hpp"

namespace app::tool_library {

namespace {

// The table values are single-precision numbers, widened.
struct Row {
  // The tables fill these members by position, so their order must not change without the tables.
  // "End Mill 12mm" reads as diameter 12, feed 1800, step over 4, step down 3, plunge 600, spindle
  // 15000. Widening keeps the float's error: 2.4f becomes about 2.4000001.
  const char* name;
  float diameter, feed_rate, step_over, step_down, plunge_rate, spindle;
};

// Same order as Row with the angle added last, which lets from_vrow pass the first seven members
// on to from_row.
struct VRow {
  const char* name;
  float diameter, feed_rate, step_over, step_down, plunge_rate, spindle, angle;
};

// Members not set here, such as the tool number, keep LibraryTool's defaults; default_groups
// assigns the number once the whole library is in order.
LibraryTool from_row(const Row& r, ToolType type, bool imperial) {
  LibraryTool t;
  t.name = r.name;
  t.manufacturer = "Generic";
  t.diameter = r.diameter;
  t.feed_rate = r.feed_rate;
  t.step_over = r.step_over;
  t.step_down = r.step_down;
  t.plunge_rate = r.plunge_rate;
  t.spindle_speed = r.spindle;
  t.is_imperial = imperial;
  t.tool_type = type;
  return t;
}

// Builds the common part through from_row, then adds the two values a V-bit has beyond it. The
// clearance needs the diameter, so it comes after that call: 12 gives 2.4.
LibraryTool from_vrow(const VRow& r, bool imperial) {
  LibraryTool t = from_row({r.name, r.diameter, r.feed_rate, r.step_over, r.step_down, r.plunge_rate, r.spindle},
                           ToolType::v_bit, imperial);
  t.clearance_step_over = fifth_of(t.diameter);  // a fifth, in double precision
  t.included_angle_deg = r.angle;
  return t;
}

Section section_of(std::string name, std::vector<LibraryTool> tools) { return {std::move(name), std::move(tools)}; }

// Without a format or precision, std::to_chars writes the fewest digits that read back as the same
// double: 1.5 gives "1.5" and 3 gives "3". That takes at most 24 characters, so the buffer always
// suffices and `ec` needs no check.
std::string shortest(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, end);
}

// Plunge rate for a diameter in millimetres: 30 times the diameter, held within 80 and 400. A 1 mm
// drill would get 30 and is raised to 80, 3 mm gets 90, 12 mm gets 360, and 14 mm would get 420
// and is held at 400.
double drill_plunge_mm(double d) { return std::clamp(d * 30.0, 80.0, 400.0); }

// The result is a view into the caller's text and must not outlive it. Characters go through
// unsigned char because std::isspace is undefined for negative values, which bytes of UTF-8 names
// can have.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// section_for_type names new sections with these texts and later recognises them through
// tool_type_from_section_name. A name that function didn't map back to its kind would make each
// call add another section.
std::string_view default_section_name(ToolType type) {
  switch (type) {
    case ToolType::end_mill: return "End Mills";
    case ToolType::ball_nose: return "Ball Nose";
    case ToolType::v_bit: return "V-bits";
    case ToolType::tapered_ball_nose: return "Tapered Ball Nose";
    case ToolType::drill: return "Drills";
  }
  // Reached only by a value outside the listed kinds.
  return "End Mills";
}

}  // namespace

LibraryTool metric_drill(double diameter) {
  LibraryTool t;
  // A diameter within 1e-9 of a whole number is named by that whole number, so a tiny arithmetic
  // error can't show up in the name.
  const double whole = std::trunc(diameter);
  t.name = "Drill " + (std::abs(diameter - whole) < 1e-9 ? shortest(whole) : shortest(diameter)) + "mm";
  t.manufacturer = "Generic";
  t.diameter = diameter;
  // A drill steps down by its own diameter; feed rate and step over stay at their defaults.
  t.step_down = diameter;
  t.plunge_rate = drill_plunge_mm(diameter);
  t.spindle_speed = 12000.0;
  t.is_drill = true;
  t.tool_type = ToolType::drill;
  return t;
}

// Starts from the metric drill for the shared members, then replaces the name, the unit and the
// plunge rate. Diameter and step down stay as the inch values passed in.
LibraryTool imperial_drill(std::string_view label, double diameter) {
  LibraryTool t = metric_drill(diameter);
  t.name = "Drill " + std::string(label);
  t.is_imperial = true;
  // The plunge rule works in millimetres, so the diameter is converted, the rate computed and the
  // result converted back: 0.25 inch is 6.35 mm, gives 190.5 and ends as 7.5. The rate
  // metric_drill left must be replaced, because it took the inches for millimetres and gave 80.
  t.plunge_rate = drill_plunge_mm(diameter * core_types::units::kMillimetresPerInch<double>) /
                  core_types::units::kMillimetresPerInch<double>;
  return t;
}

Groups default_groups() {
  static const Row kMetricEndMills[] = {
      {"End Mill 12mm", 12, 1800, 4, 3, 600, 15000},       {"End Mill 10mm", 10, 1600, 3.5, 2.5, 500, 15000},
      {"End Mill 6mm", 6, 1400, 2.4f, 2, 400, 15000},      {"End Mill 5mm", 5, 1000, 2, 1.5, 300, 15000},
      {"End Mill 3mm", 3, 900, 1.2f, 0.75, 250, 15000},    {"End Mill 1.5mm", 1.5, 800, 0.45f, 0.5, 220, 15000},
      {"End Mill 1.0mm", 1, 600, 0.3f, 0.3f, 180, 15000},
  };
  static const Row kMetricBallNose[] = {
      {"Ball Nose 6mm", 6, 1400, 0.6f, 2, 400, 15000},
      {"Ball Nose 3mm", 3, 900, 0.3f, 0.6f, 200, 15000},
      {"Ball Nose 1mm", 1, 400, 0.1f, 0.15f, 120, 15000},
  };
  static const VRow kMetricVBits[] = {
      {"V-Bit 60° 12mm", 12, 750, 0.2f, 0.8f, 180, 14000, 60},
      {"V-Bit 90° 12mm", 12, 900, 0.2f, 1.5f, 250, 14000, 90},
  };
  static const double kMetricDrills[] = {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 7, 8, 9, 10, 11, 12};
  static const Row kImperialEndMills[] = {
      {"End Mill 1/2\"", 0.5f, 90, 0.18f, 0.12f, 25, 15000},
      {"End Mill 3/8\"", 0.375f, 75, 0.15f, 0.1f, 20, 15000},
      {"End Mill 1/4\"", 0.25f, 50, 0.1f, 0.08f, 15, 15000},
      {"End Mill 1/8\"", 0.125f, 40, 0.05f, 0.03f, 12.5f, 15000},
      {"End Mill 1/16\"", 0.0625f, 40, 0.02f, 0.025f, 10, 15000},
  };
  static const Row kImperialBallNose[] = {
      {"Ball Nose 1/4\"", 0.25f, 40, 0.02f, 0.06f, 12.5f, 15000},
      {"Ball Nose 1/8\"", 0.125f, 35, 0.01f, 0.025f, 10, 15000},
  };
  static const VRow kImperialVBits[] = {
      {"V-Bit 60° 1/2\"", 0.5f, 30, 0.0079f, 0.0315f, 8, 14000, 60},
      {"V-Bit 90° 1/2\"", 0.5f, 35, 0.0079f, 0.0591f, 10, 14000, 90},
  };
  static const std::pair<const char*, double> kImperialDrills[] = {
      {"1/16\"", 0.0625}, {"3/32\"", 0.09375}, {"1/8\"", 0.125},  {"5/32\"", 0.15625},
      {"3/16\"", 0.1875}, {"7/32\"", 0.21875}, {"1/4\"", 0.25},   {"5/16\"", 0.3125},
      {"3/8\"", 0.375},   {"7/16\"", 0.4375},  {"1/2\"", 0.5},
  };

  // The table parameters are `const auto&` so that arrays of different lengths keep their size and
  // can be looped over. Sections are appended in the order end mills, ball noses, V-bits, drills,
  // which the numbering below depends on.
  auto category = [](std::string name, bool imperial, const auto& end_mills, const auto& ball_nose,
                      const auto& vbits, std::vector<LibraryTool> drills) {
    Category c{std::move(name), {}};
    std::vector<LibraryTool> tools;
    for (const Row& r : end_mills) tools.push_back(from_row(r, ToolType::end_mill, imperial));
    c.sections.push_back(section_of("End Mills", std::move(tools)));
    // The vector was just moved from, so its content is unspecified; clearing it gives a known
    // empty vector to fill again.
    tools.clear();
    for (const Row& r : ball_nose) tools.push_back(from_row(r, ToolType::ball_nose, imperial));
    c.sections.push_back(section_of("Ball Nose", std::move(tools)));
    tools.clear();
    for (const VRow& r : vbits) tools.push_back(from_vrow(r, imperial));
    c.sections.push_back(section_of("V-bits", std::move(tools)));
    c.sections.push_back(section_of("Drills", std::move(drills)));
    return c;
  };

  std::vector<LibraryTool> metric_drills;
  for (double d : kMetricDrills) metric_drills.push_back(metric_drill(d));
  std::vector<LibraryTool> imperial_drills;
  for (const auto& [label, d] : kImperialDrills) imperial_drills.push_back(imperial_drill(label, d));

  Groups groups;
  groups.push_back(category("Metric", false, kMetricEndMills, kMetricBallNose, kMetricVBits, std::move(metric_drills)));
  groups.push_back(
      category("Imperial", true, kImperialEndMills, kImperialBallNose, kImperialVBits, std::move(imperial_drills)));
  // Numbers run on across sections and categories: Metric holds 1 to 29 and Imperial 30 to 49. A
  // row inserted in a table shifts the number of each tool after it.
  std::uint32_t number = 1;
  for (auto& c : groups) {
    for (auto& s : c.sections) {
      for (auto& t : s.tools) t.tool_number = number++;
    }
  }
  return groups;
}

// Builds the whole library for one lookup and returns a copy, since the pointers found here lead
// into a local that ends with the call. An unknown category, section or name gives none.
std::optional<LibraryTool> default_tool(std::string_view category, std::string_view section, std::string_view name) {
  const Groups groups = default_groups();
  const Category* c = find_category(groups, category);
  const Section* s = c ? find_section(*c, section) : nullptr;
  const LibraryTool* t = s ? find_tool(*s, name) : nullptr;
  if (t == nullptr) return std::nullopt;
  return *t;
}

std::vector<std::string> manufacturers(const Groups& groups) {
  std::vector<std::string> names;
  for (const auto& c : groups) {
    for (const auto& s : c.sections) {
      for (const auto& t : s.tools) {
        const std::string_view m = trimmed(t.manufacturer);
        if (!m.empty() && m != "Generic") names.emplace_back(m);
      }
    }
  }
  using core_types::ascii_case::lowered;
  // Sorting brings spellings that differ only in case next to each other, which std::unique needs
  // because it compares neighbours. Being stable, the sort keeps library order among them, so of
  // "abc" followed by "ABC" the first one met, "abc", survives.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return core_types::ascii_case::equal(a, b); }),
              names.end());
  // Inserted after sorting so that it stays in front whatever the other names are.
  names.insert(names.begin(), "Generic");
  return names;
}

// Either append can move existing elements, so a caller must not keep pointers to categories or
// sections across this call. The name is returned as a copy for the same reason.
std::string section_for_type(Groups& groups, std::string_view category, ToolType type) {
  Category* c = find_category(groups, category);
  if (c == nullptr) {
    groups.push_back(Category{std::string(category), {}});
    // Taken after the append, because the earlier search found nothing to point at.
    c = &groups.back();
  }
  for (const auto& s : c->sections) {
    if (tool_type_from_section_name(s.name) == type) return s.name;
  }
  c->sections.push_back(Section{std::string(default_section_name(type)), {}});
  return c->sections.back().name;
}

}  // namespace app::tool_library
