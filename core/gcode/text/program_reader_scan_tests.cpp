/*
 * Checks the line, comment, number and word readers of the scan header, mostly through tables of a
 * text and the answer it must give. Two tests have a second implementation as their judge instead:
 * written_digits is compared with writing out the float that read_coordinate gives, and
 * for_each_word with the splitter in core_types::blank_text. Where a reader takes a buffer from
 * its caller, one string serves row after row, so text left by an earlier row must not show in a
 * later answer.
 */
#include "core/gcode/text/program_reader_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::program_reader::scan {
namespace program_reader_scan_tests {

TEST(ProgramReaderScan, LinesSplitAtLineFeedsWithTheirPlaces) {
  struct Case {
    const char* text;
    // An empty list means the callback must not run at all, as for an empty text.
    std::vector<std::string> lines;  // each as "text|begin|next|feed"
  };
  // In "G1\r\n\nX2" the first feed is at offset 3, so that line is "G1\r" from 0 with next 4. The
  // empty line runs from 4 to 5, and "X2" ends at 7, the size, without a feed. The next of one
  // line is the begin of the following one.
  const Case cases[] = {
      {"", {}},
      {"G1", {"G1|0|2|0"}},
      {"G1\n", {"G1|0|3|1"}},
      {"G1\r\n\nX2", {"G1\r|0|4|1", "|4|5|1", "X2|5|7|0"}},
      {"\n\n", {"|0|1|1", "|1|2|1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for_each_line(c.text, [&](const Line& line) {
      lines.push_back(std::string(line.text) + "|" + std::to_string(line.begin) + "|" + std::to_string(line.next) +
                      "|" + (line.line_feed ? "1" : "0"));
    });
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  // Two returns at the end tell the trims apart: the first takes off one and leaves the other, the
  // second loops until none is left.
  EXPECT_EQ(without_final_carriage_return("G1\r\r"), "G1\r");
  EXPECT_EQ(without_carriage_returns("G1\r\r"), "G1");
  EXPECT_EQ(without_carriage_returns("\r"), "");
}

TEST(ProgramReaderScan, CommentsAndBlockNumbers) {
  // The ";" is looked for first, then the "(" in what is left, so "G1 ; (x" gives "G1". Code after
  // a closed comment is lost too: "G1(a)X2" gives "G1", not "G1X2". A ")" that nothing opened
  // stays in the code.
  const std::pair<const char*, const char*> code_cases[] = {
      {"  G1 X1 (move) ; note", "G1 X1"}, {"(only a comment)", ""},  {"G1 ; (x", "G1"},
      {"G1 X1)", "G1 X1)"},               {"; G1 (a)", ""},          {"G1(a)X2", "G1"},
  };
  for (const auto& [line, code] : code_cases) EXPECT_EQ(code_before_comment(line), code) << line;

  std::string buffer;
  // Unlike code_before_comment, this keeps code after a comment and does not trim: removing "(a
  // (b) c)" leaves the blanks from both sides of it. A ";" inside parentheses ends nothing, and an
  // unclosed "(" takes the rest of the line.
  const std::pair<const char*, const char*> nested_cases[] = {
      {"G1 X1", "G1 X1"},
      {"G1 (a (b) c) X1 ; Y2", "G1  X1 "},
      {"G1 X1) Y2", "G1 X1) Y2"},
      {"G1 (open X1", "G1 "},
      {"(a;b) G0", " G0"},
  };
  // The answer may be a view into buffer, which the next call can overwrite, so it is compared
  // before the loop goes on.
  for (const auto& [line, cleaned] : nested_cases) EXPECT_EQ(without_nested_comments(line, buffer), cleaned) << line;

  // At least one digit is needed, so "N G1" and "N" come back whole while "N5" leaves nothing.
  // Only a number at the start counts, hence "G1 N20" is unchanged.
  const std::pair<const char*, const char*> number_cases[] = {
      {"N20 G1 X1", "G1 X1"}, {"n7G0", "G0"}, {"N G1", "N G1"}, {"G1 N20", "G1 N20"}, {"N5", ""}, {"N", "N"},
  };
  for (const auto& [line, rest] : number_cases) EXPECT_EQ(without_block_number(line), rest) << line;

  // A bare "N" counts as a block number here, although without_block_number refuses to remove it.
  const std::pair<const char*, bool> block_word_cases[] = {
      {"N10", true}, {"n7", true}, {"N", true}, {"N1.5", false}, {"N-1", false}, {"X10", false}, {"", false},
  };
  for (const auto& [word, block] : block_word_cases) EXPECT_EQ(is_block_number_word(word), block) << word;

  // Blanks around the line are ignored, but the "O" must be upper case and followed by a digit,
  // and a second "%" makes it no tape mark.
  const std::pair<const char*, bool> unnumbered_cases[] = {
      {"%", true}, {" % ", true}, {"O1000", true}, {"O", false}, {"OX", false}, {"o100", false}, {"%%", false},
  };
  for (const auto& [line, unnumbered] : unnumbered_cases) {
    EXPECT_EQ(is_tape_mark_or_program_number(line), unnumbered) << line;
  }
}

TEST(ProgramReaderScan, NumbersOfWords) {
  struct Case {
    const char* text;
    std::optional<double> number;       // read_number
    std::optional<float> coordinate;    // read_coordinate
  };
  // The two readers part on signs and range. For "+-5" read_number drops the plus and reads -5,
  // while read_coordinate allows one sign only. "1e-50" is a double but becomes zero as a float;
  // "1e50" fits a double and is too large for a float; "1e999" fits neither.
  const Case cases[] = {
      {"5", 5.0, 5.0f},
      {"+5", 5.0, 5.0f},
      {"-2.5", -2.5, -2.5f},
      {".5", 0.5, 0.5f},
      {"5.", 5.0, 5.0f},
      {"+-5", -5.0, {}},
      {"++5", {}, {}},
      {"-", {}, {}},
      {"", {}, {}},
      {"1.2.3", {}, {}},
      {"1e3", 1000.0, 1000.0f},
      {"1e", {}, {}},
      {"1e-50", 1e-50, 0.0f},
      {"1e50", 1e50, {}},
      {"1e999", {}, {}},
      {"inf", {}, {}},
      {"nan", {}, {}},
      {"1234567890123456", 1234567890123456.0, 1234567890123456.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_number(c.text), c.number) << c.text;
    // Must agree with read_number on each row, whether or not its shortcut for plain decimals
    // applies. The sixteen-digit row is one digit over that shortcut's limit.
    EXPECT_EQ(reads_as_number(c.text), c.number.has_value()) << c.text;
    EXPECT_EQ(read_coordinate(c.text), c.coordinate) << c.text;
  }
  EXPECT_EQ(read_number_float("1e50"), std::nullopt);
  EXPECT_EQ(read_number_float("0.1"), 0.1f);
}

TEST(ProgramReaderScan, WrittenDigitsOnlyWhereTheFloatSurelyRoundsToThem) {
  struct Case {
    const char* text;
    std::uint64_t decimals;
    // None where written_digits has to decline and leave the answer to the float.
    std::optional<std::uint64_t> units;
    // Follows the "-" in the text even when units is 0, as for "-0.0004"; it is not compared in
    // rows without units.
    bool negative;
  };
  // Three decimals put the halfway points 0.0005 from a written value. 16383.999 is below 2^14, so
  // its float is off by at most 2^-11, about 0.00049, and the digits stand. 16384.001 is below
  // 2^15, where the bound is 2^-10, about 0.00098, so there is no answer. 9.99950001 lies only
  // 0.00000001 from a halfway point, against a bound of about 0.0000005.
  const Case cases[] = {
      {"580.979004", 3, 580979, false},
      {"-12.5", 3, 12500, true},
      {"-0.0004", 3, 0, true},         // written without its sign
      {"0.0005", 3, {}, false},        // a halfway point as a decimal: the float decides
      {"2.675", 2, {}, false},
      {"16383.999", 3, 16383999, false},
      {"16384.001", 3, {}, false},     // its float is too coarse for three decimals
      {"9.9996", 3, 10000, false},     // rounds up across the point
      {"9.99950001", 3, {}, false},    // too near the halfway point for a float near 10
      {"1e3", 3, {}, false},
      {"+5", 3, {}, false},
      {"5", 10, {}, false},
      {"5.", 3, 5000, false},          // a point with no digits after it
      {".25", 3, 250, false},          // no digits before it
      {"-.5", 1, 5, true},
      {"1.6", 0, 2, false},            // no decimals: whole units
      {"7.25", 3, 7250, false},        // fewer digits than decimals
      {"", 3, {}, false},
      {"-", 3, {}, false},
      {".", 3, {}, false},
      {"1.2.3", 3, {}, false},
      {"1.2x", 3, {}, false},
      {"1.23x", 1, {}, false},         // a stray byte among the digits past the kept ones
      {"12-", 3, {}, false},
      {"--1", 3, {}, false},
      // Fifteen digits, the most, with the point and the sign around them;
      // one digit more is too many.
      {"-0.12345678901234", 3, 123, true},
      {".000000000000001", 3, 0, false},
      {".0000000000000001", 3, {}, false},
      {"-1.23456789012345", 3, 1235, true},
      {"-1.234567890123456", 3, {}, false},
      {"1234567890123456", 3, {}, false},
      // The point at either end of a long text, or twice, and bytes that
      // are no digits.
      {"580.9790", 3, 580979, false},
      {"-580.9790", 3, 580979, true},
      {"1234567.", 0, 1234567, false},
      {".1234567", 3, 123, false},
      {"12.4.678", 3, {}, false},
      {"1234-678", 3, {}, false},
      {"12345.67:", 3, {}, false},
      {"12345/67", 3, {}, false},
      {"1234567.89012 ", 3, {}, false},
  };
  for (const Case& c : cases) {
    const auto written = written_digits(c.text, c.decimals);
    ASSERT_EQ(written.has_value(), c.units.has_value()) << c.text;
    if (!written) continue;
    EXPECT_EQ(written->units, *c.units) << c.text;
    EXPECT_EQ(written->negative, c.negative) << c.text;
  }
}

// Whatever digits written_digits gives are those the float nearest to the
// text is written with: decimals of every length around the ones kept, on
// and near the halfway points, with and without a sign.
TEST(ProgramReaderScan, WrittenDigitsAgreeWithWritingTheNearestFloat) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937_64 random(64);
  int given = 0;
  for (int n = 0; n < 40000; ++n) {
    std::string text = random() % 2 ? "-" : "";
    // Up to eight whole digits and up to ten after the point: texts with no digit at all, and
    // texts beyond the fifteen-digit limit, can both come up.
    const std::size_t whole_digits = random() % 9;
    for (std::size_t k = 0; k < whole_digits; ++k) text += static_cast<char>('0' + random() % 10);
    const std::uint64_t decimals = random() % 10;
    if (random() % 8 != 0) {
      text += '.';
      const std::size_t fraction_digits = random() % 11;
      for (std::size_t k = 0; k < fraction_digits; ++k) {
        // Runs of 0, 4, 5 and 9 after the kept digits lie on and near the
        // halfway points.
        const int kind = static_cast<int>(random() % 3);
        text += static_cast<char>(kind == 0 ? '0' + random() % 10 : kind == 1 ? '5' : (random() % 2 ? '4' : '9'));
      }
    }
    // Now and then a byte that no such decimal has, or a second point.
    if (!text.empty() && random() % 4 == 0) text[random() % text.size()] = "+-.e x/:"[random() % 8];
    const auto written = written_digits(text, decimals);
    // Declining is a permitted answer here; only digits that are given can be wrong. Where an
    // answer is required is settled by the table in the test above.
    if (!written) continue;
    ++given;
    const std::optional<float> value = read_coordinate(text);
    // Whatever written_digits accepts must also read as a coordinate, since its plain decimals are
    // a narrower form of the same numbers.
    ASSERT_TRUE(value.has_value()) << text;
    std::string expected;
    gcode::append_length(expected, *value, decimals);
    std::string digits = std::to_string(written->units);
    // Pads with zeros so that a digit stands before the point: 5 units at 3 decimals become
    // "0005", and the point then goes in at 4 - 3 = 1, giving "0.005".
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    if (decimals > 0) digits.insert(digits.size() - decimals, ".");
    // Zero units take no sign, so "-0.0004" at three decimals is expected as "0.000".
    if (written->negative && written->units != 0) digits.insert(0, "-");
    ASSERT_EQ(digits, expected) << text << " at " << decimals << " decimals";
  }
  // Without this floor, a written_digits that declined nearly everything would pass, because the
  // loop skips those texts.
  EXPECT_GT(given, 10000);
}

TEST(ProgramReaderScan, MotionFeedAndRapidHeightWords) {
  // Only a further digit rules a motion out, so "G1.5" counts while "G10" and "G000" do not.
  const std::pair<const char*, bool> motion_cases[] = {
      {"G0 X1", true}, {"g03X1", true},  {"G00", true}, {"G1.5", true}, {"G4 P1", false},
      {"G10", false},  {"G000", false},  {"X1", false}, {"", false},    {"G", false},
  };
  for (const auto& [content, motion] : motion_cases) EXPECT_EQ(starts_with_motion(content), motion) << content;

  struct FeedCase {
    const char* content;
    std::optional<float> value;
    // Offset of the F within content; the 0 in rows without a value is a filler and is not
    // compared.
    std::size_t begin;
  };
  // In "G1 X1 F5 F1.2.3" the search from the end meets "1.2.3" first, which is no float, and goes
  // on back to the F5 at offset 6.
  const FeedCase feed_cases[] = {
      {"G1 X1 F500", 500.0f, 6}, {"G1 F200 X1 f300", 300.0f, 11}, {"G1 X1 F5 F1.2.3", 5.0f, 6},
      {"G1 FX", {}, 0},          {"G1 X1", {}, 0},                 {"G1 F+2", 2.0f, 3},
  };
  for (const FeedCase& c : feed_cases) {
    const auto feed = last_feed_word(c.content);
    ASSERT_EQ(feed.has_value(), c.value.has_value()) << c.content;
    if (!feed) continue;
    EXPECT_EQ(feed->value, *c.value) << c.content;
    EXPECT_EQ(feed->begin, c.begin) << c.content;
  }

  // The content must be two words parted by blanks, so "G0Z5" fails as a single word and "G0 Z5
  // F100" for having a third.
  const std::pair<const char*, std::optional<double>> rapid_cases[] = {
      {"G0 Z5", 5.0},         {"g00  z-1.5", -1.5}, {"G0 Z5 F100", {}}, {"G0 X0 Z5", {}}, {"G1 Z5", {}},
      {"G0Z5", {}},           {"G00 Z", {}},        {"G000 Z1", {}},    {"G0 Y5", {}},
  };
  for (const auto& [content, height] : rapid_cases) EXPECT_EQ(rapid_to_height(content), height) << content;

  // 4294967295 is the largest 32-bit value and one more gives none. Leading zeros do not use up
  // that range, and the no-break space (C2 A0) is trimmed like an ordinary blank.
  const std::pair<const char*, std::optional<std::uint32_t>> g_cases[] = {
      {"G01", 1u},
      {"g2", 2u},
      {"G1X5", std::nullopt},
      {"G", std::nullopt},
      {"G+3", 3u},
      {"G-3", std::nullopt},
      {"G1.0", std::nullopt},
      {" G4\t", 4u},
      {"G1\xC2\xA0", 1u},
      {"G123456789", 123456789u},
      {"G4294967295", 4294967295u},
      {"G4294967296", std::nullopt},
      {"G0004294967295", 4294967295u},
      {"X1", std::nullopt},
  };
  for (const auto& [word, number] : g_cases) EXPECT_EQ(g_word_number(word), number) << word;
}

// Words split as every other reader of the project splits them.
TEST(ProgramReaderScan, WordsSplitAtTheSharedBlanks) {
  const char* lines[] = {
      "G1 X1 Y2",
      "  G1\tX1\v\fY2\r",
      "G1\xC2\xA0X1\xE3\x80\x80Y2\xE2\x80\xA9",  // no-break, ideographic and paragraph spaces
      "X\xC3\xA9 Y\x7F Z\x01W",                     // a letter with an accent, DEL and a control are no blanks
      "\xC2",                                          // a lone lead byte
      "",
      " \t ",
  };
  // for_each_word settles bytes 0x21 to 0x7F by one comparison and asks blank_at about the others.
  // Agreement with the shared splitter shows that this shortcut moves no word boundary.
  for (const char* line : lines) {
    std::vector<std::string> expected;
    core_types::blank_text::for_each_word(line, [&](std::string_view word) { expected.emplace_back(word); });
    std::vector<std::string> words;
    for_each_word(line, [&](std::string_view word) { words.emplace_back(word); });
    EXPECT_EQ(words, expected) << line;
  }
  // One answer is spelled out, since the comparison above would also hold if both splitters missed
  // the no-break space.
  std::vector<std::string> words;
  for_each_word("G1\xC2\xA0X1", [&](std::string_view word) { words.emplace_back(word); });
  EXPECT_EQ(words, (std::vector<std::string>{"G1", "X1"}));
}

TEST(ProgramReaderScan, SpacedWordsAndWordValues) {
  struct Case {
    const char* line;
    // False when the scan stopped early; words handed over before that point are still listed.
    bool read;
    std::vector<std::string> words;  // letter and number
  };
  // "Z1 0" gives "Z10" because blanks may split a number, while in "G1 X(1)" the X is handed over
  // with an empty number before the "(" ends the scan. The literal before "5" is closed on
  // purpose: otherwise the digit would be read as part of the hex escape.
  const Case cases[] = {
      {"G0 Z10", true, {"G0", "Z10"}},
      {"g1z-1f300", true, {"G1", "Z-1", "F300"}},
      {"G0 Z1 0\t", true, {"G0", "Z10"}},
      {"G1 Z - 1 F300", true, {"G1", "Z-1", "F300"}},
      {"%", true, {}},
      {"G1 X", true, {"G1", "X"}},
      {"G1 *", false, {"G1"}},
      {"G1 X(1)", false, {"G1", "X"}},
      {"G1\xC2\xA0X1 \x0BY2", true, {"G1", "X1", "Y2"}},
      {"G1 Z1\xE2\x80\x83" "5", true, {"G1", "Z15"}},
      {"G1 X1 % Y2", true, {"G1", "X1", "Y2"}},
      {"G1 X1 \x7F", false, {"G1", "X1"}},
      {"G1 X1\x01", false, {"G1", "X1"}},
      {"G1 X1 \xC3\xA9", false, {"G1", "X1"}},
  };
  std::string buffer;
  for (const Case& c : cases) {
    std::vector<std::string> words;
    const bool read = for_each_spaced_word(c.line, buffer, [&](char letter, std::string_view number) {
      words.push_back(std::string(1, letter) + std::string(number));
      return true;
    });
    EXPECT_EQ(read, c.read) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  // Numbers that no blank splits are handed on in place, those gathered
  // across blanks from the buffer.
  for (const std::string_view line : {std::string_view("G1 X1.5 Y-2\tZ3 F300"), std::string_view("G1 X1 Y2 Z3 5")}) {
    for_each_spaced_word(line, buffer, [&](char letter, std::string_view number) {
      const bool in_line = number.data() >= line.data() && number.data() + number.size() <= line.data() + line.size();
      // Only "Z3 5" has a number split by a blank, so "35" alone is gathered in the buffer; such a
      // view lasts until the buffer is next written.
      EXPECT_EQ(in_line, number != "35") << line << " " << letter << number;
      return true;
    });
  }
  int seen = 0;
  // The callback returns true for G1 and false for X1, so Y2 is never handed over and the scan
  // itself returns false.
  EXPECT_FALSE(for_each_spaced_word("G1 X1 Y2", buffer, [&](char, std::string_view) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);

  std::vector<float> values;
  // The letter is matched exactly, so "z3" is passed over, as is "XZ4", which begins with X. "Zx"
  // has no number, and "Z+5" reads because one plus is allowed.
  for_each_word_value("G1 Z-1 Z2 Zx z3 XZ4 Z+5", 'Z', [&](float z) { values.push_back(z); });
  EXPECT_EQ(values, (std::vector<float>{-1.0f, 2.0f, 5.0f}));
}

}  // namespace program_reader_scan_tests
}  // namespace core::gcode::program_reader::scan
