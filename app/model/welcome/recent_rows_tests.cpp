/*
 * Checks the sidebar's row texts, list edits, project opening, row colours and appearance tabs
 * against fixed expected values. Tests that touch the disk make a ConfigDir of their own, and
 * those that need program state build a StateManager on its path; reading the JSON files there
 * shows what was saved as well as what is in memory. ScriptedDialogs stands in for native dialogs:
 * a test queues the yes/no answers first, runs the call, then inspects the recorded questions in
 * `asked`. The pure text and colour helpers are run with literal inputs and need no setup.
 */
#include "app/model/welcome/recent_rows.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::welcome_screen {
namespace recent_rows_tests {

namespace fs = std::filesystem;
using core::settings::testing::ConfigDir;
using native_dialogs::ScriptedDialogs;
using theme::Color32;

// The cases sit on both sides of each change of unit. Divisions round down: 59 days are 8 weeks
// (59 / 7), 60 days are the first value told in months, and 400 days are 13 months of 30 days.
// "Yesterday" covers 24 h up to just under 48 h, and weeks begin at 14 days.
TEST(RecentRows, AgeText) {
  constexpr std::uint64_t m = 60, h = 3600, d = 86400;
  const struct {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {{0, "just now"},        {59, "just now"},         {61, "1 min ago"},
               {h - 1, "59 min ago"},  {h, "1 h ago"},           {25 * h, "yesterday"},
               {47 * h + 59 * m, "yesterday"}, {48 * h, "2 days ago"}, {13 * d, "13 days ago"},
               {14 * d, "2 weeks ago"}, {59 * d, "8 weeks ago"},  {60 * d, "2 months ago"},
               {400 * d, "13 months ago"}};
  // Expectations do not stop the loop, so the streamed seconds tell which case failed.
  for (const auto& c : cases) EXPECT_EQ(age_text(c.seconds), c.text) << c.seconds;
}

// The missing-file case passes a folder and a valid age as well, which pins the order of the
// checks: existence is decided first and the other two inputs are then ignored.
TEST(RecentRows, Subtitle) {
  const struct {
    bool exists;
    const char* folder;
    std::optional<std::int64_t> seconds;
    const char* text;
  } cases[] = {
      {true, "Parts", 61, "Parts \u00b7 1 min ago"},
      {true, "", 61, "1 min ago"},        // a file in the root folder
      {true, "Parts", -5, "Parts"},        // modified in the future
      {true, "Parts", std::nullopt, "Parts"},  // time unreadable
      {false, "Parts", 61, "Not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(recent_subtitle(c.exists, c.folder, c.seconds), c.text) << c.text;
}

// `now` is derived from the file's own modification time instead of the real clock, so the ages
// are exact however slowly the test runs. An hour before the modification counts as the future and
// leaves the folder alone.
TEST(RecentRows, DescribesTheFileOnDisk) {
  ConfigDir dir;
  fs::create_directories(dir.path() / "Parts");
  const fs::path file = dir.path() / "Parts" / "Bracket.quarn-cnc";
  // The temporary stream closes at the end of this statement, so the content is written before the
  // modification time is read below.
  std::ofstream(file) << "{}";
  const fs::file_time_type modified = fs::last_write_time(file);

  EXPECT_EQ(describe_recent_file(file, modified + std::chrono::hours(48)).subtitle, "Parts \u00b7 2 days ago");
  EXPECT_EQ(describe_recent_file(file, modified - std::chrono::hours(1)).subtitle, "Parts");
  EXPECT_TRUE(describe_recent_file(file, modified).exists);
  const RecentFile missing = describe_recent_file(dir.path() / "Parts" / "Gone.quarn-cnc", modified);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.subtitle, "Not found");
}

// "/p//a.quarn-cnc" differs as text but has the same path components as "/p/a.quarn-cnc", because
// repeated separators collapse when a path is split. Both entries must go, which a plain string
// comparison or stopping at the first match would miss.
TEST(RecentRows, RemoveDropsEveryEntryOfThePathAndSaves) {
  ConfigDir dir;
  state::StateManager state(dir.path());
  state.recent_projects = {{"/p/a.quarn-cnc", "a"}, {"/p/b.quarn-cnc", "b"}, {"/p//a.quarn-cnc", "a again"}};
  remove_recent_project(state, "/p/a.quarn-cnc");
  ASSERT_EQ(state.recent_projects.size(), 1u);
  EXPECT_EQ(state.recent_projects[0].name, "b");
  // The saved file is searched for both names, so a removal that changed only the list in memory
  // would fail here.
  EXPECT_NE(dir.read("recent_projects.json").find("b.quarn-cnc"), std::string::npos);
  EXPECT_EQ(dir.read("recent_projects.json").find("a.quarn-cnc"), std::string::npos);
}

// Runs the refusal before the consent on the same state: No must leave the list and the saved text
// as they were, and only then does Yes empty both. Saving a project is what fills the list at the
// start.
TEST(RecentRows, ClearAsksFirstAndOnlyYesEmptiesTheList) {
  ConfigDir dir;
  fs::path kept = dir.path() / "kept.quarn-cnc";
  state::StateManager state(dir.path());
  ASSERT_TRUE(state.save_project(kept).ok());
  ASSERT_EQ(state.recent_projects.size(), 1u);
  const std::string before = dir.read("recent_projects.json");

  ScriptedDialogs dialogs;
  // Answers are taken in order, one for each call below: No, then Yes.
  dialogs.yes_no_answers = {false, true};
  EXPECT_FALSE(clear_recent_projects(state, dialogs));
  EXPECT_EQ(state.recent_projects.size(), 1u);
  EXPECT_EQ(dir.read("recent_projects.json"), before);

  EXPECT_TRUE(clear_recent_projects(state, dialogs));
  EXPECT_TRUE(state.recent_projects.empty());
  // The list is saved as an empty array; the file is not deleted.
  EXPECT_EQ(dir.read("recent_projects.json"), "[]");
  EXPECT_TRUE(fs::exists(kept)) << "the files are kept";
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].title, "Clear recent projects");
  EXPECT_EQ(dialogs.asked[0].text, "Remove every project from the recent list? The files are kept.");
}

// A file that exists but does not parse must give 3 and exactly one message.
TEST(OpenProject, FailureShowsTheErrorAndStays) {
  ConfigDir dir;
  state::StateManager state(dir.path());
  ui_memory::UiMemory memory;
  ScriptedDialogs dialogs;
  std::ofstream(dir.path() / "broken.quarn-cnc") << "not a project";
  EXPECT_EQ(open_project(memory, state, dialogs, dir.path() / "broken.quarn-cnc"), 3);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Error");
  // rfind with position 0 can match only at the start, so this is a prefix test. The size check
  // after it requires some reason to follow the prefix, without fixing its wording.
  EXPECT_EQ(dialogs.asked[0].text.rfind("Failed to load project: ", 0), 0u) << dialogs.asked[0].text;
  EXPECT_GT(dialogs.asked[0].text.size(), std::string("Failed to load project: ").size());
}

// A separate ProjectStore writes the file, so the opened data can come only from disk. The state
// and the interface memory are filled with leftovers beforehand: an old toolpath, tab 2 and an
// open dialog flag. Each must be gone afterwards, which shows that toolpaths are replaced and not
// merged.
TEST(OpenProject, SuccessTakesTheNewToolpathsAndResetsTheInterfaceMemory) {
  ConfigDir dir;
  core::project_store::ProjectStore writer;
  core::project_store::Toolpath toolpath;
  toolpath.name = "Profile 1";
  writer.project.toolpaths().insert({"Profile 1", toolpath});
  const fs::path file = dir.path() / "Bracket.quarn-cnc";
  ASSERT_TRUE(writer.save(file).ok());

  state::StateManager state(dir.path());
  state.toolpaths.toolpaths.edit().insert({"From the old project", toolpath_model::Toolpath{}});
  ui_memory::UiMemory memory;
  memory.set<std::size_t>(slots::central_tab_index, 2);
  shell_slots::set_flag(memory, slots::edit_material_dialog_open, true);
  ScriptedDialogs dialogs;

  EXPECT_EQ(open_project(memory, state, dialogs, file), 2);
  EXPECT_TRUE(dialogs.asked.empty());
  ASSERT_EQ(state.toolpaths.toolpaths.size(), 1u);
  EXPECT_EQ(state.toolpaths.toolpaths.begin()->first, "Profile 1");
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::size_t{0});
  EXPECT_FALSE(shell_slots::flag(memory, slots::edit_material_dialog_open));
  // Opening also enters the project in the recent list; the expected name is the file name without
  // its extension.
  EXPECT_EQ(state.recent_projects.at(0).name, "Bracket");
}

