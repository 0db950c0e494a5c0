/*
 * Checks the reader through read_program alone, with tables of single lines for words and for
 * unknown fragments, and one longer text for line numbers and tape marks. The two helpers reduce a
 * one-line program to the part under test.
 */
#include "core/gcode/program_reader.hpp"

#include <gtest/gtest.h>

namespace core::gcode::program_reader {
namespace program_reader_tests {

// Looks at the first block only, so the input should be a single line. A line that yields no block
// gives an empty list, as the comment-only case expects.
std::vector<Word> words_of(std::string_view line) {
  const auto blocks = read_program(line);
  return blocks.empty() ? std::vector<Word>{} : blocks.front().words;
}

std::vector<std::string> unknown_of(std::string_view line) {
  const auto blocks = read_program(line);
  return blocks.empty() ? std::vector<std::string>{} : blocks.front().unknown;
}

TEST(ProgramReader, WordsTable) {
  struct Case {
    const char* line;
    std::vector<Word> words;
  };
  const std::vector<Case> cases = {
      {"G0 X1.5 Y-2", {{'G', 0}, {'X', 1.5}, {'Y', -2}}},
      {"g1x.5y+3F1000", {{'G', 1}, {'X', 0.5}, {'Y', 3}, {'F', 1000}}},
      {"N10 G2 X1 Y1 I0.5 J0 (arc)", {{'N', 10}, {'G', 2}, {'X', 1}, {'Y', 1}, {'I', 0.5}, {'J', 0}}},
      {"M3 S18000 ; spindle", {{'M', 3}, {'S', 18000}}},
      {"O0001", {{'O', 1}}},
      {"(only a comment)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.line), c.words) << c.line;
}

TEST(ProgramReader, UnknownFragmentsTable) {
  struct Case {
    const char* line;
    std::vector<std::string> unknown;
  };
  const std::vector<Case> cases = {
      {"G0 X1 MSG", {"MSG"}},
      {"G0 E5", {"E5"}},
      {"G0 X", {"X"}},
      {"G0 X1.2.3", {".3"}},
      {"T=\"mill\"", {"T=\"mill\""}},
      {"G0 (open comment", {"(open comment"}},
      {"{safe_z}", {"{safe_z}"}},
  };
  for (const Case& c : cases) EXPECT_EQ(unknown_of(c.line), c.unknown) << c.line;
}

TEST(ProgramReader, BlocksKeepTheirLineNumbersAndTapeMarks) {
  const auto blocks = read_program("%\n\n(c)\nG0 Z5\r\n%\n");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_TRUE(blocks[0].percent);
  EXPECT_EQ(blocks[1].line, 4u);
  ASSERT_NE(blocks[1].find('Z'), nullptr);
  EXPECT_EQ(blocks[1].find('Z')->value, 5.0);
  EXPECT_EQ(blocks[1].find('X'), nullptr);
  EXPECT_TRUE(blocks[2].percent);
}

}  // namespace program_reader_tests
}  // namespace core::gcode::program_reader
