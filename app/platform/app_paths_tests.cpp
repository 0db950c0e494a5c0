/*
 * Checks how the per-user paths follow from the environment and which folders get created. The
 * fixture saves four variables, points the user data folder and the home folder into a temporary
 * directory, and restores everything afterwards. Each test then changes variables and calls
 * AppPaths directly, which works because the paths are looked up anew on each call.
 */
#include "app/platform/app_paths.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace app::app_paths {
namespace app_paths_tests {

namespace fs = std::filesystem;

// Sets the variables the paths depend on to known values and puts the
// originals back afterwards; each test gets its own temporary folder.
class AppPathsTest : public ::testing::Test {
 protected:
  // SetUp and TearDown both walk this list, so a further variable that a test changes has to be
  // added here to be restored.
  static constexpr std::array<const char*, 4> kVariables = {"QUARN_DESIGNER_CONFIG_DIR", "QUARN_DESIGNER_DATA_DIR",
                                                            "XDG_DATA_HOME", "HOME"};

  void SetUp() override {
    for (size_t i = 0; i < kVariables.size(); ++i) {
      const char* value = std::getenv(kVariables[i]);
      // Copied into a string because the pointer from getenv may stop being valid once the
      // variable is changed. An unset variable is kept apart from an empty one.
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests that run at the same time out of each other's
    // folders.
    temp_ = fs::temp_directory_path() /
            ("quarn_app_paths_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // Clears what an earlier, interrupted run with the same name and process id may have left.
    fs::remove_all(temp_);
    fs::create_directories(temp_);

    unsetenv("QUARN_DESIGNER_CONFIG_DIR");
    unsetenv("QUARN_DESIGNER_DATA_DIR");
    setenv("XDG_DATA_HOME", (temp_ / "xdg").c_str(), 1);
    setenv("HOME", (temp_ / "home").c_str(), 1);
  }

  void TearDown() override {
    for (size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        // A variable that was unset before must be removed again, since an empty value would count
        // as an explicit path.
        unsetenv(kVariables[i]);
      }
    }
    std::error_code ignored;
    // Uses the error_code overload so that a failed cleanup does not throw out of TearDown.
    fs::remove_all(temp_, ignored);
  }

  fs::path default_dir() const { return temp_ / "xdg" / "Quarn CNC"; }

  fs::path temp_;
  std::array<std::optional<std::string>, kVariables.size()> saved_;
};

TEST_F(AppPathsTest, WithoutVariablesBothAreTheAppFolderInTheUserDataFolder) {
  EXPECT_EQ(AppPaths::config_dir(), default_dir());
  EXPECT_EQ(AppPaths::data_dir(), default_dir());

  // Without XDG_DATA_HOME the user data folder falls back to .local/share under HOME.
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AppPaths::config_dir(), temp_ / "home" / ".local" / "share" / "Quarn CNC");
}

// A variable set to nothing still counts as set, so the default folder is not used.
TEST_F(AppPathsTest, EmptyConfigVariableGivesAnEmptyRelativePath) {
  setenv("QUARN_DESIGNER_CONFIG_DIR", "", 1);
  auto config = AppPaths::config_dir();
  ASSERT_TRUE(config.has_value());
  EXPECT_TRUE(config->empty());
  EXPECT_TRUE(config->is_relative());
}

TEST_F(AppPathsTest, EachVariableOverridesOnlyItsOwnDirectory) {
  setenv("QUARN_DESIGNER_CONFIG_DIR", "/somewhere/config", 1);
  EXPECT_EQ(AppPaths::config_dir(), fs::path("/somewhere/config"));
  EXPECT_EQ(AppPaths::data_dir(), default_dir());

  unsetenv("QUARN_DESIGNER_CONFIG_DIR");
  // A relative value comes back as it was given, not resolved against the working directory.
  setenv("QUARN_DESIGNER_DATA_DIR", "relative/data", 1);
  EXPECT_EQ(AppPaths::config_dir(), default_dir());
  EXPECT_EQ(AppPaths::data_dir(), fs::path("relative/data"));
}

TEST_F(AppPathsTest, ToolLibraryFileIsInsideTheDataDirectory) {
  EXPECT_EQ(AppPaths::tool_library_file(), default_dir() / "tool_library" / "tools.json");

  // Only the path is composed here; nothing is created or read under /data.
  setenv("QUARN_DESIGNER_DATA_DIR", "/data", 1);
  EXPECT_EQ(AppPaths::tool_library_file(), fs::path("/data/tool_library/tools.json"));
}

TEST_F(AppPathsTest, NoUserDataFolderMeansNoDirectories) {
  // Both must go, because HOME alone would still yield a default folder.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(AppPaths::config_dir(), std::nullopt);
  EXPECT_EQ(AppPaths::data_dir(), std::nullopt);
  EXPECT_EQ(AppPaths::tool_library_file(), std::nullopt);
  AppPaths::ensure_directories();  // nothing to create, nothing to fail

  // An explicit variable still works without a user data folder.
  setenv("QUARN_DESIGNER_DATA_DIR", "/data", 1);
  EXPECT_EQ(AppPaths::tool_library_file(), fs::path("/data/tool_library/tools.json"));
}

TEST_F(AppPathsTest, EnsureDirectoriesCreatesAllFoldersWithTheirParents) {
  // Neither "a" nor "b" exists yet, so this also covers the creation of missing parents.
  setenv("QUARN_DESIGNER_CONFIG_DIR", (temp_ / "a" / "config").c_str(), 1);
  setenv("QUARN_DESIGNER_DATA_DIR", (temp_ / "b" / "data").c_str(), 1);
  AppPaths::ensure_directories();
  EXPECT_TRUE(fs::is_directory(temp_ / "a" / "config"));
  for (const char* folder : {"post_processors", "tool_library", "vector_library"}) {
    EXPECT_TRUE(fs::is_directory(temp_ / "b" / "data" / folder)) << folder;
  }

  // Running it again over existing folders changes nothing and fails nothing.
  AppPaths::ensure_directories();
  EXPECT_TRUE(fs::is_directory(temp_ / "b" / "data" / "tool_library"));
}

TEST_F(AppPathsTest, EnsureDirectoriesIgnoresAFolderThatCannotBeMade) {
  // The configuration directory would have to be made inside a plain file.
  std::ofstream(temp_ / "file") << "not a folder";
  // A plain file stands where a parent folder is needed, so creation fails whatever rights the
  // user running the test has.
  setenv("QUARN_DESIGNER_CONFIG_DIR", (temp_ / "file" / "config").c_str(), 1);
  setenv("QUARN_DESIGNER_DATA_DIR", (temp_ / "data").c_str(), 1);
  AppPaths::ensure_directories();
  EXPECT_FALSE(fs::exists(temp_ / "file" / "config"));
  EXPECT_TRUE(fs::is_regular_file(temp_ / "file"));
  // The configuration directory is tried first, so this folder shows that its failure did not stop
  // the rest.
  EXPECT_TRUE(fs::is_directory(temp_ / "data" / "vector_library"));
}

}  // namespace app_paths_tests
}  // namespace app::app_paths
