// Closed joined paths with long arcs, cut on the line, inside, outside and
// pocketed, measured against the drawn arcs: along an arc the cutter centre
// runs at the cutter radius from it, no more than 0.01 mm nearer the part
// and no more than 0.02 mm short of the wall. The program is read back with
// the tests' own sampling of lines and arcs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/output/testing/cut_samples.hpp"
#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/testing/profile_config.hpp"
#include "core/gcode/output/writers.hpp"

namespace core::gcode::output {
namespace joined_arc_wall_tests {

using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::LineSegment;
using core::drawing::Shape;
using gcode::GCodeConfig;
using testing::Pt;
using tool_compensation::ProfileType;

constexpr double kPi = 3.14159265358979323846;
// How far the cut may come towards the part, and how far it may fall short
// of the wall: a pocket's clipping grid (0.01 mm) may hold it back by a step.
constexpr double kTolerance = 0.01;
constexpr double kShortfall = 0.02;

// Every point the cutter centre passes below the surface, at any depth.
std::vector<Pt> cut_points(const std::string& program) {
  std::vector<Pt> out;
  for (const auto& [depth, points] : testing::cut_samples(program, 0.05)) {
    out.insert(out.end(), points.begin(), points.end());
  }
  return out;
}

// One closed path with one long arc about `centre`, of `radius`, between
// the angles `from` and `to` (degrees, `from` < `to`). `part_inside_circle`:
// the path's inside lies on the centre's side of the arc (the arc bulges
// out of it).
struct Fixture {
  const char* name;
  JoinedPath path;
  Pt centre;
  double radius;
  double from;
  double to;
  bool part_inside_circle;
};

ArcSegment arc_of(Pt c, double radius, double from, double to, bool rising) {
  const float a0 = static_cast<float>(from * kPi / 180.0), a1 = static_cast<float>(to * kPi / 180.0);
  ArcSegment arc;
  arc.center_x = static_cast<float>(c.x);
  arc.center_y = static_cast<float>(c.y);
  arc.radius = static_cast<float>(radius);
  arc.start_angle = rising ? a0 : a1;
  arc.end_angle = rising ? a1 : a0;
  arc.clockwise = rising;
  return arc;
}

core::drawing::Point arc_end(Pt c, double radius, double degrees) {
  const double a = degrees * kPi / 180.0;
  return {static_cast<float>(c.x + radius * std::cos(a)), static_cast<float>(c.y + radius * std::sin(a))};
}

// A slice of a disc: the arc from `half` degrees below the x axis to `half`
// above, closed by its chord. The arc bulges out of the part.
Fixture slice(const char* name, double radius, double half) {
  const Pt c{0.0, 0.0};
  JoinedPath path;
  path.closed = true;
  path.segments = {arc_of(c, radius, -half, half, true),
                   LineSegment{arc_end(c, radius, half), arc_end(c, radius, -half)}};
  return {name, path, c, radius, -half, half, true};
}

// A block 60 wide whose top is an arc bowed down into it by 10 mm: the arc
// bends the part's outline inwards.
Fixture bowed_block(const char* name, double radius) {
  const double half = std::asin(30.0 / radius) * 180.0 / kPi;
  const double top = 40.0;
  const Pt c{0.0, top - 10.0 + radius};
  const core::drawing::Point right = arc_end(c, radius, -90.0 + half), left = arc_end(c, radius, -90.0 - half);
  JoinedPath path;
  path.closed = true;
  path.segments = {LineSegment{{left.x, 0.0f}, {right.x, 0.0f}}, LineSegment{{right.x, 0.0f}, right},
                   arc_of(c, radius, -90.0 - half, -90.0 + half, false), LineSegment{left, {left.x, 0.0f}}};
  return {name, path, c, radius, -90.0 - half, -90.0 + half, false};
}

GCodeConfig config_for(ProfileType side, float cutter) {
  return side == ProfileType::Pocket ? testing::pocket_profile_config(cutter) : testing::profile_config(side, cutter);
}

// How far the cut strays from the line at the cutter radius from the arc,
// towards the part (`into_part`, 0 when it never does) and away from it
// where it passes the arc (`short_of`: for the nearest pass in each 2 mm of
// the arc, 0 when every stretch is reached). Points near the arc's ends
// and farther than 5 mm from that line are not the arc's.
struct Stray {
  double into_part = 0.0;
  double short_of = 0.0;
};

Stray measure(const std::vector<Pt>& cut, const Fixture& f, double cutter_radius, bool cutter_inside_circle) {
  const double wall = f.radius + (cutter_inside_circle ? -cutter_radius : cutter_radius);
  // Positive towards the part, which the cutter keeps on the far side.
  const double towards_part = cutter_inside_circle ? 1.0 : -1.0;
  const double margin = (f.to - f.from) / 4.0;
  const double lo = f.from + margin, hi = f.to - margin;
  const int bins = std::max(1, static_cast<int>((hi - lo) * kPi / 180.0 * f.radius / 2.0));
  std::vector<double> nearest(bins, -1e300);
  Stray s;
  for (const Pt& p : cut) {
    const double a = std::atan2(p.y - f.centre.y, p.x - f.centre.x) * 180.0 / kPi;
    if (a < lo || a > hi) continue;
    const double off = (std::hypot(p.x - f.centre.x, p.y - f.centre.y) - wall) * towards_part;
    if (std::fabs(off) > 5.0) continue;
    s.into_part = std::max(s.into_part, off);
    const int bin = std::min(bins - 1, static_cast<int>((a - lo) / (hi - lo) * bins));
    nearest[bin] = std::max(nearest[bin], off);
  }
  for (const double n : nearest) s.short_of = std::max(s.short_of, -n);
  return s;
}

TEST(JoinedArcWall, CutsFollowLongArcsWithinATolerance) {
  const Fixture fixtures[] = {
      slice("slice of radius 400", 400.0, 15.0),
      slice("slice of radius 100", 100.0, 30.0),
      bowed_block("block bowed by radius 400", 400.0),
      bowed_block("block bowed by radius 100", 100.0),
  };
  const float cutter = 6.0f;
  for (const Fixture& f : fixtures) {
    for (const ProfileType side :
         {ProfileType::OnLine, ProfileType::Outside, ProfileType::Inside, ProfileType::Pocket}) {
      const char* side_name = side == ProfileType::OnLine    ? "on the line"
                              : side == ProfileType::Outside ? "outside"
                              : side == ProfileType::Inside  ? "inside"
                                                             : "pocket";
      GCodeConfig config = config_for(side, cutter);
      const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("J", 0, f.path), config).text;
      const std::vector<Pt> cut = cut_points(program);
      ASSERT_FALSE(cut.empty()) << f.name << ", " << side_name << "\n" << program;
      const bool outside = side == ProfileType::Outside;
      const double r = side == ProfileType::OnLine ? 0.0 : cutter / 2.0;
      const Stray s = measure(cut, f, r, outside != f.part_inside_circle);
      EXPECT_LE(s.into_part, kTolerance) << f.name << ", " << side_name;
      EXPECT_LE(s.short_of, kShortfall) << f.name << ", " << side_name;
    }
  }
}

}  // namespace joined_arc_wall_tests
}  // namespace core::gcode::output
