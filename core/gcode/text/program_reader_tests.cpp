/*
 * Checks the program reader at its different levels: read_program, which turns a text into blocks
 * of words, flags and unknown fragments; the token and word walks that read a line in place; and
 * the queries on single lines, such as motion_of and read_move. Text that makes no word has to
 * turn up as an unknown fragment or make a strict reading fail, and many rows are there to pin
 * that down. The small helpers reduce a line to one value, so that a table row can hold its whole
 * expected answer.
 */
#include "core/gcode/text/program_reader.hpp"

#include <gtest/gtest.h>

namespace core::gcode::program_reader {
namespace program_reader_tests {

// A line holding only a comment gives no block, and front() on an empty vector is undefined, hence
// the check. The words are copied out because the blocks end with this call.
std::vector<Word> words_of(std::string_view line) {
  const auto blocks = read_program(line);
  return blocks.empty() ? std::vector<Word>{} : blocks.front().words;
}

// A line that gives no block looks the same here as a block without unknown fragments.
std::vector<std::string> unknown_of(std::string_view line) {
  const auto blocks = read_program(line);
  return blocks.empty() ? std::vector<std::string>{} : blocks.front().unknown;
}

TEST(ProgramReader, WordsTable) {
  struct Case {
    const char* line;
    std::vector<Word> words;
  };
  // Letters come back in upper case, words need no blanks between them, and numbers are compared
  // by value, so "O0001" is O with 1.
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
  // A second point ends the number: "X1.2.3" is the word X1.2 and the fragment ".3". A letter
  // without a number is a fragment, and an unclosed comment is kept whole, with its parenthesis.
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
  // find gives null for a letter the block lacks, so the test has to stop here before the pointer
  // is used.
  ASSERT_NE(blocks[1].find('Z'), nullptr);
  EXPECT_EQ(blocks[1].find('Z')->value, 5.0);
  EXPECT_EQ(blocks[1].find('X'), nullptr);
  EXPECT_TRUE(blocks[2].percent);
}

TEST(ProgramReader, MarlinsBareIIsAFlagOnlyBesideASpindleSwitch) {
  struct Case {
    const char* line;
    std::string flags;
    std::vector<std::string> unknown;
  };
  const std::vector<Case> cases = {
      {"M3 I S0", "I", {}},
      {"M4 i", "I", {}},
      {"I M5", "I", {}},
      {"G1 X1 I", "", {"I"}},
      {"M3 J", "", {"J"}},
      {"M3 II", "", {"II"}},
  };
  for (const Case& c : cases) {
    const auto blocks = read_program(c.line);
    ASSERT_EQ(blocks.size(), 1u) << c.line;
    EXPECT_EQ(blocks[0].flags, c.flags) << c.line;
    EXPECT_EQ(blocks[0].unknown, c.unknown) << c.line;
  }
}

TEST(ProgramReader, ANumberNoControllerHoldsIsNoWord) {
  // Four hundred nines exceed the largest double, about 1.8e308, so the X becomes one unknown
  // fragment while the G1 before it stays a word.
  const std::string huge = "G1 X" + std::string(400, '9');
  const auto blocks = read_program(huge);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].words, (std::vector<Word>{{'G', 1}}));
  EXPECT_EQ(blocks[0].unknown.size(), 1u);
}

// Every token of a line, written back as "kind:text" pieces.
std::string tokens_of(std::string_view line) {
  std::string out;
  for_each_token(line, [&](const Token& t) {
    const char* kind = t.kind == TokenKind::Word      ? "w"
                       : t.kind == TokenKind::Comment ? "c"
                       : t.kind == TokenKind::Percent ? "%"
                                                      : "?";
    if (!out.empty()) out += ' ';
    out += kind;
    out += ':';
    out += t.text;
    // Comments differ here: text is the inside and written includes the marks, so "(cut)" shows as
    // "c:cut=(cut)".
    if (t.written != t.text) {
      out += '=';
      out += t.written;
    }
  });
  return out;
}

