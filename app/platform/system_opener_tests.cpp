/*
 * Pins down how paths and web addresses become desktop commands. Each SystemOpener is built over a
 * ScriptedRunner, which records every command's argument list in commands and hands back the
 * results queued in answers. The tests compare whole argument lists, so a change in order, quoting
 * or escaping shows up at once.
 */
#include "app/platform/system_opener.hpp"

#include <gtest/gtest.h>

namespace app::system_opener {
namespace system_opener_tests {

using command_runner::Finished;
using command_runner::ScriptedRunner;

TEST(FileUri, EscapesEverythingButPlainPathBytes) {
  EXPECT_EQ(file_uri("/x/My Part,1.quarn-cnc"), "file:///x/My%20Part%2C1.quarn-cnc");
  // Bytes are escaped one by one: \xC3\xA9 is a single accented letter in UTF-8 and becomes the
  // two escapes %C3%A9.
  EXPECT_EQ(file_uri("/a/'q'\"%$;\xC3\xA9"), "file:///a/%27q%27%22%25%24%3B%C3%A9");
  EXPECT_EQ(file_uri("/a/./b/../c"), "file:///a/c");
}

TEST(SystemOpener, WebAddressesGoToXdgOpenAsOneArgumentAndNothingElseDoes) {
  ScriptedRunner runner;
  SystemOpener opener(runner);
  EXPECT_TRUE(opener.open_address("https://example.org/a b?q=1&x=$(id)"));
  ASSERT_EQ(runner.commands.size(), 1u);
  const std::vector<std::string> expected = {"xdg-open", "https://example.org/a b?q=1&x=$(id)"};
  EXPECT_EQ(runner.commands[0].argv, expected);

  for (const char* refused : {"--help", "file:///etc/passwd", "/usr/bin/xterm", "javascript:x", "",
                              "https://x\n--y"}) {
    EXPECT_FALSE(opener.open_address(refused)) << refused;
  }
  // Still the one command from the accepted address, so no refused one reached the runner.
  EXPECT_EQ(runner.commands.size(), 1u);
}

TEST(SystemOpener, AFileIsHandedOverAsAUriSoItCannotReadAsAnOption) {
  ScriptedRunner runner;
  // A non-zero exit status must turn into a failure whose message names only the last path
  // component.
  runner.answers = {Finished{3, ""}};
  SystemOpener opener(runner);
  auto status = opener.open_path("/tmp/-x y");
  EXPECT_FALSE(status);
  EXPECT_EQ(status.message(), "The desktop could not open \"-x y\".");
  const std::vector<std::string> expected = {"xdg-open", "file:///tmp/-x%20y"};
  EXPECT_EQ(runner.commands[0].argv, expected);
}

TEST(SystemOpener, RevealAsksTheFileManagerAndOpensTheFolderWhenNoneAnswers) {
  ScriptedRunner runner;
  SystemOpener opener(runner);
  EXPECT_TRUE(opener.reveal("/w/a,b.quarn-cnc"));
  ASSERT_EQ(runner.commands.size(), 1u);
  // The comma must arrive as %2C because dbus-send splits array elements at commas.
  const std::vector<std::string> expected = {
      "dbus-send", "--session", "--print-reply", "--reply-timeout=5000", "--dest=org.freedesktop.FileManager1",
      "--type=method_call", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
      "array:string:file:///w/a%2Cb.quarn-cnc", "string:"};
  EXPECT_EQ(runner.commands[0].argv, expected);

  ScriptedRunner no_manager;
  // Answers are used in order: dbus-send fails with 1, then xdg-open succeeds.
  no_manager.answers = {Finished{1, ""}, Finished{0, ""}};
  SystemOpener fallback(no_manager);
  EXPECT_TRUE(fallback.reveal("/w/a,b.quarn-cnc"));
  ASSERT_EQ(no_manager.commands.size(), 2u);
  const std::vector<std::string> folder = {"xdg-open", "file:///w"};
  EXPECT_EQ(no_manager.commands[1].argv, folder);
}

}  // namespace system_opener_tests
}  // namespace app::system_opener
