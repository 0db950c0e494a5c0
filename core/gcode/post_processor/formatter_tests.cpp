/*
 * Pins the exact text and numbering that templates expand to, and the points of linearised arcs.
 * Most tests start from the GRBL default, change the few fields they are about and compare whole
 * strings, so spaces and line ends count too. Expansion tests go through expand, which uses a new
 * formatter each time; numbering tests keep one formatter over several calls, because the running
 * line number lives in it. The formatter only points at its definition, so later changes to the
 * definition show through, except the start number, which is read at construction.
 */
#include "core/gcode/post_processor/formatter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace core::gcode::post_processor::formatter {
namespace formatter_tests {

using types::PostProcessor;

// GRBL 1.1 (3 and 4 decimals, feed decimals 1, no line numbers) with a fixed
// date so that expansions can be compared whole.
FormatContext job() {
  FormatContext context;
  context.date = "2025-03-07 14:05";
  return context;
}

// Takes the value without looking for a refusal, so it suits only templates that stay within the
// default limit. process_template is const and numbers nothing, hence no "N" words in these
// results.
std::string expand(const PostProcessor& post, std::string_view text, const FormatContext& context = job()) {
  return GCodeFormatter(post).process_template(text, context).value();
}

TEST(PostProcessorFormatter, DefaultContextIsDatedNowInMinutes) {
  const FormatContext context;
  // Only the shape can be checked, since the clock is real: ten characters of date, a space and
  // five of time.
  EXPECT_EQ(context.date.size(), 16u) << context.date;  // 2025-03-07 14:05
  EXPECT_EQ(context.date[4], '-');
  EXPECT_EQ(context.date[13], ':');
}

TEST(PostProcessorFormatter, LengthsUseTheUnitsDecimalsAndFeedItsOwn) {
  PostProcessor post = PostProcessor::grbl_default();
  FormatContext mm = job();
  EXPECT_EQ(expand(post, "G0 Z{safe_z}", mm), "G0 Z5.000");
  FormatContext inch = job();
  // The flag only selects the decimals; 0.2 is written as 0.2000 and not converted.
  inch.is_inch = true;
  inch.safe_z = 0.2f;
  EXPECT_EQ(expand(post, "G0 Z{safe_z}", inch), "G0 Z0.2000");

  mm.feed_rate = 1500.0f;
  EXPECT_EQ(expand(post, "F{feed} F{feed_rate}", mm), "F1500.0 F1500.0");
  // Without decimals of its own the feed takes those of the unit, three for millimetres.
  post.format.feed_decimals.reset();
  EXPECT_EQ(expand(post, "F{feed}", mm), "F1500.000");

  // A value that rounds to zero loses its minus sign, so no "-0.000" is written.
  mm.home_x = -0.0001f;
  mm.home_y = 12.3456f;
  EXPECT_EQ(expand(post, "X{home_x} Y{home_y}", mm), "X0.000 Y12.346");
}

TEST(PostProcessorFormatter, EveryPlaceholderOfAFullDefinition) {
  PostProcessor post = PostProcessor::grbl_default();
  post.commands.tool_change = "T{tool_number} M6";
  post.commands.tool_length_offset = "G43 H{tool_number}";
  post.commands.tool_change_retract = {"G53 G0 Z0", "G30"};
  FormatContext context = job();
  context.job_name = "Sign";
  context.tool_number = 4;
  context.tool_diameter = 6.35f;
  // Start and home differ, so a mix-up of the two would show in the expected text.
  context.start_xy = std::pair{1.5f, -2.0f};
  context.home_x = 7.0f;
  context.home_y = 8.0f;
  context.home_z = 9.0f;
  context.spindle_speed = 12000;

  // The spindle command holds "{speed}" itself, which is filled before the command goes into the
  // template. The last case shows that placeholders must match exactly: an unknown name, another
  // case or an inner space leaves the text untouched.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"({name}) ({date})", "(Sign) (2025-03-07 14:05)"},
      {"{units} {plane_xy} {absolute} {incremental}", "G21 G17 G90 G91"},
      {"{spindle_on} / {spindle_off}", "M3 S12000 / M5"},
      {"S{spindle_speed} S{speed}", "S12000 S12000"},
      {"{home_x} {home_y} {home_z}", "7.000 8.000 9.000"},
      {"{program_end} {coolant_on} {coolant_off}", "M2 M8 M9"},
      {"T{tool_number}", "T4"},
      {"{tool_change}", "T4 M6"},
      {"G0 X{start_x} Y{start_y}", "G0 X1.500 Y-2.000"},
      {"{tool_change_retract}", "G53 G0 Z0\nG30"},
      {"{tool_length_offset}", "G43 H4"},
      {"{spindle_dwell}", "G4 P3.0"},
      {"D{tool_diameter}", "D6.350"},
      {"{unknown} {Name} { name}", "{unknown} {Name} { name}"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(post, c.text, context), c.expected) << c.text;
}

TEST(PostProcessorFormatter, AbsentValuesFallBackOrStayLiteral) {
  PostProcessor post = PostProcessor::grbl_default();
  post.commands.coolant_flood.reset();
  post.commands.coolant_off.reset();
  FormatContext context = job();
  context.home_x = 3.0f;
  context.home_y = 4.0f;
  EXPECT_EQ(expand(post, "T{tool_number}", context), "T1");
  EXPECT_EQ(expand(post, "X{start_x} Y{start_y}", context), "X3.000 Y4.000");
  // These steps are skipped when their value is absent, so the placeholder remains visible in the
  // output.
  EXPECT_EQ(expand(post, "{coolant_on}|{coolant_off}|{tool_diameter}", context),
            "{coolant_on}|{coolant_off}|{tool_diameter}");
  // Unlike the coolant commands, these three are always filled, with empty text when the
  // definition has none.
  EXPECT_EQ(expand(post, "{tool_change}{tool_length_offset}{tool_change_retract}", context), "");
}

// Text that a step inserts passes only through the later steps.
TEST(PostProcessorFormatter, InsertedTextSeesOnlyLaterSteps) {
  PostProcessor post = PostProcessor::grbl_default();
  post.commands.tool_length_offset = "G43 H{tool_number}";
  // "{tool_change_retract}" is filled before "{tool_length_offset}" and "{tool_diameter}" but
  // after "{safe_z}". So the first two placeholders it brings in are still replaced, and the third
  // arrives too late and stays.
  post.commands.tool_change_retract = {"{tool_length_offset} D{tool_diameter}", "Z{safe_z}"};
  post.commands.program_end = "M30 {units}";
  FormatContext context = job();
  context.tool_number = 2;
  context.tool_diameter = 3.0f;
  EXPECT_EQ(expand(post, "{tool_change_retract}", context), "G43 H2 D3.000\nZ{safe_z}");
  // The units step runs before the program end is inserted, so this "{units}" stays as well.
  EXPECT_EQ(expand(post, "{program_end}", context), "M30 {units}");
}

TEST(PostProcessorFormatter, JobNameStaysInsideItsCommentAndExpandsNothing) {
  PostProcessor post = PostProcessor::grbl_default();
  // Gives the placeholder in the second job name something to expand to, so that an expansion
  // would be noticed.
  post.commands.tool_change_retract = {"G53 G0 Z0"};
  // Parentheses and braces become square brackets, and each control character becomes one space:
  // DEL and the two-byte U+0085 give the two spaces at the end of the fourth result. Other UTF-8
  // letters pass unchanged.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Part (A)\tB", "(Program: Part [A] B)"},
      {"x{tool_change_retract}", "(Program: x[tool_change_retract])"},
      {"a{date}b{safe_z}", "(Program: a[date]b[safe_z])"},
      {"line\nfeed\x7f\xc2\x85", "(Program: line feed  )"},
      {"Überfräse", "(Program: Überfräse)"},
  };
  for (const auto& c : cases) {
    FormatContext context = job();
    context.job_name = c.name;
    EXPECT_EQ(expand(post, "(Program: {name})", context), c.expected) << c.name;
  }
}

