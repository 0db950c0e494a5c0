/*
 * Compares exported programs across units. Each job comes from a builder that takes a factor `u`,
 * called once with 1 and once with kInch, so both versions share one description and differ only
 * in scale. Both are exported through the same post, and the bodies are then compared with the
 * decimals each unit uses. A length in the export code that ignores the unit shows up as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/testing/unit_scaling.hpp"

// One job set up in millimetres and again in inches, every length divided by
// 25.4: the inch program, scaled back, is the millimetre one.

namespace core::gcode::format_toolpaths_for_saving {
namespace both_units_tests {

namespace types = post_processor::types;
using core::drawing::Shape;
using project_store::CncParams;
using project_store::FlutingParams;

// Millimetres times this factor are inches: the 3.175 mm tool becomes 0.125 in.
constexpr float kInch = 1.0f / 25.4f;

// Built on the first call and kept for the whole run, so jobs can hold a pointer to it. If no
// built-in definition has this name, the default post is used instead.
const types::PostProcessor& grbl() {
  static const types::PostProcessor post = [] {
    for (const auto& d : post_processor::builtin::definitions()) {
      if (d.name == "GRBL 1.1") return post_processor::reader::read_definition(d.text).value();
    }
    return types::PostProcessor::grbl_default();
  }();
  return post;
}

// A job whose lengths are given in millimetres and stored times `u`.
struct Job {
  std::vector<Shape> shapes;
  Toolpath toolpath;
};

// Feeds and the plunge rate are lengths per minute and scale with `u`; the spindle speed holds no
// length and must stay the same in both units.
ToolInfo end_mill(float u) {
  ToolInfo t;
  t.name = "3.175mm end mill";
  t.diameter = 3.175f * u;
  t.feed_rate = 1000.0f * u;
  t.plunge_rate = 300.0f * u;
  t.step_down = 2.0f * u;
  t.step_over = 1.2f * u;
  t.spindle_speed = 18000.0f;
  return t;
}

Shape rectangle(float u, float width, float height) {
  core::drawing::Square s;
  s.center_x = 50 * u;
  s.center_y = 40 * u;
  s.width = width * u;
  s.height = height * u;
  return Shape("rectangle", 0, s);
}

Toolpath profile(float u, const char* side) {
  Toolpath p;
  p.name = "profile";
  CncParams cnc;
  cnc.profile_type = side;
  // Depth is negative here, below the surface, whereas the fluting parameters further down take
  // theirs as a positive number.
  cnc.finish_depth = -4.0f * u;
  cnc.tool = end_mill(u);
  cnc.milling_direction = "Conventional";
  p.params = cnc;
  p.shape_indices = {0};
  return p;
}

// Returns a reference into the toolpath, so edits through it change the job. std::get throws if
// the parameters are of another kind, which limits this to toolpaths made by profile().
CncParams& cnc_of(Toolpath& p) { return std::get<CncParams>(p.params); }

Job ramped_profile(float u) {
  Job job{{rectangle(u, 40, 30)}, profile(u, "Outside")};
  cnc_of(job.toolpath).ramp_mode = "Ramp";
  cnc_of(job.toolpath).ramp_distance = 12.0f * u;
  return job;
}

// A slot narrow enough that a lead side probe longer than the tool's reach
// leaves it.
Job lead_in_slot(float u) {
  // A 9 mm slot leaves the centre of the 3.175 mm tool 9 - 3.175 = 5.825 mm of room across, less
  // than half of the 12 mm lead length set below.
  Job job{{rectangle(u, 40, 9)}, profile(u, "Inside")};
  CncParams& cnc = cnc_of(job.toolpath);
  cnc.lead_in_enabled = true;
  cnc.lead_out_enabled = true;
  cnc.lead_length = 12.0f * u;
  cnc.start_point_mid_edge = true;
  return job;
}

// The shape must already be scaled by the same `u`, since only the tool, depth and ramp length are
// scaled here.
Job fluting(float u, Shape shape) {
  Job job;
  job.shapes = {std::move(shape)};
  job.toolpath.name = "flutes";
  FlutingParams p;
  p.start_depth = 0.0f;
  p.finish_depth = 2.0f * u;
  p.tool = end_mill(u);
  p.settings.ramp_length = 15.0f * u;
  // Straight ramps: every point written is a point of the flattened shape.
  p.settings.ramp_type = project_store::FluteRampType::Linear;
  job.toolpath.params = p;
  job.toolpath.shape_indices = {0};
  return job;
}

Job fluted_circle(float u) { return fluting(u, Shape("round", 0, core::drawing::Circle{50 * u, 40 * u, 20 * u})); }

Job fluted_text(float u) {
  core::drawing::Text t;
  t.text = "So";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 30 * u;
  t.center_x = 50 * u;
  t.center_y = 40 * u;
  // Line height stays unscaled, as a multiple of the font size and not a length.
  t.line_height = 1.2f;
  return fluting(u, Shape("text", 0, t));
}

// `unit` and `u` have to agree: Millimeter goes with 1 and Inch with kInch. The safe and home
// heights are lengths too and scale along with the shapes.
ExportJob export_job(const Job& job, Unit unit, float u) {
  ExportJob e;
  e.shapes = job.shapes;
  e.unit = unit;
  e.post = &grbl();
  e.safe_z = 5.0f * u;
  e.home_z = 10.0f * u;
  return e;
}

TEST(BothUnits, InchProgramScaledBy25Point4IsTheMillimetreProgram) {
  struct Case {
    const char* name;
    std::function<Job(float)> build;
  };
  const Case cases[] = {
      {"ramped outside profile", ramped_profile},
      {"inside profile with leads in a narrow slot", lead_in_slot},
      {"fluted circle", fluted_circle},
      {"fluted text", fluted_text},
  };
  for (const Case& c : cases) {
    const Job mm = c.build(1.0f);
    const Job in = c.build(kInch);
    const ExportJob mm_job = export_job(mm, Unit::Millimeter, 1.0f);
    const ExportJob in_job = export_job(in, Unit::Inch, kInch);
    const std::string mm_body = export_toolpath_body_for_save(mm.toolpath, mm_job, std::nullopt);
    const std::string in_body = export_toolpath_body_for_save(in.toolpath, in_job, std::nullopt);
    // An empty body would leave nothing to compare, so it fails here; the assertion also ends the
    // test, and later cases do not run.
    ASSERT_FALSE(mm_body.empty()) << c.name;
    // The helper returns a description of the first difference it reports, and an empty string
    // stands for a match. Each body is paired with its own job's decimals because the two units
    // may round differently.
    EXPECT_EQ(testing::inch_program_mismatch(mm_body, in_body, static_cast<int>(mm_job.decimals()),
                                             static_cast<int>(in_job.decimals())),
              "")
        << c.name;
  }
}

}  // namespace both_units_tests
}  // namespace core::gcode::format_toolpaths_for_saving
