// Circle pockets through the per-shape dispatch: the circle pocket runs at
// the cutter's contact width, level group by level group for shaped cutters,
// under the precision of the project's unit.

#include <gtest/gtest.h>

#include <string>

#include "core/gcode/output/cnc_output.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace circle_pocket_writer_tests {

using core::drawing::Shape;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

GCodeConfig pocket_config(core_types::units::Unit units, float diameter, float step_over, float depth, float step) {
  GCodeConfig c;
  c.unit = units;
  c.decimals = 4;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = diameter;
  c.tool_diameter = diameter;
  c.step_over = step_over;
  c.finish_depth = depth;
  c.step_down = step;
  c.profile_type = ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  return c;
}

std::string pocket_of(float r, std::uint64_t start, GCodeConfig config) {
  const Shape shape("C", 0, core::drawing::Circle{50, 20, r, false, start});
  return cnc_output::generate_cnc_output_for_shape(shape, config).text;
}

bool has(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

TEST(CirclePocketWriter, FlatCutter) {
  const std::string body = pocket_of(13, 2, pocket_config(core_types::units::Unit::Millimeter, 6, 3, 2, 1));
  EXPECT_EQ(body.rfind("(Circle pocket)\n(Pocket clearing - Strategy: Offset (Spiral) - Center-Outward)\n", 0), 0u)
      << body;
  EXPECT_TRUE(has(body, "(Offset clearing complete - 4 passes)")) << body;
  // The shape's start index reaches the rings: index 2 starts at (cx + ρ, cy).
  EXPECT_TRUE(has(body, "G0 X52.7600 Y20.0000\n")) << body;
  EXPECT_FALSE(has(body, "Not cut")) << body;
}

TEST(CirclePocketWriter, InchProjectsUseTheInchFloor) {
  // A quarter-inch cutter: the centre inset is 0.04 D = 0.01 in, inside the
  // 0.1 mm .. 0.35 mm band only when that band is taken in inches.
  const std::string body = pocket_of(1, 0, pocket_config(core_types::units::Unit::Inch, 0.25f, 0.1f, 0.25f, 0.125f));
  EXPECT_TRUE(has(body, "(Inner roughing floor radius: 0.1150 — center clearance inset ~0.0100)")) << body;
}

TEST(CirclePocketWriter, ShapedCutterLevelsUseTheContactWidth) {
  GCodeConfig config = pocket_config(core_types::units::Unit::Millimeter, 12, 1, 2, 1);
  config.vbit_angle = 90;
  config.shaped_cutter = true;
  const std::string body = pocket_of(13, 0, config);
  // A 90° V-bit is 2 mm wide at 1 mm deep and 4 mm wide at 2 mm.
  EXPECT_TRUE(has(body, "(Shaped cutter pocket — contact width 2.000 at depth 1.0000)")) << body;
  EXPECT_TRUE(has(body, "(Tool diameter: 2.0000, Step over: 1.0000, Step distance: 1.0000)")) << body;
  EXPECT_TRUE(has(body, "(Shaped cutter pocket — contact width 4.000 at depth 2.0000)")) << body;
  EXPECT_TRUE(has(body, "(Tool diameter: 4.0000, Step over: 1.0000, Step distance: 1.0000)")) << body;
}

}  // namespace circle_pocket_writer_tests
}  // namespace core::gcode::output
