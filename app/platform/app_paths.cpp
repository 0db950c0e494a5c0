/*
 * Builds the per-user paths on top of core_types::app_dirs and creates the folders the program
 * stores files in. A missing base directory is passed on as an empty optional.
 */
#include "app/platform/app_paths.hpp"

#include <system_error>
#include <vector>

#include "core_types/app_dirs.hpp"

namespace app::app_paths {

std::optional<std::filesystem::path> AppPaths::config_dir() { return core_types::app_dirs::config_dir(); }

std::optional<std::filesystem::path> AppPaths::data_dir() { return core_types::app_dirs::data_dir(); }

std::optional<std::filesystem::path> AppPaths::tool_library_file() {
  auto data = data_dir();
  if (!data) return std::nullopt;
  return *data / "tool_library" / "tools.json";
}

void AppPaths::ensure_directories() {
  std::vector<std::filesystem::path> wanted;
  // The two directories are looked up separately, so one can be missing and the other is still
  // made.
  if (auto config = config_dir()) wanted.push_back(*config);
  if (auto data = data_dir()) {
    wanted.push_back(*data);
    wanted.push_back(*data / "post_processors");
    wanted.push_back(*data / "tool_library");
    wanted.push_back(*data / "vector_library");
  }
  for (const auto& dir : wanted) {
    // create_directories makes each level with mode 0777 less the umask.
    std::error_code ignored;
    // The error_code overload does not throw on a failed creation, so the loop goes on to the
    // remaining folders.
    std::filesystem::create_directories(dir, ignored);
  }
}

}  // namespace app::app_paths
