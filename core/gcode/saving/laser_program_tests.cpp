/*
 * Pins down the line and body steps of a laser program one at a time, then the finished text of
 * whole programs, then the scan-offset shift of raster engravings. The step tests run tables of
 * input and expected text, with the row's name or input as failure message, so a broken row can be
 * told from its neighbours. The program tests wrap a short body in a toolpath, pair it with a
 * built-in post-processor, sometimes altered in a local copy, and compare either the full text or
 * a piece of it. The scan-offset tests depend on state set outside the job, which their fixture
 * installs and removes around each test.
 */
#include "core/gcode/saving/laser_program.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/gcode/laser/scan_offset.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace laser_program_tests {

namespace types = post_processor::types;
using project_store::LaserParams;
using project_store::Toolpath;

using testing::builtin_named;
using testing::joined;

// `max_power_value` is the S number that counts as full power in `body`, so it decides how power
// is rescaled: with the default 1000, "S1000" becomes "S255" on a post whose range ends at 255.
Toolpath laser_toolpath(std::string body, std::uint32_t max_power_value = 1000) {
  Toolpath t;
  t.name = "Engrave";
  LaserParams laser;
  laser.max_power_value = max_power_value;
  t.params = laser;
  t.gcode = core_types::SharedText(std::move(body));
  return t;
}

// The job keeps a pointer to `post` and a view of `name`, and copies neither. A post created
// inside the call expression lives only until that expression ends, so such a job has to be used
// right there; a job kept in a variable needs a post that is kept as well.
LaserProgramJob job_for(const types::PostProcessor& post, std::string_view name = "Job") {
  LaserProgramJob job;
  job.post = &post;
  job.job_name = name;
  return job;
}

// The nine lines of a 3 × 2 image engraving, with dynamic power.
const std::string kImageBody = joined({
    "(Image engrave: 3x2 px, size 3.000x2.000)",
    "M4 S0",
    "G0 X0.000 Y0.000 S0 F3000.000",
    "G1 X1.000 S1000 F1000.000",
    "G1 X2.000 S0",
    "G1 X3.000 S1000",
    "G1 X2.000 Y1.000 S0",
    "G1 X1.000 S1000",
    "M5",
});

// --- single lines ----------------------------------------------------------------------------

TEST(LaserLine, M4LaserOnBecomesM3) {
  // The rewrite needs the code at the start of the line, after blanks at most, and an S as the
  // next thing behind it. So "M40 S1", "M004 S5", "G1 M4 S1" and a bare "M4" come back as they
  // are. The code is written as "M3" whatever its spelling, while the indent, the gap and the case
  // of the S survive: "m04s5" gives "M3s5".
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"M4 S1000", "M3 S1000"}, {"m4S255", "M3S255"}, {"  M4 S1", "  M3 S1"}, {"M4  s5", "M3  s5"},
      {"M4", "M4"},             {"M40 S1", "M40 S1"}, {"M04 S1000", "M3 S1000"}, {"M4 P1", "M4 P1"},
      {"G1 M4 S1", "G1 M4 S1"}, {"", ""},       {"m04s5", "M3s5"},    {"M004 S5", "M004 S5"},
      {"M04", "M04"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_laser_line_m4_laser_on_to_m3(c.in), c.out) << c.in;
}

// Only a fraction that is all zeros goes, so "S12.50" keeps its last zero. The minus goes only
// from a zero on an axis or arc-centre word: "X-0.010" and "F-0.000" stay. A lower-case "s10.0" is
// left alone too. The last row shows that a double blank between words survives the splitting.
TEST(LaserBody, NumberTidying) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"S1000.000", "S1000"},   {"S255.", "S255"},       {"X-0.000", "X0.000"},   {"Y-0", "Y0"},
      {"I-0.0", "I0.0"},        {"S12.50", "S12.50"},    {"S.5", "S.5"},          {"S-1.0", "S-1.0"},
      {"X-0.010", "X-0.010"},   {"X-", "X-"},            {"F-0.000", "F-0.000"},  {"s10.0", "s10.0"},
      {"G1  X-0.000 S5.00", "G1  X0.000 S5"},
  };
  // The inputs have no line feed, but the step ends every line with one, hence the "\n" added to
  // the expected text.
  for (const Case& c : cases) EXPECT_EQ(laser_body::tidy_numbers(c.in), std::string(c.out) + "\n") << c.in;
}

