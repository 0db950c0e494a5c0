#include "app/model/sim/body_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/sim/simplify.hpp"
#include "app/model/sim/testing/long_bodies.hpp"
#include "app/model/sim_state/move_list_memory.hpp"
#include "app/model/sim_state/sim_records.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace app::sim {
namespace body_reader_tests {

std::vector<ToolpathSegment> read(std::string_view text) { return read_simulator_body(text, 3.175f).segments.values(); }

TEST(SimBodyReader, ArcsBecomePiecesByTheirSweep) {
  struct Case {
    const char* text;
    std::size_t pieces;
  };
  const float s1 = 5.0f * std::sin(3.14159265f / 180.0f);
  const float c1 = 5.0f * std::cos(3.14159265f / 180.0f);
  const std::string one_degree = "G0 X5 Y0\nG3 X" + std::to_string(c1) + " Y" + std::to_string(s1) + " I-5 J0\n";
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"G2 X0 Y0 I5 J0", 64},       // full circle from the origin
      {"G0 X5 Y0\nG3 X0 Y5 I-5 J0", 16},  // quarter
      {one_degree, 4},
  };
  for (const auto& [text, pieces] : cases) {
    SCOPED_TRACE(text);
    const std::vector<ToolpathSegment> segments = read(text);
    std::size_t arcs = 0;
    for (const ToolpathSegment& s : segments) {
      if (s.kind == SimMoveKind::ArcCw || s.kind == SimMoveKind::ArcCcw) ++arcs;
    }
    EXPECT_EQ(arcs, pieces);
  }
}

TEST(SimBodyReader, FullCircleEndsWhereItStartsAndStaysOnTheCircle) {
  const std::vector<ToolpathSegment> segments = read("G2 X0 Y0 I5 J0");
  ASSERT_EQ(segments.size(), 64u);
  for (const ToolpathSegment& s : segments) {
    EXPECT_NEAR(std::hypot(s.end[0] - 5.0f, s.end[1]), 5.0f, 1e-4f);
    EXPECT_EQ(s.kind, SimMoveKind::ArcCw);
  }
  EXPECT_NEAR(segments.back().end[0], 0.0f, 1e-4f);
  EXPECT_NEAR(segments.back().end[1], 0.0f, 1e-4f);
  // Clockwise about (5, 0) from the origin goes up first.
  EXPECT_GT(segments.front().end[1], 0.0f);
}

TEST(SimBodyReader, HelicalArcFallsEvenly) {
  const std::vector<ToolpathSegment> segments = read("G2 X1 Y0 Z-1 I0.5 J0");
  ASSERT_GE(segments.size(), 4u);
  const float step = -1.0f / static_cast<float>(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_NEAR(segments[i].end[2], step * static_cast<float>(i + 1), 1e-5f);
  }
}

TEST(SimBodyReader, MotionKindsFollowTheWords) {
  struct Case {
    const char* text;
    SimMoveKind last;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"G1 Z-1", SimMoveKind::LinearZ, 1},
      {"G0 Z5", SimMoveKind::Rapid, 1},
      {"G0 X3\nX10", SimMoveKind::Rapid, 2},  // rapids never merge
      {"G2 X5 Y0", SimMoveKind::ArcCw, 1},    // no centre: one move of the arc's kind
      {"G3 X5 Y0", SimMoveKind::ArcCcw, 1},
      {"G0 X1\nG90 G1 X5", SimMoveKind::Rapid, 2},  // G90 hides the G1
      {"G0 X1\nX4 G1 Y3 G0", SimMoveKind::Linear, 2},  // the first G word decides, wherever it stands
      {"G0 X1\ng01 X4", SimMoveKind::Linear, 2},
      {"G1 X1\nG1 X1 Z-2", SimMoveKind::LinearZ, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<ToolpathSegment> s = read(c.text);
    ASSERT_EQ(s.size(), c.count);
    EXPECT_EQ(s.back().kind, c.last);
  }
}

