/*
 * Builds laser toolpaths from stored body text or from an image, saves them alone or combined, and
 * compares the resulting program line by line. The helpers supply a job, a toolpath and the header
 * and footer lines that the "GRBL 1.1 Laser" definition puts around a body, so a test spells out
 * just the body it expects. The last test judges behaviour instead of text: laser_use walks a
 * saved program block by block, keeping motion mode, power and laser state, and reports moves that
 * burn dark, rapids that run lit and a laser left on at the end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace format_toolpaths_for_saving_laser_tests {

namespace types = post_processor::types;
using drawing::Shape;
using project_store::LaserParams;
using project_store::Toolpath;

using testing::builtin_named;
using testing::joined;

// The job holds a pointer to `post`, so the definition has to outlive the job. Safe Z is 5 and the
// job name is the "Job" that the expected header line repeats.
ExportJob job_for(const std::vector<Shape>& shapes, const types::PostProcessor& post) {
  ExportJob job;
  job.shapes = shapes;
  job.post = &post;
  job.job_name = "Job";
  job.safe_z = 5.0f;
  return job;
}

// The body is stored as given. Leaving `shapes` out gives a toolpath with no shape on the sheet,
// which is one of the cases that yields no program.
Toolpath laser_toolpath(std::string name, std::string body, std::vector<std::uint64_t> shapes = {}) {
  Toolpath t;
  t.name = std::move(name);
  LaserParams laser;
  laser.power = 100.0f;
  laser.max_power_value = 1000;
  laser.cut_speed = 1000.0f;
  laser.travel_speed = 3000.0f;
  laser.passes = 1;
  t.params = laser;
  t.gcode = core_types::SharedText(std::move(body));
  t.shape_indices = std::move(shapes);
  return t;
}

// A 3 × 2 engraving over (0, 0)–(3, 2): bottom row black, white, black; top
// row white, black, white.
const std::string kEngraving = joined({
    "(Image engrave: 3x2 px, size 3.000x2.000)",
    "M3 S0",
    "G0 X0.000 Y0.000 S0 F3000.000",
    "G1 X1.000 S1000 F1000.000",
    "G1 X2.000 S0",
    "G1 X3.000 S1000",
    "G1 X2.000 Y1.000 S0",
    "G1 X1.000 S1000",
    "M5",
});

// The header ends with M5, so the laser is off before the first body line. The zeros in the
// footer's "X0.000" stay as written, unlike the coordinates of a body, which come out shortened.
const std::vector<std::string> kLaserHeader = {"(Laser job: Job)", "G17", "G21", "G90", "M5"};
const std::vector<std::string> kLaserFooter = {"G0 X0.000 Y0.000", "M2"};

// An empty `body` gives the header followed directly by the footer, which is what a toolpath with
// a shape but no cuts is saved as.
std::vector<std::string> program_lines(std::vector<std::string> body) {
  std::vector<std::string> lines = kLaserHeader;
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), kLaserFooter.begin(), kLaserFooter.end());
  return lines;
}

TEST(SavedLaserProgram, StoredEngravingOnGrblLaser) {
  const std::vector<Shape> shapes = {Shape("square", 0, drawing::Circle{1, 1, 1})};
  const auto result =
      export_single_toolpath(laser_toolpath("Photo", kEngraving, {0}), job_for(shapes, builtin_named("GRBL 1.1 Laser")));
  // The stored body is thinned on its way out. The size comment is gone, X1.000 becomes X1, and
  // the S0 of the first rapid is dropped because M3 S0 has already set that power. "G1 X2.000 S0"
  // becomes "X2 S0", since G1 and F1000 are still in force from the line before.
  EXPECT_EQ(result.gcode, joined({"(Laser job: Job)", "G17", "G21", "G90", "M5", "M3 S0", "G0 X0 Y0 F3000",
                                  "G1 X1 S1000 F1000", "X2 S0", "X3 S1000", "X2 Y1 S0", "X1 S1000", "M5",
                                  "G0 X0.000 Y0.000", "M2"}));
  EXPECT_TRUE(result.issues.empty());
  EXPECT_TRUE(result.warnings.empty());
}

TEST(SavedLaserProgram, NothingToEngrave) {
  const std::vector<Shape> shapes = {Shape("circle", 0, drawing::Circle{1, 1, 1})};
  const ExportJob job = job_for(shapes, builtin_named("GRBL 1.1 Laser"));
  const std::vector<std::string> issue = {"Toolpath \"Blank\" has nothing to engrave."};

  // The sheet holds one shape, so index 4 points past its end and has to count the same as having
  // no index. Both give an empty program as well as the issue.
  for (const std::vector<std::uint64_t>& indices : {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{4}}) {
    const auto alone = export_single_toolpath(laser_toolpath("Blank", " \n", indices), job);
    EXPECT_EQ(alone.gcode, "");
    EXPECT_EQ(alone.issues, issue);
  }

  // With a shape on the sheet the header and footer are still written around the empty body, but
  // the issue is reported all the same.
  const auto with_shape = export_single_toolpath(laser_toolpath("Blank", "", {0}), job);
  EXPECT_EQ(with_shape.gcode, joined(program_lines({})));
  EXPECT_EQ(with_shape.issues, issue);

  // The second body is a lone comment line, which cuts nothing and so counts as empty. The
  // trailing blank line in the expected text is the separator between two bodies, kept although
  // nothing follows it.
  const std::vector<Toolpath> both = {laser_toolpath("Lines", "G1 X1 S5 F100\n", {0}),
                                      laser_toolpath("Blank", "(Pass 1 of 1)\n", {0})};
  const auto combined = export_multiple_toolpaths(both, job);
  EXPECT_EQ(combined.gcode, joined(program_lines({"M3 S0", "G1 X1 S5 F100", "M5", ""})));
  EXPECT_EQ(combined.issues, issue);

  // Problems of the job come first and stay.
  types::PostProcessor broken = builtin_named("GRBL 1.1 Laser");
  // Without footer lines the definition fails its own check, which gives an issue starting with
  // "Post-processor: ".
  broken.footer.sequence.clear();
  const auto checked = format_single_toolpath_with_post_processor_export(laser_toolpath("Blank", ""),
                                                                         job_for(shapes, broken));
  // A wrong count stops the test here, because the next lines index both entries.
  ASSERT_EQ(checked.issues.size(), 2u);
  EXPECT_TRUE(checked.issues[0].starts_with("Post-processor: ")) << checked.issues[0];
  EXPECT_EQ(checked.issues[1], issue[0]);
}

TEST(SavedLaserProgram, CombinedToolpathsInCutOrder) {
  const std::vector<Shape> shapes = {Shape("circle", 0, drawing::Circle{1, 1, 1})};
  // The names run against the cut order, so a program sorted by name would put X1 before X2 and
  // fail.
  const std::vector<Toolpath> toolpaths = {laser_toolpath("Second", "G1 X2.000 S5 F100.000\n", {0}),
                                           laser_toolpath("First", "G1 X1.000 S5 F100.000\n", {0})};
  const auto result =
      format_multiple_toolpaths_with_post_processor_export(toolpaths, job_for(shapes, builtin_named("GRBL 1.1 Laser")));
  // Neither stored body switches the laser, so each gets its own M3 S0 and M5. G1, S5 and F100 are
  // written again in the second body: thinning starts afresh there and does not rely on the words
  // of the first.
  EXPECT_EQ(result.gcode,
            joined(program_lines({"M3 S0", "G1 X2 S5 F100", "M5", "", "M3 S0", "G1 X1 S5 F100", "M5"})));
  EXPECT_TRUE(result.issues.empty());
}

TEST(SavedLaserProgram, ImageFollowsItsShapeInTheDrawing) {
  // The stored move to X99 must not show up in the result; it would mean that the old body was
  // saved instead of one made from the image.
  Toolpath photo = laser_toolpath("Photo", "G1 X99 S5 F100\n", {0});
  std::get<LaserParams>(photo.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  // The first three values are burned along Y 20 from X 10 to X 13: 0 is black and gives S1000,
  // 255 is white and gives S0. The next row runs back along Y 21: white to X 12, black to X 11,
  // and the white pixel at its end needs no move.
  photo.laser_raster_image = project_store::PersistedLaserLuma(3, 2, {0, 255, 0, 255, 0, 255});
  photo.laser_raster_world_bounds = std::array<float, 4>{0, 0, 3, 2};  // where the image was before it moved
  photo.laser_image_white_threshold = 0.0f;
  // The shape starts at (10, 20) and is 3 by 2, so the image belongs at X 10 to 13 and Y 20 to 22,
  // not at the stored bounds of 0 to 3 and 0 to 2.
  const std::vector<Shape> shapes = {Shape("photo", 0, drawing::RasterImage{10, 20, 3, 2})};
  const ExportJob job = job_for(shapes, builtin_named("GRBL 1.1 Laser"));
  const std::vector<std::string> body = {"M3 S0",          "G0 X10 Y20 F3000", "G1 X11 S1000 F1000",
                                         "X12 S0",         "X13 S1000",        "X12 Y21 S0",
                                         "X11 S1000",      "M5"};
  EXPECT_EQ(export_single_toolpath(photo, job).gcode, joined(program_lines(body)));
  // A list of one has to give the same program as the single export, with the image moved there
  // too.
  EXPECT_EQ(export_multiple_toolpaths(std::span(&photo, 1), job).gcode, joined(program_lines(body)));
}

// What a controller running the program would do with its laser, line by
// line: the lines of moves that would burn with the laser switched off, and
// of rapids that would run with it switched on at a power above 0.
struct LaserUse {
  // Counts powered feed moves whether lit or dark, so that a test can demand some cutting; a
  // program with no cuts would otherwise pass the other checks.
  std::size_t burns = 0;
  std::vector<std::size_t> dark_burns;
  std::vector<std::size_t> lit_rapids;
  bool on_at_end = false;
};

LaserUse laser_use(std::string_view program) {
  LaserUse use;
  // Empty until the first G0 to G3. A block with coordinates before that is counted neither as a
  // burn nor as a rapid.
  std::optional<double> motion;
  double power = 0.0;
  bool on = false;
  for (const program_reader::Block& block : program_reader::read_program(program)) {
    bool axis = false;
    // M5 is held back until the block's move has been judged, while M3 and M4 act at once. A block
    // that both moves and carries M5 is therefore judged with the laser still as it was.
    bool off = false;
    for (const program_reader::Word& w : block.words) {
      // Other G words, such as G17 or G90, leave the motion mode alone. That is why a thinned line
      // like "X2 S0" still counts as the G1 before it.
      if (w.letter == 'G' && (w.value == 0.0 || w.value == 1.0 || w.value == 2.0 || w.value == 3.0)) motion = w.value;
      if (w.letter == 'M' && (w.value == 3.0 || w.value == 4.0)) on = true;
      if (w.letter == 'M' && w.value == 5.0) off = true;
      if (w.letter == 'S') power = w.value;
      // A block needs an axis or arc word to be a move. "S600" alone changes the power for later
      // blocks without being a burn itself.
      if (std::string_view("XYZIJ").find(w.letter) != std::string_view::npos) axis = true;
    }
    if (axis && motion && *motion != 0.0 && power > 0.0) {
      ++use.burns;
      if (!on) use.dark_burns.push_back(block.line);
    }
    // Comparing the optional with 0.0 is false while it is empty, so no rapid is reported before a
    // motion mode is set.
    if (axis && motion == 0.0 && on && power > 0.0) use.lit_rapids.push_back(block.line);
    if (off) on = false;
  }
  use.on_at_end = on;
  return use;
}

// The laser cuts a saved program can hold, each saved alone and after an
// engraving that switches the laser itself, through every built-in laser
// definition and through router definitions used for a laser job (whose
// controllers may have no laser mode, so that nothing but the laser-off
// command or no power darkens a rapid), with constant and with dynamic
// power: every burning move finds the laser on, no rapid runs lit, and the
// program leaves the laser off.
TEST(SavedLaserProgram, NoRapidRunsLitOnAnyDefinition) {
  const std::vector<Shape> shapes = {Shape("circle", 0, drawing::Circle{15, 15, 10}),
                                     Shape("square", 0, drawing::Square{50, 15, 20, 20})};
  // A power of 60 percent is expected as S600 in the bridged bodies; the assertion below stops the
  // test if they carry some other power.
  core::laser::LaserOutputSettings settings;
  settings.power_percent = 60.0f;
  settings.cut_feed = 1000.0f;
  settings.travel_feed = 6000.0f;
  const std::string circle = core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(shapes[0], settings);
  const std::string square = core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(shapes[1], settings);
  ASSERT_NE(circle.find("S600"), std::string::npos) << circle;
  // The two handwritten bodies are the hard ones. In the third, "G0 X20" has no S word, so S600
  // from the cut before is still in force during the rapid. In the fourth, M4 S600 comes ahead of
  // the first rapid, so both of its rapids would run lit if saved as they stand.
  const struct {
    const char* name;
    std::string body;
  } cuts[] = {
      {"bridged circle", circle},
      {"bridged circle and square", circle + square},
      {"travel at the power in force",
       joined({"G0 X0 Y0 F6000", "G1 X10 S600 F1000", "G1 Y10", "G0 X20", "G1 X30", "G0 Y20 F6000", "G2 X40 I5 J0 F1000"})},
      {"switched by the body, travel lit",
       joined({"M4 S600", "G0 X0 Y0 F6000", "G1 X10 F1000", "G0 X20", "G1 X30", "M5"})},
  };

  static const post_processor::manager::PostProcessorManager registry;
  std::size_t laser_posts = 0;
  for (const auto& [name, post] : registry.definitions()) {
    const bool laser = post.meta.target == types::PostProcessorTarget::Laser;
    if (!laser && name != "GRBL 1.1" && name != "LinuxCNC") continue;
    laser_posts += laser ? 1 : 0;
    for (const auto& cut_body : cuts) {
      for (const bool dynamic : {false, true}) {
        Toolpath cut = laser_toolpath("Cut", cut_body.body, {0, 1});
        std::get<LaserParams>(cut.params).dynamic_power = dynamic;
        // The engraving carries its own M3 and M5, so in the combined program the cut starts after
        // a body that has already switched the laser off.
        const std::vector<Toolpath> both = {laser_toolpath("Photo", kEngraving, {0}), cut};
        const ExportJob job = job_for(shapes, post);
        const struct {
          const char* what;
          GcodeExportResult result;
        } saves[] = {{"alone", export_single_toolpath(cut, job)}, {"after an engraving", export_multiple_toolpaths(both, job)}};
        for (const auto& save : saves) {
          SCOPED_TRACE(name + ", " + cut_body.name + (dynamic ? ", dynamic power, " : ", constant power, ") + save.what);
          // The front() in the message is evaluated just when the assertion fails, and then the
          // list has an entry.
          ASSERT_TRUE(save.result.issues.empty()) << save.result.issues.front();
          const LaserUse use = laser_use(save.result.gcode);
          EXPECT_GE(use.burns, 2u) << save.result.gcode;
          EXPECT_TRUE(use.dark_burns.empty()) << "first dark burn on line " << use.dark_burns.front() << "\n"
                                              << save.result.gcode;
          EXPECT_TRUE(use.lit_rapids.empty()) << "first lit rapid on line " << use.lit_rapids.front() << "\n"
                                              << save.result.gcode;
          EXPECT_FALSE(use.on_at_end) << save.result.gcode;
        }
      }
    }
  }
  // Pins how many laser definitions the loop met, so that it cannot pass by skipping them. Adding
  // or removing a built-in laser definition means changing this number.
  EXPECT_EQ(laser_posts, 6u);
}

}  // namespace format_toolpaths_for_saving_laser_tests
}  // namespace core::gcode::format_toolpaths_for_saving
