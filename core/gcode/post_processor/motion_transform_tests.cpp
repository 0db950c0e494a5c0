/*
 * Runs toolpath bodies through the rewriter and compares the text that comes out, for the GRBL
 * definition and for copies with one or two settings changed. Plain moves are compared as exact
 * text. Arcs written with R are read back word by word and their centres worked out again, and
 * arcs split into straight moves are checked by their number and chosen end points. Each call to
 * the transform starts afresh with no motion and position zero, so a body sets its own start
 * point, and the expected line counts include that first move.
 */
#include "core/gcode/post_processor/motion_transform.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/testing/program_lines.hpp"

namespace core::gcode::post_processor::motion_transform {
namespace motion_transform_tests {

using types::ArcFormat;
using types::PostProcessor;

// A definition that is missing or cannot be read marks the test failed but still returns a usable
// default, since the fatal gtest macros cannot be used in a function that returns a value.
PostProcessor grbl() {
  for (const auto& entry : builtin::definitions()) {
    if (entry.name == "GRBL 1.1") {
      auto read = reader::read_definition(entry.text);
      if (read.ok()) return *read;
    }
  }
  ADD_FAILURE() << "GRBL 1.1 is not readable";
  return PostProcessor::grbl_default();
}

PostProcessor without_arcs() {
  PostProcessor post = grbl();
  post.capabilities.arcs = false;
  return post;
}

using core::gcode::testing::lines_of;

// Reads the number after the first `letter` in the line, stopping at the next blank. A missing
// letter or an unreadable number gives NAN, which fails every EXPECT_NEAR, so a lost word cannot
// pass unnoticed.
float word_value(const std::string& line, char letter) {
  const std::size_t at = line.find(letter);
  if (at == std::string::npos) return NAN;
  float value = NAN;
  std::from_chars(line.data() + at + 1, line.data() + line.size(), value);
  return value;
}

TEST(PostProcessorMotionTransform, GrblRewritesMotionAndPassesTheRest) {
  const std::string body =
      "G1 X10 Y5 F1200\n"
      "X12\n"
      "G2 X20 Y5 I4 J0 F800\n"
      "M3 S1000\n"
      "N10 G1 X1\n"
      "(SIM_TOOL_DIAMETER=6)\n"
      "; a note\n"
      "\n"
      "G1 X1 (note) Y2\n"
      "S12000 M3\n"
      "T2 M6\n"
      "X5 Y5 S300\n"
      "F500\n"
      "g1 x5 y-0.0001\r\n"
      "G0 Z5 M8 R3 Q7 Xabc\n"
      "G21 G1 X99\n"
      "G4 P1";
  const std::string expected =
      "G1 X10.000 Y5.000 F1200.0\n"
      "G1 X12.000\n"
      "G2 X20.000 Y5.000 I4.000 J0.000 F800.0\n"
      "M3 S1000\n"
      "G1 X1.000\n"
      "\n"
      "\n"
      "\n"
      "G1 X1.000\n"
      "S12000 M3\n"
      "T2 M6\n"
      "G1 X5.000 Y5.000 S300.000\n"
      "G1 F500.0\n"
      "G1 X5.000 Y0.000\n"
      "G0 Z5.000\n"
      "G21 G1 X99\n"
      "G4 P1\n";
  EXPECT_EQ(transform_toolpath_body_for_post_processor(body, grbl(), false), expected);
}

// With no motion command yet there is nothing to put before a bare F or X word, so such lines keep
// even their double blanks. An empty body gives no line at all.
TEST(PostProcessorMotionTransform, LinesBeforeAnyMotionPassUnchanged) {
  const PostProcessor post = grbl();
  EXPECT_EQ(transform_toolpath_body_for_post_processor("", post, false), "");
  EXPECT_EQ(transform_toolpath_body_for_post_processor("F500\nX1  Y2\nG1 Y3", post, false),
            "F500\nX1  Y2\nG1 Y3.000\n");
}

// G53 G0 Z0 leaves the modal motion at G3. Had it set G0, the last line would come out as G0
// X3.000.
TEST(PostProcessorMotionTransform, OtherGWordsKeepThePositionAndMotion) {
  // The arc starts from X10 Y0: the G90 line moved nothing. A modal arc
  // without I and J passes unchanged.
  const std::string body = "G0 X10 Y0\nG90 G1 X5\nG3 X0 Y10 I-10 J0\nG53 G0 Z0\nX3";
  EXPECT_EQ(transform_toolpath_body_for_post_processor(body, grbl(), false),
            "G0 X10.000 Y0.000\nG90 G1 X5\nG3 X0.000 Y10.000 I-10.000 J0.000\nG53 G0 Z0\nX3\n");
}

// An arc's Z is written only when it differs from the current one: Z-1 after Z-1 disappears, Z-2
// stays and stands before I. In the absolute form the centre is start plus offset, so from X12 Y2
// the words I-10 J0 become I2 J2. In the R3 case a start moved to X5 would have given I6.000 in
// place of I1.000.
TEST(PostProcessorMotionTransform, ArcFormsAndTheirZ) {
  PostProcessor post = grbl();
  const std::string body = "G1 X10 Y0 Z-1\nG3 X0 Y10 I-10 J0 Z-1 F300\nG2 X10 Y0 I0 J-10 Z-2";
  EXPECT_EQ(transform_toolpath_body_for_post_processor(body, post, false),
            "G1 X10.000 Y0.000 Z-1.000\n"
            "G3 X0.000 Y10.000 I-10.000 J0.000 F300.0\n"
            "G2 X10.000 Y0.000 Z-2.000 I0.000 J-10.000\n");
  post.capabilities.arc_format = ArcFormat::IjkAbsolute;
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G0 X12 Y2\nG3 X2 Y12 I-10 J0", post, false),
            "G0 X12.000 Y2.000\nG3 X2.000 Y12.000 I2.000 J2.000\n");
  // An arc without I or J passes and sets the motion; the position stays.
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G2 X5 R3\nX7 I1 J0", post, false),
            "G2 X5 R3\nG2 X7.000 Y0.000 I1.000 J0.000\n");
  // A centre on the start point gives a straight move.
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G2 X5 Y5 I0 J0.00001 S200 F100", post, false),
            "G1 X5.000 Y5.000 S200.000 F100.0\n");
}

