/*
 * Checks by text matching alone, without compiling anything, that interface-memory slots are both
 * written and read. Control starts in read_registry, which walks a folder, hands each source text
 * to declarations_in and uses_in, and merges the results into one Registry. Both of those strip
 * comments first and then run regular expressions over what is left. Declarations and uses meet
 * only in findings, which joins them by the slot's C++ name while it reports by key text. The one
 * shared table, kCalls, decides which calls count as reads or writes.
 */
#include "tools/slot_check/slot_check.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace tools::slot_check {
namespace fs = std::filesystem;
namespace {

// The text with its comments blanked out (line breaks kept, so that line
// numbers still hold), string and character literals left as they are.
std::string without_comments(std::string_view text) {
  // Characters are only overwritten, never added or dropped, so an offset in the result is the
  // same offset in the source.
  std::string out(text);
  enum class In { Code, Line, Block, String, Char } in = In::Code;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    switch (in) {
      case In::Code:
        if (c == '/' && next == '/') {
          in = In::Line;
          out[i] = ' ';
        } else if (c == '/' && next == '*') {
          in = In::Block;
          out[i] = ' ';
        } else if (c == '"') {
          in = In::String;
        } else if (c == '\'') {
          in = In::Char;
        }
        break;
      case In::Line:
        if (c == '\n') {
          in = In::Code;
        } else {
          out[i] = ' ';
        }
        break;
      case In::Block:
        if (c == '*' && next == '/') {
          // Both characters go at once and the slash is skipped, so it can't be taken for the
          // start of another comment.
          out[i] = out[i + 1] = ' ';
          ++i;
          in = In::Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case In::String:
      case In::Char:
        if (c == '\\') {
          // Skips the escaped character, so that \" or \' doesn't end the literal early.
          ++i;
        } else if ((in == In::String && c == '"') || (in == In::Char && c == '\'')) {
          in = In::Code;
        }
        break;
    }
  }
  return out;
}

// Lines count from 1: with two line breaks before the position, the result is 3.
int line_at(const std::string& text, std::size_t position) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What each call that names a slot does with it: the interface memory's
// own members, the helpers that take the memory and a slot, then the
// fields that take a region, the memory and the slot of their own state
// (they show what it holds and store what is typed).
enum class Takes : std::uint8_t { member, after_memory, after_region_and_memory };
struct CallUse {
  std::string_view call;
  bool reads;
  bool writes;
  Takes takes;
};
// A row with after_memory or after_region_and_memory reaches its pattern through calls_taking. A
// new member row must also be added by hand to the member pattern in uses_in, or it is never
// matched. The names go into the patterns unescaped, so they must be plain identifiers.
constexpr CallUse kCalls[] = {
    {"get", true, false, Takes::member},
    {"get_or", true, false, Takes::member},
    {"take", true, false, Takes::member},
    {"contains", true, false, Takes::member},
    {"update", true, true, Takes::member},
    {"set", false, true, Takes::member},
    {"remove", false, false, Takes::member},
    {"flag", true, false, Takes::after_memory},
    {"set_flag", false, true, Takes::after_memory},
    {"canvas_flag", true, false, Takes::after_memory},
    {"shape_index_set", true, false, Takes::after_memory},
    {"existing_indices", true, false, Takes::after_memory},
    {"read_list", true, false, Takes::after_memory},
    {"write_list", false, true, Takes::after_memory},
    {"sorted_list_in_memory", true, true, Takes::after_memory},
    {"sync_repeat_list", true, true, Takes::after_memory},
    {"take_pick", true, false, Takes::after_memory},
    {"store_recent_pick", false, true, Takes::after_memory},
    {"draft_field_text", true, true, Takes::after_memory},
    {"apply_tracked_field_text", false, true, Takes::after_memory},
    {"number_field", true, true, Takes::after_region_and_memory},
    {"tracked_field", true, true, Takes::after_region_and_memory},
    {"spinner", true, true, Takes::after_region_and_memory},
};

// The names of the calls that take their slot in the same place, as
// alternatives of a pattern.
std::string calls_taking(Takes takes) {
  // For after_region_and_memory this gives "number_field|tracked_field|spinner".
  std::string names;
  for (const CallUse& use : kCalls) {
    if (use.takes != takes) continue;
    if (!names.empty()) names += '|';
    names += use.call;
  }
  return names;
}

// The first argument of an access: a slot, an item of a family, or a plain
// id formed from a text constant; its last name is the slot's.
constexpr const char* kFirstArgument = R"re(\(\s*(?:(?:\w+::)*Id\(\s*)?(?:\w+::)*(\w+))re";

}  // namespace

std::vector<Declaration> declarations_in(std::string_view text, std::string_view file) {
  // The lazy part stretches until a > is followed by a name and a brace, which lets
  // Slot<std::vector<std::size_t>> match whole. Barring ; { } and quotes from it keeps a match
  // from running on into a later declaration.
  static const std::regex declaration(R"re(\bSlot<[^;{}"]*?>\s*(\w+)\s*\{\s*"([^"]*)"\s*\})re");
  const std::string code = without_comments(text);
  std::vector<Declaration> out;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), declaration); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // The line is that of the word Slot, even when the key text stands on the next line.
    out.push_back({m[1].str(), m[2].str(), std::string(file), line_at(code, static_cast<std::size_t>(m.position(0)))});
  }
  return out;
}

