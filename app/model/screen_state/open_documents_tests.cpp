/*
 * Exercises opening, saving and titling against real project files in a temporary directory.
 * ScriptedDialogs stands in for the user: the tests queue its answers beforehand and then read its
 * record of what was asked, which shows both that a question came up and that none did. The tests
 * drive open_paths or confirm_save_before_close directly and compare the shell state, the store
 * and the memory afterwards.
 */
#include "app/model/screen_state/open_documents.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/shell_slots.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::open_documents {
namespace open_documents_tests {

namespace fs = std::filesystem;
using core::project_store::ProjectStore;
using native_dialogs::Answer;
using native_dialogs::ScriptedDialogs;
using ui_memory::Id;
using ui_memory::UiMemory;

// Gives each test its own directory, named after the test and the process id, so that tests
// running side by side do not touch each other's files.
class OpenDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("quarn-open-documents-") + info->name() + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The overload with an error code reports a failed removal without throwing, so cleanup cannot
    // fail a test.
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  // A saved project named `name` at dir/file.
  fs::path project_file(const std::string& file, const std::string& name) {
    ProjectStore store;
    store.project.name = name;
    EXPECT_TRUE(store.save(dir_ / file));
    return dir_ / file;
  }

  fs::path dir_;
};

TEST_F(OpenDocumentsTest, QueuedFilesOpenInOrderAndResetTheInterface) {
  const fs::path first = project_file("First.quarn-cnc", "First");
  const fs::path second = project_file("Second.quarn-cnc", "Second");
  ShellState shell;
  shell.tool_library_open = true;
  shell.toolpath_panel_open = true;
  state::StateManager state(std::nullopt);
  ProjectStore& store = state.store;
  UiMemory memory;
  // Filled in beforehand so that the reset can be seen: the load job has to vanish and the tab
  // index has to go from 3 back to 0.
  memory.set<std::string>(slots::simulator_load_job.id(), "Pocket");
  memory.set<std::size_t>(slots::central_tab_index, 3);
  ScriptedDialogs dialogs;

  open_paths(shell, state, memory, dialogs, {first, second});

  EXPECT_EQ(shell.screen, Screen::project);
  EXPECT_EQ(store.project.name, "Second");
  EXPECT_EQ(store.path, second);
  EXPECT_FALSE(shell.tool_library_open);
  EXPECT_FALSE(shell.toolpath_panel_open);
  EXPECT_FALSE(memory.contains(slots::simulator_load_job));
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::optional<std::size_t>(0));
  EXPECT_TRUE(dialogs.asked.empty());  // nothing unsaved was open
  EXPECT_EQ(window_title(shell, store), "Quarn CNC \u2014 Second");
}

TEST_F(OpenDocumentsTest, UnsavedChangesAreAskedAboutAndCancelKeepsTheOpenProject) {
  const fs::path other = project_file("Other.quarn-cnc", "Other");
  const fs::path mine = project_file("Mine.quarn-cnc", "Mine");
  ShellState shell;
  state::StateManager state(std::nullopt);
  ProjectStore& store = state.store;
  UiMemory memory;
  ScriptedDialogs dialogs;
  open_paths(shell, state, memory, dialogs, {mine});
  store.project.has_unsaved_changes = true;

  // One answer for each of the next two open_paths calls: the first is cancelled, the second goes
  // on without saving.
  dialogs.yes_no_cancel_answers = {Answer::cancel, Answer::no};
  open_paths(shell, state, memory, dialogs, {other});
  EXPECT_EQ(store.project.name, "Mine");
  EXPECT_EQ(store.path, mine);
  // A single question so far: the first open started from the welcome screen, where nothing is
  // asked.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "Save changes before closing?");

  open_paths(shell, state, memory, dialogs, {other});
  EXPECT_EQ(store.project.name, "Other");
}

