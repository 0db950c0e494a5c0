/*
 * Parses the embedded definition texts and pins what comes out: names and order, agreement with
 * the coded GRBL default, values common to whole families, and details of single controllers. The
 * first test walks the table by index and establishes the names by which read_builtin finds
 * entries for the other tests. No state is shared, since each lookup parses its text afresh, so a
 * test may alter its copy freely. An edit to a text that changes a pinned value needs the same
 * change here.
 */
#include "core/gcode/post_processor/builtin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gcode/post_processor/reader.hpp"

namespace core::gcode::post_processor::builtin {
namespace builtin_tests {

using namespace types;

// A failed lookup or read is recorded without stopping the test, and the caller goes on with a
// default-constructed PostProcessor. Later mismatches may then only follow from that, so the first
// failure is the one to look at. GoogleTest's ASSERT macros cannot be used here because they need
// a function that returns void.
PostProcessor read_builtin(std::string_view name) {
  for (const auto& entry : definitions()) {
    if (entry.name == name) {
      auto read = reader::read_definition(entry.text);
      EXPECT_TRUE(read.ok()) << name << ": " << read.message();
      return read.ok() ? *read : PostProcessor{};
    }
  }
  ADD_FAILURE() << "no built-in " << name;
  return {};
}

// Compares whole lines: a longer line that merely includes the wanted text does not count.
bool contains(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PostProcessorBuiltin, AllThirtyReadUnderTheirTableNamesInTableOrder) {
  const std::vector<std::string_view> expected = {
      "GRBL 1.1",       "LinuxCNC",          "Marlin CNC",     "Marlin CNC (keep work zero)",
      "grblHAL",        "FluidNC",           "Carbide Motion", "Smoothieware",
      "TinyG",          "Buildbotics",       "OpenBuilds BlackBox", "Shopbot",
      "DDCSV",          "PlanetCNC TNG",     "Mach3",          "Mach4",
      "UCCNC",          "PathPilot",         "EdingCNC",       "WinCNC",
      "Centroid Acorn", "Fanuc",             "Haas",           "Siemens Sinumerik",
      "GRBL 1.1 Laser", "Marlin Laser",      "LinuxCNC Laser", "Smoothieware Laser",
      "FluidNC Laser",  "grblHAL Laser",
  };
  // Has to be fatal, because the loop indexes definitions() up to expected.size() and would run
  // past the end of a shorter table.
  ASSERT_EQ(definitions().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& entry = definitions()[i];
    EXPECT_EQ(entry.name, expected[i]);
    EXPECT_TRUE(is_builtin_name(expected[i]));
    // Reports a text lost by the build under its table name, before the reader can fail on it with
    // a less direct message.
    ASSERT_FALSE(entry.text.empty()) << entry.name;
    const auto read = reader::read_definition(entry.text);
    ASSERT_TRUE(read.ok()) << entry.name << ": " << read.message();
    // The name stands twice, in the table and in the text's [meta], and nothing but this check
    // ties the two together here.
    EXPECT_EQ(read->meta.name, entry.name);
  }
  // A change of case or a trailing space already makes a different name.
  EXPECT_FALSE(is_builtin_name("grbl 1.1"));
  EXPECT_FALSE(is_builtin_name("GRBL 1.1 "));
}

TEST(PostProcessorBuiltin, GrblTextMatchesTheCodedDefaultButForItsDescription) {
  PostProcessor from_text = read_builtin("GRBL 1.1");
  const PostProcessor coded = PostProcessor::grbl_default();
  EXPECT_NE(from_text.meta.description, coded.meta.description);
  // rfind with position 0 can match only at the start, so this is a "starts with" test. Together
  // with the line above it says that the text's description is the coded one with something added.
  EXPECT_EQ(from_text.meta.description.rfind(coded.meta.description, 0), 0u);
  // Evening out the one permitted difference lets a single comparison of the whole struct cover
  // the rest.
  from_text.meta.description = coded.meta.description;
  EXPECT_EQ(from_text, coded);
}

// Facts shared by whole families, which copy-and-paste slips in the texts
// would break.
TEST(PostProcessorBuiltin, FamiliesKeepTheirCommonValues) {
  for (const auto& entry : definitions()) {
    const PostProcessor p = read_builtin(entry.name);
    SCOPED_TRACE(std::string(entry.name));
    const bool laser = p.meta.target == PostProcessorTarget::Laser;
    EXPECT_EQ(p.meta.vendor, "Built-in");
    EXPECT_EQ(p.meta.version, "1.0");
    EXPECT_TRUE(p.capabilities.arcs);
    EXPECT_EQ(p.capabilities.arc_format, ArcFormat::IjkIncremental);
    EXPECT_TRUE(p.format.coordinate_spacing);
    EXPECT_EQ(p.format.line_number_max, 99999u);
    EXPECT_EQ(p.safety.require_safe_z_before_rapid, !laser);
    EXPECT_EQ(p.safety.warn_plunge_without_spindle, !laser);
    // Without feed decimals the formatter falls back to the decimals of the job's unit, so lasers
    // write feeds as precisely as lengths, while the others write one decimal, as in F1500.0.
    EXPECT_EQ(p.format.feed_decimals, laser ? std::nullopt : std::optional<std::uint8_t>(1));
    if (laser) {
      // No Z moves, no tool changes, no spin-up wait.
      for (const auto* sequence : {&p.header.sequence, &p.footer.sequence}) {
        // Looks for a capital Z anywhere in the line, so even a comment in a laser header or
        // footer must do without one.
        for (const auto& line : *sequence) EXPECT_EQ(line.find('Z'), std::string::npos) << line;
      }
      EXPECT_EQ(p.commands.tool_change, std::nullopt);
      // At 0 spindle_dwell_command gives none, and "{spindle_dwell}" expands to nothing.
      EXPECT_EQ(p.safety.spindle_spinup_seconds, 0.0f);
    } else {
      EXPECT_EQ(p.meta.target, PostProcessorTarget::Cnc);
      EXPECT_GT(p.safety.spindle_spinup_seconds, 0.0f);
    }
    // A header that names its post-processor names this one.
    for (const auto& line : p.header.sequence) {
      const std::size_t at = line.find("Post-processor: ");
      if (at == std::string::npos) continue;
      // 16 is the length of "Post-processor: ". In "(Post-processor: Marlin CNC (keep work zero))"
      // only the last parenthesis closes the comment, so one is dropped and the name keeps its
      // own. On a line that does not open with "(" nothing is dropped.
      std::string named = line.substr(at + 16);
      if (line.front() == '(' && !named.empty() && named.back() == ')') named.pop_back();
      EXPECT_EQ(named, entry.name);
    }
  }
}

TEST(PostProcessorBuiltin, ControllerSpecificValues) {
  const PostProcessor fanuc = read_builtin("Fanuc");
  // Guards the fixed indexes below.
  ASSERT_GE(fanuc.header.sequence.size(), 5u);
  EXPECT_EQ(fanuc.header.sequence[0], "%");
  EXPECT_EQ(fanuc.header.sequence[1], "O0001");
  EXPECT_EQ(fanuc.header.sequence[2], "(Program: {name})");
  EXPECT_EQ(fanuc.footer.sequence.back(), "%");
  EXPECT_EQ(fanuc.commands.dwell, "G4 X{seconds}");
  // In incremental mode G28 Z0 goes home by way of a zero move, so straight from where the tool
  // is; G90 then restores absolute coordinates for what follows.
  EXPECT_EQ(fanuc.commands.tool_change_retract, (std::vector<std::string>{"G91 G28 Z0", "G90"}));
  EXPECT_EQ(read_builtin("Haas").header.sequence[1], "O00001");

  // G92 makes the current position the work zero, which is the very thing the second Marlin
  // definition must not do.
  EXPECT_TRUE(contains(read_builtin("Marlin CNC").header.sequence, "G92 X0 Y0 Z0"));
  EXPECT_FALSE(contains(read_builtin("Marlin CNC (keep work zero)").header.sequence, "G92 X0 Y0 Z0"));

  const PostProcessor sinumerik = read_builtin("Siemens Sinumerik");
  // Sinumerik selects units with G71 and G70, where the GRBL default has G21 for millimetres.
  EXPECT_EQ(sinumerik.commands.units_mm, "G71");
  EXPECT_EQ(sinumerik.commands.units_inch, "G70");
  EXPECT_EQ(sinumerik.format.comment_style, CommentStyle::Semicolon);

  const PostProcessor ddcsv = read_builtin("DDCSV");
  EXPECT_EQ(ddcsv.commands.coolant_flood, "M8");
  EXPECT_EQ(ddcsv.commands.coolant_mist, std::nullopt);
  EXPECT_EQ(ddcsv.commands.coolant_off, "M9");

  EXPECT_EQ(read_builtin("Carbide Motion").commands.tool_change, "M6 T{tool_number}");
  EXPECT_EQ(read_builtin("PathPilot").commands.tool_change_retract,
            (std::vector<std::string>{"G53 G0 Z0", "G30"}));

  const PostProcessor marlin_laser = read_builtin("Marlin Laser");
  EXPECT_FALSE(marlin_laser.format.modal_groups);
  EXPECT_EQ(marlin_laser.capabilities.max_arc_radius, std::nullopt);
  EXPECT_EQ(marlin_laser.laser_export_rewrite, (LaserExportRewrite{true, true, 255u}));

  const PostProcessor linuxcnc_laser = read_builtin("LinuxCNC Laser");
  EXPECT_EQ(linuxcnc_laser.format.decimal_places_mm, 4);
  EXPECT_EQ(linuxcnc_laser.format.decimal_places_inch, 5);
  EXPECT_TRUE(linuxcnc_laser.format.line_numbers);
  EXPECT_EQ(linuxcnc_laser.laser_export_rewrite, (LaserExportRewrite{true, false, std::nullopt}));
  // The search goes by bytes, so the description must hold the single ellipsis character, not
  // three dots. The en dash in the Smoothieware check below is matched the same way.
  EXPECT_NE(linuxcnc_laser.meta.description.find("M4 S\u2026 laser-on to M3 S\u2026"), std::string::npos);

  const PostProcessor smoothie_laser = read_builtin("Smoothieware Laser");
  EXPECT_EQ(smoothie_laser.laser_export_rewrite, (LaserExportRewrite{true, false, 1u}));
  EXPECT_NE(smoothie_laser.meta.description.find("0\u20131 (S0.500 = 50%)"), std::string::npos);

  // Only the three that need it rewrite laser commands.
  EXPECT_EQ(read_builtin("GRBL 1.1 Laser").laser_export_rewrite, LaserExportRewrite{});
}

}  // namespace builtin_tests
}  // namespace core::gcode::post_processor::builtin