TEST(SimBodyReader, ModalLineAfterAnArcIsStraight) {
  for (const char* text : {"G2 X5 Y5 I5 J0\nX10 Y5", "G2 X5 Y5 I1 J0\nG1 X10"}) {
    SCOPED_TRACE(text);
    const std::vector<ToolpathSegment> s = read(text);
    ASSERT_GT(s.size(), 1u);
    EXPECT_EQ(s.back().kind, SimMoveKind::Linear);
    EXPECT_EQ(s[s.size() - 2].kind, SimMoveKind::ArcCw);
  }
}

TEST(SimBodyReader, SpindleWords) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> spindle;
  };
  const std::vector<Case> cases = {
      {"S1e12\nG1 X1", 4294967295u}, {"S-5\nG1 X1", std::nullopt}, {"Snan\nG1 X1", std::nullopt},
      {"s300\nG1 X1", 300u},         {"S2.5\nG1 X1", 3u},          {"S1e999\nG1 X1", std::nullopt},
      {"Sinf\nG1 X1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedBody parsed = read_simulator_body(c.text, 3.0f);
    ASSERT_EQ(parsed.segments.size(), 1u);
    EXPECT_EQ(parsed.segments[0].spindle, c.spindle);
  }
}

// A spindle value met again takes the other attributes in force on its
// line, whatever changed since it was last seen.
TEST(SimBodyReader, ARepeatedSpindleValueKeepsTheOtherAttributesOfItsLine) {
  struct Case {
    const char* name;
    const char* text;
    void (*expected)(MoveAttributes&);
  };
  const std::vector<Case> cases = {
      {"nothing else", "G1 X1 S100\nG1 X2 S200\nG1 X3 S100", [](MoveAttributes&) {}},
      {"a feed on a line of its own", "G1 X1 S100\nG1 X2 S200\nF500\nG1 X3 S100",
       [](MoveAttributes& a) { a.feed = 500.0f; }},
      {"a feed beside the spindle", "G1 X1 S100\nG1 X2 S200\nG1 X3 S100 F500",
       [](MoveAttributes& a) { a.feed = 500.0f; }},
      {"a tool comment", "G1 X1 S100\nG1 X2 S200\n(SIM_TOOL_DIAMETER=6)\nG1 X3 S100",
       [](MoveAttributes& a) { a.tool_diameter = 6.0f; }},
      {"fill power ended", "(SIM_LASER_FILL_POWER=40)\nG1 X1 S100\nG1 X2 S200\n(SIM_LASER_FILL_POWER=)\nG1 X3 S100",
       [](MoveAttributes&) {}},
      {"a level ended by a long rapid", "(Level 3 OnLine)\nG1 X1 S100\nG1 X2 S200\nG0 X50 Y50\nG1 X51 S100",
       [](MoveAttributes&) {}},
      {"a level ended by an earlier rapid",
       "(Level 3 OnLine)\nG1 X1 S100\nG0 X50 Y50\nG1 X51 S200\nG0 X0 Y0\nG1 X1 S100", [](MoveAttributes&) {}},
      {"the same feed again", "G1 X1 S100 F500\nG1 X2 S200 F500\nG1 X3 S100 F500",
       [](MoveAttributes& a) { a.feed = 500.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ToolpathSegment> moves = read(c.text);
    ASSERT_GE(moves.size(), 3u);
    MoveAttributes expected;
    expected.spindle = 100;
    expected.tool_diameter = 3.175f;
    c.expected(expected);
    EXPECT_EQ(static_cast<const MoveAttributes&>(moves.back()), expected);
    EXPECT_EQ(moves[moves.size() - 2].spindle, std::optional<std::uint32_t>(200));
  }
}

// A feed of the other zero is a change: the set of the line holds it.
TEST(SimBodyReader, AFeedOfTheOtherZeroIsKept) {
  const std::vector<ToolpathSegment> moves = read("G1 X1 S100 F0\nG1 X2 S200\nG1 X3 S100 F-0");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_FALSE(std::signbit(moves[0].feed));
  EXPECT_TRUE(std::signbit(moves[2].feed));
}

TEST(SimBodyReader, SpindleAloneAddsNoMoveButCounts) {
  const ParsedBody parsed = read_simulator_body("M3 S12000", 3.0f);
  EXPECT_TRUE(parsed.segments.empty());
  EXPECT_EQ(parsed.max_spindle, 12000u);
}

// Plain decimals take a shorter road than other number words; both must
// give the float the general reader gives, to the bit, around the limits
// of the short road: digits near 2^24 (a float's whole numbers) and 2^53,
// 15 and 16 digits, many decimals, values below the normal floats.
TEST(SimBodyReader, NumberWordsReadAsTheGeneralReaderReadsThem) {
  const std::vector<std::string> digit_runs = {
      "0",          "5",          "16777215",        "16777216",        "16777217",         "16777219",
      "33554431",   "33554433",   "100000005",       "1000000059604645", "100000005960464", "9007199254740993",
      "123456789012345", "1234567890123456", "999999999999999", "000000000000001", "14012984643248171",
      "11754942", "117549435", "100000000000000"};
  std::vector<std::string> words;
  for (const std::string& digits : digit_runs) {
    for (std::size_t point = 0; point <= digits.size(); ++point) {
      std::string word = digits;
      if (point < digits.size()) word.insert(point, ".");
      if (point == digits.size()) word += ".";
      for (const char* sign : {"", "-"}) words.push_back(sign + word);
      words.push_back(word.substr(0, point));
    }
  }
  for (const char* word : {"0.00000000000000000000000000000000000001", "-0", "-0.0", ".5", "-.5", "1e3", "2.5E-3",
                           "1e999", "nan", "inf", "-", ".", "1.2.3", "--1", "1-", "0x10", " 1", "1 "}) {
    words.push_back(word);
  }
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    float expected = 0.0f;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), expected);
    const std::optional<float> read = parse_sim_float(word);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size()) {
      EXPECT_FALSE(read.has_value());
      continue;
    }
    ASSERT_TRUE(read.has_value());
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(*read));
    } else {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*read), std::bit_cast<std::uint32_t>(expected));
    }
  }
}