TEST(ProgramReader, TokensInPlaceTable) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  // A "%" is a tape mark only when it stands alone; after G0 it is an unknown fragment. A comment
  // ends the fragment before it, so "MSG(x)Y1" gives three tokens.
  const Case cases[] = {
      {"G1 X-1.5 (cut) F300", "w:G1 w:X-1.5 c:cut=(cut) w:F300"},
      {"g0x.5Y+2", "w:g0 w:x.5 w:Y+2"},
      {"M3 ; on", "w:M3 c: on=; on"},
      {"%", "%:%"},
      {"G0 %", "w:G0 ?:%"},
      {"MSG(x)Y1", "?:MSG c:x=(x) w:Y1"},
      {"X1.2.3", "w:X1.2 ?:.3"},
      {"(open", "?:(open"},
      {"", ""},
      {"  \t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.line), c.tokens) << c.line;
}

TEST(ProgramReader, WordsInPlaceKeepTheirTextAndReadTheirNumbers) {
  // The letter is given in upper case while text stays as written, "x-.25" under 'X'. The X9
  // inside the comment must not be delivered.
  std::vector<WordView> words;
  for_each_word("G01 x-.25 (X9) Y+3 F1e2", [&](const WordView& w) { words.push_back(w); });
  ASSERT_EQ(words.size(), 4u);  // "F1" is a word and "e2" a fragment
  EXPECT_EQ(words[0].letter, 'G');
  EXPECT_EQ(words[0].number, "01");
  EXPECT_EQ(words[1].letter, 'X');
  EXPECT_EQ(words[1].text, "x-.25");
  EXPECT_EQ(words[1].read(), -0.25);
  EXPECT_EQ(words[2].number, "+3");
  EXPECT_EQ(words[2].read(), 3.0);
  EXPECT_EQ(words[3].read(), 1.0);
}

TEST(ProgramReader, LineQueriesTable) {
  struct Case {
    const char* line;
    bool only_words;
    std::optional<int> motion;
    std::optional<double> z;
  };
  // The queries answer independently: "G0 Z5 @" is not only words, yet its motion and its Z are
  // still found. A comment does not count against only_words, but a "%" does.
  const Case cases[] = {
      {"G1 Z-2 F100", true, 1, -2.0},
      {"G02 X1 Y1 I1 J0", true, 2, std::nullopt},
      {"G3.0 X1", true, 3, std::nullopt},
      {"G90 G0 Z5", true, std::nullopt, 5.0},  // the motion is read from the first word only
      {"G21", true, std::nullopt, std::nullopt},
      {"X1 G1", true, std::nullopt, std::nullopt},
      {"(Z5)", true, std::nullopt, std::nullopt},
      {"G0 Z5 @", false, 0, 5.0},
      {"%", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(only_words(c.line), c.only_words) << c.line;
    EXPECT_EQ(motion_of(c.line), c.motion) << c.line;
    const auto z = find_word(c.line, 'Z');
    // A missing word and a word whose number does not read both come out as none.
    EXPECT_EQ(z ? z->read() : std::nullopt, c.z) << c.line;
  }
}

TEST(ProgramReader, LinesSplitAtFeeds) {
  std::vector<std::string> lines;
  // The carriage return is dropped only as part of "\r\n", so the last line, which has no feed,
  // keeps its own. The for_each_line of the scan header leaves it in both cases.
  for_each_line("a\r\nb\n\nc\r", [&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\r"}));
}

TEST(ProgramReader, StrictMovesTable) {
  struct Case {
    const char* line;
    std::optional<int> motion;  // none: not read as a move
    // Left out of a row, these mean that the move must not carry that word.
    std::optional<double> x = std::nullopt, z = std::nullopt, i = std::nullopt;
  };
  // One thing that does not belong, be it a comment, another letter such as S, a stray character
  // or a motion that is not first, refuses the whole line instead of giving a partial move.
  const Case cases[] = {
      {"G1 X1 Z-2 F300", 1, 1.0, -2.0, std::nullopt},
      {"G02 X1 Y0 I-0.5 J0", 2, 1.0, std::nullopt, -0.5},
      {"G0 X1 X2", 0, 2.0, std::nullopt, std::nullopt},  // a later word replaces
      {"G1 X1 (note)", std::nullopt},
      {"G1 X1 S100", std::nullopt},
      {"G1 X1 @", std::nullopt},
      {"X1 G1", std::nullopt},
      {"G4 P1", std::nullopt},
      {"M3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto m = read_move(c.line);
    ASSERT_EQ(m.has_value(), c.motion.has_value()) << c.line;
    if (!m) continue;
    EXPECT_EQ(m->motion, *c.motion) << c.line;
    EXPECT_EQ(m->x, c.x) << c.line;
    EXPECT_EQ(m->z, c.z) << c.line;
    EXPECT_EQ(m->i, c.i) << c.line;
  }
}

TEST(ProgramReader, PiecesStandAloneBetweenBlanksOrLineEnds) {
  const std::string_view line = "Z-1 G1Z2 Z3x\tZ4";
  std::vector<bool> alone;
  for_each_word(line, [&](const WordView& w) {
    if (w.letter == 'Z') alone.push_back(stands_alone(line, w.text));
  });
  // Z2 is packed behind G1 and Z3 has an x right after it, so neither stands alone; Z4 has a tab
  // before it and the line end after it.
  EXPECT_EQ(alone, (std::vector<bool>{true, false, false, true}));
}

TEST(ProgramReader, TokensStopWhenAsked) {
  std::vector<std::string_view> seen;
  // The token for which the callback returns false has already been handed over, so it is the last
  // one seen and nothing after it is.
  for_each_token_while("G1 X1 (c) Y2 abc", [&](const Token& t) {
    seen.push_back(t.written);
    return t.kind != TokenKind::Comment;
  });
  EXPECT_EQ(seen, (std::vector<std::string_view>{"G1", "X1", "(c)"}));
  seen.clear();
  for_each_token_while("G1 abc X1", [&](const Token& t) {
    seen.push_back(t.written);
    return t.kind == TokenKind::Word;
  });
  EXPECT_EQ(seen, (std::vector<std::string_view>{"G1", "abc"}));
}

TEST(ProgramReader, LinesStopWhenAskedAndTheRestFollowsTheFeed) {
  const std::string_view text = "a\r\nb\nc";
  // The views are kept after the walk because text_after_line needs them as places within text,
  // not just as characters.
  std::vector<std::string_view> seen;
  for_each_line_while(text, [&](std::string_view l) {
    seen.push_back(l);
    return l != "b";
  });
  ASSERT_EQ(seen.size(), 2u);
  // The line seen is "a" without its carriage return, so the rest has to start after both "\r" and
  // "\n", not right after the view.
  EXPECT_EQ(text_after_line(text, seen[0]), "b\nc");
  EXPECT_EQ(text_after_line(text, seen[1]), "c");
}

}  // namespace program_reader_tests
}  // namespace core::gcode::program_reader