// The highlighted fills fit a 6% move toward white in dark mode and toward black in light mode: 62
// + 0.06 × 193 = 73.58 gives 74, and 238 - 0.06 × 238 = 223.72 gives 224.
TEST(RowLook, HighlightFillsAndOutlines) {
  const Color32 inactive{62, 64, 76, 255};
  // Width 0 is passed on purpose: the expected resting outline is 1 wide, so only the colour may
  // be taken from the style.
  const theme::Stroke outline{0.0f, Color32{10, 20, 30, 255}};
  const Color32 text{200, 100, 20, 255};
  const RowLook dark_hot = row_look(true, true, inactive, outline, text);
  EXPECT_EQ(dark_hot.fill, (Color32{74, 75, 87, 255}));
  // All four channels of the text colour are scaled by 0.35, alpha included: 200 becomes 70 and
  // 255 becomes 89.
  EXPECT_EQ(dark_hot.outline, (theme::Stroke{1.0f, Color32{70, 35, 7, 89}}));
  const RowLook dark = row_look(true, false, inactive, outline, text);
  EXPECT_EQ(dark.fill, inactive);
  EXPECT_EQ(dark.outline, (theme::Stroke{1.0f, outline.color}));
  EXPECT_EQ(row_look(false, true, inactive, outline, text).fill, (Color32{224, 227, 232, 255}));
  const RowLook light = row_look(false, false, inactive, outline, text);
  EXPECT_EQ(light.fill, (Color32{238, 241, 247, 255}));
  EXPECT_FALSE(light.outline);
}