TEST(SimBodyReader, WordsMustBeSeparated) {
  EXPECT_TRUE(read("G1 X1Y2").empty());
  // Only the six ASCII blanks part words (a line feed parts lines, the
  // next then moving on in G1): every other byte, NUL and those past 0x7f
  // among them, joins X1 and Y2 into one word that reads as no number.
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char c = static_cast<char>(byte);
    std::string text = "G1 X1";
    text += c;
    text += "Y2";
    const std::vector<ToolpathSegment> moves = read(text);
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    if (blank) {
      ASSERT_FALSE(moves.empty());
      EXPECT_EQ(moves.back().end, (Vec3{1.0f, 2.0f, 0.0f}));
    } else {
      EXPECT_TRUE(moves.empty());
    }
  }
}

TEST(SimBodyReader, RepeatedTargetAddsOneMove) { EXPECT_EQ(read("G1 X5 Y5\nG1 X5 Y5").size(), 1u); }

TEST(SimBodyReader, LevelIsTestedBeforeOnLine) {
  const std::vector<ToolpathSegment> s = read("(Level 3 - OnLine)\nG1 X5");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].contour_level, std::optional<std::uint64_t>(3));
}

TEST(SimBodyReader, ToolComments) {
  struct Case {
    const char* comment;
    float tool;
    std::optional<float> ball;
  };
  const std::vector<Case> cases = {
      {"(SIM_TOOL_DIAMETER=6)", 6.0f, std::nullopt},   {"(SIM_TOOL_DIAMETER=-3)", 3.0f, std::nullopt},
      {"(SIM_TOOL_DIAMETER=abc)", 3.0f, std::nullopt}, {"(SIM_TOOL_DIAMETER=6", 3.0f, std::nullopt},
      {"(SIM_BALL_NOSE=4)", 4.0f, 4.0f},                {"(SIM_BALL_NOSE=nan)", 3.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const std::vector<ToolpathSegment> s =
        read_simulator_body(std::string(c.comment) + "\nG1 X1", 3.0f).segments.values();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].tool_diameter, c.tool);
    EXPECT_EQ(s[0].ball_diameter, c.ball);
  }
}

