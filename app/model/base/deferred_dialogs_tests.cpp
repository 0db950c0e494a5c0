#include "app/model/base/deferred_dialogs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app::deferred_dialogs {
namespace {

using native_dialogs::Level;
using native_dialogs::ScriptedDialogs;
using ui_memory::Id;

// Writes each recorded request as "kind: title: text", so that one comparison covers content and
// order.
std::vector<std::string> asked(const ScriptedDialogs& dialogs) {
  std::vector<std::string> out;
  for (const ScriptedDialogs::Asked& a : dialogs.asked) out.push_back(a.kind + ": " + a.title + ": " + a.text);
  return out;
}

TEST(DeferredDialogs, WorkWaitsForTheBlockingStepAndRunsOnceInTheOrderLeft) {
  ui_memory::UiMemory memory;
  ScriptedDialogs dialogs;
  dialogs.yes_no_answers = {true};
  defer_message(memory, Level::info, "First", "one");
  // The answer goes through the memory handed to the work, the way a later frame would read it.
  defer(memory, [](native_dialogs::NativeDialogs& d, ui_memory::UiMemory& m) {
    m.set<bool>(Id("answer"), d.ask_yes_no("Second", "two?"));
  });
  defer_message(memory, Level::error, "Third", "three");
  EXPECT_TRUE(dialogs.asked.empty()) << "nothing is asked while the frame runs";

  run_deferred(memory, dialogs);
  EXPECT_EQ(asked(dialogs), (std::vector<std::string>{"message: First: one", "yes_no: Second: two?",
                                                      "message: Third: three"}));
  EXPECT_EQ(memory.get<bool>(Id("answer")), true) << "the answer reaches the memory";

  // The first step took the queue out of the memory, so this one finds nothing to run.
  run_deferred(memory, dialogs);
  EXPECT_EQ(dialogs.asked.size(), 3u) << "each piece of work runs once";
}

TEST(DeferredDialogs, WorkLeftByWorkWaitsForTheNextStep) {
  ui_memory::UiMemory memory;
  ScriptedDialogs dialogs;
  // The inner message is left while the first step is running, so it lands in a new queue that
  // only the second step takes.
  defer(memory, [](native_dialogs::NativeDialogs& d, ui_memory::UiMemory& m) {
    d.message(Level::info, "Outer", "first");
    defer_message(m, Level::info, "Inner", "later");
  });
  run_deferred(memory, dialogs);
  EXPECT_EQ(asked(dialogs), std::vector<std::string>{"message: Outer: first"});
  run_deferred(memory, dialogs);
  EXPECT_EQ(asked(dialogs), (std::vector<std::string>{"message: Outer: first", "message: Inner: later"}));
}

TEST(DeferredDialogs, MessagesFromInsideTheFrameAreShownByTheBlockingStepAndQuestionsAreDismissed) {
  ui_memory::UiMemory memory;
  ScriptedDialogs dialogs;
  // The scripted answers differ from a dismissal, so a question that reached the script would
  // return yes or a path and fail the checks below.
  dialogs.yes_no_answers = {true};
  dialogs.yes_no_cancel_answers = {native_dialogs::Answer::yes};
  dialogs.open_answers = {std::filesystem::path("/a")};
  MessagesAfterFrame frame(memory);
  frame.message(Level::warning, "Paste", "Some were skipped.");
  EXPECT_FALSE(frame.ask_yes_no("Delete", "Sure?"));
  EXPECT_EQ(frame.ask_yes_no_cancel("Close", "Save?"), native_dialogs::Answer::cancel);
  EXPECT_FALSE(frame.open_file("Open", {}));
  EXPECT_FALSE(frame.choose_save_path("Save", {}, "a.txt"));
  EXPECT_FALSE(frame.choose_folder("Folder"));
  // Neither the message nor the questions have reached the real dialogs yet.
  EXPECT_TRUE(dialogs.asked.empty());
  run_deferred(memory, dialogs);
  EXPECT_EQ(asked(dialogs), std::vector<std::string>{"message: Paste: Some were skipped."});
}

}  // namespace
}  // namespace app::deferred_dialogs
