/*
 * Checks the job context on its own and then whole programs, compared as exact text. The
 * whole-program tests call header, body and footer in the order of an export with one formatter,
 * since the running line number lives in it. Definitions come from the built-in set, partly with
 * their sequences replaced, so that the expected text depends on few templates.
 */
#include "core/gcode/saving/generate_gcode_header_footer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core_types/units.hpp"

namespace core::gcode::generate_gcode_header_footer {
namespace generate_gcode_header_footer_tests {

using post_processor::types::PostProcessor;

// A name that is not found and a definition that cannot be read end in the same failure. The
// default definition returned then lets the test run on, with the failure already recorded.
PostProcessor builtin_named(std::string_view name) {
  for (const auto& entry : post_processor::builtin::definitions()) {
    if (entry.name == name) {
      auto read = post_processor::reader::read_definition(entry.text);
      if (read.ok()) return *read;
    }
  }
  ADD_FAILURE() << name << " is not readable";
  return PostProcessor::grbl_default();
}

gcode::GCodeConfig config() {
  gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1500.0f;
  c.safe_z = 5.0f;
  c.spindle_speed = 18000;
  // The two diameters differ so that a context filled from the wrong one shows up.
  c.cutter_diameter = 3.175f;
  c.tool_diameter = 6.0f;
  c.home_x = 1.0f;
  c.home_y = 2.0f;
  c.home_z = 20.0f;
  return c;
}

TEST(GenerateGcodeHeaderFooter, ContextTakesTheConfigurationAsItStands) {
  // The job name has outer spaces to prove that it is not trimmed.
  const FormatContext context = create_format_context(config(), true, 3, " Sign ");
  EXPECT_EQ(context.job_name, " Sign ");
  EXPECT_EQ(context.tool_number, 3u);
  EXPECT_EQ(context.tool_diameter, 3.175f);
  EXPECT_FALSE(context.start_xy);
  EXPECT_EQ(context.safe_z, 5.0f);
  EXPECT_EQ(context.home_x, 1.0f);
  EXPECT_EQ(context.home_y, 2.0f);
  EXPECT_EQ(context.home_z, 20.0f);
  EXPECT_EQ(context.spindle_speed, 18000u);
  EXPECT_EQ(context.feed_rate, 1500.0f);
  EXPECT_TRUE(context.is_inch);
  // Only the length is checked, as the time changes: "YYYY-MM-DD hh:mm" has 16 characters.
  EXPECT_EQ(context.date.size(), 16u);
}

TEST(GenerateGcodeHeaderFooter, BlankJobNamesBecomeUntitled) {
  // The last name is a no-break space and an ideographic space in UTF-8, so blank means more than
  // the ASCII spaces.
  for (const char* name : {"", "   ", "\t\r\n", "\xc2\xa0\xe3\x80\x80"}) {
    EXPECT_EQ(create_format_context(config(), false, std::nullopt, name).job_name, "Untitled") << name;
  }
  // One visible character is enough to keep the name, leading no-break space included.
  EXPECT_EQ(create_format_context(config(), false, std::nullopt, "\xc2\xa0x").job_name, "\xc2\xa0x");
}

// One program through one formatter: the numbers run on from header to
// footer, the header has tool 2 and the first cut's X and Y, the footer tool 1.
TEST(GenerateGcodeHeaderFooter, NumbersRunOnThroughHeaderBodyAndFooter) {
  PostProcessor post = builtin_named("LinuxCNC");
  // The "%" and "O0001" lines come out without a number, so the count starts with N10 at the
  // program name.
  post.header.sequence = {"%", "O0001", "(Program: {name})", "{tool_change_retract}", "{tool_change}",
                          "G0 X{start_x} Y{start_y}", "{tool_length_offset}", "{spindle_on}", "{spindle_dwell}"};
  // The empty first entry gives no line and no number: N110 follows N100 directly.
  post.footer.sequence = {"", "G0 Z{safe_z}", "T{tool_number}", "{program_end}", "%"};
  GCodeFormatter formatter(post);
  std::string out;
  // Round brackets in the name become square ones, since a ")" would end the G-code comment early,
  // and the tab becomes a space.
  ASSERT_TRUE(generate_gcode_header_with_formatter_and_tool(out, config(), false, formatter, 2, std::pair{4.0f, -5.5f},
                                                            "Part (A)\tB"));
  // A "%" in the body is numbered like other body lines, here N100, while those of the header and
  // footer are not.
  out += format_toolpath_lines_with_formatter("G1 X1\r\n\n   G1 X2  \n%\n", formatter);
  ASSERT_TRUE(generate_gcode_footer_with_formatter(out, config(), false, formatter, ""));
  EXPECT_EQ(out,
            "%\n"
            "O0001\n"
            "N10 (Program: Part [A] B)\n"
            "N20 G53 G0 Z0\n"
            "N30 T2 M6\n"
            "N40 G0 X4.000 Y-5.500\n"
            "N50 G43 H2\n"
            "N60 M3 S18000\n"
            "N70 G4 P2.0\n"
            "N80 G1 X1\n"
            "N90 G1 X2\n"
            "N100 %\n"
            "N110 G0 Z5.000\n"
            "N120 T1\n"
            "N130 M30\n"
            "%\n");
}

TEST(GenerateGcodeHeaderFooter, BodyLinesWithoutNumbering) {
  // This definition numbers no lines, which leaves the trimming and the dropping of blank lines to
  // be seen alone.
  PostProcessor post = PostProcessor::grbl_default();
  GCodeFormatter formatter(post);
  EXPECT_EQ(format_toolpath_lines_with_formatter("", formatter), "");
  EXPECT_EQ(format_toolpath_lines_with_formatter("\r\n \n", formatter), "");
  EXPECT_EQ(format_toolpath_lines_with_formatter("G1 X1\r\n\n  G1 X2 \r", formatter), "G1 X1\nG1 X2\n");
}

TEST(GenerateGcodeHeaderFooter, GrblHeaderAndFooterOfAnInchJob) {
  const PostProcessor post = builtin_named("GRBL 1.1");
  gcode::GCodeConfig c = config();
  c.safe_z = 0.2f;
  c.home_z = 1.0f;
  GCodeFormatter formatter(post);
  std::string out;
  // An inch job is written with four decimals although the configuration says 3, so 0.2 becomes
  // Z0.2000. The missing tool number gives T1.
  ASSERT_TRUE(generate_gcode_header_with_formatter_and_tool(out, c, true, formatter, std::nullopt, std::nullopt, "job"));
  ASSERT_TRUE(generate_gcode_footer_with_formatter(out, c, true, formatter, "job"));
  EXPECT_EQ(out,
            "G17\nG20\nG90\nT1\nG0 Z0.2000\nG0 X1.0000 Y2.0000\nM3 S18000\nG4 P3.0\n"
            "G0 Z0.2000\nM5\nG0 X1.0000 Y2.0000\nG0 Z1.0000\nM2\n");
}

}  // namespace generate_gcode_header_footer_tests
}  // namespace core::gcode::generate_gcode_header_footer