// The new power is S / from * to: 333 of 1000 on a scale of 100 is 33.3, with one decimal, and 500
// of 1000 on a scale of 1 is 0.500. A maximum of 0 must not end in a division by zero; there "S1"
// gives the full 255. A word without a number, "Sx", passes through.
TEST(LaserBody, PowerRescaling) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {1000, 1, "S500", "S0.500"},   {1000, 255, "S1000", "S255"},  {1000, 255, "S0", "S0"},
      {1000, 255, "S0.000", "S0"},   {1000, 100, "S333", "S33.3"},  {1000, 0, "S500", "S0"},
      {0, 255, "S1", "S255"},        {1000, 1, "s250", "S0.250"},   {1000, 255, "Sx", "Sx"},
      {1000, 1, "G1 X1.000 S500 F600", "G1 X1.000 S0.500 F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(laser_body::rescale_power(c.in, c.from, c.to), std::string(c.out) + "\n") << c.in << " to " << c.to;
  }
}

TEST(LaserBody, InlineFlag) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"M3 S1000", "M3 I S1000"}, {"M3 S1000 I", "M3 S1000 I"}, {"M05", "M05 I"},     {"m4 s800", "M4 I s800"},
      {"  M5  ", "M5 I"},         {"M3", "M3 I"},               {"M30", "M30"},        {"M3 i S5", "M3 i S5"},
      {"G1 X1 S5", "G1 X1 S5"},   {"M04\tS5", "M04 I S5"},
  };
  for (const Case& c : cases) EXPECT_EQ(laser_body::add_inline_flag(c.in), std::string(c.out) + "\n") << c.in;
}

// --- whole programs --------------------------------------------------------------------------