// The second case follows the system before its theme is known: there is no third tab to select,
// so the selection falls back to the stored theme, Light at 1, and stays within the two labels.
TEST(ThemeTabs, SystemOnlyOnceTheSystemReportedItsTheme) {
  using core::settings::Theme;
  const struct {
    bool known, follow;
    Theme theme;
    std::size_t tabs, selected;
  } cases[] = {{false, false, Theme::Dark, 2, 0}, {false, true, Theme::Light, 2, 1},
               {true, true, Theme::Dark, 3, 2},   {true, false, Theme::Light, 3, 1}};
  for (const auto& c : cases) {
    const ThemeTabs tabs = theme_tabs(c.known, c.follow, c.theme);
    EXPECT_EQ(tabs.labels.size(), c.tabs);
    EXPECT_EQ(tabs.selected, c.selected);
  }
  EXPECT_EQ(theme_tabs(true, false, Theme::Dark).labels, (std::vector<std::string>{"Dark", "Light", "System"}));
}

// The choice is passed as a tab position, so 1 must keep meaning Light, in step with the label
// order checked above.
TEST(ThemeTabs, ChoosingLightWritesItToTheSettings) {
  ConfigDir dir;
  state::StateManager state(dir.path());
  EXPECT_EQ(state.set_theme_choice(1), state::StateManager::ThemeEffect::ApplyStyle);
  EXPECT_NE(dir.read("settings.json").find("\"theme\": \"light\""), std::string::npos) << dir.read("settings.json");
}

}  // namespace recent_rows_tests
}  // namespace app::welcome_screen
