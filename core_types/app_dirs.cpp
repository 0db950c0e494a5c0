/*
 * Finds the per-user folders from environment variables: an override is taken first, else the
 * application folder inside the user's data folder.
 */
#include "core_types/app_dirs.hpp"

#include <cstdlib>

namespace core_types::app_dirs {

namespace {

std::optional<std::filesystem::path> from_variable_or_default(const char* variable) {
  // Tested first, so an override works even where no data folder can be determined.
  if (const char* value = std::getenv(variable)) return std::filesystem::path(value);
  auto base = user_data_folder();
  if (!base) return std::nullopt;
  return *base / kAppFolderName;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() {
  // A relative or empty XDG_DATA_HOME is passed over and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> config_dir() { return from_variable_or_default(kConfigDirVariable); }

std::optional<std::filesystem::path> data_dir() { return from_variable_or_default(kDataDirVariable); }

}  // namespace core_types::app_dirs
