#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace format_toolpaths_for_saving_laser_tests {

namespace types = post_processor::types;
using drawing::Shape;
using project_store::LaserParams;
using project_store::Toolpath;

using testing::builtin_named;
using testing::joined;

ExportJob job_for(const std::vector<Shape>& shapes, const types::PostProcessor& post) {
  ExportJob job;
  job.shapes = shapes;
  job.post = &post;
  job.job_name = "Job";
  job.safe_z = 5.0f;
  return job;
}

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

const std::vector<std::string> kLaserHeader = {"(Laser job: Job)", "G17", "G21", "G90", "M5"};
const std::vector<std::string> kLaserFooter = {"G0 X0.000 Y0.000", "M2"};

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

  for (const std::vector<std::uint64_t>& indices : {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{4}}) {
    const auto alone = export_single_toolpath(laser_toolpath("Blank", " \n", indices), job);
    EXPECT_EQ(alone.gcode, "");
    EXPECT_EQ(alone.issues, issue);
  }

  const auto with_shape = export_single_toolpath(laser_toolpath("Blank", "", {0}), job);
  EXPECT_EQ(with_shape.gcode, joined(program_lines({})));
  EXPECT_EQ(with_shape.issues, issue);

  const std::vector<Toolpath> both = {laser_toolpath("Lines", "G1 X1 S5 F100\n", {0}),
                                      laser_toolpath("Blank", "(Pass 1 of 1)\n", {0})};
  const auto combined = export_multiple_toolpaths(both, job);
  EXPECT_EQ(combined.gcode, joined(program_lines({"G1 X1 S5 F100", ""})));
  EXPECT_EQ(combined.issues, issue);

  // Problems of the job come first and stay.
  types::PostProcessor broken = builtin_named("GRBL 1.1 Laser");
  broken.footer.sequence.clear();
  const auto checked = format_single_toolpath_with_post_processor_export(laser_toolpath("Blank", ""),
                                                                         job_for(shapes, broken));
  ASSERT_EQ(checked.issues.size(), 2u);
  EXPECT_TRUE(checked.issues[0].starts_with("Post-processor: ")) << checked.issues[0];
  EXPECT_EQ(checked.issues[1], issue[0]);
}

TEST(SavedLaserProgram, CombinedToolpathsInCutOrder) {
  const std::vector<Shape> shapes = {Shape("circle", 0, drawing::Circle{1, 1, 1})};
  const std::vector<Toolpath> toolpaths = {laser_toolpath("Second", "G1 X2.000 S5 F100.000\n", {0}),
                                           laser_toolpath("First", "G1 X1.000 S5 F100.000\n", {0})};
  const auto result =
      format_multiple_toolpaths_with_post_processor_export(toolpaths, job_for(shapes, builtin_named("GRBL 1.1 Laser")));
  EXPECT_EQ(result.gcode, joined(program_lines({"G1 X2 S5 F100", "", "G1 X1 S5 F100"})));
  EXPECT_TRUE(result.issues.empty());
}

TEST(SavedLaserProgram, ImageFollowsItsShapeInTheDrawing) {
  Toolpath photo = laser_toolpath("Photo", "G1 X99 S5 F100\n", {0});
  std::get<LaserParams>(photo.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  photo.laser_raster_image = project_store::PersistedLaserLuma(3, 2, {0, 255, 0, 255, 0, 255});
  photo.laser_raster_world_bounds = std::array<float, 4>{0, 0, 3, 2};  // where the image was before it moved
  photo.laser_image_white_threshold = 0.0f;
  const std::vector<Shape> shapes = {Shape("photo", 0, drawing::RasterImage{10, 20, 3, 2})};
  const ExportJob job = job_for(shapes, builtin_named("GRBL 1.1 Laser"));
  const std::vector<std::string> body = {"M3 S0",          "G0 X10 Y20 F3000", "G1 X11 S1000 F1000",
                                         "X12 S0",         "X13 S1000",        "X12 Y21 S0",
                                         "X11 S1000",      "M5"};
  EXPECT_EQ(export_single_toolpath(photo, job).gcode, joined(program_lines(body)));
  EXPECT_EQ(export_multiple_toolpaths(std::span(&photo, 1), job).gcode, joined(program_lines(body)));
}

}  // namespace format_toolpaths_for_saving_laser_tests
}  // namespace core::gcode::format_toolpaths_for_saving