TEST(LaserBody, LaserSwitchedForBurningMoves) {
  // `dynamic` only picks the code of a laser-on line that gets added, M4 or M3. Laser-on lines the
  // body already has keep theirs, as the row "switched by the body" shows with an M3 under dynamic
  // power.
  struct Case {
    const char* name;
    bool dynamic;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Where the burning move brings its own S, the added line says "S0", so no power is applied
  // before the move starts. Where it relies on an earlier S, the added line has to state that
  // power: after "G1 X1 S5" and a darkened "G0 X2", the move "G1 X3" gets "M3 S5". The closing
  // "M5" goes right behind the last move or laser-on line, hence before an "M8" or "M9" that
  // follows. The number with 401 digits is too large for a double, so its line doesn't count as a
  // move and nothing is added.
  const Case cases[] = {
      {"bare motion",
       false,
       {"G0 X0 Y0 S0 F3000", "G1 X1 S600 F1000", "G1 X2"},
       {"G0 X0 Y0 S0 F3000", "M3 S0", "G1 X1 S600 F1000", "G1 X2", "M5"}},
      {"bare motion with dynamic power",
       true,
       {"G0 X0 Y0 S0 F3000", "G2 X1 Y1 I1 J0 S600 F1000"},
       {"G0 X0 Y0 S0 F3000", "M4 S0", "G2 X1 Y1 I1 J0 S600 F1000", "M5"}},
      {"power set on an earlier line", false, {"G1 S600", "G1 X1 F100"}, {"G1 S600", "M3 S600", "G1 X1 F100", "M5"}},
      {"motion in force", false, {"G1 X1 S0 F100", "X2 S5"}, {"G1 X1 S0 F100", "M3 S0", "X2 S5", "M5"}},
      {"an arc by its centre alone", false, {"G2 I1 S5 F100"}, {"M3 S0", "G2 I1 S5 F100", "M5"}},
      {"off before air assist stops", false, {"M8", "G1 X1 S5 F100", "M9"}, {"M8", "M3 S0", "G1 X1 S5 F100", "M5", "M9"}},
      {"switched off and burning again",
       false,
       {"M3 S0", "G1 X1 S5 F100", "M5", "G1 X2 S5"},
       {"M3 S0", "G1 X1 S5 F100", "M5", "M3 S0", "G1 X2 S5", "M5"}},
      {"switched by the body", true, {"M3 S0", "G1 X1 S5 F100", "M5"}, {"M3 S0", "G1 X1 S5 F100", "M5"}},
      {"switched on the burning line", false, {"M3 G1 X1 S5 F100", "M5"}, {"M3 G1 X1 S5 F100", "M5"}},
      {"nothing burns", false, {"G0 X1 S0", "G1 X2 S0", "G1 X3"}, {"G0 X1 S0", "G1 X2 S0", "G1 X3"}},
      {"a lit rapid is no burning move", false, {"G0 X1 S5"}, {"G0 X1 S5"}},
      {"an axis number beyond a double is no move",
       false,
       {"G1 X1" + std::string(400, '0') + " S5 F100"},
       {"G1 X1" + std::string(400, '0') + " S5 F100"}},
      {"travel at the power in force goes dark",
       false,
       {"G1 X1 S5 F100", "G0 X2", "G1 X3"},
       {"M3 S0", "G1 X1 S5 F100", "M5", "G0 X2", "M3 S5", "G1 X3", "M5"}},
      {"travel at its own power goes dark",
       false,
       {"G1 X1 S5 F100", "G0 X2 S7"},
       {"M3 S0", "G1 X1 S5 F100", "M5", "G0 X2 S7"}},
      {"a rise in Z is travel too", false, {"G1 X1 S5 F100", "G0 Z3"}, {"M3 S0", "G1 X1 S5 F100", "M5", "G0 Z3"}},
      {"travel at no power keeps the laser on",
       false,
       {"G1 X1 S5 F100", "G0 X2 S0", "G1 X3 S5"},
       {"M3 S0", "G1 X1 S5 F100", "G0 X2 S0", "G1 X3 S5", "M5"}},
      {"switched by the body, travel lit",
       false,
       {"M3 S5", "G1 X1 F100", "G0 X2", "G1 X3", "M5"},
       {"M3 S5", "G1 X1 F100", "M5", "G0 X2", "M3 S5", "G1 X3", "M5"}},
      {"left on by the body", true, {"M4 S0", "G1 X1 S5 F100", "M9"}, {"M4 S0", "G1 X1 S5 F100", "M5", "M9"}},
      {"switched on again after the last move",
       false,
       {"G1 X1 S5 F100", "M5", "M3 S0", "M8"},
       {"M3 S0", "G1 X1 S5 F100", "M5", "M3 S0", "M5", "M8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(laser_body::switch_laser_for_burning_moves(joined(c.in), c.dynamic), joined(c.out)) << c.name;
  }
}

TEST(LaserBody, SwitchedBodyHasEveryLineEndedByOneLineFeed) {
  // Once a line is added, the lines before it are written as the rest are,
  // whatever ended them; a body that needs no switching stays as it was.
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  };
  // The last row guards the unchanged case byte for byte: its carriage returns and the absent
  // final line feed both have to survive. In the other rows an added line causes the whole body to
  // be written with plain line feeds.
  const Case cases[] = {
      {"switched on after carriage returns", "G0 X0 S0\r\nG1 X1 S5 F100\r\n",
       "G0 X0 S0\nM3 S0\nG1 X1 S5 F100\nM5\n"},
      {"left on without a closing line feed", "M3 S5\nG1 X1 F100", "M3 S5\nG1 X1 F100\nM5\n"},
      {"switched off before what follows the last move", "M3 S5\r\nG1 X1 F100\r\nM9\r\n",
       "M3 S5\nG1 X1 F100\nM5\nM9\n"},
      {"nothing to switch", "M3 S5\r\nG1 X1 F100\r\nM5", "M3 S5\r\nG1 X1 F100\r\nM5"},
  };
  for (const Case& c : cases) EXPECT_EQ(laser_body::switch_laser_for_burning_moves(c.in, false), c.out) << c.name;
}

// One body through all the steps: the comment goes, "M4 S0" becomes "M3 S0" and then "M3 I S0",
// and S1000 becomes S255. The S0 on the rapid disappears because that power is already in force.
// Header and footer lines don't take the body steps, so the header's "M5" has no flag and the
// footer's "X0.000" keeps its decimals.
TEST(LaserProgram, MarlinTurnsDynamicPowerIntoInlinePower) {
  const Toolpath image = laser_toolpath(kImageBody);
  EXPECT_EQ(format_multiple_laser_toolpaths(std::span(&image, 1), job_for(builtin_named("Marlin Laser"))),
            joined({
                "; Laser job: Job",
                "G17",
                "G21",
                "G90",
                "M5",
                "; Laser ready",
                "M3 I S0",
                "G0 X0 Y0 F3000",
                "G1 X1 S255 F1000",
                "G1 X2 S0",
                "G1 X3 S255",
                "G1 X2 Y1 S0",
                "G1 X1 S255",
                "M5 I",
                "G0 X0.000 Y0.000",
                "M2",
            }));
  // With the machine's own range already 255 the power words are left alone.
  const Toolpath ranged = laser_toolpath("M3 S0\nG1 X1.000 S200 F600.000\n", 255);
  // Had the toolpath kept the default maximum of 1000, S200 would come out as S51 (200 / 1000 *
  // 255).
  const std::string program =
      format_multiple_laser_toolpaths(std::span(&ranged, 1), job_for(builtin_named("Marlin Laser")));
  EXPECT_NE(program.find("\nG1 X1 S200 F600\n"), std::string::npos) << program;
}

// Rescaling writes "S0.500" with three decimals, and compaction has to come after it to make that
// "S0.5".
TEST(LaserProgram, PowerRescaledToTheUnitRangeIsCompacted) {
  const Toolpath t = laser_toolpath("M4 S0\nG1 X1.000 Y0.000 S500 F600.000\nM5\n");
  const std::string program =
      format_multiple_laser_toolpaths(std::span(&t, 1), job_for(builtin_named("Smoothieware Laser")));
  EXPECT_NE(program.find("\nM3 S0\nG1 X1 Y0 S0.5 F600\nM5\n"), std::string::npos) << program;
}

TEST(LaserProgram, DynamicPowerIsMappedToConstantOnlyWhereThePostAsksForIt) {
  // Both spellings of the laser-on code; LinuxCNC maps them, GRBL keeps them.
  for (const char* on : {"M4", "M04"}) {
    const Toolpath t = laser_toolpath(std::string(on) + " S0\nG1 X1.000 Y0.000 S500 F600.000\nM5\n");
    const std::string mapped =
        format_multiple_laser_toolpaths(std::span(&t, 1), job_for(builtin_named("LinuxCNC Laser")));
    // The pattern starts with a blank because another word stands before the code on this post's
    // line; on the GRBL post below, the code opens the line.
    EXPECT_NE(mapped.find(" M3 S0\n"), std::string::npos) << mapped;
    EXPECT_EQ(mapped.find(std::string(on) + " S0"), std::string::npos) << mapped;
    const std::string kept =
        format_multiple_laser_toolpaths(std::span(&t, 1), job_for(builtin_named("GRBL 1.1 Laser")));
    // A kept line keeps its spelling too: "M04" isn't shortened to "M4".
    EXPECT_NE(kept.find(std::string("\n") + on + " S0\n"), std::string::npos) << kept;
  }
}

// The arc starts at X2 Y0 with its centre 2 to the left, so it is a quarter circle of radius 2
// around the origin. It is cut into 13 moves of about 6.92 degrees, the first ending at 2 * cos =
// 1.985 and 2 * sin = 0.241. If the position on the laser-on line were missed, the start would be
// X0 Y0 and the centre X-2, and all these points would differ. Only the first piece carries S255,
// as the power then stays in force.
TEST(LaserProgram, ArcSplitStartsWhereAMappedLaserOnLineLeftTheBeam) {
  // The laser-on line that moves is rewritten to M3 before the motion
  // rewrite, which reads the position from it when it splits the arc that
  // follows into straight moves.
  types::PostProcessor post = builtin_named("Marlin Laser");
  post.capabilities.arcs = false;
  const Toolpath t = laser_toolpath("G1 X0 Y0 S0 F100\nM4 S0 X2 Y0\nG3 X0.000 Y2.000 I-2 J0 S1000\nM5\n");
  const std::string program = format_multiple_laser_toolpaths(std::span(&t, 1), job_for(post));
  EXPECT_NE(program.find("\nG1 X2\nG1 X1.985 Y0.241 S255\nG1 X1.942 Y0.479\n"), std::string::npos) << program;
  EXPECT_NE(program.find("\nG1 X0.241 Y1.985\nG1 X0 Y2\nM5 I\n"), std::string::npos) << program;
}

// The "M5" before the dwell stands where the milling header would start the spindle. The tool word
// "T1" and the dwell stay, while no line with a Z word is left.
TEST(LaserProgram, CncDefinitionKeepsZOutAndTheSpindleOff) {
  const Toolpath t = laser_toolpath("M3 S0\nG1 X1.000 Y2.000 S500 F600.000\nM5\nM9\n");
  EXPECT_EQ(format_multiple_laser_toolpaths(std::span(&t, 1), job_for(builtin_named("GRBL 1.1"))),
            joined({
                "G17",
                "G21",
                "G90",
                "T1",
                "G0 X0.000 Y0.000",
                "M5",
                "G4 P3.0",
                "M3 S0",
                "G1 X1 Y2 S500 F600",
                "M5",
                "M9",
                "G0 X0.000 Y0.000",
                "M2",
            }));
}

// The first number, N10, goes to the line after the program number. At the end, the blank before
// "M30" shows that a number precedes it, without tying the test to which one.
TEST(LaserProgram, ProgramStartAndEndMarkersAreNeverNumbered) {
  // A router post that numbers its lines, used for a laser job.
  const Toolpath t = laser_toolpath("M3 S0\nG1 X1.000 Y2.000 S500 F600.000\nM5\n");
  const std::string program = format_multiple_laser_toolpaths(std::span(&t, 1), job_for(builtin_named("Fanuc")));
  EXPECT_TRUE(program.starts_with("%\nO0001\nN10 (Program: Job)\n")) << program;
  EXPECT_TRUE(program.ends_with(" M30\n%\n")) << program;

  // Each line of an entry that expands to several gets a number of its own.
  types::PostProcessor post = builtin_named("Fanuc");
  post.header.sequence = {"%\nO0002\nG17\nG90", "O0003 G21"};
  post.footer.sequence = {"{program_end}\n%"};
  // The numbers run on from header to footer, and unnumbered lines use none up: G90 has N20 and
  // M30 gets N30. "O0003 G21" goes without a number as a whole line because it begins with a
  // program number.
  EXPECT_EQ(format_multiple_laser_toolpaths({}, job_for(post)),
            joined({"%", "O0002", "N10 G17", "N20 G90", "O0003 G21", "N30 M30", "%"}));
}

TEST(LaserProgram, FooterLeavesOutWhatRepeatsTheLastLine) {
  struct Case {
    const char* name;
    bool line_numbers;
    std::vector<std::string> footer;
    std::vector<std::string> out;
  };
  // The body ends in "M9", so that is the line the first footer entry is compared with. The
  // comparison ignores letter case and the line number, and a line left out uses up no number, so
  // "M2" follows "N50 M9" as N60. Laser-off entries go even though the last line is "M9", not
  // "M5". In the row with "M8" in between, the later "M9" no longer repeats its predecessor and is
  // written.
  const Case cases[] = {
      {"coolant off after M9", false, {"{coolant_off}", "{coolant_off}", "{program_end}"}, {"M8", "M3 S0", "G1 X1 S5 F100", "M5", "M9", "M2"}},
      {"with line numbers",
       true,
       {"{coolant_off}", "{coolant_off}", "{program_end}"},
       {"N10 M8", "N20 M3 S0", "N30 G1 X1 S5 F100", "N40 M5", "N50 M9", "N60 M2"}},
      {"any letter case and the laser off", false, {"m9", "{spindle_off}", "M5", "{program_end}"}, {"M8", "M3 S0", "G1 X1 S5 F100", "M5", "M9", "M2"}},
      {"only the last line counts", false, {"M8", "M9"}, {"M8", "M3 S0", "G1 X1 S5 F100", "M5", "M9", "M8", "M9"}},
      {"no Z and no tool change", false, {"G0 Z{safe_z}", "{tool_change}", "{program_end}"}, {"M8", "M3 S0", "G1 X1 S5 F100", "M5", "M9", "M2"}},
  };
  for (const Case& c : cases) {
    types::PostProcessor post = builtin_named("GRBL 1.1 Laser");
    post.header.sequence.clear();
    post.footer.sequence = c.footer;
    post.format.line_numbers = c.line_numbers;
    const Toolpath t = laser_toolpath("M8\nG1 X1.000 S5 F100.000\nM9\n");
    EXPECT_EQ(format_multiple_laser_toolpaths(std::span(&t, 1), job_for(post)), joined(c.out)) << c.name;
  }
}

// A job name made only of blanks and tabs counts as no name and is shown as "Untitled".
TEST(LaserProgram, NoToolpathsAndBlankJobName) {
  EXPECT_EQ(format_multiple_laser_toolpaths({}, job_for(builtin_named("GRBL 1.1 Laser"), " \t")),
            joined({"(Laser job: Untitled)", "G17", "G21", "G90", "M5", "G0 X0.000 Y0.000", "M2"}));
}

// Neither the dropped comment nor the empty line between the bodies uses up a number, so N40 is
// followed by N50. The second body states S5 and F100 again: what the first one left in force
// isn't relied on to shorten it.
TEST(LaserProgram, TwoBodiesShareTheLineNumbers) {
  types::PostProcessor post = builtin_named("GRBL 1.1 Laser");
  post.header.sequence = {"{units}"};
  post.footer.sequence = {"{program_end}"};
  post.format.line_numbers = true;
  const std::vector<Toolpath> toolpaths = {laser_toolpath("(Pass 1 of 1)\nG1 X1.000 S5 F100.000\n"),
                                           laser_toolpath("G1 X2.000 S5 F100.000\n")};
  const LaserProgram program = format_laser_program(toolpaths, job_for(post)).value();
  EXPECT_EQ(program.text, joined({"N10 G21", "N20 M3 S0", "N30 G1 X1 S5 F100", "N40 M5", "", "N50 M3 S0",
                                   "N60 G1 X2 S5 F100", "N70 M5", "N80 M2"}));
  EXPECT_TRUE(program.nothing_to_engrave.empty());
}

// Positions count from 0 in the list handed in, so the blank body and the one with comments alone
// are 1 and 2.
TEST(LaserProgram, ReportsBodiesWithNothingToEngrave) {
  const std::vector<Toolpath> toolpaths = {laser_toolpath("G1 X1 S5 F100\n"), laser_toolpath(" \n\n"),
                                           laser_toolpath("(Pass 1 of 2)\n(Pass 2 of 2)\n")};
  const LaserProgram program = format_laser_program(toolpaths, job_for(builtin_named("GRBL 1.1 Laser"))).value();
  EXPECT_EQ(program.nothing_to_engrave, (std::vector<std::size_t>{1, 2}));
}

// --- scan offsets ----------------------------------------------------------------------------

class LaserProgramScanOffset : public ::testing::Test {
 protected:
  // Sets an offset of 0.2 for a speed of 6000, the feed that `raster` uses. The table isn't part
  // of the job; formatting picks it up from this current setting.
  void SetUp() override { core::laser::scan_offset::set_current_scan_offset(core::laser::scan_offset::ScanOffsetTable{{{6000, 0.2f}}}); }
  // Without this the table would stay set and shift the raster bodies of tests that run later in
  // the same process.
  void TearDown() override { core::laser::scan_offset::set_current_scan_offset(std::nullopt); }

  static Toolpath raster(core_types::machine::LaserOperation operation, bool crosshatch) {
    // Two lines along X, then two along Y, travelling at no power as an
    // engraving does.
    Toolpath t = laser_toolpath(joined({
        "M3 S0",
        "G0 X0 Y0 F6000",
        "G1 X10 S500",
        "G0 Y1 S0",
        "G1 X0 S500",
        "G0 X5 Y20 S0",
        "G1 Y30 S500",
        "G0 X6 S0",
        "G1 Y20 S500",
        "M5",
    }));
    // `std::get` throws if the parameters are of another kind; `laser_toolpath` has just stored
    // `LaserParams`, so it finds them.
    std::get<LaserParams>(t.params).operation = operation;
    t.laser_raster_crosshatch = crosshatch;
    return t;
  }

  // With header and footer emptied, the returned text is the body alone. `post` is local, but the
  // job that points to it is used up before the function returns.
  static std::string body_of(const Toolpath& t) {
    types::PostProcessor post = builtin_named("GRBL 1.1 Laser");
    post.header.sequence.clear();
    post.footer.sequence.clear();
    return format_multiple_laser_toolpaths(std::span(&t, 1), job_for(post));
  }
};

TEST_F(LaserProgramScanOffset, OnlyRasterEngravingsAreCorrected) {
  // Each line moves by half the offset, 0.1, against its direction: the one from 0 to 10 runs from
  // -0.1 to 9.9, the one back from 10.1 to 0.1. The rapid "G0 Y1" therefore gains an X word, since
  // the two lines no longer meet at the same X. The lines along Y stay put without crosshatch.
  const core_types::machine::RasterEngrave along_x{0.1f, 0.0f};
  EXPECT_EQ(body_of(raster(along_x, false)),
            joined({"M3 S0", "G0 X-0.1 Y0 F6000", "G1 X9.9 S500", "G0 X10.1 Y1 S0", "G1 X0.1 S500", "G0 X5 Y20 S0",
                    "G1 Y30 S500", "G0 X6 S0", "G1 Y20 S500", "M5"}));
  // With crosshatch the lines along Y shift by the same rule: up from 19.9 to 29.9, down from 30.1
  // to 20.1.
  EXPECT_EQ(body_of(raster(along_x, true)),
            joined({"M3 S0", "G0 X-0.1 Y0 F6000", "G1 X9.9 S500", "G0 X10.1 Y1 S0", "G1 X0.1 S500", "G0 X5 Y19.9 S0",
                    "G1 Y29.9 S500", "G0 X6 Y30.1 S0", "G1 Y20.1 S500", "M5"}));
  // The crosshatch flag is set here on purpose: the operation decides, and a vector engraving
  // keeps its coordinates whatever the flag says.
  EXPECT_EQ(body_of(raster(core_types::machine::VectorEngrave{}, true)),
            joined({"M3 S0", "G0 X0 Y0 F6000", "G1 X10 S500", "G0 Y1 S0", "G1 X0 S500", "G0 X5 Y20 S0", "G1 Y30 S500",
                    "G0 X6 S0", "G1 Y20 S500", "M5"}));
}

}  // namespace laser_program_tests
}  // namespace core::gcode::format_toolpaths_for_saving