TEST(PostProcessorFormatter, JobNameIsCleanedForTheDefinitionsCommentStyle) {
  using types::CommentStyle;
  // The semicolon survives only in the semicolon style, where it cannot start anything new inside
  // the comment. Carriage return, line feed and U+2028 give one space each, so a name cannot begin
  // a line of its own.
  const struct {
    CommentStyle style;
    const char* name;
    const char* expected;
  } cases[] = {
      {CommentStyle::Parentheses, "a;b 100%", "(Program: a,b 100pct)"},
      {CommentStyle::Semicolon, "a;b 100%", "(Program: a;b 100pct)"},
      {CommentStyle::Semicolon, "x)\r\nG0 Z-50\xE2\x80\xA8(", "(Program: x]  G0 Z-50 [)"},
      {CommentStyle::None, "a;b", "(Program: a,b)"},
  };
  for (const auto& c : cases) {
    PostProcessor post = PostProcessor::grbl_default();
    post.format.comment_style = c.style;
    FormatContext context = job();
    context.job_name = c.name;
    EXPECT_EQ(expand(post, "(Program: {name})", context), c.expected) << c.name;
  }
}

TEST(PostProcessorFormatter, JobNameOutsideACommentIsWrittenAsOne) {
  using types::CommentStyle;
  // A comment opened by either sign keeps the name plain, whatever the definition's style. In
  // semicolon style the name waits for the end of its line: "G0 {name}X1" keeps X1 as code and
  // gives "G0 X1 ; Sign", placed before the carriage return. Two names on one line share one
  // comment, and a space already there is not doubled.
  const struct {
    CommentStyle style;
    const char* text;
    const char* expected;
  } cases[] = {
      {CommentStyle::Parentheses, "{name}", "(Sign)"},
      {CommentStyle::Parentheses, "O1000 {name} G17", "O1000 (Sign) G17"},
      {CommentStyle::Parentheses, "(a) {name} (b {name}) ; {name}", "(a) (Sign) (b Sign) ; Sign"},
      {CommentStyle::Semicolon, "{name}", "; Sign"},
      {CommentStyle::Semicolon, "G0 {name}X1\r\nM117 {name}", "G0 X1 ; Sign\r\nM117 ; Sign"},
      {CommentStyle::Semicolon, "{name} {name}\n; {name}", " ; Sign Sign\n; Sign"},
      {CommentStyle::None, "G17 {name}", "G17 "},
      {CommentStyle::None, "(Program: {name})", "(Program: Sign)"},
      {CommentStyle::Parentheses, "(open {name}", "(open Sign"},
  };
  for (const auto& c : cases) {
    PostProcessor post = PostProcessor::grbl_default();
    post.format.comment_style = c.style;
    FormatContext context = job();
    context.job_name = "Sign";
    EXPECT_EQ(expand(post, c.text, context), c.expected) << c.text;
  }
}

