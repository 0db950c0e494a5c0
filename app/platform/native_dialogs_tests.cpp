/*
 * Tests the dialogs without a real zenity: a ScriptedRunner records the commands and hands out
 * prepared results in call order, while a ScriptedDialogs plays the fallback or the user. The
 * ZenityDialogs tests compare arguments, environment and answers, and read `fallback.asked` to see
 * whether a call stayed with zenity or was passed on. The SaveProjectPath test drives the loop
 * directly, with an `exists` function that looks into a set, so that its result does not depend on
 * files on the disk.
 */
#include "app/platform/native_dialogs.hpp"

#include <gtest/gtest.h>

#include <set>

namespace app::native_dialogs {
namespace native_dialogs_tests {

using command_runner::Finished;
using command_runner::ScriptedRunner;
using core_types::machine::MachineType;

const std::vector<FileFilter> kProjectFilter = {{"Quarn CNC Project", {"quarn-cnc"}}};

// The result of a run that did finish. The output is empty by default, as for a dialog that was
// cancelled or closed.
Finished exited(int status, std::string output = "") { return Finished{status, std::move(output)}; }

// The text begins like an option and holds markup, quotes and shell characters. It has to arrive
// unchanged behind "--text=", in one argument.
TEST(ZenityDialogs, TextsArePassedAsSingleArgumentsWithMarkupOff) {
  ScriptedRunner runner;
  ScriptedDialogs fallback;
  ZenityDialogs dialogs(runner, fallback);
  dialogs.message(Level::error, "Error", "--help <b>Failed</b> & \"x\"; rm -rf ~");

  ASSERT_EQ(runner.commands.size(), 1u);
  const std::vector<std::string> expected = {"zenity", "--error", "--no-markup", "--title=Error",
                                             "--text=--help <b>Failed</b> & \"x\"; rm -rf ~"};
  // The whole list is compared, so an added argument or a changed order fails as well.
  EXPECT_EQ(runner.commands[0].argv, expected);
  EXPECT_TRUE(fallback.asked.empty());
}

TEST(ZenityDialogs, AnswersFollowTheExitStatus) {
  struct Case {
    const char* name;
    Finished finished;
    Answer expected;
  };
  // "no button" and "window closed" share status 4 and differ only in the output, which is what
  // has to separate No from Cancel.
  const Case cases[] = {
      {"yes button", exited(0), Answer::yes},
      {"no button", exited(4, "No\n"), Answer::no},
      {"cancel button", exited(3), Answer::cancel},
      {"window closed", exited(4), Answer::cancel},
  };
  for (const Case& c : cases) {
    // Each case gets its own runner and fallback, so that no answer or record carries over to the
    // next one.
    ScriptedRunner runner;
    runner.answers.push_back(c.finished);
    ScriptedDialogs fallback;
    ZenityDialogs dialogs(runner, fallback);
    EXPECT_EQ(dialogs.ask_yes_no_cancel("Save", "Save changes?"), c.expected) << c.name;
    EXPECT_TRUE(fallback.asked.empty()) << c.name;
  }

  ScriptedRunner runner;
  // One answer for each of the three calls below: OK gives true, the No button and a closed window
  // give false.
  runner.answers = {exited(0), exited(3), exited(4)};
  ScriptedDialogs fallback;
  ZenityDialogs dialogs(runner, fallback);
  EXPECT_TRUE(dialogs.ask_yes_no("Q", "Sure?"));
  EXPECT_FALSE(dialogs.ask_yes_no("Q", "Sure?"));
  EXPECT_FALSE(dialogs.ask_yes_no("Q", "Sure?"));
  // Cancel and a closed window must not share zenity's status 1, which is
  // also what a zenity that cannot start returns.
  EXPECT_EQ(runner.commands[0].environment.at("ZENITY_CANCEL"), "3");
  EXPECT_EQ(runner.commands[0].environment.at("ZENITY_ESC"), "4");
}

TEST(ZenityDialogs, TheInWindowDialogsStandInWhenZenityIsMissingOrCannotStart) {
  ScriptedDialogs fallback;
  // Both ZenityDialogs objects below share this fallback, so its script runs on across them: No
  // goes to the call without zenity, Yes to the one where zenity fails.
  fallback.yes_no_cancel_answers = {Answer::no, Answer::yes};
  fallback.open_answers = {std::filesystem::path("/x/a.quarn-cnc")};

  ScriptedRunner missing;
  missing.missing_programs = {"zenity"};
  ZenityDialogs without_zenity(missing, fallback);
  EXPECT_EQ(without_zenity.ask_yes_no_cancel("Save", "Save changes?"), Answer::no);
  EXPECT_EQ(without_zenity.open_file("Open", kProjectFilter), std::filesystem::path("/x/a.quarn-cnc"));
  // The program is looked up before it is run, so no command may have been recorded.
  EXPECT_TRUE(missing.commands.empty());

  ScriptedRunner broken;
  // The two ways to fail: zenity runs but ends with 1, and the runner cannot start it at all. The
  // first serves the question, the second the message.
  broken.answers = {exited(1), core_types::Result<Finished>::fail("Could not start zenity.")};
  ZenityDialogs failing(broken, fallback);
  EXPECT_EQ(failing.ask_yes_no_cancel("Save", "Save changes?"), Answer::yes);
  failing.message(Level::info, "Error", "Failed to load project: x");

  // Two calls from each object: question, file chooser, question, message. The message is
  // therefore at index 3.
  ASSERT_EQ(fallback.asked.size(), 4u);
  EXPECT_EQ(fallback.asked[3].kind, "message");
  EXPECT_EQ(fallback.asked[3].text, "Failed to load project: x");
}

TEST(ZenityDialogs, FileChoosersPassFiltersAndReturnThePathAsWritten) {
  ScriptedRunner runner;
  // The line feed at the end is cut and the space in the name stays. The last path keeps its
  // missing extension, since choose_save_path returns it as given and only save_project_path adds
  // one.
  runner.answers = {exited(0, "/home/u/My Part.quarn-cnc\n"), exited(3), exited(0, "/home/u/new\n")};
  ScriptedDialogs fallback;
  ZenityDialogs dialogs(runner, fallback);

  EXPECT_EQ(dialogs.open_file("Open Project", kProjectFilter), std::filesystem::path("/home/u/My Part.quarn-cnc"));
  EXPECT_EQ(dialogs.open_file("Open Project", kProjectFilter), std::nullopt);
  EXPECT_EQ(dialogs.choose_save_path("Save Project", kProjectFilter, "untitled.quarn-cnc"),
            std::filesystem::path("/home/u/new"));

  const std::vector<std::string> open_argv = {"zenity", "--file-selection", "--title=Open Project",
                                              "--file-filter=Quarn CNC Project | *.quarn-cnc"};
  EXPECT_EQ(runner.commands[0].argv, open_argv);
  const std::vector<std::string> save_argv = {"zenity", "--file-selection", "--save", "--title=Save Project",
                                              "--filename=untitled.quarn-cnc",
                                              "--file-filter=Quarn CNC Project | *.quarn-cnc"};
  // Index 2, because the cancelled open dialog was the second command.
  EXPECT_EQ(runner.commands[2].argv, save_argv);
}

TEST(ZenityDialogs, FolderChooserAsksForADirectory) {
  ScriptedRunner runner;
  runner.answers = {exited(0, "/home/u/Out\n"), exited(3)};
  ScriptedDialogs fallback;
  // This answer must stay unused until the last call of the test. If the cancelled chooser were
  // passed on to the fallback, it would give "/typed" instead of none.
  fallback.folder_answers = {std::filesystem::path("/typed")};
  ZenityDialogs dialogs(runner, fallback);

  EXPECT_EQ(dialogs.choose_folder("Choose a folder"), std::filesystem::path("/home/u/Out"));
  EXPECT_EQ(dialogs.choose_folder("Choose a folder"), std::nullopt);
  const std::vector<std::string> argv = {"zenity", "--file-selection", "--directory", "--title=Choose a folder"};
  EXPECT_EQ(runner.commands[0].argv, argv);

  ScriptedRunner missing;
  missing.missing_programs = {"zenity"};
  ZenityDialogs without_zenity(missing, fallback);
  EXPECT_EQ(without_zenity.choose_folder("Choose a folder"), std::filesystem::path("/typed"));
}

TEST(SaveProjectPath, TheExtensionIsSettledBeforeAskingAboutReplacing) {
  // "plan" is saved as "plan.quarn-cnc": the question is about that file,
  // not about a file "plan" that happens to exist too.
  const std::set<std::filesystem::path> existing = {"/w/plan", "/w/old.quarn-cnc"};
  const auto exists = [&](const std::filesystem::path& p) { return existing.contains(p); };

  ScriptedDialogs dialogs;
  dialogs.save_answers = {std::filesystem::path("/w/plan")};
  EXPECT_EQ(save_project_path(dialogs, "Save", kProjectFilter, "untitled.quarn-cnc", MachineType::CNCRouter, exists),
            std::filesystem::path("/w/plan.quarn-cnc"));
  // The single entry is the save dialog itself. "/w/plan" is in the set, but "/w/plan.quarn-cnc"
  // is not, so nothing has to be asked.
  ASSERT_EQ(dialogs.asked.size(), 1u);  // no question

  // An existing file: No offers the dialog again with that name, Yes keeps it.
  ScriptedDialogs replacing;
  // First pass: "/w/old" becomes "/w/old.quarn-cnc", which is taken, and the answer is No. Second
  // pass: "/w/old.QUARN-CNC" already has the extension and keeps its capitals; it is taken too,
  // and Yes returns it.
  replacing.save_answers = {std::filesystem::path("/w/old"), std::filesystem::path("/w/old.QUARN-CNC")};
  replacing.yes_no_answers = {false, true};
  const std::set<std::filesystem::path> both = {"/w/old.quarn-cnc", "/w/old.QUARN-CNC"};
  EXPECT_EQ(save_project_path(replacing, "Save", kProjectFilter, "untitled.quarn-cnc", MachineType::CNCRouter,
                              [&](const std::filesystem::path& p) { return both.contains(p); }),
            std::filesystem::path("/w/old.QUARN-CNC"));
  // Dialogs and questions alternate: 0 and 2 are the save dialogs, 1 and 3 the questions.
  ASSERT_EQ(replacing.asked.size(), 4u);
  EXPECT_EQ(replacing.asked[1].kind, "yes_no");
  EXPECT_EQ(replacing.asked[1].text, "A file named \"old.quarn-cnc\" already exists. Do you want to replace it?");
  EXPECT_EQ(replacing.asked[2].text, "old.quarn-cnc");  // proposed again

  // With no scripted answers the first dialog counts as cancelled, which ends the loop at once.
  ScriptedDialogs cancelled;
  EXPECT_EQ(save_project_path(cancelled, "Save", kProjectFilter, "untitled.quarn-cnc", MachineType::CNCRouter, exists),
            std::nullopt);
}

}  // namespace native_dialogs_tests
}  // namespace app::native_dialogs
