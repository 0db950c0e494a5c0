// Rectangle and regular polygon pockets through the per-shape dispatch: the
// corner preparation of the rectangle writer reaches the pocket, and a
// cutter too wide for the opening cuts nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/gcode/output/cnc_output.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/pocket/exact_wall_pockets.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace shape_pocket_writers_tests {

using core::drawing::FilletType;
using core::drawing::Shape;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

// A finish depth of 2 at a step-down of 1 gives two depth levels, and the default 6 mm cutter has
// radius 3. The arc counts in the rectangle test rest on both numbers.
GCodeConfig pocket_config(float diameter = 6.0f) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = diameter;
  c.tool_diameter = diameter;
  c.finish_depth = 2;
  c.step_down = 1;
  c.step_over = 2;
  c.climb = true;
  c.profile_type = ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  return c;
}

Shape rectangle(float w, float h) {
  core::drawing::Square sq;
  sq.width = w;
  sq.height = h;
  return Shape("R", 0, sq);
}

// The config is taken by value, so a caller can change one field and call again, as the corner
// test does with sharp_corners, without seeing anything the generator does to its own copy.
std::string body_of(const Shape& shape, GCodeConfig c) {
  return cnc_output::generate_cnc_output_for_shape(shape, c).text;
}

// Arcs of the body whose radius (from I and J) is within 0.001 of r.
std::size_t arcs_of_radius(const std::string& body, double r) {
  std::istringstream lines(body);
  std::string line;
  std::size_t n = 0;
  while (std::getline(lines, line)) {
    // The blank after the digit keeps codes such as G20 or G21 from being counted as arcs.
    if (line.rfind("G2 ", 0) != 0 && line.rfind("G3 ", 0) != 0) continue;
    double i = 0, j = 0;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      if (w[0] == 'I') i = std::stod(w.substr(1));
      if (w[0] == 'J') j = std::stod(w.substr(1));
    }
    n += std::fabs(std::hypot(i, j) - r) < 0.001 ? 1 : 0;
  }
  return n;
}

TEST(RectanglePocketWriter, SharpCornersRoundAtTheToolRadiusUnlessKeptSharp) {
  // One cove of radius 4; the other three corners are drawn sharp.
  Shape shape = rectangle(40, 30);
  auto& sq = std::get<core::drawing::Square>(shape.geometry);
  // Index 1 is the top-right corner, since corners are numbered clockwise from the top left.
  sq.corner_radius = {0, 4, 0, 0};
  sq.internal_corners = {false, true, false, false};
  GCodeConfig config = pocket_config();
  config.sharp_corners = false;
  const std::string rounded = body_of(shape, config);
  config.sharp_corners = true;
  const std::string sharp = body_of(shape, config);
  ASSERT_NE(rounded.find("(Clipper2: profile-boundary roughing"), std::string::npos) << rounded;
  // Three corners at each of the two depth levels.
  EXPECT_EQ(arcs_of_radius(rounded, 3.0), 6u);
  EXPECT_EQ(arcs_of_radius(sharp, 3.0), 0u);
  // One cove at two depth levels makes two arcs.
  EXPECT_EQ(arcs_of_radius(sharp, 4.0), 2u) << "the cove stays";
}

TEST(RectanglePocketWriter, CutterWiderThanTheOpeningCutsNothing) {
  Shape shape = rectangle(10, 10);
  auto& sq = std::get<core::drawing::Square>(shape.geometry);
  sq.corner_radius = {2, 0, 0, 0};
  sq.fillet_type = {FilletType::DogBone, FilletType::Regular, FilletType::Regular, FilletType::Regular};
  // A cutter radius of 6 is more than half of the 10 mm opening, so the cutter centre has nowhere
  // to go.
  const std::string body = body_of(shape, pocket_config(12.0f));
  // Comparing the whole text, not a part of it, makes any stray motion line fail the test.
  EXPECT_EQ(body, "(Rectangle pocket \xE2\x80\x94 Clipper2)\n"
                  "(Clipper2 rectangle pocket \xE2\x80\x94 compare with generate_rectangle_pocket*)\n" +
                      std::string(pocket::kPocketToolTooWideComment));
}

TEST(PolygonPocketWriter, HexagonIsPocketed) {
  core::drawing::Polygon polygon;
  polygon.sides = 6;
  polygon.radius = 20;
  polygon.corner_fillets = {{0, 3.0f}};
  const std::string body = body_of(Shape("P", 0, polygon), pocket_config());
  // A backward search from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(body.rfind("(Polygon pocket \xE2\x80\x94 Clipper2)\n", 0), 0u) << body;
  EXPECT_NE(body.find("(Clipper2: filleted outline"), std::string::npos);
  EXPECT_NE(body.find("G1 "), std::string::npos);
}

}  // namespace shape_pocket_writers_tests
}  // namespace core::gcode::output