std::map<std::string, Uses> uses_in(std::string_view text) {
  // In memory.set<bool>(ui_memory::Id(keys::x), true) the template argument, the Id( wrapper and
  // the qualifiers are passed over, leaving "set" and "x". The object's type isn't checked, so
  // names that are no slots can enter the map too; findings looks up declared names only.
  static const std::regex member(std::string(R"re((?:\.|->)\s*(get_or|get|take|contains|update|set|remove)\s*(?:<[^();]*>)?)re") +
                                 kFirstArgument);
  // The word boundary keeps flag from matching inside set_flag, since an underscore is a word
  // character.
  static const std::regex helper(R"re(\b()re" + calls_taking(Takes::after_memory) +
                                 R"re()\s*\(\s*[\w.>-]+\s*,\s*(?:\w+::)*(\w+))re");
  // The memory argument may be a call, such as `app.memory()`.
  static const std::regex field(R"re(\b()re" + calls_taking(Takes::after_region_and_memory) +
                                R"re()\s*\(\s*[\w.>-]+\s*,\s*[\w.>()-]+\s*,\s*(?:\w+::)*(\w+))re");
  const std::string code = without_comments(text);
  std::map<std::string, Uses> out;
  const auto note = [&](const std::string& call, const std::string& name) {
    // The entry is made whatever the call does, so a name that is only removed appears with both
    // flags false.
    Uses& uses = out[name];
    const auto use = std::find_if(std::begin(kCalls), std::end(kCalls), [&](const CallUse& c) { return c.call == call; });
    if (use == std::end(kCalls)) return;
    uses.read = uses.read || use->reads;
    uses.written = uses.written || use->writes;
  };
  // Each pattern captures the call first and the slot's name second, which lets one loop serve all
  // three.
  for (const std::regex* pattern : {&member, &helper, &field}) {
    for (auto it = std::sregex_iterator(code.begin(), code.end(), *pattern); it != std::sregex_iterator(); ++it) {
      note((*it)[1].str(), (*it)[2].str());
    }
  }
  return out;
}

Registry read_registry(const fs::path& root, std::string_view folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    if (path.extension() != ".hpp" && path.extension() != ".cpp") continue;
    if (name.ends_with("_tests.cpp")) continue;
    files.push_back(path);
  }
  // Directory order is unspecified; sorting fixes which of two clashing declarations counts as the
  // first.
  std::sort(files.begin(), files.end());
  Registry registry;
  for (const fs::path& path : files) {
    const std::string text = read_text(path);
    // A cheap test that spares most texts the regular expression; no declaration is lost, as the
    // pattern itself needs this text.
    if (text.find("Slot<") != std::string::npos) {
      for (Declaration& d : declarations_in(text, fs::relative(path, root).generic_string())) {
        registry.slots.push_back(std::move(d));
      }
    }
    // Uses add up across files: a set in one and a get_or in another make the slot both written
    // and read.
    for (const auto& [name, uses] : uses_in(text)) {
      Uses& all = registry.uses[name];
      all.read = all.read || uses.read;
      all.written = all.written || uses.written;
    }
  }
  return registry;
}

std::vector<std::string> findings(const Registry& registry, const std::vector<std::string>& write_only,
                                  const std::vector<std::string>& never_written) {
  std::vector<std::string> out;
  // Both maps point into registry.slots, which must stay unchanged while they are in use.
  std::map<std::string, const Declaration*> by_key;
  std::map<std::string, const Declaration*> by_name;
  const auto where = [](const Declaration& d) { return d.file + ":" + std::to_string(d.line); };
  for (const Declaration& d : registry.slots) {
    // emplace keeps the earlier entry, so a third declaration of a key is also reported against
    // the first.
    if (auto [it, fresh] = by_key.emplace(d.key, &d); !fresh) {
      out.push_back("\"" + d.key + "\" is declared twice: " + where(*it->second) + " and " + where(d));
    }
    if (auto [it, fresh] = by_name.emplace(d.name, &d); !fresh) {
      out.push_back("the name " + d.name + " is given to two slots: " + where(*it->second) + " and " + where(d));
    }
  }
  const std::set<std::string> allowed(write_only.begin(), write_only.end());
  const std::set<std::string> unwritten(never_written.begin(), never_written.end());
  // A key declared twice is judged once, by the uses of its first declaration's name.
  for (const auto& [key, d] : by_key) {
    const auto found = registry.uses.find(d->name);
    const Uses uses = found == registry.uses.end() ? Uses{} : found->second;
    const bool may_be_unread = allowed.contains(key);
    if (uses.written && !uses.read && !may_be_unread) {
      out.push_back("\"" + key + "\" (" + where(*d) + ") is written and never read");
    }
    const bool may_be_unwritten = unwritten.contains(key);
    if (uses.read && !uses.written && !may_be_unwritten) {
      out.push_back("\"" + key + "\" (" + where(*d) + ") is read and never written");
    }
    // Only never_written excuses a slot without reads or writes, such as one that is merely
    // removed; a place in write_only doesn't.
    if (!uses.read && !uses.written && !may_be_unwritten) {
      out.push_back("\"" + key + "\" (" + where(*d) + ") is neither read nor written");
    }
    if (uses.read && may_be_unread) out.push_back("\"" + key + "\" is allowed to go unread but is read");
    if (uses.written && may_be_unwritten) out.push_back("\"" + key + "\" is allowed to go unwritten but is written");
  }
  // Catches entries left in the lists after their slot was deleted or its key renamed.
  for (const std::string& key : allowed) {
    if (!by_key.contains(key)) out.push_back("\"" + key + "\" is allowed to go unread but is no slot");
  }
  for (const std::string& key : unwritten) {
    if (!by_key.contains(key)) out.push_back("\"" + key + "\" is allowed to go unwritten but is no slot");
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tools::slot_check
