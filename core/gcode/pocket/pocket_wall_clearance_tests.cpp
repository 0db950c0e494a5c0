// Over a table of pockets, strategies and settings: no cutting move brings
// the cutter centre closer than r − 0.05 mm to the wall or an island.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/polygon.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace pocket_wall_clearance_tests {

using core::gcode::gcode::GCodeConfig;

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The last point is a copy of the first, so n points make n + 1 entries and the ends match
// exactly. Setting cw negates the angle and runs the ring the other way round.
RingF64 circle(double cx, double cy, double r, int n, bool cw) {
  RingF64 ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * (cw ? -i : i) / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

PolygonF64 scaled(PolygonF64 p, double f) {
  for (PointF64& v : p.exterior) v = {v.x * f, v.y * f};
  for (RingF64& h : p.holes)
    for (PointF64& v : h) v = {v.x * f, v.y * f};
  return p;
}

struct Pocket {
  const char* name;
  PolygonF64 polygon;
};

// The disc's two islands run in opposite directions, the circle clockwise and the rectangle
// counter-clockwise, so both hole orientations are cut. The B keeps an 8 mm bar between its holes
// (y 16 to 24).
std::vector<Pocket> pockets() {
  RingF64 b_outer{{0, 0}, {22, 0}, {28, 6}, {28, 16}, {24, 20}, {28, 24}, {28, 34}, {22, 40}, {0, 40}, {0, 0}};
  return {
      {"rectangle", {rect(0, 0, 40, 25), {}}},
      {"L-shape", {{{0, 0}, {40, 0}, {40, 14}, {14, 14}, {14, 40}, {0, 40}, {0, 0}}, {}}},
      {"disc with islands", {circle(0, 0, 25, 96, false), {circle(-9, 0, 4, 32, true), rect(6, -5, 14, 5)}}},
      {"letter B", {b_outer, {{{7, 7}, {7, 16}, {19, 16}, {21, 11}, {19, 7}, {7, 7}},
                              {{7, 24}, {7, 33}, {19, 33}, {21, 28}, {19, 24}, {7, 24}}}}},
  };
}

// The smallest distance of any cutting-move sample from the pocket's rings,
// negative when a sample leaves the pocket.
double closest_cut(const std::string& body, const PolygonF64& pocket, double step) {
  // Stays at 1e300 when the body has no sampled move, which would pass any lower bound, so the
  // caller has to check for a G1 first.
  double best = 1e300;
  double x = 0, y = 0;
  // Edge distance alone has no side: a sample 2 mm inside an island would measure +2, so the sign
  // is flipped for points outside the filled area.
  auto visit = [&](double px, double py) {
    const PointF64 p{px, py};
    double d = distance_to_ring_edges(p, pocket.exterior);
    for (const RingF64& h : pocket.holes) d = std::min(d, distance_to_ring_edges(p, h));
    if (!core::geometry::point_in_filled_area(p, pocket)) d = -d;
    best = std::min(best, d);
  };
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != 'G') continue;
    const std::string g = line.substr(0, line.find(' '));
    double nx = x, ny = y, i = 0, j = 0;
    bool has_xy = false;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w[0] == 'X') nx = std::stod(w.substr(1)), has_xy = true;
      if (w[0] == 'Y') ny = std::stod(w.substr(1)), has_xy = true;
      if (w[0] == 'I') i = std::stod(w.substr(1));
      if (w[0] == 'J') j = std::stod(w.substr(1));
    }
    // A G1 with neither X nor Y, such as a plunge, is not sampled.
    if (has_xy && g == "G1") {
      const double len = std::hypot(nx - x, ny - y);
      // Rounding up keeps the samples no further apart than step: a move of 0.12 at step 0.05
      // gives 3 parts of 0.04. The minimum of 1 avoids dividing by zero on a zero-length move.
      const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
      for (int k = 0; k <= n; ++k) visit(x + (nx - x) * k / n, y + (ny - y) * k / n);
    } else if (has_xy && (g == "G2" || g == "G3")) {
      const double cx = x + i, cy = y + j;
      const double r = std::hypot(i, j);
      const double a0 = std::atan2(y - cy, x - cx);
      double sweep = std::atan2(ny - cy, nx - cx) - a0;
      // The difference of two atan2 angles can have the wrong sign for the turn: a G3 from 170° to
      // −170° gives −340°, and adding a full turn makes it 20°. Equal start and end angles become
      // a full circle.
      if (g == "G3" && sweep <= 0) sweep += 2 * std::numbers::pi;
      if (g == "G2" && sweep >= 0) sweep -= 2 * std::numbers::pi;
      const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r / step)));
      for (int k = 0; k <= n; ++k) visit(cx + r * std::cos(a0 + sweep * k / n), cy + r * std::sin(a0 + sweep * k / n));
    }
    // Runs for G0 too, and only after the sampling, since both branches above need the start point
    // of the move.
    x = nx;
    y = ny;
  }
  return best;
}

struct Setting {
  const char* name;
  bool zigzag;
  bool finishing;
  float rest_from;
};

TEST(PocketWallClearance, NoCutComesCloserThanTheRadius) {
  const Setting settings[] = {
      {"offset", false, false, 0.0f},       {"offset+finish", false, true, 0.0f},
      {"zigzag", true, false, 0.0f},        {"zigzag+finish", true, true, 0.0f},
      {"rest after 10 mm", false, true, 10.0f},
  };
  for (const bool inch : {false, true}) {
    const double u = inch ? 1.0 / 25.4 : 1.0;
    for (const Pocket& pocket : pockets()) {
      for (const Setting& s : settings) {
        GCodeConfig c;
        c.unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
        // Three decimals in inches would be steps of 0.0254 mm, about half the tolerance checked
        // below; five make them 0.00025 mm.
        c.decimals = inch ? 5 : 3;
        c.feed_rate = 1000;
        c.plunge_rate = 300;
        c.safe_z = static_cast<float>(5 * u);
        c.finish_depth = static_cast<float>(2 * u);
        c.step_down = static_cast<float>(1 * u);
        c.cutter_diameter = static_cast<float>(3 * u);
        c.tool_diameter = c.cutter_diameter;
        c.step_over = static_cast<float>(1.2 * u);
        c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
        c.is_pocket = true;
        c.pocket_area_clear = true;
        c.pocket_inner_clearing = true;
        c.zigzag = s.zigzag;
        c.pocket_finishing_pass = s.finishing;
        c.pocket_emit_finishing_contour = s.finishing;
        c.pocket_finishing_allowance = static_cast<float>(0.2 * u);
        c.pocket_rest_from_tool_diameter = static_cast<float>(s.rest_from * u);
        const PolygonF64 polygon = scaled(pocket.polygon, u);
        const std::string body = core::geometry::with_clipper_unit_precision(
            c.unit, [&] { return generate_pocket_gcode_uncached(ensure_ccw_outer(polygon), c); });
        ASSERT_NE(body.find("G1 "), std::string::npos) << pocket.name << " " << s.name << " " << c.unit_text();
        const double r = 1.5 * u;
        // For the 3 mm cutter the bound is 1.45 mm, or about 0.0571 in. The distance changes no
        // faster than the centre moves, so a dip between samples 0.05 mm apart can hide at most
        // 0.025 mm.
        EXPECT_GE(closest_cut(body, polygon, 0.05 * u), r - 0.05 * u)
            << pocket.name << " / " << s.name << " / " << c.unit_text();
      }
    }
  }
}

}  // namespace pocket_wall_clearance_tests
}  // namespace core::gcode::pocket