// A command of the definition may close the comment the template opened
// before the name, or start a new line there: the name is placed by the
// text it ends up in, not by the template alone.
TEST(PostProcessorFormatter, JobNameStaysCommentedWhereACommandEndsTheComment) {
  using types::CommentStyle;
  // In the first case the units command is ")", which closes the template's "(", so the name needs
  // parentheses of its own. In the second the line feed between the retract commands ends the
  // comment, and "G90 by" is already code when the name comes.
  const struct {
    CommentStyle style;
    const char* units_mm;
    const char* text;
    const char* expected;
  } cases[] = {
      {CommentStyle::Parentheses, ")", "({units}{name}", "()(Sign)"},
      {CommentStyle::Parentheses, "G21", "(retract {tool_change_retract} by {name})",
       "(retract G91 G28 Z0\nG90 by (Sign))"},
      {CommentStyle::Semicolon, "G21", "; {spindle_off}{name}", "; M5\n; Sign"},
      // A name a command holds is placed the same way.
      {CommentStyle::Parentheses, "G21 {name}", "{units}", "G21 (Sign)"},
  };
  for (const auto& c : cases) {
    PostProcessor post = PostProcessor::grbl_default();
    post.format.comment_style = c.style;
    post.commands.units_mm = c.units_mm;
    post.commands.tool_change_retract = {"G91 G28 Z0", "G90"};
    // The line feed belongs to the command: it ends the semicolon comment, so the name after it
    // gets a new one.
    post.commands.spindle_off = "M5\n";
    FormatContext context = job();
    context.job_name = "Sign";
    EXPECT_EQ(expand(post, c.text, context), c.expected) << c.text;
  }
}

