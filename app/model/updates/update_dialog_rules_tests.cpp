/*
 * Tests of the dialog texts and button effects, with no drawing and no browser. The text tests are
 * tables over hand-made replies and results. The action tests fill the service's slots directly,
 * call the rule and then look at the slots and at a list of the addresses that would have been
 * opened. No update check is started.
 */
#include "app/model/updates/update_dialog_rules.hpp"

#include <gtest/gtest.h>

namespace app::updates::dialogs {
namespace update_dialog_rules_tests {

using service::ManualCheckResult;
using Kind = ManualCheckResult::Kind;

// An update from 1.8.2 to 2.0.0 with the given address; the message stays empty.
api::ReleaseCheckResponse update_reply(std::optional<std::string> download_url) {
  api::ReleaseCheckResponse reply;
  reply.current_version = "1.8.2";
  reply.latest_version = "2.0.0";
  reply.update_available = true;
  reply.download_url = std::move(download_url);
  return reply;
}

TEST(UpdateWindowText, NamesBothVersionsOrUnknown) {
  EXPECT_EQ(update_window_text(update_reply(std::nullopt)).version_line,
            "Version 2.0.0 is available. You have 1.8.2.");
  // With neither version in the reply, both places in the sentence must fall back to "unknown".
  api::ReleaseCheckResponse bare;
  bare.update_available = true;
  EXPECT_EQ(update_window_text(bare).version_line, "Version unknown is available. You have unknown.");
}

TEST(UpdateWindowText, DownloadIsOfferedOnlyForAnHttpsAddress) {
  struct Case {
    std::optional<std::string> url;
    bool offered;
  };
  // A missing address and an empty one must end the same way, as no offer; so must well-formed
  // addresses of other schemes.
  const Case cases[] = {
      {std::nullopt, false},
      {"http://x", false},
      {"file:///etc/passwd", false},
      {"javascript:x", false},
      {"", false},
      {"https://releases.example/quarn-cnc-2.0.0.deb", true},
  };
  for (const Case& c : cases) {
    const UpdateWindowText text = update_window_text(update_reply(c.url));
    EXPECT_EQ(text.download_address.has_value(), c.offered) << c.url.value_or("(none)");
    if (c.offered) {
      // An offered address must come through unchanged.
      EXPECT_EQ(text.download_address, c.url);
    }
  }
}

TEST(MessageDialogText, TitleFollowsTheResult) {
  struct Case {
    std::optional<ManualCheckResult> result;
    std::optional<std::string> title;
  };
  const std::string up_to_date(api::kUpToDateMessage);
  // The first two rows ask for no dialog: there is no result yet, or the update window is the
  // answer. A plain message and a failure share a title, so only the text tells them apart.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {ManualCheckResult{Kind::UpdateAvailable, ""}, std::nullopt},
      {ManualCheckResult{Kind::UpToDate, up_to_date}, "Up to date"},
      {ManualCheckResult{Kind::Message, ""}, "Check for updates"},
      {ManualCheckResult{Kind::Message, "Hi"}, "Check for updates"},
      {ManualCheckResult{Kind::Failed, "Gone"}, "Check for updates"},
  };
  for (const Case& c : cases) {
    const std::optional<MessageDialogText> text = message_dialog_text(c.result);
    // Stops on a mismatch, so that the title below is read only when the row has one. Rows with a
    // title also have a result, which makes `c.result->text` valid.
    ASSERT_EQ(text.has_value(), c.title.has_value());
    if (text) {
      EXPECT_EQ(text->title, *c.title);
      EXPECT_EQ(text->message, c.result->text);
    }
  }
}

// GoogleTest builds a new fixture for each test, so `opened` starts empty and the service's slots
// are not carried over.
class UpdateWindowActions : public ::testing::Test {
 protected:
  service::UpdateService service{service::ServiceConfig{}};
  std::vector<std::string> opened;
  // Takes the browser's place and records each address it is asked to open.
  OpenAddress open = [this](const std::string& address) { opened.push_back(address); };
};

TEST_F(UpdateWindowActions, AnAutomaticUpdateReplacesTheWindowsContent) {
  // The old content has no address, so finding the new one afterwards proves the replacement.
  service.update_dialog = update_reply(std::nullopt);
  service.pending_update = update_reply("https://releases.example/new");
  show_pending_update(service);
  EXPECT_FALSE(service.pending_update.has_value());
  ASSERT_TRUE(service.update_dialog.has_value());
  EXPECT_EQ(service.update_dialog->download_url, "https://releases.example/new");
}

TEST_F(UpdateWindowActions, DownloadOpensExactlyTheAddressAndCloses) {
  // The blank makes the address unfit to open. Download must then leave the window as it is rather
  // than close it with nothing opened.
  service.update_dialog = update_reply("https://releases.example/a b?x=1&y=2");
  apply_update_window_action(service, UpdateWindowAction::Download, open);
  EXPECT_TRUE(opened.empty());  // a blank inside: not offered
  EXPECT_TRUE(service.update_dialog.has_value());

  // The same query without the blank: it must reach the opener character for character, and only
  // once.
  service.update_dialog = update_reply("https://releases.example/quarn-cnc.deb?x=1&y=2");
  apply_update_window_action(service, UpdateWindowAction::Download, open);
  EXPECT_EQ(opened, std::vector<std::string>{"https://releases.example/quarn-cnc.deb?x=1&y=2"});
  EXPECT_FALSE(service.update_dialog.has_value());
}

TEST_F(UpdateWindowActions, CloseOpensNothing) {
  // The address is a good one, so an empty `opened` is due to the Close action and not to the
  // address rule.
  service.update_dialog = update_reply("https://releases.example/x");
  apply_update_window_action(service, UpdateWindowAction::Close, open);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(service.update_dialog.has_value());
}

}  // namespace update_dialog_rules_tests
}  // namespace app::updates::dialogs
