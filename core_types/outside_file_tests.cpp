/*
 * Tests reading files from outside against real files, a named pipe, a device and a /proc entry,
 * and also byte_size_text and is_valid_utf8. The fixture gives each test its own temporary folder,
 * which its write helper fills and TearDown removes. Most file tests share a limit of 16 bytes,
 * small enough to reach from both sides. The whole read serves as the model for PieceReader, which
 * must give the same bytes or the same failure message.
 */
#include "core_types/outside_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core_types/utf8.hpp"

namespace core_types::outside_file {
namespace outside_file_tests {

namespace fs = std::filesystem;

class OutsideFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the six X at the end and overwrites them in place, so the pattern is a mutable
    // string and afterwards holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "quarn-outside-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

constexpr ReadOptions kSmall{.max_bytes = 16, .kind = "a test file"};

TEST_F(OutsideFileTest, ReadsARegularFileUpToItsLimit) {
  // Fourteen ASCII bytes and one character of two bytes: the limit counts bytes, not characters,
  // and a file of exactly that size is still accepted.
  const std::string bytes = "sixteen bytes \xc3\xa9";
  ASSERT_EQ(bytes.size(), 16u);
  auto read_back = read(write("exact", bytes), kSmall);
  ASSERT_TRUE(read_back.ok()) << read_back.message();
  EXPECT_EQ(*read_back, bytes);

  auto empty = read(write("empty", ""), kSmall);
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_EQ(*empty, "");
}

TEST_F(OutsideFileTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
  // A named pipe without a writer: a plain open for reading would wait.
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");

  const struct {
    const char* name;
    fs::path path;
    std::string message;
  } cases[] = {
      {"named pipe", pipe, "Failed to read file: not a regular file (a named pipe)"},
      {"endless device", "/dev/zero", "Failed to read file: not a regular file (a character device)"},
      {"folder", dir_ / "folder", "Failed to read file: Is a directory"},
      {"missing", dir_ / "missing", "Failed to read file: No such file or directory"},
  };
  for (const auto& c : cases) {
    // The limit of 1 GiB keeps size out of the matter, so the refusals come from opening the path
    // or from the kind of file.
    auto read_back = read(c.path, {.max_bytes = std::uint64_t{1} << 30});
    ASSERT_FALSE(read_back.ok()) << c.name;
    EXPECT_EQ(read_back.message(), c.message) << c.name;
  }
}

TEST_F(OutsideFileTest, RefusesFilesLargerThanTheLimit) {
  // One byte over the limit is refused by the size from fstat, before any reading.
  auto over = read(write("over", std::string(17, 'x')), kSmall);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message(), "Failed to read file: file is too large for a test file (more than 16 bytes)");

  // Files of the system's own that report no size are held to the limit
  // while they are read.
  struct stat info {};
  ASSERT_EQ(::stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  // A reported size of 0 passes the first check, so the reading loop has to stop it. The buffer
  // starts at 1 byte, grows to 17, the limit plus one, and once it is full the file is known to be
  // too large.
  auto unsized = read("/proc/self/status", kSmall);
  ASSERT_FALSE(unsized.ok());
  EXPECT_EQ(unsized.message(), over.message());
  EXPECT_TRUE(read("/proc/self/status", {.max_bytes = 1 << 20}).ok());
}

TEST_F(OutsideFileTest, ChecksUtf8OnRequestAndWordsFailuresAsTheCallerAsks) {
  // In UTF-8 the byte e4 opens a sequence of three bytes, but a plain "s" follows, so the text is
  // malformed.
  const fs::path latin1 = write("latin1", "Fr\xe4se");
  auto refused = read(latin1, kSmall);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "Failed to read file: stream did not contain valid UTF-8");

  auto raw = read(latin1, {.max_bytes = 16, .utf8 = false});
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, "Fr\xe4se");

  auto worded = read(latin1, {.max_bytes = 16, .failure_prefix = "IO error: "});
  EXPECT_EQ(worded.message(), "IO error: stream did not contain valid UTF-8");
}

// Everything a reader in pieces gives, or its failure's message.
std::string read_in_pieces(const fs::path& path, const ReadOptions& options, std::size_t piece) {
  Result<PieceReader> reader = PieceReader::open(path, options);
  if (!reader.ok()) return "failed: " + reader.message();
  std::string out;
  for (;;) {
    Result<std::size_t> got = reader->read_more(out, piece);
    if (!got.ok()) return "failed: " + got.message();
    // read_more also answers 0 when asked for 0 bytes, so a piece must be at least 1 or the loop
    // would end before the file does.
    if (*got == 0) return out;
  }
}

// A reader in pieces refuses what `read` refuses, for the same reasons, and
// otherwise gives the same bytes however small its pieces.
TEST_F(OutsideFileTest, ReadingInPiecesRefusesAndGivesWhatAWholeReadDoes) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string sixteen = "sixteen bytes \xc3\xa9";
  const fs::path paths[] = {write("exact", sixteen), write("empty", ""), write("over", std::string(17, 'x')),
                            pipe, "/dev/zero", dir_ / "missing", "/proc/self/status"};
  for (const fs::path& path : paths) {
    const Result<std::string> whole = read(path, kSmall);
    const std::string expected = whole.ok() ? *whole : "failed: " + whole.message();
    // For the /proc file in pieces of 5, three reads give 15 bytes; the fourth may ask for only 2,
    // reaches 17 and fails. A piece of 4096 is cut to 17 at once.
    for (const std::size_t piece : {1, 5, 16, 4096}) {
      EXPECT_EQ(read_in_pieces(path, kSmall, piece), expected) << path << " in pieces of " << piece;
    }
  }
  // Bytes that are not UTF-8 are the caller's to judge: a piece may end
  // inside a character.
  EXPECT_EQ(read_in_pieces(write("split", sixteen), kSmall, 15), sixteen);
}

TEST(ByteSizeText, NamesWholeUnits) {
  // The largest unit that divides the count evenly is used: 3u << 29 is one and a half GiB, so it
  // is written as 1536 MiB, and one byte more than 1 MiB falls back to plain bytes.
  const std::pair<std::uint64_t, std::string_view> cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},       {1500, "1500 bytes"},       {1024, "1 KiB"},
      {1u << 20, "1 MiB"},     {3u << 29, "1536 MiB"}, {std::uint64_t{2} << 30, "2 GiB"},
      {(1u << 20) + 1, "1048577 bytes"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(byte_size_text(bytes), text) << bytes;
}

// The accepted cases cover sequences of one to four bytes. Of the last two refusals, 80 is a
// continuation byte with no lead, and ff occurs nowhere in UTF-8.
TEST(Utf8, AcceptsWellFormedTextOnly) {
  const struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},
      {"\xe2\x80\xa6", true},
      {"\xf0\x9f\x99\x82", true},
      {"Fr\xe4se", false},          // Latin-1
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},
      {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace outside_file_tests
}  // namespace core_types::outside_file