TEST_F(OpenDocumentsTest, SavingFirstGoesThroughTheSaveDialogWhenTheProjectHasNoFile) {
  state::StateManager state(std::nullopt);
  ProjectStore& store = state.store;
  store.project.name = "Fresh";
  store.project.has_unsaved_changes = true;
  ScriptedDialogs dialogs;
  dialogs.yes_no_cancel_answers = {Answer::yes, Answer::yes};
  // The first name has no extension, and the file is expected with ".quarn-cnc" added. The empty
  // second answer is a cancelled dialog.
  dialogs.save_answers = {dir_ / "fresh", std::nullopt};

  EXPECT_TRUE(confirm_save_before_close(state, dialogs));
  EXPECT_TRUE(fs::exists(dir_ / "fresh.quarn-cnc"));
  // Entry 0 is the yes/no/cancel question; entry 1 is the save dialog, recorded with its suggested
  // file name.
  EXPECT_EQ(dialogs.asked[1].text, "untitled.quarn-cnc");

  // Yes, then the save dialog cancelled: nothing is closed.
  store.project.has_unsaved_changes = true;
  // The first save gave the project a file. Without this reset the second Yes would save straight
  // to it and the dialog would not come up.
  store.path.reset();
  EXPECT_FALSE(confirm_save_before_close(state, dialogs));
}

TEST_F(OpenDocumentsTest, AFailedSaveIsShownAndKeepsTheProjectOpen) {
  state::StateManager state(std::nullopt);
  ProjectStore& store = state.store;
  // The parent folder does not exist, so the save has to fail. As the project already has a path,
  // no save dialog comes in between, which leaves exactly two entries: the question and the error
  // message.
  store.path = dir_ / "missing-folder" / "p.quarn-cnc";
  store.project.has_unsaved_changes = true;
  ScriptedDialogs dialogs;
  dialogs.yes_no_cancel_answers = {Answer::yes};
  EXPECT_FALSE(confirm_save_before_close(state, dialogs));
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].kind, "message");
  // rfind from position 0 tests for a prefix; the reason after it is left open because it comes
  // from the save itself.
  EXPECT_EQ(dialogs.asked[1].text.rfind("Failed to save project: ", 0), 0u) << dialogs.asked[1].text;
}

TEST_F(OpenDocumentsTest, AFileThatDoesNotOpenBecomesThePendingError) {
  const fs::path good = project_file("Good.quarn-cnc", "Good");
  const fs::path broken = dir_ / "Broken.quarn-cnc";
  std::ofstream(broken) << "{ not a project";
  ShellState shell;
  state::StateManager state(std::nullopt);
  ProjectStore& store = state.store;
  UiMemory memory;
  ScriptedDialogs dialogs;

  // Two kinds of failure in one list: a file that does not exist and one whose content cannot be
  // read as a project.
  open_paths(shell, state, memory, dialogs, {dir_ / "Gone.quarn-cnc", broken});
  EXPECT_EQ(shell.screen, Screen::welcome);
  EXPECT_FALSE(store.path.has_value());
  ASSERT_TRUE(shell.pending_error.has_value());

  // A failure after a success leaves the opened project in place.
  open_paths(shell, state, memory, dialogs, {good, broken});
  EXPECT_EQ(store.path, good);
  EXPECT_TRUE(shell.pending_error.has_value());
}

TEST(WindowTitle, NamesTheProjectOnlyOnTheProjectScreen) {
  ProjectStore store;
  ShellState shell;
  EXPECT_EQ(window_title(shell, store), "Quarn CNC");
  shell.screen = Screen::project;
  EXPECT_EQ(window_title(shell, store), "Quarn CNC \u2014 Untitled");
  store.path = "/w/My Part.quarn-cnc";
  EXPECT_EQ(window_title(shell, store), "Quarn CNC \u2014 My Part");
  // The byte 0xFF never occurs in valid UTF-8, so the name falls back to "Untitled".
  store.path = "/w/bad\xFF.quarn-cnc";
  EXPECT_EQ(window_title(shell, store), "Quarn CNC \u2014 Untitled");
  // The path is still set here; the screen alone decides that the title is plain.
  shell.screen = Screen::new_project;
  EXPECT_EQ(window_title(shell, store), "Quarn CNC");
}

}  // namespace open_documents_tests
}  // namespace app::open_documents
