/*
 * Checks how file names from the command line, from URIs and from drops become queued projects or
 * refusals. Tables of inputs drive the functions that only return a result. The queue and the
 * refusals are process-wide state shared by all tests in the program, so a test that uses them
 * first asserts that they are empty and takes out what it put in.
 */
#include "app/model/base/open_files.hpp"

#include <gtest/gtest.h>

namespace app::open_files {
namespace open_files_tests {

namespace fs = std::filesystem;

// The rows differ from a valid name in one respect each: letter case, a further extension, no
// point in the file name, a longer or different extension, or nothing after the point.
TEST(OpenFiles, ProjectFilesAreKnownByTheirExtension) {
  struct Case {
    const char* path;
    bool expected;
  };
  const Case cases[] = {
      {"/home/ann/Part.QUARN-CNC", true},
      {"/home/ann/part.quarn-cnc", true},
      {"Part.Quarn-Cnc", true},
      {"/home/ann/part.quarn-cnc.bak", false},
      {"/home/ann/quarn-cnc", false},  // the name, not an extension
      {"/home/ann.quarn-cnc/part", false},  // a point in a folder name does not count
      {"/home/ann/part.quarn-laser", false},
      {"/home/ann/part.quarn-cncx", false},
      {"/home/ann/part.", false},
      {"", false},
  };
  // The path is printed on failure because all rows share this one expectation.
  for (const Case& c : cases) EXPECT_EQ(is_project_file(fs::path(c.path)), c.expected) << c.path;
}

TEST(OpenFiles, ArgumentsKeepProjectFilesInOrderAndSkipOptions) {
  // Eight arguments of which three remain. "-/p/B.quarn-cnc" ends like a project but begins with
  // "-", so it counts as an option, and the repeated A stays twice because duplicates are not
  // merged.
  const std::string_view arguments[] = {
      "-psn_0_1", "/p/A.quarn-cnc", "--x", "", "/p/notes.txt", "/p/A.quarn-cnc", "-/p/B.quarn-cnc", "/p/B.QUARN-CNC",
  };
  // The current directory plays no part in this result, as the paths that remain are absolute
  // already.
  EXPECT_EQ(project_files_from_arguments(arguments, fs::path("/cwd")),
            (std::vector<fs::path>{"/p/A.quarn-cnc", "/p/A.quarn-cnc", "/p/B.QUARN-CNC"}));
}

TEST(OpenFiles, FileAddressesAmongTheArgumentsAreDecoded) {
  // The second address names another host and the third holds an escaped NUL, so neither yields a
  // path. The last one decodes to "/x/notes.txt", a valid path that then fails the extension
  // check.
  const std::string_view arguments[] = {
      "file:///x/My%20Part.quarn-cnc", "file://evil/x.quarn-cnc", "file:///x/a%00.quarn-cnc",
      "file://localhost/x/B.quarn-cnc", "file:///x/notes%2Etxt",
  };
  EXPECT_EQ(project_files_from_arguments(arguments, fs::path("/cwd")),
            (std::vector<fs::path>{"/x/My Part.quarn-cnc", "/x/B.quarn-cnc"}));
}

TEST(OpenFiles, RelativeArgumentsAreMadeAbsoluteWhenQueued) {
  struct Case {
    const char* argument;
    const char* expected;
  };
  // "./" disappears from the result while "../" stays in it. Paths compare element by element, not
  // by the file they reach, so the expected texts fix exactly this form. Resolving ".." by text
  // alone could name another file when a folder is a symbolic link.
  const Case cases[] = {
      {"Part.quarn-cnc", "/home/ann/jobs/Part.quarn-cnc"},
      {"./Part.quarn-cnc", "/home/ann/jobs/Part.quarn-cnc"},
      {"sub/Part.quarn-cnc", "/home/ann/jobs/sub/Part.quarn-cnc"},
      {"../Part.quarn-cnc", "/home/ann/jobs/../Part.quarn-cnc"},
      {"/abs/Part.quarn-cnc", "/abs/Part.quarn-cnc"},
  };
  for (const Case& c : cases) {
    // A one-element array, because the function takes a span of arguments.
    const std::string_view arguments[] = {c.argument};
    EXPECT_EQ(project_files_from_arguments(arguments, fs::path("/home/ann/jobs")),
              (std::vector<fs::path>{c.expected}))
        << c.argument;
  }
  // Without a known current directory a relative path cannot be placed.
  const std::string_view arguments[] = {"Part.quarn-cnc", "/abs/Part.quarn-cnc"};
  // Only the relative path is lost; the absolute one needs no directory and is still returned.
  EXPECT_EQ(project_files_from_arguments(arguments, std::nullopt), (std::vector<fs::path>{"/abs/Part.quarn-cnc"}));
}

TEST(OpenFiles, QueueKeepsProjectFilesInOrderAndEmptiesOnTake) {
  // Stops here if another test left paths behind, as they would show up in the comparison below.
  ASSERT_TRUE(take_pending().empty());
  const char* argv[] = {"/usr/bin/quarn-cnc", "-psn_0_1", "/p/A.quarn-cnc", "--x", "", "/p/A.quarn-cnc"};
  // The count must match the array, which has no closing null pointer to stop at.
  init(6, argv);
  push_pending("/p/notes.txt");
  push_pending("/p/B.quarn-cnc");
  // Paths from init come before those pushed later, and notes.txt was never queued. The second
  // take gives nothing because the first one emptied the queue.
  EXPECT_EQ(take_pending(), (std::vector<fs::path>{"/p/A.quarn-cnc", "/p/A.quarn-cnc", "/p/B.quarn-cnc"}));
  EXPECT_TRUE(take_pending().empty());
}

TEST(OpenFiles, UriTextGivesThePathOrNothing) {
  struct Case {
    // A view with its own length, since some rows contain NULs at which a plain C string would
    // end. Those rows give the length by hand: 21 characters of address plus two NULs make 23, and
    // 21 plus a NUL and ".txt" make 26.
    std::string_view text;
    std::optional<std::string> expected;
  };
  using std::nullopt;
  // The NUL rows differ by position: at the very end NULs are trimmed, but one followed by ".txt"
  // makes the whole text invalid. The hosts that merely begin with "localhost" show that the host
  // is compared as a whole, not as a prefix.
  const Case cases[] = {
      {"file:///x/My%20Part.quarn-cnc", "/x/My Part.quarn-cnc"},
      {"file://localhost/x/My%20Part.quarn-cnc", "/x/My Part.quarn-cnc"},
      {"file://LOCALHOST/x/a.quarn-cnc", "/x/a.quarn-cnc"},
      {"  file:///x/a.quarn-cnc \n", "/x/a.quarn-cnc"},
      {std::string_view("file:///x/a.quarn-cnc\0\0", 23), "/x/a.quarn-cnc"},
      {"file:///x/%c3%a9t%C3%A9.quarn-cnc", "/x/\xc3\xa9t\xc3\xa9.quarn-cnc"},
      {"/x/plain%20path.quarn-cnc", "/x/plain path.quarn-cnc"},
      {"file:///x/100%", "/x/100%"},    // a "%" at the end stays
      {"file:///x/a%4", "/x/a%4"},      // ... and among the last two characters
      {"file://", "/"},
      // Faults: any host but this machine, and escapes that decode to NUL.
      {"file://evil/x.quarn-cnc", nullopt},
      {"file://localhost.evil.org/x.quarn-cnc", nullopt},
      {"file://localhostx/x.quarn-cnc", nullopt},
      {"file:///x/a%00.quarn-cnc", nullopt},
      {"%00", nullopt},
      {std::string_view("file:///x/a.quarn-cnc\0.txt", 26), nullopt},
      // Malformed input.
      {"file:///x/%zz.quarn-cnc", nullopt},
      {"file:///x/%ff.quarn-cnc", nullopt},  // decodes to bytes that are not UTF-8
      {"\xff/x.quarn-cnc", nullopt},
      {"   ", nullopt},
      {"", nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(path_from_uri_text(c.text), c.expected) << c.text;
}

TEST(OpenFiles, UriListItemsAreItsLinesWithoutComments) {
  // The text mixes the three line endings, and the last line ends in a lone CR without adding an
  // empty item. "%20" comes out unchanged, because splitting the list does not decode it.
  EXPECT_EQ(uri_list_items("# from the file manager\r\nfile:///a%20b.quarn-cnc\r\n\r\nfile:///c\nfile:///d\r"),
            (std::vector<std::string>{"file:///a%20b.quarn-cnc", "file:///c", "file:///d"}));
  EXPECT_TRUE(uri_list_items("").empty());
  EXPECT_TRUE(uri_list_items("\r\n#only a comment").empty());
}

// A drop hands over either the addresses the source sent or paths that GLFW
// decoded already; both get the checks of files handed over by the system.
TEST(OpenFiles, DroppedItemsPassTheChecksOfFilesFromTheSystem) {
  struct Case {
    // Labels the row on failure, as an item may itself contain a NUL.
    const char* name;
    std::string_view item;
    std::optional<fs::path> project;
    // False together with no project means that the item is ignored without a message.
    bool refused;
  };
  // A refusal needs an item that looks like a project: notes.txt is passed over silently, while a
  // project name with a bad host, scheme, escape or relative path is reported.
  const Case cases[] = {
      {"address", "file:///x/My%20Part.quarn-cnc", fs::path("/x/My Part.quarn-cnc"), false},
      {"address of this machine", "file://localhost/x/A.quarn-cnc", fs::path("/x/A.quarn-cnc"), false},
      // A decoded path is not decoded a second time.
      {"decoded path", "/x/50%25 off.quarn-cnc", fs::path("/x/50%25 off.quarn-cnc"), false},
      {"other kind of file", "file:///x/notes.txt", std::nullopt, false},
      {"other kind of file, decoded", "/x/notes.txt", std::nullopt, false},
      // An escaped NUL that would leave a project's name when cut short.
      {"escaped NUL before another extension", "file:///x/a.quarn-cnc%00.txt", std::nullopt, false},
      {"escaped NUL", "file:///x/a%00.quarn-cnc", std::nullopt, true},
      {"NUL in a decoded path", std::string_view("/x/a\0b.quarn-cnc", 16), std::nullopt, true},
      {"another host", "file://evil/x.quarn-cnc", std::nullopt, true},
      {"another scheme", "smb://server/share/x.quarn-cnc", std::nullopt, true},
      {"relative path", "x.quarn-cnc", std::nullopt, true},
      {"malformed escape", "file:///x/%zz.quarn-cnc", std::nullopt, true},
  };
  for (const Case& c : cases) {
    const DropOutcome outcome = dropped_item(c.item);
    EXPECT_EQ(outcome.project, c.project) << c.name;
    // Only the presence of a message is compared here; the wording is checked once, at the end of
    // the test.
    EXPECT_EQ(outcome.refusal.has_value(), c.refused) << c.name;
  }

  // Also shows that the calls of dropped_item above queued nothing themselves.
  ASSERT_TRUE(take_pending().empty());
  ASSERT_TRUE(take_refusals().empty());
  // One item for each way out: the first is refused, the second queued, the third ignored.
  queue_dropped({"file://evil/x.quarn-cnc", "file:///x/B.quarn-cnc", "/x/notes.txt"});
  EXPECT_EQ(take_pending(), (std::vector<fs::path>{"/x/B.quarn-cnc"}));
  EXPECT_EQ(take_refusals(),
            (std::vector<std::string>{"The dropped file is not on this computer, or its address is not valid."}));
}

}  // namespace open_files_tests
}  // namespace app::open_files