TEST(SimBodyReader, VbitCommentWords) {
  struct Case {
    const char* words;
    SimVbit cone;
  };
  const std::vector<Case> cases = {
      {"60 TIP=0.2 MAX=12", {60.0f, 0.2f, 12.0f, false}},
      {"0 TIP=-1", {90.0f, 0.0f, 90.0f, false}},
      {"30 45 BALL=1", {30.0f, 0.0f, 30.0f, true}},
      {"TIP=x MAX=-2", {90.0f, 0.0f, 90.0f, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(parse_sim_vbit_comment(c.words), c.cone);
  }
  const std::vector<ToolpathSegment> s = read("(SIM_VBIT_ANGLE=60 TIP=0.2 MAX=12)\nG1 X1");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].tool_diameter, 12.0f);
}

TEST(SimBodyReader, FillPowerComment) {
  struct Case {
    const char* text;
    std::optional<float> power;
  };
  const std::vector<Case> cases = {
      {"(SIM_LASER_FILL_POWER=150)\nG1 X1", 100.0f},
      {"(SIM_LASER_FILL_POWER=0)\nG1 X1", 0.0f},
      {"(SIM_LASER_FILL_POWER=40)\n(SIM_LASER_FILL_POWER=)\nG1 X1", std::nullopt},
      {"(SIM_LASER_FILL_POWER=40)\n(SIM_LASER_FILL_POWER=nan)\nG1 X1", 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<ToolpathSegment> s = read(c.text);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].fill_power, c.power);
  }
}

TEST(SimBodyReader, PocketPassNotes) {
  const std::vector<ToolpathSegment> s =
      read("(Pocket clearing Zigzag)\nG1 X1\n(Offset pass 4 - interior)\nG0 X1 Y5\n(Finishing pass hole)\nG1 X9 Y5");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].pocket_pass, (PocketPass{.pass_strategy = 1, .pass_kind = 0, .pass_number = 0}));
  EXPECT_EQ(s[1].pocket_pass, (PocketPass{.pass_strategy = 1, .pass_kind = 1, .pass_number = 4}));
  EXPECT_EQ(s[2].pocket_pass, (PocketPass{.pass_strategy = 1, .pass_kind = 3, .pass_number = 4}));
  // An offset pocket's clearing is a pass whose every number is 0.
  const std::vector<ToolpathSegment> offset = read("(Pocket clearing)\nG1 X1");
  ASSERT_EQ(offset.size(), 1u);
  ASSERT_TRUE(offset[0].pocket_pass.has_value());
  EXPECT_EQ(*offset[0].pocket_pass, PocketPass{});
}

TEST(SimBodyReader, NoteNumbersPast32BitsReadAsTheLargest) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> level;
    std::uint32_t pass_number;
  };
  const Case cases[] = {
      {"(Level 4294967295)\nG1 X5", 4294967295u, 0},
      {"(Level 4294967296)\nG1 X5", 4294967295u, 0},
      {"(Level 99999999999999999999)\nG1 X5", std::nullopt, 0},  // past 64 bits: no number at all
      {"(Offset pass 4294967296 - interior)\nG1 X5", std::nullopt, 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<ToolpathSegment> s = read(c.text);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].contour_level, c.level);
    EXPECT_EQ(s[0].pocket_pass ? s[0].pocket_pass->pass_number : 0u, c.pass_number);
  }
}

