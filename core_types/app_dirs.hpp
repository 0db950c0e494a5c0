#pragma once
// Where the per-user files live. The configuration and data directories are
// the folder "Quarn CNC" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), each overridable by an environment variable that is used
// exactly as given, also when empty.

#include <filesystem>
#include <optional>

namespace core_types::app_dirs {

inline constexpr const char* kConfigDirVariable = "QUARN_DESIGNER_CONFIG_DIR";
inline constexpr const char* kDataDirVariable = "QUARN_DESIGNER_DATA_DIR";
inline constexpr const char* kAppFolderName = "Quarn CNC";

// The per-user application-data folder, or none when it cannot be determined.
std::optional<std::filesystem::path> user_data_folder();

std::optional<std::filesystem::path> config_dir();
std::optional<std::filesystem::path> data_dir();

}  // namespace core_types::app_dirs
