/*
 * Keeps a short list of project paths and names as JSON, and edits it in memory. One parser serves
 * both directions: reading takes the entries from it, and writing uses it to decide whether the
 * file on disk must be set aside before it is replaced. Reading turns a failure into an empty
 * list, while writing reports it through a status. Putting an entry first touches only the vector,
 * so the list has to be written afterwards for the change to last.
 */
#include "core/document/settings/recent_projects.hpp"

#include <system_error>

#include "core/document/project/project_file.hpp"
#include "core/document/settings/settings_folder.hpp"
#include "core_types/json/record.hpp"
#include "core_types/utf8.hpp"

namespace core::settings {

namespace fs = std::filesystem;
namespace json = core_types::json;

namespace {

constexpr std::string_view kKind = "the list of recent projects";

// Gives nothing both for text that is not JSON and for JSON of another shape, which keeps a bad
// file distinct from a valid empty list.
std::optional<std::vector<RecentProjectEntry>> parse_entries(std::string_view text) {
  auto document = json::parse_document(text);
  if (!document) return std::nullopt;
  auto read = json::from_value<std::vector<RecentProjectEntry>>(document.value());
  if (!read) return std::nullopt;
  return std::move(read.value());
}

}  // namespace

std::vector<RecentProjectEntry> read_recent_projects(const std::optional<fs::path>& config_dir) {
  if (!config_dir) return {};
  auto text = read_settings_folder_file(*config_dir / kRecentProjectsFileName, kKind);
  if (!text) return {};
  auto entries = parse_entries(*text);
  if (!entries) return {};
  std::vector<RecentProjectEntry> kept;
  for (auto& entry : *entries) {
    std::error_code ec;
    // The link itself is looked up, not its target, so a dangling link still counts as present.
    // The error_code form keeps a failed lookup from throwing.
    if (fs::exists(fs::symlink_status(fs::path(entry.path), ec))) kept.push_back(std::move(entry));
  }
  return kept;
}

core_types::Status write_recent_projects(const std::vector<RecentProjectEntry>& entries,
                                         const std::optional<fs::path>& config_dir) {
  if (!config_dir) return core_types::Status::success();
  auto text = json::to_text(entries);
  if (!text) return text.error();
  const fs::path file = *config_dir / kRecentProjectsFileName;
  auto reads_well = [](std::string_view held) { return parse_entries(held).has_value(); };
  if (auto kept = keep_bad_file_aside(file, kKind, reads_well); !kept) return kept;
  return core::project_store::write_file_atomically(file, text.value());
}

std::string recent_project_name(std::string_view project_name, const fs::path& file) {
  if (!project_name.empty() && project_name != "Untitled Project") {
    return std::string(project_name);
  }
  std::string stem = file.stem().string();
  if (stem.empty() || !core_types::is_valid_utf8(stem)) return "Unknown Project";
  return stem;
}

void put_recent_project_first(std::vector<RecentProjectEntry>& entries, RecentProjectEntry entry) {
  fs::path path(entry.path);
  // Paths compare element by element, so /a//3 and /a/3 are one project. Erasing has to come
  // before the insert, or the new entry would be removed as well.
  std::erase_if(entries, [&](const RecentProjectEntry& e) { return fs::path(e.path) == path; });
  entries.insert(entries.begin(), std::move(entry));
  if (entries.size() > kMaxRecentProjects) entries.resize(kMaxRecentProjects);
}

std::string path_text(const fs::path& path) { return core_types::replace_invalid_utf8(path.native()); }

}  // namespace core::settings