// The centre a controller finds for an R arc from its written ends, or
// none when the ends lie further apart than 2 R: on the right of the chord
// for G2, on the left for G3, and across it for a negative R.
std::optional<std::pair<double, double>> radius_arc_centre(double x0, double y0, double x1, double y1, bool clockwise,
                                                           double r) {
  // The centre lies on the chord's perpendicular bisector, h away from the midpoint, and a
  // positive h points left of the travel. For G3 from (10, 0) to (0, 10) with r = 10 the chord is
  // 14.142 and h is 7.071, which leads from (5, 5) to (0, 0). A zero chord has no direction, so
  // one R arc cannot describe a whole turn. Near half a turn h is close to zero and small rounding
  // of the ends moves the centre far.
  const double dx = x1 - x0, dy = y1 - y0, chord = std::hypot(dx, dy);
  if (chord == 0.0 || chord > 2.0 * std::fabs(r)) return std::nullopt;
  const double h = std::sqrt(r * r - chord * chord / 4.0) * (clockwise == (r > 0.0) ? -1.0 : 1.0);
  return std::pair{(x0 + x1) / 2.0 - h * dy / chord, (y0 + y1) / 2.0 + h * dx / chord};
}

// Arcs about (0, 0) of r = 10 from (10, 0), and one of r = 3.3333 from
// (3.3333, 0): every written R arc must have a centre within 0.002 of the
// true one (twice the written step), the pieces of a split arc sweep at
// most a quarter turn each and share its Z out evenly, and the last ends
// where the arc did. Arcs well short of half a turn stay one line.
TEST(PostProcessorMotionTransform, RadiusArcsNearAHalfOrWholeTurnGoInQuarters) {
  PostProcessor post = grbl();
  post.capabilities.arc_format = ArcFormat::Radius;
  const double pi = std::acos(-1.0);
  struct Case {
    const char* what;
    double r;
    double sweep;  // counter-clockwise when positive
    // Arc lines expected, without the leading G0. A split arc takes its sweep divided by a quarter
    // turn, rounded up, so just past half a turn needs 3.
    std::size_t lines;
  };
  const Case cases[] = {
      {"a sixth of a turn", 10, pi / 3, 1},
      {"a little short of half a turn", 10, pi - 0.3, 1},
      {"half a turn", 10, pi, 2},
      {"just past half a turn", 10, pi + 0.0002, 3},
      {"half a turn clockwise, r = 3.3333", 3.3333, -pi, 2},
      {"three quarters clockwise", 10, -1.5 * pi, 3},
      {"all but a little", 10, 2 * pi - 0.001, 4},
      {"a whole turn", 10, 2 * pi, 4},
      {"a whole turn clockwise", 10, -2 * pi, 4},
  };
  for (const Case& c : cases) {
    const bool clockwise = c.sweep < 0;
    // A whole turn takes its end from the same text as its start, so both read as the same point.
    const std::string end = std::abs(std::fabs(c.sweep) - 2 * pi) < 1e-12
                                ? "X" + std::to_string(c.r) + " Y0"
                                : "X" + std::to_string(c.r * std::cos(c.sweep)) + " Y" +
                                      std::to_string(c.r * std::sin(c.sweep));
    const std::string body = "G0 X" + std::to_string(c.r) + " Y0\n" + (clockwise ? "G2 " : "G3 ") + end + " I" +
                             std::to_string(-c.r) + " J0 Z-1 F300";
    const std::string out = transform_toolpath_body_for_post_processor(body, post, false);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), c.lines + 1) << c.what << "\n" << out;
    double x = 0, y = 0, z = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Words left out of a line keep the previous position, as a controller would, while R has to
      // be given on each line.
      double nx = x, ny = y, nz = z, r = 0;
      program_reader::for_each_word(lines[k], [&](const program_reader::WordView& w) {
        const double v = w.read().value_or(0.0);
        if (w.letter == 'X') nx = v;
        if (w.letter == 'Y') ny = v;
        if (w.letter == 'Z') nz = v;
        if (w.letter == 'R') r = v;
      });
      if (k > 0) {
        EXPECT_EQ(lines[k].rfind(clockwise ? "G2 " : "G3 ", 0), 0u) << c.what << ": " << lines[k];
        EXPECT_NEAR(r, c.r, 0.001) << c.what << ": " << lines[k];
        const auto centre = radius_arc_centre(x, y, nx, ny, clockwise, r);
        ASSERT_TRUE(centre) << c.what << ": no centre for " << lines[k];
        EXPECT_LT(std::hypot(centre->first, centre->second), 0.002) << c.what << ": " << lines[k];
        // The chord of a quarter turn is sqrt(2) r, about 14.142 for r = 10. An arc left whole may
        // sweep more, so the limit is for split ones.
        if (c.lines > 1) {
          EXPECT_LE(std::hypot(nx - x, ny - y), std::sqrt(2.0) * c.r + 0.001) << c.what << ": " << lines[k];
        }
        EXPECT_NEAR(nz, -static_cast<double>(k) / static_cast<double>(c.lines), 0.001) << c.what << ": " << lines[k];
      }
      x = nx;
      y = ny;
      z = nz;
    }
    EXPECT_NEAR(x, c.r * std::cos(c.sweep), 0.001) << c.what;
    EXPECT_NEAR(y, c.r * std::sin(c.sweep), 0.001) << c.what;
  }
}

