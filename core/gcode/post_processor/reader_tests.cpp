#include "core/gcode/post_processor/reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::post_processor::reader {
namespace reader_tests {

using namespace types;

// Only the keys a definition must have.
constexpr std::string_view kMinimal = R"([meta]
name = "Mini"
vendor = "Me"
description = "Only what is required."
file_extensions = ["nc"]

[capabilities]

[format]

[commands]

[header]
sequence = []

[footer]
sequence = []

[safety]
)";

// kMinimal with `line` added right after the table heading `heading`.
std::string with_line(std::string_view heading, std::string_view line) {
  std::string text(kMinimal);
  const std::size_t at = text.find(std::string(heading) + "\n");
  EXPECT_NE(at, std::string::npos) << heading;
  text.insert(at + heading.size() + 1, std::string(line) + "\n");
  return text;
}

// kMinimal without the table `heading` and its keys.
std::string without_table(std::string text, std::string_view heading) {
  const std::size_t start = text.find(std::string(heading) + "\n");
  EXPECT_NE(start, std::string::npos) << heading;
  std::size_t end = text.find("\n[", start + 1);
  end = end == std::string::npos ? text.size() : end + 1;
  text.erase(start, end - start);
  return text;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The message proper: the last line of a located message.
std::string last_line(const std::string& message) {
  const std::size_t newline = message.rfind('\n');
  return newline == std::string::npos ? message : message.substr(newline + 1);
}

TEST(PostProcessorReader, MinimalTextTakesTheDefaultOfEveryLeftOutKey) {
  const auto read = read_definition(kMinimal);
  ASSERT_TRUE(read.ok()) << read.message();
  const PostProcessor& p = *read;

  EXPECT_EQ(p.meta.name, "Mini");
  EXPECT_EQ(p.meta.file_extensions, std::vector<std::string>{"nc"});
  EXPECT_EQ(p.meta.version, std::nullopt);
  EXPECT_EQ(p.meta.target, PostProcessorTarget::Both);

  EXPECT_EQ(p.capabilities, Capabilities{});
  EXPECT_TRUE(p.capabilities.arcs);
  EXPECT_EQ(p.capabilities.arc_format, ArcFormat::IjkIncremental);
  EXPECT_EQ(p.capabilities.max_arc_radius, std::nullopt);

  EXPECT_EQ(p.format.decimal_places_mm, 3);
  EXPECT_EQ(p.format.decimal_places_inch, 4);
  EXPECT_EQ(p.format.feed_decimals, std::nullopt);
  EXPECT_FALSE(p.format.line_numbers);
  EXPECT_EQ(p.format.line_number_start, 10u);
  EXPECT_EQ(p.format.line_number_increment, 10u);
  EXPECT_EQ(p.format.line_number_max, 99999u);
  EXPECT_TRUE(p.format.modal_groups);
  EXPECT_EQ(p.format.comment_style, CommentStyle::Parentheses);
  EXPECT_TRUE(p.format.coordinate_spacing);

  // The fourteen default commands, but no coolant, stop or tool commands
  // although the coded command map has coolant and stop.
  CommandMap expected_commands;
  expected_commands.coolant_flood.reset();
  expected_commands.coolant_mist.reset();
  expected_commands.coolant_off.reset();
  expected_commands.program_stop.reset();
  EXPECT_EQ(p.commands, expected_commands);
  EXPECT_EQ(p.commands.units_mm, "G21");
  EXPECT_EQ(p.commands.spindle_cw, "M3 S{speed}");
  EXPECT_EQ(p.commands.program_end, "M2");
  EXPECT_EQ(p.commands.dwell, "G4 P{seconds}");
  EXPECT_EQ(CommandMap{}.coolant_flood, "M8");

  EXPECT_TRUE(p.header.sequence.empty());
  EXPECT_TRUE(p.footer.sequence.empty());
  EXPECT_EQ(p.safety, SafetyLimits{});
  EXPECT_EQ(p.safety.max_feed_rate, std::nullopt);
  EXPECT_EQ(p.safety.max_spindle_speed, std::nullopt);
  EXPECT_EQ(p.safety.spindle_spinup_seconds, 0.0f);
  EXPECT_EQ(p.laser_export_rewrite, LaserExportRewrite{});
}

// GCC 12 reports false out-of-bounds copies for the strings built inside this
// table at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
TEST(PostProcessorReader, AcceptsWhatTheFormatAllows) {
  struct Case {
    std::string text;
    std::function<void(const PostProcessor&)> check;
  };
  const Case cases[] = {
      {with_line("[capabilities]", "max_arc_radius = 500"),
       [](const PostProcessor& p) { EXPECT_EQ(p.capabilities.max_arc_radius, 500.0f); }},
      {with_line("[safety]", "max_feed_rate = 5000"),
       [](const PostProcessor& p) { EXPECT_EQ(p.safety.max_feed_rate, 5000.0f); }},
      {with_line("[safety]", "spindle_spinup_seconds = 2.5"),
       [](const PostProcessor& p) { EXPECT_EQ(p.safety.spindle_spinup_seconds, 2.5f); }},
      {with_line("[format]", "line_number_max = 4294967295"),
       [](const PostProcessor& p) { EXPECT_EQ(p.format.line_number_max, 4294967295u); }},
      {with_line("[format]", "decimal_places_mm = 255"),
       [](const PostProcessor& p) { EXPECT_EQ(p.format.decimal_places_mm, 255); }},
      {with_line("[capabilities]", "arc_format = \"radius\""),
       [](const PostProcessor& p) { EXPECT_EQ(p.capabilities.arc_format, ArcFormat::Radius); }},
      {with_line("[meta]", "target = { laser = {} }"),
       [](const PostProcessor& p) { EXPECT_EQ(p.meta.target, PostProcessorTarget::Laser); }},
      // Unknown keys and tables are skipped; a misspelt optional command is
      // simply absent.
      {with_line("[commands]", "coolant_flod = \"M8\"\nwhatever = [1, 2]") + "\n[extra]\nx = 1\n",
       [](const PostProcessor& p) { EXPECT_EQ(p.commands.coolant_flood, std::nullopt); }},
      {"top_level = 5\n" + with_line("[meta]", "colour = \"red\""),
       [](const PostProcessor& p) { EXPECT_EQ(p.meta.name, "Mini"); }},
      // A name is taken exactly as written, empty included; arcs off with an
      // arc format is for the validator to judge.
      {replaced(std::string(kMinimal), "name = \"Mini\"", "name = \"  Padded \""),
       [](const PostProcessor& p) { EXPECT_EQ(p.meta.name, "  Padded "); }},
      {replaced(std::string(kMinimal), "name = \"Mini\"", "name = \"\""),
       [](const PostProcessor& p) { EXPECT_EQ(p.meta.name, ""); }},
      {with_line("[capabilities]", "arcs = false\narc_format = \"ijk_absolute\""),
       [](const PostProcessor& p) { EXPECT_FALSE(p.capabilities.arcs); }},
      // An empty laser rewrite table is the same as none.
      {std::string(kMinimal) + "\n[laser_export_rewrite]\n",
       [](const PostProcessor& p) { EXPECT_EQ(p.laser_export_rewrite, LaserExportRewrite{}); }},
      // Sections may stand in any order, and inline.
      {"safety = {}\n" + without_table(std::string(kMinimal), "[safety]"),
       [](const PostProcessor& p) { EXPECT_EQ(p.safety, SafetyLimits{}); }},
      // Comment lines between list elements and a trailing comma.
      {without_table(std::string(kMinimal), "[header]") +
           "\n[header]\nsequence = [\n  # first\n  \"{units}\",\n  \"\",\n]\n",
       [](const PostProcessor& p) {
         EXPECT_EQ(p.header.sequence, (std::vector<std::string>{"{units}", ""}));
       }},
  };
  for (const Case& c : cases) {
    const auto read = read_definition(c.text);
    ASSERT_TRUE(read.ok()) << c.text << "\n" << read.message();
    c.check(*read);
  }
}

#pragma GCC diagnostic pop

TEST(PostProcessorReader, RefusesWithTheFirstFaultOfTheText) {
  struct Case {
    std::string text;
    std::string message;  // the message's last line
  };
  const std::string no_safety = without_table(std::string(kMinimal), "[safety]");
  const Case cases[] = {
      {"", "missing field `meta`"},
      {"# only a comment\n", "missing field `meta`"},
      {no_safety, "missing field `safety`"},
      {without_table(no_safety, "[meta]"), "missing field `meta`"},
      {without_table(std::string(kMinimal), "[capabilities]"), "missing field `capabilities`"},
      {with_line("[safety]", "max_spindle_speed = 24000.5"),
       "invalid type: floating point `24000.5`, expected u32"},
      {with_line("[safety]", "max_spindle_speed = 30000.0"),
       "invalid type: floating point `30000.0`, expected u32"},
      {with_line("[format]", "decimal_places_inch = 300"), "invalid value: integer `300`, expected u8"},
      {with_line("[format]", "decimal_places_mm = 256"), "invalid value: integer `256`, expected u8"},
      {with_line("[format]", "decimal_places_mm = -1"), "invalid value: integer `-1`, expected u8"},
      {with_line("[format]", "line_number_start = -1"), "invalid value: integer `-1`, expected u32"},
      {with_line("[format]", "line_number_max = 4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {with_line("[capabilities]", "arc_format = \"IJK_INCREMENTAL\""),
       "unknown variant `IJK_INCREMENTAL`, expected one of `ijk_absolute`, `ijk_incremental`, `radius`"},
      {with_line("[meta]", "target = \"Cnc\""), "unknown variant `Cnc`, expected one of `cnc`, `laser`, `both`"},
      {with_line("[format]", "comment_style = 1"), "wanted string or table"},
      {with_line("[capabilities]", "arcs = \"yes\""), "invalid type: string \"yes\", expected a boolean"},
      {with_line("[safety]", "max_feed_rate = \"fast\""), "invalid type: string \"fast\", expected f32"},
      // Numbers no float holds would reach programs as inf or nan.
      {with_line("[safety]", "spindle_spinup_seconds = inf"),
       "invalid value: floating point `inf`, expected a finite f32"},
      {with_line("[safety]", "spindle_spinup_seconds = -inf"),
       "invalid value: floating point `-inf`, expected a finite f32"},
      {with_line("[safety]", "spindle_spinup_seconds = nan"),
       "invalid value: floating point `NaN`, expected a finite f32"},
      {with_line("[safety]", "max_feed_rate = 1e39"),
       "invalid value: floating point `1e+39`, expected a finite f32"},
      {with_line("[capabilities]", "max_arc_radius = -4e38"),
       "invalid value: floating point `-4e+38`, expected a finite f32"},
      {with_line("[safety]", "max_feed_rate = 1e400"),
       "Error while parsing floating-point: '1e400' could not be interpreted as a value"},
      {with_line("[commands]", "rapid = 0"), "invalid type: integer `0`, expected a string"},
      {with_line("[commands]", "tool_change_retract = [\"G53 G0 Z0\", 5]"),
       "invalid type: integer `5`, expected a string"},
      {"meta = 5\n" + without_table(std::string(kMinimal), "[meta]"),
       "invalid type: integer `5`, expected struct PostMeta"},
      {without_table(std::string(kMinimal), "[header]") + "\n[header]\n", "missing field `sequence`"},
      // The first missing key in field order: name, vendor, description,
      // file_extensions.
      {"[meta]\nname = \"x\"\ndescription = \"d\"\n", "missing field `vendor`"},
      // A wrong value is noticed before a missing key of the same table ...
      {"[meta]\nname = \"x\"\nfile_extensions = \"gcode\"\n",
       "invalid type: string \"gcode\", expected a sequence"},
      // ... and any fault inside the sections before a missing section.
      {without_table(with_line("[format]", "line_numbers = 1"), "[safety]"),
       "invalid type: integer `1`, expected a boolean"},
      // Faults are found in text order, not in the record's order.
      {"[safety]\nmax_feed_rate = true\n[meta]\nname = 1\n", "invalid type: boolean `true`, expected f32"},
      {"[meta]\nname = 1\n[safety]\nmax_feed_rate = true\n", "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    const auto read = read_definition(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(last_line(read.message()), c.message) << c.text << "\n" << read.message();
  }
}

TEST(PostProcessorReader, MissingSectionsHaveNoPlace) {
  const auto read = read_definition("");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "missing field `meta`");
}

TEST(PostProcessorReader, FaultsShowTheirPlaceInTheText) {
  // A wrong value: marked under the value.
  {
    const auto read = read_definition(with_line("[safety]", "max_feed_rate = \"fast\""));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(),
              "TOML parse error at line 20, column 17\n"
              "   |\n"
              "20 | max_feed_rate = \"fast\"\n"
              "   |                 ^^^^^^\n"
              "invalid type: string \"fast\", expected f32");
  }
  // A missing key: placed at its table.
  {
    const auto read = read_definition("# Mine\n[meta]\nname = \"x\"\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(),
              "TOML parse error at line 2, column 1\n"
              "  |\n"
              "2 | [meta]\n"
              "  | ^^^^^^\n"
              "missing field `vendor`");
  }
}

