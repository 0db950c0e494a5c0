// Pockets of shapes nested in a selection, measured against the drawn
// circles and arcs: an outer shape's outline and its islands are traced
// from the shapes' cuts, so a wall comes out only as true as that tracing.
// Along a wall the cutter centre runs at the cutter radius from it, no more
// than 0.01 mm nearer the part and no more than 0.02 mm short of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/output/selected_shapes.hpp"
#include "core/gcode/output/testing/cut_samples.hpp"
#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/testing/profile_config.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::output {
namespace nested_pocket_wall_tests {

using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::LineSegment;
using core::drawing::Shape;
using core::drawing::testing::circle;
using gcode::GCodeConfig;
using testing::Pt;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 0.01;  // millimetres
constexpr double kShortfall = 0.02;  // millimetres
// An island's outline goes onto the 0.01 mm clipping grid, which moves its
// points by up to a step on each axis.
constexpr double kIslandGrid = 0.0142;

// A circular wall of the part between the angles `from` and `to` (degrees),
// in the program's unit; `part_inside` when the part lies on the centre's
// side (an island), otherwise beyond the wall (the pocket's own outline).
struct Wall {
  const char* name;
  Pt centre;
  double radius;
  double from;
  double to;
  bool part_inside;
};

struct Fixture {
  const char* name;
  std::vector<Shape> shapes;
  bool inch;
  float cutter;
  std::vector<Wall> walls;
};

// How far, in millimetres, the cut comes towards the part past the line at
// the cutter radius from the wall (0 when it never does), and how far the
// nearest pass falls short of that line in the worst 2 mm stretch. Points
// farther than 5 mm from the line belong to other passes.
struct Stray {
  double into_part = 0.0;
  double short_of = 0.0;
};

Stray measure(const std::vector<Pt>& cut, const Wall& w, double cutter_radius, double mm) {
  const double line = w.radius + (w.part_inside ? cutter_radius : -cutter_radius);
  const double towards_part = w.part_inside ? -1.0 : 1.0;
  const int bins = std::max(1, static_cast<int>((w.to - w.from) * kPi / 180.0 * line * mm / 2.0));
  std::vector<double> nearest(bins, -1e300);
  Stray s;
  for (const Pt& p : cut) {
    double a = std::atan2(p.y - w.centre.y, p.x - w.centre.x) * 180.0 / kPi;
    if (a < w.from) a += 360.0;
    if (a < w.from || a > w.to) continue;
    const double off = (std::hypot(p.x - w.centre.x, p.y - w.centre.y) - line) * towards_part * mm;
    if (std::fabs(off) > 5.0) continue;
    s.into_part = std::max(s.into_part, off);
    const int bin = std::min(bins - 1, static_cast<int>((a - w.from) / (w.to - w.from) * bins));
    nearest[bin] = std::max(nearest[bin], off);
  }
  for (const double n : nearest) s.short_of = std::max(s.short_of, -n);
  return s;
}

GCodeConfig pocket_config(bool inch, float cutter) {
  GCodeConfig c = testing::pocket_profile_config(cutter);
  if (inch) {
    c.unit = core_types::units::Unit::Inch;
    c.finish_depth = 0.08f;
    c.step_down = 0.08f;
    c.safe_z = 0.2f;
    c.pocket_finishing_allowance = 0.01f;
  }
  c.pocket_subtract_nested_shapes = true;
  return c;
}

// A slice of the disc of `radius` about the origin: the arc from `half`
// degrees below the x axis to `half` above, closed by its chord.
Shape slice(double radius, double half) {
  auto end = [&](double degrees) {
    const double a = degrees * kPi / 180.0;
    return core::drawing::Point{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))};
  };
  ArcSegment arc;
  arc.radius = static_cast<float>(radius);
  arc.start_angle = static_cast<float>(-half * kPi / 180.0);
  arc.end_angle = static_cast<float>(half * kPi / 180.0);
  arc.clockwise = true;
  JoinedPath path;
  path.closed = true;
  path.segments = {arc, LineSegment{end(half), end(-half)}};
  return Shape("slice", 0, path);
}

TEST(NestedPocketWall, WallsOfTracedOutlinesAndIslandsStayOnTheirLine) {
  const Fixture fixtures[] = {
      {"circle r = 100 around a circle r = 70",
       {circle(0, 0, 100), circle(0, 0, 70)},
       false,
       6.0f,
       {{"outline", {0, 0}, 100, 0, 360, false}, {"island", {0, 0}, 70, 0, 360, true}}},
      {"slice with a 30 degree arc of r = 400 around a circle r = 1.5",
       {slice(400, 15), circle(393, 0, 1.5f)},
       false,
       3.0f,
       {{"arc", {0, 0}, 400, -11, 11, false}}},
      {"inch circle r = 4 around a circle r = 1.6",
       {circle(0, 0, 4), circle(0, 0, 1.6f)},
       true,
       0.25f,
       {{"outline", {0, 0}, 4, 0, 360, false}, {"island", {0, 0}, 1.6, 0, 360, true}}},
  };
  for (const Fixture& f : fixtures) {
    const std::vector<std::size_t> selected{0, 1};
    const std::string program =
        gcode::generate_gcode_for_selected_shapes(f.shapes, selected, pocket_config(f.inch, f.cutter), f.inch);
    ASSERT_NE(program.find("Composite pocket"), std::string::npos) << f.name << "\n" << program;
    const double mm = f.inch ? 25.4 : 1.0;
    std::vector<Pt> cut;
    for (const auto& [depth, points] : testing::cut_samples(program, 0.05 / mm)) {
      cut.insert(cut.end(), points.begin(), points.end());
    }
    for (const Wall& w : f.walls) {
      const Stray s = measure(cut, w, f.cutter / 2.0, mm);
      EXPECT_LE(s.into_part, kTolerance + (w.part_inside ? kIslandGrid : 0.0)) << f.name << ", " << w.name;
      EXPECT_LE(s.short_of, kShortfall) << f.name << ", " << w.name;
    }
  }
}

}  // namespace nested_pocket_wall_tests
}  // namespace core::gcode::output
