/*
 * Turns the JSON text of a tool library into categories, sections and tools and back again, and
 * keeps the file on disk in step with the repaired library. Parsing is strict: one bad entry
 * refuses the whole document, and loading then falls back to the built-in tools. A loaded library
 * passes through the built-in merge, the kind repair, the numbering and the manufacturer fill, in
 * that order, and is saved once if a step reports a change. The kind repair depends on a flag that
 * reading an entry leaves on the tool, and numbering must see the merged tools. Saving first moves
 * a file that does not parse out of the way, then replaces the target.
 */
#include "app/model/tool_library/library_file.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include "app/model/tool_library/builtin_tools.hpp"
#include "core/document/settings/settings_folder.hpp"
#include "core_types/outside_file.hpp"

namespace app::tool_library {

namespace fs = std::filesystem;
using core_types::Result;
using core_types::json::Value;

namespace {

// Shared by every refusal below, so the message does not tell which key or entry was at fault.
constexpr std::string_view kInvalid = "The tool library file is not valid.";

template <class T>
Result<T> invalid() {
  return Result<T>::fail(std::string(kInvalid));
}

// A required or optional number; false when present with another type.
bool read_number(const Value& obj, std::string_view key, double& out, bool required) {
  const Value* v = obj.find(key);
  // An absent optional key counts as success and leaves `out` as it was, which in read_tool is the
  // default of a fresh LibraryTool.
  if (v == nullptr) return !required;
  if (!v->is_number()) return false;
  out = v->as_number().as_double();
  return true;
}

// Absent means unchanged, but a present value must be a real boolean: `"is_drill": 1` fails the
// entry.
bool read_bool(const Value& obj, std::string_view key, bool& out) {
  const Value* v = obj.find(key);
  if (v == nullptr) return true;
  if (!v->is_bool()) return false;
  out = v->as_bool();
  return true;
}

// Unlike the two readers above, this one has no optional form. An empty string passes, and
// fill_manufacturers deals with a blank manufacturer later.
bool read_string(const Value& obj, std::string_view key, std::string& out) {
  const Value* v = obj.find(key);
  if (v == nullptr || !v->is_string()) return false;
  out = v->as_string();
  return true;
}

}  // namespace

Result<LibraryTool> read_tool(const Value& obj) {
  if (!obj.is_object()) return invalid<LibraryTool>();
  LibraryTool t;
  bool tapered = false;
  // The chain stops at the first key that fails, leaving `t` half filled, so it must not be used
  // unless `ok` holds. Keys that are not asked for here are ignored.
  const bool ok = read_string(obj, "name", t.name) && read_string(obj, "manufacturer", t.manufacturer) &&
                  read_number(obj, "diameter", t.diameter, true) && read_number(obj, "feed_rate", t.feed_rate, true) &&
                  read_number(obj, "step_over", t.step_over, true) &&
                  read_number(obj, "clearance_step_over", t.clearance_step_over, false) &&
                  read_number(obj, "step_down", t.step_down, true) &&
                  read_number(obj, "plunge_rate", t.plunge_rate, true) &&
                  read_number(obj, "spindle_speed", t.spindle_speed, true) && read_bool(obj, "_is_group", t.is_group) &&
                  read_bool(obj, "is_imperial", t.is_imperial) && read_bool(obj, "is_drill", t.is_drill) &&
                  read_bool(obj, "user_added", t.user_added) &&
                  read_number(obj, "included_angle_deg", t.included_angle_deg, false) &&
                  read_number(obj, "tip_diameter", t.tip_diameter, false) &&
                  read_bool(obj, "tapered_ball_nose", tapered);
  if (!ok) return invalid<LibraryTool>();
  if (const Value* n = obj.find("tool_number")) {
    // The kind is tested before `u` is read. A negative number fails on its kind, and 4294967296
    // fails on the range, one above what the 32-bit field can hold.
    if (!n->is_number() || n->as_number().kind != core_types::json::NumberKind::Unsigned ||
        n->as_number().u > std::numeric_limits<std::uint32_t>::max()) {
      return invalid<LibraryTool>();
    }
    t.tool_number = static_cast<std::uint32_t>(n->as_number().u);
  }
  // Kept apart from `t.tool_type` so that an absent kind, which is inferred below, differs from an
  // unknown text, which refuses the entry.
  std::optional<ToolType> stated;
  if (const Value* k = obj.find("tool_type")) {
    if (!k->is_string()) return invalid<LibraryTool>();
    stated = tool_type_from_text(k->as_string());
    if (!stated) return invalid<LibraryTool>();
  }
  // The flag outranks the stated kind, because write_tool stores a tapered ball nose as "v_bit"
  // plus this flag.
  if (tapered) {
    t.tool_type = ToolType::tapered_ball_nose;
    t.tool_type_missing = !stated.has_value();
  } else if (stated) {
    t.tool_type = *stated;
  } else {
    // With no stated kind the drill flag decides first, then the angle: 10 degrees gives a V-bit.
    // End mill is only the fallback, and the flag set here lets repair_kinds replace it with the
    // section's kind.
    t.tool_type_missing = true;
    t.tool_type = t.is_drill                        ? ToolType::drill
                  : t.included_angle_deg > 0.001 ? ToolType::v_bit
                                                 : ToolType::end_mill;
  }
  // Runs once the kind is settled. A diameter of 6 with no clearance step-over gets about 1.2,
  // while other kinds keep their zero.
  if ((t.tool_type == ToolType::v_bit || t.tool_type == ToolType::tapered_ball_nose) &&
      t.clearance_step_over <= 1e-9) {
    t.clearance_step_over = fifth_of(t.diameter);
  }
  // Derived again from the kind, so a contradicting flag in the file is overruled. It has to
  // follow the inference above, which still reads the flag as stored.
  t.is_drill = t.tool_type == ToolType::drill;
  return t;
}

// The order of the calls is the order of the keys in the file, and the layout test compares that
// text byte by byte.
void write_tool(core_types::json::TextWriter& w, const LibraryTool& t) {
  w.begin_object();
  w.key("name");
  w.string(t.name);
  w.key("manufacturer");
  w.string(t.manufacturer);
  const std::pair<std::string_view, double> first[] = {
      {"diameter", t.diameter},   {"feed_rate", t.feed_rate},     {"step_over", t.step_over},
      {"clearance_step_over", t.clearance_step_over},              {"step_down", t.step_down},
      {"plunge_rate", t.plunge_rate}, {"spindle_speed", t.spindle_speed},
  };
  for (const auto& [key, v] : first) {
    w.key(key);
    w.float64(v);
  }
  const std::pair<std::string_view, bool> flags[] = {
      {"_is_group", t.is_group}, {"is_imperial", t.is_imperial}, {"is_drill", t.is_drill}, {"user_added", t.user_added}};
  for (const auto& [key, v] : flags) {
    w.key(key);
    w.boolean(v);
  }
  w.key("included_angle_deg");
  w.float64(t.included_angle_deg);
  w.key("tip_diameter");
  w.float64(t.tip_diameter);
  w.key("tool_number");
  w.unsigned_int(t.tool_number);
  const bool tapered = t.tool_type == ToolType::tapered_ball_nose;
  w.key("tool_type");
  // The counterpart of the flag check in read_tool: the pair "v_bit" and `tapered_ball_nose` reads
  // back as a tapered ball nose.
  w.string(tapered ? tool_type_text(ToolType::v_bit) : tool_type_text(t.tool_type));
  if (tapered) {
    w.key("tapered_ball_nose");
    w.boolean(true);
  }
  w.end_object();
}

Result<ToolLibraryFile> parse_library(std::string_view text) {
  auto doc = core_types::json::parse(text);
  // Text after the document makes the parse fail too, as in `{"groups": {}} x`.
  if (!doc || !doc->is_object()) return invalid<ToolLibraryFile>();
  const Value* groups = doc->find("groups");
  if (groups == nullptr || !groups->is_object()) return invalid<ToolLibraryFile>();
  ToolLibraryFile file;
  for (const auto& cat : groups->as_object()) {
    if (!cat.value.is_object()) return invalid<ToolLibraryFile>();
    // Made before its sections are read, so a category without sections is kept rather than
    // dropped.
    Category category{cat.key, {}};
    for (const auto& sec : cat.value.as_object()) {
      if (!sec.value.is_array()) return invalid<ToolLibraryFile>();
      Section section{sec.key, {}};
      for (const Value& entry : sec.value.as_array()) {
        auto tool = read_tool(entry);
        if (!tool) return tool.error();
        section.tools.push_back(std::move(*tool));
      }
      // A repeated key keeps its first place and its last content.
      if (Section* seen = find_section(category, section.name)) {
        *seen = std::move(section);
      } else {
        category.sections.push_back(std::move(section));
      }
    }
    // The same rule for categories. The later one replaces the earlier one whole; their sections
    // are not merged.
    if (Category* seen = find_category(file.groups, category.name)) {
      *seen = std::move(category);
    } else {
      file.groups.push_back(std::move(category));
    }
  }
  if (const Value* deleted = doc->find("deleted_defaults")) {
    if (!deleted->is_array()) return invalid<ToolLibraryFile>();
    for (const Value& key : deleted->as_array()) {
      if (!key.is_string()) return invalid<ToolLibraryFile>();
      file.deleted_defaults.push_back(key.as_string());
    }
  }
  return file;
}

std::string library_text(const Groups& groups, const std::vector<std::string>& deleted_defaults) {
  core_types::json::TextWriter w;
  w.begin_object();
  w.key("groups");
  w.begin_object();
  for (const auto& c : groups) {
    w.key(c.name);
    w.begin_object();
    for (const auto& s : c.sections) {
      w.key(s.name);
      w.begin_array();
      for (const auto& t : s.tools) write_tool(w, t);
      w.end_array();
    }
    w.end_object();
  }
  w.end_object();
  // Left out when empty; parse_library takes the missing key as an empty list.
  if (!deleted_defaults.empty()) {
    w.key("deleted_defaults");
    w.begin_array();
    for (const auto& key : deleted_defaults) w.string(key);
    w.end_array();
  }
  w.end_object();
  return w.take();
}

// Works in two passes, because a number is known to be free only after the whole library has been
// seen. Numbers already set are left as they are.
bool number_tools(Groups& groups) {
  const Groups builtin = default_groups();
  std::set<std::uint32_t> used;
  bool changed = false;
  for (auto& c : groups) {
    for (auto& s : c.sections) {
      for (auto& t : s.tools) {
        if (t.tool_number != 0) {
          used.insert(t.tool_number);
          continue;
        }
        // The tool must sit under the same category, section and name as the built-in one; its
        // other values may differ. A step that finds nothing leaves the tool for the second pass.
        const Category* bc = find_category(builtin, c.name);
        const Section* bs = bc ? find_section(*bc, s.name) : nullptr;
        const LibraryTool* bt = bs ? find_tool(*bs, t.name) : nullptr;
        if (bt != nullptr && bt->tool_number != 0) {
          t.tool_number = bt->tool_number;
          used.insert(t.tool_number);
          changed = true;
        }
      }
    }
  }
  // Only moves upwards, since each number below it is already in `used`. With 1, 0, 2, 0, 5, 0 the
  // gaps become 3, 4 and 6.
  std::uint32_t candidate = 1;
  for (auto& c : groups) {
    for (auto& s : c.sections) {
      for (auto& t : s.tools) {
        if (t.tool_number != 0) continue;
        while (used.count(candidate) != 0) ++candidate;
        t.tool_number = candidate;
        used.insert(candidate);
        ++candidate;
        changed = true;
      }
    }
  }
  return changed;
}

fs::path invalid_file_path(const fs::path& file, std::int64_t utc_seconds) {
  const std::time_t when = static_cast<std::time_t>(utc_seconds);
  std::tm parts{};
  gmtime_r(&when, &parts);
  // The stamp takes 16 characters and a terminator. It is in UTC, so the name does not depend on
  // the machine's time zone.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
  return file.parent_path() / (file.filename().string() + ".invalid-" + stamp);
}

namespace {

// Appends what is missing after the user's own entries and never changes an existing tool. Returns
// whether something was added.
bool merge_builtins(ToolLibraryFile& lib) {
  bool changed = false;
  for (auto& builtin_category : default_groups()) {
    Category* category = find_category(lib.groups, builtin_category.name);
    if (category == nullptr) {
      lib.groups.push_back(Category{builtin_category.name, {}});
      // Taken after the push_back, which may move the elements. It stays valid below because
      // `lib.groups` does not grow again until the next category.
      category = &lib.groups.back();
      changed = true;
    }
    for (auto& builtin_section : builtin_category.sections) {
      Section* section = find_section(*category, builtin_section.name);
      if (section == nullptr) {
        category->sections.push_back(Section{builtin_section.name, {}});
        section = &category->sections.back();
        changed = true;
      }
      for (auto& tool : builtin_section.tools) {
        // Built from the name while `tool` still has it; the move further down empties it. A
        // deleted tool stays away, though its category and section are still created.
        const std::string key = deleted_default_key(builtin_category.name, builtin_section.name, tool.name);
        if (std::find(lib.deleted_defaults.begin(), lib.deleted_defaults.end(), key) != lib.deleted_defaults.end()) {
          continue;
        }
        if (find_tool(*section, tool.name) != nullptr) continue;
        section->tools.push_back(std::move(tool));
        changed = true;
      }
    }
  }
  return changed;
}

// Gives tools read without a kind the kind their section name suggests, but only where read_tool
// fell back to end mill. A kind inferred from the drill flag or the angle stands.
bool repair_kinds(Groups& groups) {
  bool changed = false;
  for (auto& c : groups) {
    for (auto& s : c.sections) {
      const auto section_kind = tool_type_from_section_name(s.name);
      for (auto& t : s.tools) {
        if (!t.tool_type_missing) continue;
        // Cleared even when the kind stays, and without reporting a change, so such an entry alone
        // does not cause the file to be rewritten.
        t.tool_type_missing = false;
        if (t.tool_type != ToolType::end_mill || !section_kind || *section_kind == ToolType::end_mill) continue;
        t.tool_type = *section_kind;
        t.is_drill = t.tool_type == ToolType::drill;
        // read_tool passed over the V-bit clearance while this tool still counted as an end mill,
        // so the defaults are filled now that the kind is known.
        fill_kind_defaults(t);
        changed = true;
      }
    }
  }
  return changed;
}

bool fill_manufacturers(Groups& groups) {
  bool changed = false;
  for (auto& c : groups) {
    for (auto& s : c.sections) {
      for (auto& t : s.tools) {
        // A manufacturer made only of white space counts as empty; blanks around a real name are
        // left alone.
        if (t.manufacturer.find_first_not_of(" \t\n\r\f\v") != std::string::npos) continue;
        t.manufacturer = "Generic";
        changed = true;
      }
    }
  }
  return changed;
}

// A missing, oversized or invalid file all end as nullopt, since load_library treats them alike.
std::optional<ToolLibraryFile> read_library_file(const fs::path& file) {
  auto text = core_types::outside_file::read(file, {.max_bytes = kMaxLibraryFileBytes, .kind = "the tool library"});
  if (!text) return std::nullopt;
  auto parsed = parse_library(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

ToolLibraryFile load_library(const std::optional<fs::path>& file, const core::project_store::FileSteps& steps) {
  std::optional<ToolLibraryFile> read;
  if (file) read = read_library_file(*file);
  // The built-in library needs no repair, so this fallback leads to no save: a missing file stays
  // missing and an invalid one stays untouched until a later save.
  ToolLibraryFile lib = read ? std::move(*read) : ToolLibraryFile{default_groups(), {}};
  bool changed = merge_builtins(lib);
  // The call stands left of `||` so that it runs even when `changed` is already true; the other
  // way round, later repairs would be skipped.
  changed = repair_kinds(lib.groups) || changed;
  changed = number_tools(lib.groups) || changed;
  changed = fill_manufacturers(lib.groups) || changed;
  // The result is dropped because the repaired library in memory is usable even if it cannot be
  // written.
  if (changed) (void)save_library(file, lib.groups, lib.deleted_defaults, steps);
  return lib;
}

core_types::Status save_library(const std::optional<fs::path>& file, const Groups& groups,
                                const std::vector<std::string>& deleted_defaults,
                                const core::project_store::FileSteps& steps) {
  if (!file) return core_types::Status::success();
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  const fs::path target = *file;
  // Judges the old file with the same parser as loading, so text that loading refuses as invalid
  // is not simply overwritten.
  auto reads_well = [](std::string_view text) { return parse_library(text).ok(); };
  auto kept_path = [&target] {
    const auto now = std::chrono::system_clock::now();
    return invalid_file_path(target, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  };
  // Has to come before the write. If the old file cannot be moved aside, returning here leaves it
  // in place.
  if (auto kept = core::settings::keep_bad_file_aside(target, "the tool library", reads_well, kept_path); !kept) {
    return kept;
  }
  return core::project_store::write_file_atomically(target, library_text(groups, deleted_defaults), steps);
}

std::map<std::string, std::uint32_t> library_tool_numbers_by_name(const std::optional<fs::path>& file) {
  std::map<std::string, std::uint32_t> numbers;
  // A full load, so asking for the numbers can itself write a repaired file.
  const ToolLibraryFile lib = load_library(file);
  for (const auto& c : lib.groups) {
    for (const auto& s : c.sections) {
      for (const auto& t : s.tools) {
        // emplace ignores a name that is already there, which is what keeps the first tool of each
        // name.
        if (t.tool_number != 0) numbers.emplace(t.name, t.tool_number);
      }
    }
  }
  return numbers;
}

}  // namespace app::tool_library