TEST(PostProcessorReader, SyntaxErrorsGiveTheReadersPosition) {
  // A value that is not TOML.
  {
    const auto read = read_definition("[meta]\nvendor = Built-in\n");
    ASSERT_FALSE(read.ok());
    const std::string& m = read.message();
    EXPECT_EQ(m.rfind("TOML parse error at line 2, column 10\n", 0), 0u) << m;
    EXPECT_NE(m.find("2 | vendor = Built-in\n  |          ^\n"), std::string::npos) << m;
  }
  // A string without its closing quote.
  {
    const auto read = read_definition("[meta]\nname = \"GRBL\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message().rfind("TOML parse error at line 2, column 13\n", 0), 0u) << read.message();
  }
  // A stray "}" where an array element should stand breaks one of the
  // parser's own expectations; it is a syntax fault like any other.
  {
    const auto read = read_definition("[meta]\nfile_extensions = [\"nc\", }]\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message().rfind("TOML parse error at line 2, column 26\n", 0), 0u) << read.message();
  }
  // A key given twice is a syntax fault too.
  {
    const auto read = read_definition("[meta]\nname = \"a\"\nname = \"b\"\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message().rfind("TOML parse error at line 3, column", 0), 0u) << read.message();
  }
  // Columns count characters, not bytes.
  {
    const auto read = read_definition("[meta]\nname = \"é…\" x\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message().rfind("TOML parse error at line 2, column 13\n", 0), 0u) << read.message();
  }
}

// Characters beyond ASCII where the parser skips white space: some of them
// once led toml++ into a point it marks as unreachable.
TEST(PostProcessorReader, CharactersBeyondAsciiWhereWhiteSpaceMayStand) {
  for (const std::string_view c : {"\u00A4", "\u00E9", "\u00B5", "\u0499", "\u3042"}) {
    const auto read = read_definition(c);
    ASSERT_FALSE(read.ok()) << c;
    EXPECT_EQ(read.message(), "TOML parse error at line 1, column 1\n"
                              "  |\n"
                              "1 | " + std::string(c) + "\n"
                              "  | ^\n"
                              "Error while parsing root table: expected keys, tables, whitespace or comments, saw '" +
                                  std::string(c) + "'")
        << c;
  }
  // After a line-ending backslash the parser skips white space inside a
  // string, where such a character is valid text.
  const auto read = read_definition(replaced(std::string(kMinimal), "description = \"Only what is required.\"",
                                             "description = \"\"\"Fr\\\n    \u00E4se \u00B5m\"\"\""));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->meta.description, "Fr\u00E4se \u00B5m");
}

TEST(PostProcessorReader, ReadingTwiceGivesEqualRecords) {
  const std::string text = with_line("[commands]", "tool_change = \"T{tool_number} M6\"");
  const auto first = read_definition(text);
  const auto second = read_definition(text);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, *second);
}

TEST(PostProcessorReader, MalformedInputIsRefusedNotFatal) {
  const std::string cases[] = {
      "[meta]\nname = " + std::string(100000, '['),  // nesting deep enough to exhaust a stack
      "[header]\nsequence = [\n}\",\n]\n",          // once an assertion in the TOML reader
      std::string("[meta]\nname = \"a\0b\"\n", 20),  // a NUL inside a string
      "[meta]\nname = \"\xff\"\n",
      "\xef\xbb\xbf",
  };
  for (const std::string& text : cases) EXPECT_FALSE(read_definition(text).ok()) << text.substr(0, 40);
}

}  // namespace reader_tests
}  // namespace core::gcode::post_processor::reader