TEST(SimBodyReader, ArcsOutnumberingTheLinesAreAllKeptInOrder) {
  // Each line is a full circle of 64 pieces, far more moves than lines.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += i % 2 == 0 ? "G2 X0 Y0 I5 J0\n" : "G3 X0 Y0 I5 J0\n";
  const std::vector<ToolpathSegment> s = read(text);
  ASSERT_EQ(s.size(), 3000u * 64u);
  for (std::size_t i = 1; i < s.size(); ++i) {
    // A circle's last piece ends a rounding step away from where it began.
    ASSERT_LE(std::hypot(s[i].start[0] - s[i - 1].end[0], s[i].start[1] - s[i - 1].end[1]), 1e-5f) << "piece " << i;
  }
  EXPECT_EQ(s.back().kind, SimMoveKind::ArcCcw);
}

TEST(SimBodyReader, ContourRunsAreFoundFromEachMoveAtItsFinalLength) {
  // The first profile's last cut is lengthened by the line after it, from
  // x 5 to x 30, which makes it the larger one (30 x 10 against 10 x 10);
  // the third rapid, starting away from the last cut, ends the first run.
  const std::string text =
      "G1 X0 Y10\nG1 X5 Y10\nG1 X30 Y10\nG0 Z5\nG0 X100 Y0\nG0 Z0\n"
      "G1 X110 Y0\nG1 X110 Y10\nG1 X100 Y10\nG1 X100 Y0\n";
  const ParsedBody parsed = parse_simulator_segments(text, false, 3.0f);
  ParsedBody expected = read_simulator_body(text, 3.0f);
  classify_contours_for_segments(expected.segments, false);
  simplify_for_display(expected.segments);
  ASSERT_EQ(parsed.segments, expected.segments);
  ASSERT_EQ(parsed.segments.size(), 9u);
  EXPECT_EQ(parsed.segments[1].end, (Vec3{30.0f, 10.0f, 0.0f}));
  EXPECT_EQ(parsed.segments[1].contour_level, std::optional<std::uint32_t>(0));
  EXPECT_EQ(parsed.segments.back().contour_level, std::optional<std::uint32_t>(1));
  EXPECT_TRUE(parsed.segments.back().hole);
}

TEST(SimBodyReader, LongRapidClearsTheLevelUnlessWaitingForTheFirstCut) {
  const std::vector<ToolpathSegment> s = read("(Level 2 Hole)\nG0 X20\nG1 X25\nG0 X50\nG1 X55");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].contour_level, std::optional<std::uint64_t>(2));  // rapid after the note keeps it
  EXPECT_TRUE(s[1].hole);
  EXPECT_EQ(s[3].contour_level, std::nullopt);
  EXPECT_FALSE(s[3].hole);
}

TEST(SimBodyReader, HostileTextIsReadWithoutHarm) {
  std::string text = "G1 X1e999 Y2\nG1 Xnan\n";
  text += std::string(1 << 20, 'X');
  text += '\n';
  text.push_back('\0');
  text += "G1 X\xff\xfe Y3\n\xc3(\n(SIM_VBIT_ANGLE=\xff TIP=1e999)\nG99999999999999999999 X4\n";
  const std::vector<ToolpathSegment> s = read(text);
  for (const ToolpathSegment& seg : s) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(seg.start[k]));
      EXPECT_TRUE(std::isfinite(seg.end[k]));
    }
  }
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back().end[0], 4.0f);
}

TEST(SimBodyReader, ProgressEvery8192Lines) {
  SimulatorLoadJob job;
  std::string text;
  for (int i = 0; i < 8191; ++i) text += "(note)\n";
  const ParsedBody none = read_simulator_body(text.substr(0, text.size() - 1), 3.0f, {&job, 0.58f, 0.42f});
  (void)none;
  EXPECT_EQ(job.state.progress, 0.0f) << "8,191 lines report nothing";
  text += "(note)";
  (void)read_simulator_body(text, 3.0f, {&job, 0.58f, 0.42f});
  EXPECT_NEAR(job.state.progress, 1.0f, 1e-6f);
  EXPECT_EQ(job.state.status, "Parsing toolpath\u2026");
}

