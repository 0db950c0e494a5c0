/*
 * Checks the recent projects list against real files in a test directory, and its in-memory
 * editing and naming on literal values. The reading tests write the JSON by hand to cover shapes
 * that the writer does not produce, and the writing test compares the exact text.
 */
#include "core/document/settings/recent_projects.hpp"

#include <gtest/gtest.h>

#include "core/document/settings/settings_test_dir.hpp"

namespace core::settings {
namespace recent_projects_tests {

using testing::ConfigDir;
namespace fs = std::filesystem;

TEST(RecentProjects, EntriesOfMissingFilesAreNotShownAndTheFileStays) {
  ConfigDir dir;
  std::string text = "[";
  for (int k = 0; k < 6; ++k) {
    fs::path file = dir.path() / ("p" + std::to_string(k) + ".quarn-cnc");
    // Files 1 and 4 are never created, so of six entries P0, P2, P3 and P5 remain, in their stored
    // order.
    if (k != 1 && k != 4) dir.write(file.filename().string(), "");
    // The unknown key "extra" must not make an entry unreadable.
    text += std::string(k ? "," : "") + R"({"path": ")" + file.string() + R"(", "name": "P)" + std::to_string(k) +
            R"(", "extra": 1})";
  }
  text += "]";
  dir.write("recent_projects.json", text);
  auto entries = read_recent_projects(dir.path());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "P0");
  EXPECT_EQ(entries[1].name, "P2");
  EXPECT_EQ(entries[3].name, "P5");
  // Leaving out missing files happens only in the returned list; reading must not rewrite the
  // file.
  EXPECT_EQ(dir.read("recent_projects.json"), text);
}

TEST(RecentProjects, AnythingButAListOfEntriesReadsAsEmpty) {
  ConfigDir dir;
  dir.write("a.quarn-cnc", "");
  const std::string file = (dir.path() / "a.quarn-cnc").string();
  EXPECT_EQ(read_recent_projects(dir.path()).size(), 0u);
  // An entry may also be an array of its values in field order, path and then name.
  dir.write("recent_projects.json", "[[\"" + file + "\", \"A\"]]");
  EXPECT_EQ(read_recent_projects(dir.path()).size(), 1u);
  // In turn: an entry without its name, an object instead of a list, text after the end of the
  // document, and an empty file.
  for (std::string bad : {"[{\"path\": \"" + file + "\"}]", std::string("{}"), "[[\"" + file + "\", \"A\"]] x",
                          std::string("")}) {
    dir.write("recent_projects.json", bad);
    EXPECT_TRUE(read_recent_projects(dir.path()).empty()) << bad;
  }
  EXPECT_TRUE(read_recent_projects(std::nullopt).empty());
}

TEST(RecentProjects, SavingMovesAnEntryToTheFrontWithoutDuplicatesAndKeepsFive) {
  std::vector<RecentProjectEntry> list = {{"/a/1.quarn-cnc", "1"}, {"/a/2.quarn-cnc", "2"}, {"/a/3.quarn-cnc", "3"}};
  // The doubled slash still matches the stored path, and the new spelling and name replace the old
  // ones.
  put_recent_project_first(list, {"/a//3.quarn-cnc", "Three"});
  EXPECT_EQ(list, (std::vector<RecentProjectEntry>{{"/a//3.quarn-cnc", "Three"}, {"/a/1.quarn-cnc", "1"},
                                                   {"/a/2.quarn-cnc", "2"}}));
  // Three more entries make six: 6, 5, 4, 3, 1, 2. The limit of five drops /a/2, which leaves /a/1
  // last.
  for (const char* p : {"/b/4", "/b/5", "/b/6"}) put_recent_project_first(list, {p, p});
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front().path, "/b/6");
  EXPECT_EQ(list.back().path, "/a/1.quarn-cnc");
}

TEST(RecentProjects, WrittenFrontFirstAndSkippedWithoutADirectory) {
  ConfigDir dir;
  ASSERT_TRUE(write_recent_projects({}, dir.path()).ok());
  EXPECT_EQ(dir.read("recent_projects.json"), "[]");
  ASSERT_TRUE(write_recent_projects({{"/x/B.quarn-cnc", "B"}}, dir.path()).ok());
  // Keys appear in the order in which the record lists its fields, indented by two spaces.
  EXPECT_EQ(dir.read("recent_projects.json"), "[\n  {\n    \"path\": \"/x/B.quarn-cnc\",\n    \"name\": \"B\"\n  }\n]");

  // Nothing lands in the current directory.
  fs::path before = fs::current_path();
  // With the test directory as the current one, a write to a bare relative file name would show up
  // in it.
  fs::current_path(dir.path());
  fs::remove(dir.path() / "recent_projects.json");
  EXPECT_TRUE(write_recent_projects({{"/x/B.quarn-cnc", "B"}}, std::nullopt).ok());
  EXPECT_FALSE(dir.has("recent_projects.json"));
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  fs::current_path(before);
}

TEST(RecentProjects, DisplayName) {
  EXPECT_EQ(recent_project_name("Untitled Project", "/w/Bracket.quarn-cnc"), "Bracket");
  EXPECT_EQ(recent_project_name("", "/w/Bracket.quarn-cnc"), "Bracket");
  EXPECT_EQ(recent_project_name("Sign", "/w/Bracket.quarn-cnc"), "Sign");
  // A lone 0xE9 byte is not valid UTF-8, so the stem cannot be shown.
  EXPECT_EQ(recent_project_name("", fs::path(std::string("/w/caf\xe9.quarn-cnc"))), "Unknown Project");
}

TEST(RecentProjects, PathTextReplacesBytesThatAreNotUtf8) {
  // The lone 0xE9 becomes the three bytes of U+FFFD, while the valid pair C3 A9 passes through
  // unchanged.
  EXPECT_EQ(path_text(fs::path(std::string("/w/caf\xe9-\xc3\xa9.quarn-cnc"))),
            "/w/caf\xEF\xBF\xBD-\xc3\xa9.quarn-cnc");
}

}  // namespace recent_projects_tests
}  // namespace core::settings