// The setting also removes the blank after the command, and the command text is the definition's
// own, not the one in the body.
TEST(PostProcessorMotionTransform, WordsRunTogetherWithoutSpacing) {
  PostProcessor post = grbl();
  post.format.coordinate_spacing = false;
  post.commands.linear = "G01";
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G1 X1 Y2", post, false), "G01X1.000Y2.000\n");
}

// Without decimals of its own the feed takes those of the coordinates, four for inches here.
TEST(PostProcessorMotionTransform, InchJobsUseInchDecimals) {
  PostProcessor post = grbl();
  post.format.feed_decimals.reset();
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G1 X1.23456 F40", post, true), "G1 X1.2346 F40.0000\n");
}

struct SplitCase {
  const char* what;
  const char* body;
  std::size_t moves;
};

// The count is four moves per millimetre of arc, rounded up, held between 8 and 256. For r = 10 a
// quarter is 15.708 long, which gives 62.83 and so 63. For r = 1 it would be 7 and is raised to 8,
// and the half circle of r = 100 would need 1257 and is cut to 256. The first of the 63 points
// lies at 90/63 = 1.43 degrees, which is X9.997 Y0.249.
TEST(PostProcessorMotionTransform, ArcsOffBecomeStraightMovesByLength) {
  const PostProcessor post = without_arcs();
  const SplitCase cases[] = {
      {"quarter circle r 10", "G0 X10 Y0\nG3 X0 Y10 I-10 J0", 63},
      {"quarter circle r 1", "G0 X1 Y0\nG3 X0 Y1 I-1 J0", 8},
      {"half circle r 100", "G0 X100 Y0\nG3 X-100 Y0 I-100 J0", 256},
      {"clockwise three quarters r 1", "G0 X1 Y0\nG2 X0 Y1 I-1 J0", 19},
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(transform_toolpath_body_for_post_processor(c.body, post, false));
    ASSERT_EQ(lines.size(), c.moves + 1) << c.what;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].rfind("G1 X", 0), 0u) << c.what << ": " << lines[k];
      EXPECT_EQ(lines[k].find('Z'), std::string::npos) << c.what << ": " << lines[k];
    }
  }
  const auto quarter = lines_of(transform_toolpath_body_for_post_processor(cases[0].body, post, false));
  EXPECT_EQ(quarter.back(), "G1 X0.000 Y10.000");
  EXPECT_EQ(quarter[1], "G1 X9.997 Y0.249");
}