// A text given in pieces reads as the same text whole, wherever it is cut:
// inside a word, a number, a comment, between a line and its line feed.
TEST(SimBodyReader, PiecesReadAsOneTextWhereverCut) {
  const std::string text =
      "(SIM_TOOL_DIAMETER=6)\nG1 X10 Y0 S1200\r\nG2 X0 Y0 I-5 J0\n(Level 1 Hole)\nG1 X3 Y-2\n\nG0 X40\nG1 Z-1";
  const ParsedBody whole = parse_simulator_segments(text, false, 3.0f);
  ASSERT_GT(whole.segments.size(), 4u);
  const std::string_view all = text;
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::size_t second = std::min(cut + 3, text.size());
    const std::string_view pieces[] = {all.substr(0, cut), all.substr(cut, second - cut), all.substr(second)};
    const ParsedBody cut_up = parse_simulator_segments(pieces, false, 3.0f);
    EXPECT_EQ(cut_up.segments, whole.segments);
    EXPECT_EQ(cut_up.max_spindle, whole.max_spindle);
  }
}

TEST(SimBodyReader, FirstMovementWord) {
  struct Case {
    const char* line;
    std::optional<std::uint32_t> motion;
  };
  const std::vector<Case> cases = {{"G0 X1", 0u},  {"g3 X1", 3u},       {"G90 G1 X5", std::nullopt},
                                   {"X1 G2", 2u},  {"G X1 G1", 1u},     {"G01 X1", 1u},
                                   {"M3", std::nullopt}, {"G4 P1", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(gcode_line_first_movement_type(c.line), c.motion);
  }
}

TEST(SimBodyReader, InchScaleShrinksTheRapidThreshold) {
  // A 0.5 long rapid clears the level in inches (above 1/25.4) but not in mm.
  const std::string text = "(Level 1)\nG1 X1\nG0 X1.5\nG1 X3";
  const ParsedBody mm = parse_simulator_segments(text, false, 3.0f);
  const ParsedBody inch = parse_simulator_segments(text, true, 3.0f);
  EXPECT_EQ(mm.segments.back().contour_level, std::optional<std::uint64_t>(1));
  EXPECT_EQ(inch.segments.back().contour_level, std::nullopt);
  EXPECT_EQ(sim_unit_scale(), 1.0f) << "the scale is put back";
}

// The memory flags of the mapping that holds `address`, as /proc lists them
// ("rd wr mr ..."); none where the system does not say.
std::optional<std::string> mapping_flags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return std::nullopt;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    const char* text = line.data();
    const char* end = text + line.size();
    const auto [dash, e1] = std::from_chars(text, end, from, 16);
    if (e1 == std::errc() && dash < end && *dash == '-') {
      const auto [space, e2] = std::from_chars(dash + 1, end, to, 16);
      if (e2 == std::errc() && space < end && *space == ' ') {
        inside = from <= at && at < to;
        continue;
      }
    }
    if (inside && line.starts_with("VmFlags:")) return line.substr(8) + " ";
  }
  return std::nullopt;
}

TEST(SimBodyReader, TheMoveListAsksForNoHugePages) {
  // Huge pages for a fresh list stalled loads while the system gathered
  // them; the list stays in ordinary pages.
  std::string text;
  for (int i = 0; i < 600000; ++i) text += i % 2 == 0 ? "G1 X1 Y2\n" : "G1 X2 Y1\n";
  ParsedBody body = read_simulator_body(text, 3.0f);
  const MoveList& list = body.segments.moves();
  ASSERT_GT(list.capacity() * sizeof(PackedMove), std::size_t{8} << 20) << "the list spans whole huge pages";
  // The first 2 MiB boundary inside the list: where the request began.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto first = (reinterpret_cast<std::uintptr_t>(list.data()) + kHugePage - 1) & ~(kHugePage - 1);
  const std::optional<std::string> flags = mapping_flags(reinterpret_cast<const void*>(first));
  if (!flags) GTEST_SKIP() << "the system lists no mapping flags";
  EXPECT_EQ(flags->find(" hg "), std::string::npos) << *flags;
}