TEST(PostProcessorFormatter, SpindleDwellHasOneDecimalAndNeedsASpinUpTime) {
  PostProcessor post = PostProcessor::grbl_default();
  // 0.04 is above 0, so the command is still written although the time rounds to 0.0. NaN fails
  // the comparison with 0 and counts as no spin-up time.
  const struct {
    float seconds;
    std::optional<std::string> expected;
  } cases[] = {
      {2.26f, "G4 P2.3"},
      {3.0f, "G4 P3.0"},
      {0.04f, "G4 P0.0"},
      {0.0f, std::nullopt},
      {-1.0f, std::nullopt},
      {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    post.safety.spindle_spinup_seconds = c.seconds;
    EXPECT_EQ(spindle_dwell_command(post), c.expected) << c.seconds;
  }
  post.commands.dwell = "G4 S{seconds} ({tool_number})";
  post.safety.spindle_spinup_seconds = 2.5f;
  // The helper fills "{seconds}" alone; other placeholders in the command are left to its caller.
  EXPECT_EQ(spindle_dwell_command(post), "G4 S2.5 ({tool_number})");

  post.safety.spindle_spinup_seconds = 0.0f;
  // An empty "{spindle_dwell}" entry gives no line at all. The search is for the bare characters,
  // so a G40 or G43 in the default header would also trip it.
  EXPECT_EQ(GCodeFormatter(post).generate_header(job()).value().find("G4"), std::string::npos);
}

TEST(PostProcessorFormatter, ToolLengthOffsetOnlyWithACommand) {
  PostProcessor post = PostProcessor::grbl_default();
  EXPECT_FALSE(tool_length_offset_command(post, 2));
  post.commands.tool_length_offset = "G43 H{tool_number} ({seconds})";
  EXPECT_EQ(tool_length_offset_command(post, 2), "G43 H2 ({seconds})");
}

// A block that would expand past its bound is refused, naming the
// definition, before the text is made: placeholders that multiply a long
// job name or a long command, exactly at the bound and one byte past it.
TEST(PostProcessorFormatter, ExpansionPastTheBoundIsRefusedByName) {
  PostProcessor post = PostProcessor::grbl_default();
  post.meta.name = "Shop mill";
  // 150,000 times 29 bytes is 4,350,000, a little over the 4,194,304 allowed, while the template
  // of 21-byte placeholders stays below it. The refusal therefore comes from the replacement step
  // and not from the template's length.
  post.commands.tool_change_retract = {std::string(29, 'R')};
  FormatContext long_name = job();
  long_name.job_name = std::string(100'000, 'n');
  std::string names;
  // Written out, the names would take about 7 GB. The insertion checks its size after each name
  // and gives up at the 42nd.
  for (int k = 0; k < 70'000; ++k) names += "{name}\n";
  std::string retracts;
  for (int k = 0; k < 150'000; ++k) retracts += "{tool_change_retract}";
  FormatContext short_name = job();
  // Four letters and the parentheses around them make the six bytes of the case at the bound.
  short_name.job_name = "abcd";
  const std::string refusal =
      "The post-processor \"Shop mill\" writes more than 4 MB for one block of its program; check its header and "
      "footer templates.";
  const struct {
    const char* what;
    std::string text;
    // The temporaries from job() bound to this member live as long as the array, because brace
    // initialisation of an aggregate extends them. Building the entries through a constructor or a
    // container would leave the references dangling.
    const FormatContext& context;
    std::size_t limit;
    bool refused;
  } cases[] = {
      {"70,000 names of 100 kB", names, long_name, kMaxBlockBytes, true},
      {"a 29-byte command in 150,000 places", retracts, job(), kMaxBlockBytes, true},
      {"a name exactly at the bound", "{name}", short_name, 6, false},
      {"a name one byte past it", "{name}", short_name, 5, true},
      {"a command exactly at the bound", "{tool_change_retract}", job(), 29, false},
      {"a command one byte past it", "{tool_change_retract}", job(), 28, true},
      {"a template longer than the bound", "G0 X1", job(), 4, true},
  };
  for (const auto& c : cases) {
    const core_types::Result<std::string> out = GCodeFormatter(post).process_template(c.text, c.context, c.limit);
    // Fatal, so that message() is read only from a result that was refused.
    ASSERT_EQ(!out, c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(out.message(), refusal) << c.what;
    }
  }
}

TEST(PostProcessorFormatter, AHeaderOrFooterIsBoundedAsAWhole) {
  // Entries each far below the bound, more than the bound together.
  PostProcessor post = PostProcessor::grbl_default();
  FormatContext context = job();
  context.job_name = std::string(100'000, 'n');
  // Each entry expands to 100,002 bytes. Fifty make 5,000,100, over the bound of 4,194,304; the
  // thirty kept further down make 3,000,060 and fit.
  post.header.sequence.assign(50, "({name})");
  post.footer.sequence = post.header.sequence;
  GCodeFormatter formatter(post);
  EXPECT_TRUE(formatter.process_template(post.header.sequence.front(), context));
  EXPECT_FALSE(formatter.generate_header(context));
  EXPECT_FALSE(formatter.generate_footer(context));
  // The formatter sees the shorter header without being rebuilt, because it reads the sequence
  // through its pointer to the definition.
  post.header.sequence.resize(30);
  EXPECT_TRUE(formatter.generate_header(context));
}

PostProcessor numbered(std::vector<std::string> header) {
  PostProcessor post = PostProcessor::grbl_default();
  post.format.line_numbers = true;
  post.format.line_number_start = 10;
  post.format.line_number_increment = 10;
  post.header.sequence = std::move(header);
  return post;
}

TEST(PostProcessorFormatter, HeaderNumbersLinesButNotPercentOrProgramNumbers) {
  // " O12 " counts as a program number despite its leading space and is written as it stands,
  // while "O" without a digit is an ordinary line. The empty entry gives no line and uses no
  // number, so four numbers are spent and 50 comes next.
  const PostProcessor post = numbered({"%", "O0001", "G40 G49 G80", "", "{spindle_dwell}", " O12 ", "O", "{units}"});
  GCodeFormatter formatter(post);
  EXPECT_EQ(formatter.generate_header(job()).value(), "%\nO0001\nN10 G40 G49 G80\nN20 G4 P3.0\n O12 \nN30 O\nN40 G21\n");
  EXPECT_EQ(formatter.line_number(), 50u);
}

TEST(PostProcessorFormatter, MultiLineEntriesAreNumberedLineByLine) {
  PostProcessor post = numbered({"{tool_change_retract}", "T{tool_number}", "  "});
  // The empty command leaves an empty line in the expansion, which is dropped without using a
  // number. The entry of two spaces is not empty, so it is kept and numbered.
  post.commands.tool_change_retract = {"G53 G0 Z0", "", "G30"};
  post.footer.sequence = {"T{tool_number}", "{coolant_off}"};
  post.commands.coolant_off.reset();
  GCodeFormatter formatter(post);
  FormatContext header = job();
  header.tool_number = 4;
  EXPECT_EQ(formatter.generate_header(header).value(), "N10 G53 G0 Z0\nN20 G30\nN30 T4\nN40   \n");
  // The footer carries on from the header's count, but its values come from its own context, so
  // the tool falls back to 1.
  EXPECT_EQ(formatter.generate_footer(job()).value(), "N50 T1\nN60 {coolant_off}\n");
}

TEST(PostProcessorFormatter, LineNumbersWrapPastTheMaximumOrSaturate) {
  PostProcessor post = numbered({});
  // Relies on the default maximum: after 99990 the next number would be 100000, which is past
  // 99999, so the count returns to 99980.
  post.format.line_number_start = 99980;
  {
    GCodeFormatter formatter(post);
    EXPECT_EQ(formatter.format_line("A"), "N99980 A\n");
    EXPECT_EQ(formatter.format_line("B"), "N99990 B\n");
    EXPECT_EQ(formatter.format_line("C"), "N99980 C\n");  // back to the start
  }
  post.format.line_number_start = 10;
  post.format.line_number_max = 99999;
  {
    GCodeFormatter formatter(post);
    std::string last;
    // From 10 in steps of 10, the 9999th line gets 99990, the last number within the maximum.
    for (int i = 0; i < 9999; ++i) last = formatter.format_line("G1");
    EXPECT_EQ(last, "N99990 G1\n");
    EXPECT_EQ(formatter.format_line("G1"), "N10 G1\n");
  }
  // With the largest 32-bit value as maximum no number can exceed it, so the count never wraps.
  // From 4294967290 only 5 are left, less than the increment, so it stops at 4294967295 and
  // repeats that.
  post.format.line_number_max = 4294967295u;
  post.format.line_number_start = 4294967280u;
  {
    GCodeFormatter formatter(post);
    EXPECT_EQ(formatter.format_line("A"), "N4294967280 A\n");
    EXPECT_EQ(formatter.format_line("B"), "N4294967290 B\n");
    EXPECT_EQ(formatter.format_line("C"), "N4294967295 C\n");
    EXPECT_EQ(formatter.format_line("D"), "N4294967295 D\n");
  }
  post.format.line_numbers = false;
  {
    GCodeFormatter formatter(post);
    EXPECT_EQ(formatter.format_line("A"), "A\n");
    // With numbering off no number is used up, and the count stays at its start.
    EXPECT_EQ(formatter.line_number(), 4294967280u);
  }
}

// Expects a point on the unit circle about the origin, at an angle in radians.
void expect_point(const std::pair<float, float>& p, double angle) {
  EXPECT_NEAR(p.first, std::cos(angle), 1e-6);
  EXPECT_NEAR(p.second, std::sin(angle), 1e-6);
}

TEST(PostProcessorFormatter, LinearizeArcSweepsByDirection) {
  const double quarter = std::acos(-1.0) / 2;
  const auto ccw = linearize_arc(false, 8, 1, 0, 0, 1, 0, 0);
  ASSERT_EQ(ccw.size(), 9u);
  for (std::size_t k = 0; k < ccw.size(); ++k) expect_point(ccw[k], quarter * static_cast<double>(k) / 8);

  // Going clockwise from 0 to 90 degrees is the long way round: the difference of +90 has a full
  // turn taken off and becomes -270, which is six steps of -45.
  const auto cw = linearize_arc(true, 6, 1, 0, 0, 1, 0, 0);
  ASSERT_EQ(cw.size(), 7u);
  for (std::size_t k = 0; k < cw.size(); ++k) expect_point(cw[k], -3 * quarter * static_cast<double>(k) / 6);

  // The radius is the start's; the end point only gives the end angle.
  const auto off = linearize_arc(false, 2, 2, 0, 0, 5, 0, 0);
  // The end point (0, 5) does not lie on the circle of radius 2, so the arc ends at (0, 2) and not
  // at the point given.
  EXPECT_NEAR(off[2].first, 0.0f, 1e-6);
  EXPECT_NEAR(off[2].second, 2.0f, 1e-6);

  // Equal start and end mean no sweep, not a full circle, so all five points are the start point.
  // A full circle cannot be asked for this way.
  const auto same = linearize_arc(true, 4, 3, 4, 3, 4, 0, 0);
  ASSERT_EQ(same.size(), 5u);
  for (const auto& p : same) {
    EXPECT_FLOAT_EQ(p.first, 3.0f);
    EXPECT_FLOAT_EQ(p.second, 4.0f);
  }
  // Zero segments would divide by zero in the angle step, so that case uses the start angle
  // directly.
  const auto none = linearize_arc(false, 0, 1, 0, 0, 1, 0, 0);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FLOAT_EQ(none[0].first, 1.0f);
}

}  // namespace formatter_tests
}  // namespace core::gcode::post_processor::formatter