// Eight moves share the drop of 0.8, so each goes 0.1 deeper and turns 11.25 degrees.
TEST(PostProcessorMotionTransform, HelicalSplitCarriesZAndTheFeedOnEveryMove) {
  const auto lines = lines_of(
      transform_toolpath_body_for_post_processor("G1 X1 Y0 Z0\nG3 X0 Y1 I-1 J0 Z-0.8 F100", without_arcs(), false));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "G1 X0.981 Y0.195 Z-0.100 F100.0");
  EXPECT_EQ(lines[8], "G1 X0.000 Y1.000 Z-0.800 F100.0");
  // The next arc starts at the target, not at the last computed point.
  const auto next = lines_of(transform_toolpath_body_for_post_processor(
      "G1 X1 Y0\nG3 X0 Y1 I-1 J0\nG3 X-1 Y0 I0 J-1", without_arcs(), false));
  ASSERT_EQ(next.size(), 17u);
  EXPECT_EQ(next.back(), "G1 X-1.000 Y0.000");
}

// Equal ends could also mean no movement, so the split must go all the way round. Move 63 of 252
// is a quarter turn, where the sign of Y tells G2 from G3.
TEST(PostProcessorMotionTransform, AnArcBackToItsStartIsAWholeCircle) {
  PostProcessor post = grbl();
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G0 X10 Y0\nG2 X10 Y0 I-10 J0", post, false),
            "G0 X10.000 Y0.000\nG2 X10.000 Y0.000 I-10.000 J0.000\n");
  post.capabilities.arcs = false;
  const struct {
    const char* body;
    float y_after_a_quarter;
  } cases[] = {
      {"G0 X10 Y0\nG2 X10 Y0 I-10 J0", -10.0f},
      {"G0 X10 Y0\nG3 X10 Y0 I-10 J0", 10.0f},
  };
  for (const auto& c : cases) {
    const auto lines = lines_of(transform_toolpath_body_for_post_processor(c.body, post, false));
    ASSERT_EQ(lines.size(), 1u + 252u) << c.body;  // ceil(4 * 10 * 2 pi)
    const std::pair<std::size_t, std::pair<float, float>> checks[] = {
        {63, {0.0f, c.y_after_a_quarter}}, {126, {-10.0f, 0.0f}}, {252, {10.0f, 0.0f}}};
    for (const auto& [k, xy] : checks) {
      EXPECT_NEAR(word_value(lines[k], 'X'), xy.first, 0.0011f) << c.body << " " << k;
      EXPECT_NEAR(word_value(lines[k], 'Y'), xy.second, 0.0011f) << c.body << " " << k;
    }
  }
}

// Radii count millimetres against the definition's limit and in the segment
// count, so an inch arc is split like the same arc in millimetres.
TEST(PostProcessorMotionTransform, InchArcsAreMeasuredInMillimetres) {
  // One inch is 25.4 mm: the quarter is 39.9 mm long and gives 160 moves in both units. The
  // tolerance covers the rounding of four inch decimals, up to 0.00127 mm, and of three millimetre
  // ones.
  PostProcessor post = without_arcs();
  const auto mm = lines_of(
      transform_toolpath_body_for_post_processor("G0 X25.4 Y0\nG3 X0 Y25.4 I-25.4 J0", post, false));
  const auto inch = lines_of(transform_toolpath_body_for_post_processor("G0 X1 Y0\nG3 X0 Y1 I-1 J0", post, true));
  ASSERT_EQ(mm.size(), 161u);
  ASSERT_EQ(inch.size(), mm.size());
  for (std::size_t k = 1; k < mm.size(); ++k) {
    EXPECT_NEAR(word_value(inch[k], 'X') * 25.4f, word_value(mm[k], 'X'), 0.003f) << k;
    EXPECT_NEAR(word_value(inch[k], 'Y') * 25.4f, word_value(mm[k], 'Y'), 0.003f) << k;
  }

  post.capabilities.arcs = true;
  // A radius of 1 inch is 25.4 mm and stays an arc under the limit of 30. A radius of 2 inches is
  // 50.8 mm and is split, while the same text read as millimetres is far below the limit.
  post.capabilities.max_arc_radius = 30.0f;
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G0 X1 Y0\nG3 X0 Y1 I-1 J0", post, true),
            "G0 X1.0000 Y0.0000\nG3 X0.0000 Y1.0000 I-1.0000 J0.0000\n");
  EXPECT_EQ(lines_of(transform_toolpath_body_for_post_processor("G0 X2 Y0\nG3 X0 Y2 I-2 J0", post, true)).size(),
            1u + 256u);
  EXPECT_EQ(lines_of(transform_toolpath_body_for_post_processor("G0 X2 Y0\nG3 X0 Y2 I-2 J0", post, false)).size(),
            2u);
}

