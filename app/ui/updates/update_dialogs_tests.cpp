/*
 * Drives the update dialogs in a headless ImGui window and checks what is painted and what is left
 * in the service. A test fills a slot of the service, runs frames, then acts through a click on a
 * painted label, a click in the title bar or an Escape key. The outcome is read from the painted
 * shapes, from whether the slot is empty again, and from `opened`, which records addresses instead
 * of opening them.
 */
#include "app/ui/updates/update_dialogs.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::updates::ui {
namespace update_dialogs_tests {

using service::ManualCheckResult;
using Kind = ManualCheckResult::Kind;
using widgets::Shape;
using widgets::Vec2;

// A reply offering 2.0.0 over 1.8.2. A download address of nullopt stands for a release without
// one, and the message is empty unless given.
api::ReleaseCheckResponse update_reply(std::optional<std::string> download_url, std::string message = "") {
  api::ReleaseCheckResponse reply;
  reply.current_version = "1.8.2";
  reply.latest_version = "2.0.0";
  reply.update_available = true;
  reply.download_url = std::move(download_url);
  reply.message = std::move(message);
  return reply;
}

// Holds everything the dialogs need between frames. `memory`, `input` and `service` are passed by
// reference into each frame, so a change a test makes to them takes effect at the next frame.
class UpdateDialogsTest : public ::testing::Test {
 protected:
  // One frame of the dialogs with this frame's input.
  void frame() { ui.frame(body()); }
  // A new window sizes itself in its first frame and shows from the second.
  void settle() {
    frame();
    frame();
  }

  std::function<void(widgets::Region&)> body() {
    return [this](widgets::Region&) {
      // Runs ahead of the dialogs in every frame, so that the Escape state in `memory` belongs to
      // this frame's input when the footers look at it.
      keyboard_shortcuts::begin_escape_frame(memory);
      show_update_dialogs(service, memory, input, [this](const std::string& address) { opened.push_back(address); });
    };
  }

  std::vector<std::string> texts() { return ui.painter().texts(); }

  // Finds the first text shape whose whole text is equal, so a message that wrapped into several
  // lines is not found by its full wording. The shape is returned as a copy and stays usable after
  // later frames.
  std::optional<Shape> text_shape(std::string_view text) {
    for (const Shape& shape : ui.painter().shapes()) {
      if (shape.kind == Shape::Kind::text && shape.text == text) return shape;
    }
    return std::nullopt;
  }

  // Clicks the middle of the painted text (a button's label).
  void click_text(std::string_view text) {
    // The label's place is read from the last frame, so the window must have reached its final
    // size before the click is aimed.
    settle();
    const std::optional<Shape> shape = text_shape(text);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(shape.has_value()) << "no \"" << text << "\" painted";
    ui.click(shape->rect.center(), body());
    ui.pointer_away();
  }

  void press_escape() {
    input::KeyEvent escape;
    escape.key = input::Key::escape;
    input.keys.push_back(escape);
    frame();
    // The key is present for exactly one frame. Left in place, it would be seen again by the next
    // frame and could close a dialog opened later in the test.
    input = {};
  }

  // Clicks the close button of the window's title bar.
  void click_title_bar_close(const char* window_name) {
    settle();
    ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    ASSERT_NE(window, nullptr);
    const ImRect bar = window->TitleBarRect();
    const float side = ImGui::GetFontSize();
    // ImGui puts the close button at the right end of the title bar, one font size wide and inset
    // by the frame padding. With the bar ending at x = 400, a padding of 4 and a font size of 13,
    // the centre is 400 - 4 - 6.5 = 389.5.
    const Vec2 centre{bar.Max.x - ImGui::GetStyle().FramePadding.x - side * 0.5f, bar.Min.y + bar.GetHeight() * 0.5f};
    ui.click(centre, body());
    ui.pointer_away();
  }

