/*
 * Runs the in-window dialogs against a frame driver that refuses every frame, and uses its call
 * count to tell a dialog that was never started from one that was started and then cancelled.
 */
#include "app/ui/shell/in_app_dialogs.hpp"

#include <gtest/gtest.h>

#include "app/ui/widgets/headless_ui.hpp"

namespace app::in_app_dialogs {
namespace {

using native_dialogs::Answer;

// A window that is closing: every dialog ends at its first frame, as if
// cancelled. Counts the frames asked for.
struct ClosingWindow {
  int frames = 0;
  // Captures `this`, so a ClosingWindow must stay where it was built: a copy's dialogs would still
  // count into the original.
  InAppDialogs dialogs{[this](const InAppDialogs::FrameBody&) {
    ++frames;
    return false;
  }};
};

TEST(InAppDialogs, InsideAFrameNoDialogFrameStartsAndEachCallAnswersDismissed) {
  widgets::HeadlessUi ui;
  ClosingWindow window;
  ui.frame([&](widgets::Region&) {
    window.dialogs.message(native_dialogs::Level::error, "Vector Library", "It failed.");
    EXPECT_FALSE(window.dialogs.ask_yes_no("Delete icon", "Delete it?"));
    EXPECT_EQ(window.dialogs.ask_yes_no_cancel("Unsaved changes", "Save?"), Answer::cancel);
    EXPECT_FALSE(window.dialogs.open_file("Open", {}));
    EXPECT_FALSE(window.dialogs.choose_save_path("Save", {}, "a.txt"));
    EXPECT_FALSE(window.dialogs.choose_folder("Folder"));
  });
  // The answers above would be the same had the driver been asked and refused; only the zero count
  // shows that no frame was attempted.
  EXPECT_EQ(window.frames, 0);
}

TEST(InAppDialogs, BetweenFramesEachCallDrawsItsOwnFrames) {
  widgets::HeadlessUi ui;
  ui.frame([](widgets::Region&) {});
  ClosingWindow window;
  window.dialogs.message(native_dialogs::Level::info, "Paste", "Skipped.");
  EXPECT_EQ(window.dialogs.ask_yes_no_cancel("Unsaved changes", "Save?"), Answer::cancel);
  EXPECT_FALSE(window.dialogs.open_file("Open", {}));
  // Three calls, each ending at its first refused frame, ask for one frame apiece.
  EXPECT_EQ(window.frames, 3);
}

}  // namespace
}  // namespace app::in_app_dialogs
