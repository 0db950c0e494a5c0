#include "core/document/settings/settings_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/document/settings/app_settings.hpp"
#include "core/document/settings/recent_projects.hpp"
#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace core::settings {
namespace settings_folder_tests {

using testing::ConfigDir;
namespace fs = std::filesystem;

// One file of the configuration directory: how it is read, whether what was
// read is what an empty or missing file gives, and how it is saved.
struct FolderFile {
  const char* name;
  std::function<bool(const fs::path& dir)> reads_as_nothing;
  std::function<core_types::Status(const fs::path& dir)> save;
  // Valid text that is larger than any file of the folder may be.
  std::function<std::string()> oversized;
};

const FolderFile kFiles[] = {
    {"settings.json", [](const fs::path& dir) { return load_settings(dir) == AppSettings::defaults(); },
     [](const fs::path& dir) {
       AppSettings s = AppSettings::defaults();
       s.last_update_check_at = "2026-12-14T17:00:00Z";
       return save_settings(s, dir);
     },
     [] { return "{\"theme\": \"light\"}" + std::string(kMaxSettingsFolderFileBytes, ' '); }},
    {"recent_projects.json", [](const fs::path& dir) { return read_recent_projects(dir).empty(); },
     // An entry naming something that exists, so that it is read back.
     [](const fs::path& dir) { return write_recent_projects({{dir.string(), "B"}}, dir); },
     [] { return "[]" + std::string(kMaxSettingsFolderFileBytes, ' '); }},
};

// What is left at a path, told apart so that a pipe or a link kept aside is
// seen to be the same kind of thing.
std::string what_is_at(const fs::path& path) {
  const auto status = fs::symlink_status(path);
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_fifo(status)) return "named pipe";
  if (!fs::is_regular_file(status)) return "other";
  return "file of " + std::to_string(fs::file_size(path)) + " bytes";
}

TEST(SettingsFolder, BadFilesGiveTheDefaultsAndAreKeptAsideAtTheNextSave) {
  const struct {
    const char* what;
    std::function<void(const ConfigDir&, const fs::path&)> place;
  } bads[] = {
      {"named pipe", [](const ConfigDir&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to an endless device", [](const ConfigDir&, const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"malformed", [](const ConfigDir& d, const fs::path& p) { d.write(p.filename().string(), "[{\"path\": 1"); }},
  };
  for (const FolderFile& file : kFiles) {
    for (const auto& bad : bads) {
      SCOPED_TRACE(std::string(file.name) + ", " + bad.what);
      ConfigDir dir;
      const fs::path path = dir.path() / file.name;
      bad.place(dir, path);
      const std::string before = what_is_at(path);
      EXPECT_TRUE(file.reads_as_nothing(dir.path()));
      EXPECT_EQ(what_is_at(path), before);  // reading changes nothing

      ASSERT_TRUE(file.save(dir.path()).ok());
      EXPECT_EQ(what_is_at(dir.path() / (std::string(file.name) + ".bad")), before);
      EXPECT_FALSE(file.reads_as_nothing(dir.path()));  // the save is read back
    }
  }
}

TEST(SettingsFolder, OversizedFileIsRefusedAndKeptWhole) {
  for (const FolderFile& file : kFiles) {
    SCOPED_TRACE(file.name);
    ConfigDir dir;
    const std::string text = file.oversized();
    dir.write(file.name, text);
    EXPECT_TRUE(file.reads_as_nothing(dir.path()));
    ASSERT_TRUE(file.save(dir.path()).ok());
    EXPECT_TRUE(dir.read(std::string(file.name) + ".bad") == text);
  }
}

TEST(SettingsFolder, AnEarlierBadFileIsNeverReplaced) {
  for (const FolderFile& file : kFiles) {
    SCOPED_TRACE(file.name);
    ConfigDir dir;
    const std::string bad = std::string(file.name) + ".bad";
    dir.write(file.name, "first bad");
    ASSERT_TRUE(file.save(dir.path()).ok());
    ASSERT_TRUE(file.save(dir.path()).ok());  // a good file is simply replaced
    EXPECT_EQ(dir.read(bad), "first bad");
    EXPECT_FALSE(dir.has(bad + "-2"));

    dir.write(file.name, "second bad");
    ASSERT_TRUE(file.save(dir.path()).ok());
    dir.write(file.name, "third bad");
    ASSERT_TRUE(file.save(dir.path()).ok());
    EXPECT_EQ(dir.read(bad), "first bad");
    EXPECT_EQ(dir.read(bad + "-2"), "second bad");
    EXPECT_EQ(dir.read(bad + "-3"), "third bad");
    EXPECT_FALSE(file.reads_as_nothing(dir.path()));
  }
}

TEST(SettingsFolder, AFileThatCannotBeKeptAsideIsNotOverwritten) {
  // A folder at the name every bad file would take: nothing may be written.
  ConfigDir dir;
  dir.write("settings.json", "not settings");
  fs::create_directory(dir.path() / "settings.json.bad");
  for (int n = 2; n < 1000; ++n) fs::create_directory(dir.path() / ("settings.json.bad-" + std::to_string(n)));
  auto saved = kFiles[0].save(dir.path());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message(), "The file settings.json could not be read and could not be kept aside: File exists.");
  EXPECT_EQ(dir.read("settings.json"), "not settings");
}

}  // namespace settings_folder_tests
}  // namespace core::settings