// Infinity, NaN and values too large for a float drop the word, so the later X and Y count. A
// value too small for a float is kept as zero, hence F0.0.
TEST(PostProcessorMotionTransform, UnreadableNumbersAreIgnored) {
  EXPECT_EQ(transform_toolpath_body_for_post_processor("G1 Xinf Ynan Z1e99 F1e-50 X+.5 Y2. S-1E2 I1e", grbl(), false),
            "G1 X0.500 Y2.000 S-100.000 F0.0\n");
}

// Every number a move carries comes out as the float it reads as, written
// with the definition's decimals; short plain decimals are written from
// their digits, and must give the same text.
TEST(PostProcessorMotionTransform, NumbersComeOutAsTheirFloatsWritten) {
  // Many of these sit at a rounding tie or where a float runs out of digits. A float holds 2.675
  // as about 2.67499995, just below the tie at two decimals, and 16777217 as 16777216, so copying
  // or rounding the written digits alone would differ.
  const char* edges[] = {"0",         "-0",        "-0.000",   "000.5",     "-.5",       "5.",       "16383.999",
                         "16384.001", "16383.9995", "1023.9999", "1024.0001", "-16383.125", "8388607",  "16777215",
                         "16777217",  "0.0005",     "-0.0004",  "2.675",     "0.125",     "1234567.5", "99999.99",
                         "580.979004", "305.1125",  "305.11249", "-0.00050",  "0.4999999", "9.9995",   "9.99950001"};
  // The fixed seed gives the same texts on each run.
  std::mt19937 random(64);
  std::vector<std::string> texts(std::begin(edges), std::end(edges));
  for (int k = 0; k < 20000; ++k) {
    std::string text = random() % 2 ? "-" : "";
    if (random() % 8 == 0) text += '0';
    // The bound is itself a random power of two, so short whole parts come up as often as long
    // ones, up to 33554431, beyond the range where a float holds each integer.
    text += std::to_string(random() % (std::uint32_t{1} << (random() % 26)));
    const std::uint32_t fraction = random() % 10;
    if (fraction > 0 || random() % 4 == 0) text += '.';
    for (std::uint32_t d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
    texts.push_back(text);
  }
  PostProcessor post = grbl();
  // Coordinates and feeds get the same decimals, so one expected number serves for both words.
  for (std::uint64_t decimals = 0; decimals <= 7; ++decimals) {
    post.format.decimal_places_mm = decimals;
    post.format.feed_decimals = decimals;
    for (const std::string& text : texts) {
      float value = 0.0f;
      std::from_chars(text.data(), text.data() + text.size(), value);
      std::string expected = "G1 X";
      gcode::append_length(expected, value, decimals);
      expected += " F";
      gcode::append_length(expected, value, decimals);
      expected += '\n';
      ASSERT_EQ(transform_toolpath_body_for_post_processor("G1 X" + text + " F" + text, post, false), expected)
          << text << " with " << decimals << " decimals";
    }
  }
}

TEST(PostProcessorMotionTransform, ParseLeadingG) {
  const struct {
    const char* word;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"G1", 1},          {"g01", 1},        {" G3 ", 3},         {"G+2", 2},     {"G4294967295", 4294967295u},
      {"G1.0", {}},       {"G", {}},         {"G-1", {}},         {"G1X5", {}},   {"G4294967296", {}},
      {"G+", {}},         {"X1", {}},        {"", {}},            {"G 1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_leading_g(c.word), c.expected) << c.word;
}

}  // namespace motion_transform_tests
}  // namespace core::gcode::post_processor::motion_transform
