/*
 * Tests blank detection through the functions that readers of text call: splitting, trimming and
 * searching from a position. One table puts each candidate between and around words, a second
 * covers truncated sequences and mixed padding, and the last test follows byte offsets through a
 * single line. Expected words are views, so the strings they are compared with stay alive during
 * each check.
 */
#include "core_types/blank_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core_types::blank_text {
namespace blank_text_tests {

using Words = std::vector<std::string_view>;

TEST(BlankText, EveryBlankSplitsWordsAndOtherCharactersDoNot) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, since the NUL row needs a byte at which a C string
    // would end.
    std::string between;  // put between "G1" and "X2"
    bool blank;
  };
  const Case cases[] = {
      {"space", " ", true},
      {"tab", "\t", true},
      {"vertical tab", "\v", true},
      {"form feed", "\f", true},
      {"carriage return", "\r", true},
      {"U+0085", "\xC2\x85", true},
      {"U+00A0", "\xC2\xA0", true},
      {"U+1680", "\xE1\x9A\x80", true},
      {"U+2000", "\xE2\x80\x80", true},
      {"U+200A", "\xE2\x80\x8A", true},
      {"U+2028", "\xE2\x80\xA8", true},
      {"U+2029", "\xE2\x80\xA9", true},
      {"U+202F", "\xE2\x80\xAF", true},
      {"U+205F", "\xE2\x81\x9F", true},
      {"U+3000", "\xE3\x80\x80", true},
      // Look-alikes that are not blanks.
      {"U+200B zero width", "\xE2\x80\x8B", false},
      {"U+FEFF byte order mark", "\xEF\xBB\xBF", false},
      {"U+00E0 (lead byte beside U+00A0's)", "\xC3\xA0", false},
      {"U+2060 word joiner", "\xE2\x81\xA0", false},
      {"lone byte A0", "\xA0", false},
      {"lone byte 85", "\x85", false},
      {"NUL", std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    const std::string line = "G1" + c.between + "X2";
    // When the separator is no blank, the whole line must come back as a single word.
    EXPECT_EQ(split(line), c.blank ? (Words{"G1", "X2"}) : (Words{line})) << c.name;
    const std::string padded = c.between + "G1" + c.between;
    // The same bytes at both ends exercise the forward scan of trim_start and the backward scan of
    // trim_end.
    EXPECT_EQ(trim(padded), c.blank ? std::string_view("G1") : std::string_view(padded)) << c.name;
    EXPECT_EQ(is_blank(c.between), c.blank) << c.name;
  }
}

// A lead byte without its full sequence, or continuation bytes alone, must survive trimming, and
// no read may pass the end.
TEST(BlankText, SequencesCutShortAreNotBlanks) {
  const struct {
    const char* name;
    std::string text;
    std::string_view trimmed;
  } cases[] = {
      {"U+00A0 without its second byte", "G1\xC2", "G1\xC2"},
      {"U+3000 without its last byte", "G1\xE3\x80", "G1\xE3\x80"},
      {"continuation bytes of U+3000 alone", "\x80\x80G1", "\x80\x80G1"},
      {"blanks of every length at both ends", "\xE3\x80\x80\xC2\xA0 G1 X2\t\xC2\x85\xE2\x80\xAF", "G1 X2"},
      {"only blanks", " \xC2\xA0\xE3\x80\x80", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << c.name;
}

TEST(BlankText, WordsAreFoundFromAnyPosition) {
  // Byte layout: 0-1 U+00A0, 2-3 "G1", 4-6 U+3000, 7-8 "X2", 9 a space, so the size is 10.
  const std::string line = "\xC2\xA0G1\xE3\x80\x80X2 ";
  EXPECT_EQ(skip_blanks(line, 0), 2u);
  EXPECT_EQ(word_end(line, 2), 4u);
  EXPECT_EQ(skip_blanks(line, 4), 7u);
  EXPECT_EQ(word_end(line, 7), 9u);
  EXPECT_EQ(skip_blanks(line, 9), line.size());
  // A start past the end is clamped to the size, which keeps the result valid for substr.
  EXPECT_EQ(skip_blanks(line, 100), line.size());
  EXPECT_EQ(blank_before(line, 7), 3u);
  EXPECT_EQ(blank_before(line, 2), 2u);
  // The byte before offset 4 is the "1" of "G1", so no blank ends there.
  EXPECT_EQ(blank_before(line, 4), 0u);
  EXPECT_EQ(trim_start(line), "G1\xE3\x80\x80X2 ");
  EXPECT_EQ(trim_end(line), "\xC2\xA0G1\xE3\x80\x80X2");
}

}  // namespace blank_text_tests
}  // namespace core_types::blank_text
