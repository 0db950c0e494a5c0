/*
 * Checks that the validator words its findings exactly and lists them in a fixed order. Most tests
 * start from PostProcessor::grbl_default(), which yields no findings of its own, change part of it
 * and run validate(). The complete error and warning lists are then compared as text, so an extra
 * finding fails a test just as a missing one does. The built-in definitions go through the reader
 * first, and extract_template_vars is also tested directly.
 */
#include "core/gcode/post_processor/validator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"

namespace core::gcode::post_processor::validator {
namespace validator_tests {

using types::ArcFormat;
using types::PostProcessor;

// Turns the errors into their sentences, in order, so that one comparison covers kind, field and
// wording, and a failure prints readable text.
std::vector<std::string> error_texts(const ValidationResult& result) {
  std::vector<std::string> texts;
  for (const auto& e : result.errors) texts.push_back(e.text());
  return texts;
}

// Warnings sit in a list of their own, so these tests fix the order within each list but not
// between errors and warnings.
std::vector<std::string> warning_texts(const ValidationResult& result) {
  std::vector<std::string> texts;
  for (const auto& w : result.warnings) texts.push_back(w.text());
  return texts;
}

using Texts = std::vector<std::string>;

// Each built-in must be readable and free of errors. A warning is accepted only when it is the
// single one about coolant_flood.
TEST(PostProcessorValidator, BuiltinsHaveNoErrorsAndFourCoolantWarnings) {
  std::vector<std::string> warned;
  for (const auto& entry : builtin::definitions()) {
    const auto read = reader::read_definition(entry.text);
    // The ASSERT ends the test before *read is used on a failed read.
    ASSERT_TRUE(read.ok()) << entry.name;
    const ValidationResult result = validate(*read);
    EXPECT_EQ(error_texts(result), Texts{}) << entry.name;
    if (!result.warnings.empty()) {
      EXPECT_EQ(warning_texts(result), Texts{"Optional command not specified: coolant_flood"}) << entry.name;
      warned.emplace_back(entry.name);
    }
  }
  // Names are collected in the order of definitions(), so adding, removing or reordering a
  // built-in without flood coolant changes this list.
  EXPECT_EQ(warned, (Texts{"Marlin CNC", "Marlin CNC (keep work zero)", "Smoothieware", "Shopbot"}));
}

TEST(PostProcessorValidator, UnknownTemplateVariablesNameTheirPlace) {
  PostProcessor post = PostProcessor::grbl_default();
  // Entries 1 and 2 use known names, "{}" holds no name and "X{start_x" never closes, so only
  // entries 4 and 6 are reported, under zero-based labels. "{ safe_z}" is unknown because the
  // blank counts as part of the name.
  post.header.sequence = {"%", "{units}", "{seconds}", "{}", "G0 Z{safe_height}", "X{start_x", "{ safe_z}"};
  // The first line gives two warnings under the same label. The second is for "a{b", since an
  // inner brace does not start a new name.
  post.footer.sequence = {"{Program_end} {a{b}", "M2"};
  post.commands.spindle_cw = "M3 S{rpm}";
  // {speed} is a known name and stays quiet, unlike {rpm} in the command before it.
  post.commands.spindle_ccw = "M4 S{speed}";
  post.commands.dwell = "G4 P{secs}";
  // The commands are checked before the header, and the header before the footer.
  EXPECT_EQ(warning_texts(validate(post)), (Texts{
                                               "Unknown template variable 'rpm' in 'spindle_cw'",
                                               "Unknown template variable 'secs' in 'dwell'",
                                               "Unknown template variable 'safe_height' in 'header[4]'",
                                               "Unknown template variable ' safe_z' in 'header[6]'",
                                               "Unknown template variable 'Program_end' in 'footer[0]'",
                                               "Unknown template variable 'a{b' in 'footer[0]'",
                                           }));
}

TEST(PostProcessorValidator, ExtractTemplateVars) {
  // In "{a{b}c}" the name ends at the first closing brace, giving "a{b"; the remaining "c}" has no
  // opening brace and adds nothing. A closing brace ahead of the first opening one is skipped in
  // the same way.
  const struct {
    const char* text;
    Texts expected;
  } cases[] = {
      {"", {}},
      {"G0 Z{safe_z} X{a}{a}", {"safe_z", "a", "a"}},
      {"{}{x}", {"x"}},
      {"{a{b}c}", {"a{b"}},
      {"{x} {open", {"x"}},
      {"}{y}", {"y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_template_vars(c.text), c.expected) << c.text;
}

// Each row breaks one thing in an otherwise clean definition.
TEST(PostProcessorValidator, EachCheckAlone) {
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas in the rows capture nothing; a row
    // that needs outside state would not compile here.
    void (*change)(PostProcessor&);
    Texts errors;
    Texts warnings;
  } cases[] = {
      {"clean", [](PostProcessor&) {}, {}, {}},
      {"blank name", [](PostProcessor& p) { p.meta.name = " \t"; }, {"Missing required field: meta.name"}, {}},
      {"empty vendor", [](PostProcessor& p) { p.meta.vendor = ""; }, {"Missing required field: meta.vendor"}, {}},
      {"no extensions",
       [](PostProcessor& p) { p.meta.file_extensions.clear(); },
       {"At least one file extension must be specified"},
       {}},
      {"9-byte description",
       [](PostProcessor& p) { p.meta.description = "123456789"; },
       {},
       {"Description is empty or very short"}},
      {"10-byte description", [](PostProcessor& p) { p.meta.description = "1234567890"; }, {}, {}},
      {"10 blanks as description", [](PostProcessor& p) { p.meta.description = "          "; }, {}, {}},
      {"no version", [](PostProcessor& p) { p.meta.version.reset(); }, {}, {"No version number specified"}},
      {"radius arcs",
       [](PostProcessor& p) { p.capabilities.arc_format = ArcFormat::Radius; },
       {},
       {"Arc format Radius may not be widely supported"}},
      {"arcs off, default format", [](PostProcessor& p) { p.capabilities.arcs = false; }, {}, {}},
      {"arcs off, absolute format",
       [](PostProcessor& p) {
         // It takes both settings to draw the warning: the row before shows that switching arcs
         // off alone is accepted.
         p.capabilities.arcs = false;
         p.capabilities.arc_format = ArcFormat::IjkAbsolute;
       },
       {},
       {"Inconsistent capabilities: Arc format specified but arcs are disabled"}},
      {"cutter compensation alone",
       [](PostProcessor& p) { p.capabilities.cutter_compensation = true; },
       {},
       {"Inconsistent capabilities: Cutter compensation enabled without work offsets"}},
      {"7 decimals",
       [](PostProcessor& p) {
         // One row covers both sides of the limit: 7 places are warned about for mm, while 6
         // places for inch pass.
         p.format.decimal_places_mm = 7;
         p.format.decimal_places_inch = 6;
       },
       {},
       {"Inconsistent capabilities: Unusual decimal places for mm: 7"}},
      {"inch decimals",
       [](PostProcessor& p) { p.format.decimal_places_inch = 255; },
       {},
       {"Inconsistent capabilities: Unusual decimal places for inch: 255"}},
      {"increment 0 numbered",
       [](PostProcessor& p) {
         // The increment matters only while lines are numbered. With numbering left off, the same
         // zero gives no finding, as the next row shows.
         p.format.line_numbers = true;
         p.format.line_number_increment = 0;
       },
       {"Invalid command template for 'line_number_increment': Line number increment cannot be zero"},
       {}},
      {"increment 0 unnumbered", [](PostProcessor& p) { p.format.line_number_increment = 0; }, {}, {}},
      {"required commands",
       [](PostProcessor& p) {
         // The fields are cleared in a different order from the expected errors, which follow the
         // validator's own sequence. The single blank in rapid counts as missing, just like an
         // empty string.
         p.commands.absolute = "";
         p.commands.rapid = " ";
         p.commands.spindle_off = "";
       },
       {"Missing required field: commands.rapid", "Missing required field: commands.spindle_off",
        "Missing required field: commands.absolute"},
       {}},
      {"arc commands",
       [](PostProcessor& p) {
         // With arcs enabled, each direction needs its own command and is reported separately.
         p.commands.arc_cw = "";
         p.commands.arc_ccw = "";
       },
       {"Missing required field: commands.arc_cw (arcs enabled)",
        "Missing required field: commands.arc_ccw (arcs enabled)"},
       {}},
      {"arc commands, arcs off",
       [](PostProcessor& p) {
         // Without arcs the empty arc command is no error, so the requirement depends on the
         // capability.
         p.capabilities.arcs = false;
         p.commands.arc_cw = "";
       },
       {},
       {}},
      {"no coolant",
       [](PostProcessor& p) {
         // With both commands gone, only the missing flood command is reported. A missing
         // coolant_off counts only when coolant_flood is present, as in the next row.
         p.commands.coolant_flood.reset();
         p.commands.coolant_off.reset();
       },
       {},
       {"Optional command not specified: coolant_flood"}},
      {"flood without off",
       [](PostProcessor& p) { p.commands.coolant_off.reset(); },
       {},
       {"Inconsistent capabilities: coolant_flood specified but coolant_off is missing"}},
      {"no mist", [](PostProcessor& p) { p.commands.coolant_mist.reset(); }, {}, {}},
      {"empty sequences",
       [](PostProcessor& p) {
         p.header.sequence.clear();
         p.footer.sequence.clear();
       },
       {"Header sequence cannot be empty", "Footer sequence cannot be empty"},
       {}},
      {"no limits",
       [](PostProcessor& p) {
         // Limits are optional, so their absence gives warnings and leaves the error list empty.
         p.safety.max_feed_rate.reset();
         p.safety.max_spindle_speed.reset();
       },
       {},
       {"No maximum feed rate limit specified", "No maximum spindle speed limit specified"}},
      {"unchecked commands",
       [](PostProcessor& p) {
         // Unknown variables in these three commands give no finding, whereas the spindle and
         // dwell commands do report theirs.
         p.commands.program_end = "{nope}";
         p.commands.tool_change = "{nope}";
         p.commands.linear = "G1 {nope}";
       },
       {},
       {}},
  };
  for (const auto& c : cases) {
    // A fresh definition for each row keeps one row's change from reaching the next.
    PostProcessor post = PostProcessor::grbl_default();
    c.change(post);
    const ValidationResult result = validate(post);
    EXPECT_EQ(error_texts(result), c.errors) << c.what;
    EXPECT_EQ(warning_texts(result), c.warnings) << c.what;
  }
}

TEST(PostProcessorValidator, FindingsKeepTheOrderOfTheChecks) {
  // Several findings at once show the sequence: the meta fields, then the commands, the header and
  // footer, and last the safety limits. The default commands add no finding beyond the cleared
  // rapid.
  PostProcessor post;  // a [commands] of defaults, nothing else
  post.commands.rapid.clear();
  post.header.sequence = {"{x}"};
  const ValidationResult result = validate(post);
  EXPECT_EQ(error_texts(result), (Texts{"Missing required field: meta.name", "Missing required field: meta.vendor",
                                        "At least one file extension must be specified",
                                        "Missing required field: commands.rapid", "Footer sequence cannot be empty"}));
  // The unknown header variable sits between the meta warnings and the limit warnings, because the
  // sequences are checked between those two groups.
  EXPECT_EQ(warning_texts(result),
            (Texts{"Description is empty or very short", "No version number specified",
                   "Unknown template variable 'x' in 'header[0]'", "No maximum feed rate limit specified",
                   "No maximum spindle speed limit specified"}));
}

}  // namespace validator_tests
}  // namespace core::gcode::post_processor::validator