// FNV-1a over every value of every move, as callers see them.
std::uint64_t fingerprint(const ParsedBody& parsed) {
  std::uint64_t h = 0xcbf29ce484222325u;
  const auto add = [&](std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) h = (h ^ ((value >> (8 * byte)) & 0xffu)) * 0x100000001b3u;
  };
  const auto add_float = [&](float value) { add(std::bit_cast<std::uint32_t>(value)); };
  for (const ToolpathSegment& s : parsed.segments) {
    for (const float v : s.start) add_float(v);
    for (const float v : s.end) add_float(v);
    add(static_cast<std::uint64_t>(s.kind) | (s.hole ? 0x100u : 0u) | (s.laser_line ? 0x200u : 0u));
    add(s.contour_level ? std::uint64_t{*s.contour_level} : ~std::uint64_t{0});
    add(s.spindle ? std::uint64_t{*s.spindle} : ~std::uint64_t{0});
    add_float(s.ball_diameter.value_or(-1.0f));
    add_float(s.fill_power.value_or(-1.0f));
    if (s.pocket_pass) {
      add(s.pocket_pass->pass_strategy | (std::uint64_t{s.pocket_pass->pass_kind} << 8) |
          (std::uint64_t{s.pocket_pass->pass_number} << 16));
    } else {
      add(~std::uint64_t{0});
    }
    if (s.vbit) {
      add_float(s.vbit->angle);
      add_float(s.vbit->tip);
      add_float(s.vbit->max_diameter);
      add(s.vbit->ball_tip ? 1u : 0u);
    } else {
      add(~std::uint64_t{0});
    }
    add_float(s.feed);
    add_float(s.tool_diameter);
  }
  add(parsed.segments.size());
  add(parsed.max_spindle);
  add(parsed.ends_in_pocket ? 1u : 0u);
  return h;
}

// A large job reads into the moves recorded when the reader was written,
// whether its text comes whole or in pieces: a faster reader must load the
// very same moves.
TEST(SimBodyReader, LongJobReadsIntoTheRecordedMoves) {
  const std::string body = test_jobs::long_body(200000);
  const ParsedBody whole = parse_simulator_segments(body, false, 3.175f);
  EXPECT_EQ(fingerprint(whole), 10339108795519117881u);
  const std::string_view text = body;
  const std::string_view pieces[] = {text.substr(0, 1000003), text.substr(1000003, 7), text.substr(1000010)};
  EXPECT_EQ(fingerprint(parse_simulator_segments(std::span<const std::string_view>(pieces), false, 3.175f)),
            fingerprint(whole));
}

// A load writes its moves into the memory the last large list let go, over
// whatever that list left there: the moves must be those of fresh memory.
TEST(SimBodyReader, ALoadIntoMemoryLeftByAnotherReadsTheSameMoves) {
  const std::string body = test_jobs::long_body(200000);
  release_kept_move_memory();
  std::size_t room = 0;
  {
    const ParsedBody first = parse_simulator_segments(body, false, 3.175f);
    room = first.segments.moves().capacity();
  }
  const PackedMove* left_at = nullptr;
  {
    // Another list takes the block and leaves it full of moves no reader
    // writes.
    MoveList other;
    other.reserve(room);
    PackedMove junk;
    junk.end = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f};
    junk.attributes = 0xdeadbeef;
    junk.kind = static_cast<SimMoveKind>(0xee);
    junk.flags = 0xff;
    other.assign(room, junk);
    left_at = other.data();
  }
  const ParsedBody again = parse_simulator_segments(body, false, 3.175f);
  EXPECT_EQ(again.segments.moves().data(), left_at) << "the load wrote into the memory left behind";
  EXPECT_EQ(fingerprint(again), 10339108795519117881u);
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Whether the page holding `address` is set up in memory.
bool page_resident(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
  unsigned char resident = 0;
  if (mincore(reinterpret_cast<void*>(start), page, &resident) != 0) return false;
  return (resident & 1u) != 0;
}

