#pragma once
// The per-user directories that every stored file of the program lives in.

#include <filesystem>
#include <optional>

namespace app::app_paths {

// Stateless: every call reads the environment anew, so the functions may be
// called from any thread at any time.
class AppPaths {
 public:
  AppPaths() = delete;

  // $QUARN_DESIGNER_CONFIG_DIR exactly as given (also when empty), else the
  // folder "Quarn CNC" in the per-user data folder; none when neither exists.
  static std::optional<std::filesystem::path> config_dir();

  // The same rule with $QUARN_DESIGNER_DATA_DIR.
  static std::optional<std::filesystem::path> data_dir();

  // data_dir/tool_library/tools.json; none without a data directory.
  static std::optional<std::filesystem::path> tool_library_file();

  // Creates the configuration directory, the data directory and its folders
  // "post_processors", "tool_library" and "vector_library", with any missing
  // parents. Failures are ignored: callers fall back to their defaults when a
  // file cannot be read or written later.
  static void ensure_directories();
};

}  // namespace app::app_paths
