// A V-bit pocket of a square with an island, in millimetres and inches: at
// every cutting point the cone's radius at that point's depth keeps clear
// of the wall and of the island.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace vbit_wall_clearance_tests {

using core::gcode::gcode::GCodeConfig;

// Replays the generated pocket program as text and measures it against the outline it was made
// from. The test builds a rectangle with one rectangular hole, generates the whole body and hands
// it to closest_cone, which follows the moves line by line from a tracked position. The samples
// fold into one Closest, so a single comparison judges the whole program and a failure can name
// the line at fault. The factor u scales geometry, feeds and tolerances together, so both units
// describe the same part.
RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

struct Closest {
  double margin = 1e300;  // distance to the rings less the cone radius
  // Guards against an empty pass: with nothing sampled, margin stays at 1e300 and would satisfy
  // the clearance check.
  std::size_t samples = 0;
  std::string where;
};

// Walks the cutting moves below the surface, sampling lines and arcs every
// `step`, and keeps the smallest distance to the pocket's rings less the
// cone's radius at the sample's depth (negative distance outside the pocket).
Closest closest_cone(const std::string& body, const PolygonF64& pocket, const GCodeConfig& config, double step) {
  Closest best;
  // Starting at Z 0 keeps moves before the first plunge out of the measurement, because visit
  // ignores points at or above the surface.
  double x = 0, y = 0, z = 0;
  auto visit = [&](double px, double py, double pz, const std::string& line) {
    if (!(pz < -1e-9)) return;
    const PointF64 p{px, py};
    double d = distance_to_ring_edges(p, pocket.exterior);
    for (const RingF64& h : pocket.holes) d = std::min(d, distance_to_ring_edges(p, h));
    // The edge distance has no sign of its own; without this a point beyond a wall would count as
    // clear by as much as it overshoots.
    if (!core::geometry::point_in_filled_area(p, pocket)) d = -d;
    const double margin = d - 0.5 * config.contact_diameter_at_cut_depth(static_cast<float>(pz));
    ++best.samples;
    if (margin < best.margin) {
      best.margin = margin;
      best.where = line;
    }
  };
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != 'G') continue;
    const std::string g = line.substr(0, line.find(' '));
    double nx = x, ny = y, nz = z, i = 0, j = 0;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w[0] == 'X') nx = std::stod(w.substr(1));
      if (w[0] == 'Y') ny = std::stod(w.substr(1));
      if (w[0] == 'Z') nz = std::stod(w.substr(1));
      if (w[0] == 'I') i = std::stod(w.substr(1));
      if (w[0] == 'J') j = std::stod(w.substr(1));
    }
    if (g == "G1") {
      // A straight plunge has no XY length, so n becomes 1 and both its top and its bottom are
      // still sampled.
      const double len = std::hypot(nx - x, ny - y);
      const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
      for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        visit(x + (nx - x) * t, y + (ny - y) * t, z + (nz - z) * t, line);
      }
    } else if (g == "G2" || g == "G3") {
      const double cx = x + i, cy = y + j;
      const double r = std::hypot(i, j);
      const double a0 = std::atan2(y - cy, x - cx);
      // The raw difference can have the wrong sign for the direction of travel. A G3 from 170° to
      // -170° gives -340°, which becomes +20°; equal start and end give 0, which becomes a full
      // turn.
      double sweep = std::atan2(ny - cy, nx - cx) - a0;
      if (g == "G3" && sweep <= 0) sweep += 2 * std::numbers::pi;
      if (g == "G2" && sweep >= 0) sweep -= 2 * std::numbers::pi;
      const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r / step)));
      for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        visit(cx + r * std::cos(a0 + sweep * t), cy + r * std::sin(a0 + sweep * t), z + (nz - z) * t, line);
      }
    }
    // Rapids are not sampled but must still move the position, or the next cut would be drawn from
    // a stale start.
    x = nx;
    y = ny;
    z = nz;
  }
  return best;
}

TEST(VbitPocketWallClearance, ConeKeepsClearOfWallAndIsland) {
  for (const bool inch : {false, true}) {
    const double u = inch ? 1.0 / 25.4 : 1.0;
    const PolygonF64 pocket{rect(0, 0, 40 * u, 30 * u), {rect(15 * u, 10 * u, 25 * u, 18 * u)}};
    for (const bool zigzag : {false, true}) {
      GCodeConfig c;
      c.unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
      c.decimals = inch ? 5 : 3;
      c.feed_rate = static_cast<float>(1000 * u);
      c.plunge_rate = static_cast<float>(300 * u);
      c.safe_z = static_cast<float>(5 * u);
      c.finish_depth = static_cast<float>(3 * u);
      c.step_down = static_cast<float>(1 * u);
      // The radius of a 90° cone grows one for one with depth, so the 3 mm finish depth asks for
      // about 3 mm of clearance.
      c.vbit_angle = 90.0f;
      c.cutter_diameter = static_cast<float>(6 * u);
      c.tool_diameter = c.cutter_diameter;
      c.step_over = static_cast<float>(1.2 * u);
      c.finish_step_over = static_cast<float>(0.6 * u);
      c.shaped_cutter = true;
      c.vbit_pocket_valleys = true;
      c.zigzag = zigzag;
      c.pocket_finishing_pass = true;
      c.pocket_emit_finishing_contour = true;
      c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
      c.is_pocket = true;
      c.pocket_area_clear = true;
      c.pocket_inner_clearing = true;
      const std::string body = generate_pocket_gcode_at_precision(
          core::geometry::clipper_multiplier_for_unit(c.unit), c, pocket);
      const Closest closest = closest_cone(body, pocket, c, 0.05 * u);
      const std::string name = std::string(c.unit_text()) + (zigzag ? " zigzag" : " offset");
      ASSERT_GT(closest.samples, 100u) << name;
      EXPECT_GE(closest.margin, -0.05 * u) << name << " at " << closest.where;
    }
  }
}

}  // namespace vbit_wall_clearance_tests
}  // namespace core::gcode::pocket