// Whether the system sets up pages on request at all.
bool system_sets_up_pages_on_request() {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) {
    ADD_FAILURE() << "no page to probe";
    return false;
  }
  const bool taken = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
  munmap(probe, page);
  return taken;
}

// Arcs about their own start: the room is reserved for their pieces, but
// each is one straight move, so the list leaves most of its room unwritten.
// Enough of them that the room is past what the heap lends from memory it
// already holds (32 MiB): it comes fresh from the system.
constexpr std::size_t kArcsAboutTheirStart = 700000;
std::string arcs_about_their_start() {
  std::string text;
  for (std::size_t i = 0; i < kArcsAboutTheirStart; ++i) text += i % 2 == 0 ? "G2 X1 Y2 I0 J0\n" : "G2 X2 Y1 I0 J0\n";
  return text;
}

TEST(SimBodyReader, PagesAheadOfTheWrittenMovesAreSetUpInBatches) {
  // A list in fresh memory, not in a block an earlier list wrote.
  release_kept_move_memory();
  if (!system_sets_up_pages_on_request()) GTEST_SKIP() << "the system sets up no pages on request";

  const std::string text = arcs_about_their_start();
  ParsedBody body = read_simulator_body(text, 3.0f);
  const MoveList& list = body.segments.moves();
  ASSERT_EQ(list.size(), kArcsAboutTheirStart);
  // The room left is far larger than a batch, and no move was written
  // past the end: only the request can have set up the page a little way
  // past it.
  ASSERT_GT((list.capacity() - list.size()) * sizeof(PackedMove), std::size_t{4} << 20);
  EXPECT_TRUE(page_resident(list.data() + list.size() + 2048));
  EXPECT_FALSE(page_resident(list.data() + list.size() + (std::size_t{4} << 20) / sizeof(PackedMove)))
      << "pages far past the moves stay untouched";
}

TEST(SimBodyReader, RoomAnEarlierListSetUpIsNotAskedForAgain) {
  release_kept_move_memory();
  if (!system_sets_up_pages_on_request()) GTEST_SKIP() << "the system sets up no pages on request";
  const std::string text = arcs_about_their_start();
  std::size_t room = 0;
  {
    // In fresh memory the list records how far its pages are set up: over
    // the moves written, not far past them.
    const ParsedBody first = read_simulator_body(text, 3.0f);
    const MoveList& list = first.segments.moves();
    room = list.capacity();
    const std::size_t set_up = move_list_memory::set_up_bytes(list.data(), room * sizeof(PackedMove));
    EXPECT_GE(set_up, list.size() * sizeof(PackedMove) / 4096 * 4096);
    EXPECT_LE(set_up, list.size() * sizeof(PackedMove) + (std::size_t{2} << 20));
  }
  release_kept_move_memory();

  // A block recorded as set up all through, though none of its pages is
  // yet: the next load is lent it and asks for none of them.
  const void* claimed_at = nullptr;
  {
    MoveList claimed;
    claimed.reserve(room);
    move_list_memory::note_set_up(claimed.data(), room * sizeof(PackedMove), room * sizeof(PackedMove));
    claimed_at = claimed.data();
  }
  const ParsedBody again = read_simulator_body(text, 3.0f);
  const MoveList& list = again.segments.moves();
  ASSERT_EQ(static_cast<const void*>(list.data()), claimed_at);
  EXPECT_TRUE(page_resident(list.data() + list.size() - 1)) << "the moves are written";
  EXPECT_FALSE(page_resident(list.data() + list.size() + 2048)) << "the pages just past them were not asked for";
  release_kept_move_memory();
}
#endif

}  // namespace body_reader_tests
}  // namespace app::sim