  widgets::HeadlessUi ui;
  ui_memory::UiMemory memory;
  input::InputSnapshot input;
  std::vector<std::string> opened;
  service::UpdateService service{service::ServiceConfig{}};
};

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(UpdateDialogsTest, TheUpdateWindowShowsBothVersionsAndTheMessage) {
  service.update_dialog = update_reply("https://releases.example/x", "Faster pockets.");
  settle();
  const std::vector<std::string> painted = texts();
  EXPECT_TRUE(contains(painted, "Version 2.0.0 is available. You have 1.8.2.")) << ::testing::PrintToString(painted);
  const std::optional<Shape> version = text_shape("Version 2.0.0 is available. You have 1.8.2.");
  const std::optional<Shape> message = text_shape("Faster pockets.");
  ASSERT_TRUE(version && message);
  EXPECT_EQ(message->points, 11.0f);
  // The expected colour is the one for the dark theme, which the headless window uses.
  EXPECT_EQ(message->color, theme::weak_text_color(true));
  EXPECT_TRUE(text_shape("Download") && text_shape("Cancel"));
}

TEST_F(UpdateDialogsTest, AnEmptyMessageLeavesOutItsLineAndGap) {
  const std::string version_line = "Version 2.0.0 is available. You have 1.8.2.";
  service.update_dialog = update_reply("https://releases.example/x", "Note");
  settle();
  // Both shapes are copies from the frames with a message, kept to compare with the layout after
  // the message is gone.
  const Shape version = *text_shape(version_line);
  const Shape note = *text_shape("Note");
  const float footer_with = text_shape("Cancel")->rect.min.y - version.rect.min.y;
  service.update_dialog = update_reply("https://releases.example/x", "");
  settle();
  // The three are the version line, Cancel and Download; an empty message must not paint an empty
  // text.
  EXPECT_EQ(texts().size(), 3u) << ::testing::PrintToString(texts());
  const float footer_without = text_shape("Cancel")->rect.min.y - text_shape(version_line)->rect.min.y;
  // The footer moves up by the message line and everything between the two
  // lines (the 4-point gap among it), nothing more.
  EXPECT_FLOAT_EQ(footer_with - footer_without, note.rect.max.y - version.rect.max.y);
  // At least 4, not exactly, because the layout may add its own spacing to the explicit gap.
  EXPECT_GE(note.rect.min.y - version.rect.max.y, 4.0f);
}

TEST_F(UpdateDialogsTest, MissingVersionsReadUnknown) {
  api::ReleaseCheckResponse bare;
  bare.update_available = true;
  service.pending_update = bare;  // an automatic check's update shows in the same window
  // One frame is enough, since the pending update is moved into the window's slot before the
  // window is drawn in the same call.
  frame();
  EXPECT_FALSE(service.pending_update.has_value());
  EXPECT_TRUE(text_shape("Version unknown is available. You have unknown."));
}

TEST_F(UpdateDialogsTest, DownloadIsDisabledWithoutAnHttpsAddress) {
  service.update_dialog = update_reply("https://releases.example/x");
  settle();
  // The colour with a valid https address is the reference for the refused ones below.
  const theme::Color32 enabled = text_shape("Download")->color;
  for (const std::optional<std::string>& url :
       {std::optional<std::string>(), std::optional<std::string>("http://x"),
        std::optional<std::string>("file:///etc/passwd"), std::optional<std::string>("javascript:x")}) {
    SCOPED_TRACE(url.value_or("(none)"));
    service.update_dialog = update_reply(url);
    settle();
    EXPECT_NE(text_shape("Download")->color, enabled);  // drawn disabled
    // The click lands on the disabled button and must change nothing: no address is recorded and
    // the window's slot stays filled.
    click_text("Download");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(service.update_dialog.has_value());
  }
  click_text("Cancel");  // Cancel still closes
  EXPECT_FALSE(service.update_dialog.has_value());
}

TEST_F(UpdateDialogsTest, DownloadOpensTheAddressAndCloses) {
  service.update_dialog = update_reply("https://releases.example/quarn-cnc-2.0.0.deb");
  click_text("Download");
  EXPECT_EQ(opened, std::vector<std::string>{"https://releases.example/quarn-cnc-2.0.0.deb"});
  EXPECT_FALSE(service.update_dialog.has_value());
  // The click's own frame may still have painted the window, so one more frame is run before
  // checking that the button is gone.
  frame();
  EXPECT_FALSE(text_shape("Download"));
}

TEST_F(UpdateDialogsTest, CancelEscapeAndTheTitleBarCloseTheUpdateWindow) {
  service.update_dialog = update_reply("https://releases.example/x");
  // The window is drawn once before the key arrives, so Escape meets a dialog that is already
  // open.
  frame();
  press_escape();
  EXPECT_FALSE(service.update_dialog.has_value());

  service.update_dialog = update_reply("https://releases.example/x");
  click_title_bar_close("Update available");
  EXPECT_FALSE(service.update_dialog.has_value());
  EXPECT_TRUE(opened.empty());
}

// Each kind of result is shown under its title and closed with the Close button; Escape and the
// title bar are then tried once each.
TEST_F(UpdateDialogsTest, TheMessageDialogTitleAndItsWaysToClose) {
  struct Case {
    ManualCheckResult result;
    const char* title;
  };
  const Case cases[] = {
      {{Kind::UpToDate, "You are on the latest version."}, "Up to date"},
      {{Kind::Message, "You are on the latest version. "}, "Check for updates"},
      {{Kind::Failed, "Unable to check for updates. Check your internet connection and try again."},
       "Check for updates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    service.manual_result = c.result;
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName(c.title);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    std::string painted;  // the lines of the wrapped message, joined again
    // Each line gets a space after it, so wrapped words join up again. This also matches the
    // second case, whose message itself ends in a space.
    for (const std::string& line : texts()) painted += line + " ";
    EXPECT_NE(painted.find(c.result.text), std::string::npos) << painted;
    click_text("Close");
    EXPECT_FALSE(service.manual_result.has_value());
  }
  // A message without text still opens a dialog, which Escape must be able to close.
  service.manual_result = ManualCheckResult{Kind::Message, ""};
  frame();
  press_escape();
  EXPECT_FALSE(service.manual_result.has_value());
  service.manual_result = ManualCheckResult{Kind::Message, "Hi"};
  click_title_bar_close("Check for updates");
  EXPECT_FALSE(service.manual_result.has_value());
}

// A manual check that found an update fills both slots, but its result must not give a message
// dialog. The missing Close label shows that only the update window is drawn.
TEST_F(UpdateDialogsTest, AManualUpdateShowsOnlyTheUpdateWindow) {
  service.update_dialog = update_reply("https://releases.example/x");
  service.manual_result = ManualCheckResult{Kind::UpdateAvailable, ""};
  settle();
  EXPECT_FALSE(text_shape("Close"));
  EXPECT_TRUE(text_shape("Download"));
}

}  // namespace update_dialogs_tests
}  // namespace app::updates::ui
