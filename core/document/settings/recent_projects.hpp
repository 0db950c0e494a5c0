#pragma once
// The list of recently opened projects, newest first, kept in
// "recent_projects.json" in the configuration directory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_types/json/record_decl.hpp"
#include "core_types/result.hpp"

namespace core::settings {

inline constexpr std::string_view kRecentProjectsFileName = "recent_projects.json";
inline constexpr std::size_t kMaxRecentProjects = 5;

struct RecentProjectEntry {
  std::string path;  // the project file, as text
  std::string name;  // shown in the list
  bool operator==(const RecentProjectEntry&) const = default;
};

// The stored list, keeping only the entries whose path names something on
// disk now. A missing or unreadable file, one that is no regular file or is
// too large, or one that is not a list of entries, gives an empty list.
// Without a configuration directory the list is empty.
std::vector<RecentProjectEntry> read_recent_projects(const std::optional<std::filesystem::path>& config_dir);

// Writes the whole list through a temporary file. A file already there that
// is not a list of entries is kept beside it as "recent_projects.json.bad"
// (or "recent_projects.json.bad-2" and so on) first; when it cannot be kept,
// nothing is written. Without a configuration directory nothing is written.
core_types::Status write_recent_projects(const std::vector<RecentProjectEntry>& entries,
                                         const std::optional<std::filesystem::path>& config_dir);

// The name a project is listed under: its own name, unless that is empty or
// the name of a new project; then the file's stem; "Unknown Project" when
// the stem is not UTF-8 text.
std::string recent_project_name(std::string_view project_name, const std::filesystem::path& file);

// Puts `entry` first, removing any entry of the same path, and keeps at most
// five entries.
void put_recent_project_first(std::vector<RecentProjectEntry>& entries, RecentProjectEntry entry);

// The path as UTF-8 text, each byte sequence that is not UTF-8 replaced by
// U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace core::settings

template <>
struct core_types::json::Record<core::settings::RecentProjectEntry> {
  static constexpr std::string_view name = "RecentProjectEntry";
  static auto fields() {
    using T = core::settings::RecentProjectEntry;
    return std::make_tuple(field("path", &T::path), field("name", &T::name));
  }
};
