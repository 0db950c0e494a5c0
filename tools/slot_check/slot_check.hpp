#pragma once
// The registry of interface-memory slots, read from the sources: every
// `Slot<T> name{"key_text"}` declaration below a folder, and for each slot
// whether the program reads it and whether it writes it.
//
// A slot is read by `get`, `get_or`, `take` and `contains`, by the shell's
// `flag`, the canvas's `canvas_flag`, `shape_index_set` and
// `existing_indices`, the toolbar's `read_list` and the toolpath panel's
// `take_pick`; it is written by `set`, `set_flag`, `write_list`, the
// panel's `store_recent_pick` and `apply_tracked_field_text`; `update`,
// `draft_field_text`, the drawing panels' `sorted_list_in_memory` and
// `sync_repeat_list` do both, as do the fields
// that keep their own state (`number_field`, `tracked_field`, `spinner`,
// which take the slot after a region and the memory), and `remove`
// neither. The call may name the slot itself, one of its family
// (`name.at(i)`, `name.below(parent)`), or, in code that still uses plain
// ids, `Id(keys::name)` of a text constant with the slot's name. Test files
// do not count: a slot that only a test reads is not read by the program.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tools::slot_check {

struct Declaration {
  std::string name;  // the C++ name of the slot
  std::string key;   // its key text
  std::string file;  // relative to the source root
  int line = 0;
};

// The slots declared in one source text.
std::vector<Declaration> declarations_in(std::string_view text, std::string_view file);

struct Uses {
  bool read = false;
  bool written = false;
};

// How one source text reads and writes memory, by the last name of the
// first argument of each access (the slot's name).
std::map<std::string, Uses> uses_in(std::string_view text);

struct Registry {
  std::vector<Declaration> slots;  // in the order of files and lines
  std::map<std::string, Uses> uses;
};

// The slots declared and the uses made in the .hpp and .cpp files below
// `root`/`folder`, leaving out test files (`*_tests.cpp`).
Registry read_registry(const std::filesystem::path& root, std::string_view folder);

// The findings of a registry, one line each, sorted: a key text declared by
// two slots, a name given to two slots, a slot written and never read, one
// read and never written. Keys in `write_only` may be written and never
// read, keys in `never_written` may be read (or only removed) and never
// written; one of them that is used the other way after all is reported
// too, so the lists cannot go stale.
std::vector<std::string> findings(const Registry& registry, const std::vector<std::string>& write_only,
                                  const std::vector<std::string>& never_written = {});

}  // namespace tools::slot_check
