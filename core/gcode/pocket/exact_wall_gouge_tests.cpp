// Over rectangles with every corner treatment, every start corner and both
// milling directions, and over filleted hexagons, in millimetres and inches:
// no cutting move of the program as written takes the cutter past the drawn
// wall by more than 0.001 mm, except inside the dog-bone and T-bone reliefs
// the corners ask for. Inch programs are written with 4 decimals, which alone
// may move a point by half a step on each axis (0.0018 mm); that much more is
// allowed there. A plain rounded rectangle goes to the general pocket, whose
// offsets lie on the 0.01 mm integer grid of the clipping library: a vertex
// of its outermost ring may land up to 0.007 mm from where it belongs, and
// measured over these cases it overcuts by 0.002 mm, so it is held to
// 0.005 mm.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/text/fixed_decimals.hpp"
#include "core/gcode/pocket/exact_wall_pockets.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {
namespace exact_wall_gouge_tests {

using core::gcode::gcode::GCodeConfig;
using fillet::FilletType;
using profile::test_support::Move;
using profile::test_support::Vec;

constexpr double kPi = std::numbers::pi;

// A drawn wall as a fine closed ring (counter-clockwise), with the corner
// points whose reliefs may be cut past.
struct Wall {
  std::vector<Vec> ring;
  std::vector<Vec> relief_corners;
  double relief_reach = 0.0;  // a relief zone: cutter centres this near a relief corner
  // Away from its corners the wall is the straight outline through them:
  // cutter centres farther than `corner_reach` from every corner are
  // measured against that outline alone.
  std::vector<Vec> corners;  // closed
  double corner_reach = 0.0;
};

void append_arc(std::vector<Vec>& ring, Vec centre, double radius, double from, double sweep, double chord) {
  const int n = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) * radius / chord)));
  for (int k = 0; k <= n; ++k) {
    const double a = from + sweep * k / n;
    ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
}

Vec unit(Vec v) {
  const double n = std::hypot(v.x, v.y);
  return {v.x / n, v.y / n};
}

// Corners of a counter-clockwise polygon, each sharp, rounded (convex fillet
// tangent to both edges) or a cove (concave arc about the corner point);
// arcs in chords of the given length (0.02 mm strays 1.3e-5 mm from a 4 mm
// arc).
enum class Corner { Sharp, Rounded, Cove };

std::vector<Vec> corner_ring(const std::vector<Vec>& corners, const std::vector<Corner>& kinds,
                             const std::vector<double>& radii, double chord) {
  std::vector<Vec> ring;
  const std::size_t n = corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec p = corners[i];
    const Vec d_in = unit(p - corners[(i + n - 1) % n]);
    const Vec d_out = unit(corners[(i + 1) % n] - p);
    const double r = radii[i];
    if (kinds[i] == Corner::Sharp || r <= 0) {
      ring.push_back(p);
      continue;
    }
    const double turn = std::atan2(d_in.x * d_out.y - d_in.y * d_out.x, d_in.x * d_out.x + d_in.y * d_out.y);
    if (kinds[i] == Corner::Rounded) {
      const double tangent = r * std::tan(turn / 2);
      const Vec a = p - d_in * tangent;
      const Vec centre = a + Vec{-d_in.y, d_in.x} * r;
      append_arc(ring, centre, r, std::atan2(a.y - centre.y, a.x - centre.x), turn, chord);
    } else {
      const Vec a = p - d_in * r;
      const double from = std::atan2(a.y - p.y, a.x - p.x);
      append_arc(ring, p, r, from, -(kPi - turn), chord);
    }
  }
  ring.push_back(ring.front());
  return ring;
}

double segment_distance(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return profile::test_support::norm(p - (a + ab * t));
}

bool inside(Vec p, const std::vector<Vec>& ring) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
        p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x) {
      in = !in;
    }
  }
  return in;
}

// How far the cutter of radius t centred at p reaches past the wall (≤ 0
// when it stays inside).
double overcut(Vec p, double t, const std::vector<Vec>& ring) {
  double d = 1e300;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) d = std::min(d, segment_distance(p, ring[i], ring[i + 1]));
  return inside(p, ring) ? t - d : t + d;
}

// Every cutting move of the body, rapids followed but not sampled.
std::vector<Move> cutting_moves(const std::string& body) {
  std::vector<Move> moves;
  std::istringstream lines(body);
  std::string line;
  Vec at{0, 0};
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '(') continue;
    std::istringstream words(line);
    std::string word;
    Move m;
    m.from = at;
    m.to = at;
    double i = 0, j = 0;
    int g = -1;
    while (words >> word) {
      const double v = std::strtod(word.c_str() + 1, nullptr);
      switch (word[0]) {
        case 'G': g = static_cast<int>(v); break;
        case 'X': m.to.x = v; break;
        case 'Y': m.to.y = v; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        default: break;
      }
    }
    if (g < 0 || g > 3) continue;
    m.g = g == 0 ? 1 : g;
    m.centre = at + Vec{i, j};
    if (g != 0) moves.push_back(m);
    at = m.to;
  }
  return moves;
}

struct Worst {
  double overcut = -1e300;
  Vec at;
};

Worst worst_overcut(const std::string& body, double t, const Wall& wall, double spacing) {
  Worst worst;
  for (const Move& m : cutting_moves(body)) {
    const double length = m.is_arc() ? m.radius() * m.sweep() : profile::test_support::norm(m.to - m.from);
    const int n = std::max(1, static_cast<int>(std::ceil(length / spacing)));
    for (int k = 0; k <= n; ++k) {
      const Vec p = m.at(static_cast<double>(k) / n);
      bool relief = false;
      for (const Vec& c : wall.relief_corners) relief |= profile::test_support::norm(p - c) <= wall.relief_reach;
      if (relief) continue;
      bool near_corner = false;
      for (std::size_t c = 0; c + 1 < wall.corners.size(); ++c) {
        near_corner |= profile::test_support::norm(p - wall.corners[c]) <= wall.corner_reach;
      }
      const double o = overcut(p, t, near_corner ? wall.ring : wall.corners);
      if (o > worst.overcut) worst = {o, p};
    }
  }
  return worst;
}

struct Units {
  const char* name;
  double scale;  // project units per millimetre
  std::uint64_t decimals;  // as the program writes them
  double written_allowance;  // millimetres the written digits alone may add
};

const Units kUnits[] = {
    {"mm", 1.0, fixed_decimals::decimals_for(false), 0.0},
    {"in", 1.0 / 25.4, fixed_decimals::decimals_for(true), 0.5e-4 * std::sqrt(2.0) * 25.4},
};

GCodeConfig config_for(const Units& units, bool climb, std::uint64_t start) {
  GCodeConfig c = test_config::pocket_mm_config(6.0f * static_cast<float>(units.scale));
  c.unit = core::gcode::gcode::unit_of_text(units.name);
  c.decimals = units.decimals;
  c.step_over = 2.0f * static_cast<float>(units.scale);
  c.finish_depth = 2.0f * static_cast<float>(units.scale);
  c.step_down = 2.0f * static_cast<float>(units.scale);
  c.safe_z = 5.0f * static_cast<float>(units.scale);
  c.climb = climb;
  c.start_point_index = start;
  return c;
}

struct RectangleCase {
  const char* name;
  std::array<float, 4> radius;  // millimetres
  std::array<std::uint8_t, 4> coves;
  std::array<FilletType, 4> types;
  bool finishing;
  double tolerance = 0.001;  // millimetres
};

TEST(ExactWallPocketGouge, RectanglesStayInsideTheirWalls) {
  const std::array<FilletType, 4> regular{};
  const auto all = [](FilletType t) { return std::array<FilletType, 4>{t, t, t, t}; };
  const RectangleCase cases[] = {
      {"rounded (general pocket)", {5, 5, 5, 5}, {}, regular, false, 0.005},
      {"rounded, finishing pass (general pocket)", {5, 5, 5, 5}, {}, regular, true, 0.005},
      {"coves", {4, 4, 4, 4}, {1, 1, 1, 1}, regular, false},
      {"coves, finishing pass", {4, 4, 4, 4}, {1, 1, 1, 1}, regular, true},
      {"one cove among rounded corners", {5, 4, 5, 0}, {0, 1, 0, 0}, regular, false},
      {"dog-bones", {4, 4, 4, 4}, {}, all(FilletType::DogBone), false},
      {"T-bones through the entry edge", {4, 4, 4, 4}, {}, all(FilletType::TBoneEntry), false},
      {"T-bones through the exit edge", {4, 4, 4, 4}, {}, all(FilletType::TBoneExit), true},
      {"mixed", {0, 4, 5, 4}, {0, 0, 0, 1}, {FilletType::Regular, FilletType::DogBone, FilletType::Regular,
                                             FilletType::Regular}, false},
  };
  const double hw = 20, hh = 13, cx = 7, cy = -4, rotation = 30;
  for (const Units& units : kUnits) {
    const double s = units.scale;
    for (const RectangleCase& c : cases) {
      // The drawn wall in the rectangle's frame, counter-clockwise from
      // corner 2, then turned and moved like the shape.
      const std::vector<Vec> local{{hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
      const int order[] = {2, 1, 0, 3};
      std::vector<Vec> corners;
      std::vector<Corner> kinds;
      std::vector<double> radii;
      Wall wall;
      const double a = rotation * kPi / 180.0;
      const auto place = [&](Vec p) {
        return Vec{(cx + p.x * std::cos(a) - p.y * std::sin(a)) * s, (cy + p.x * std::sin(a) + p.y * std::cos(a)) * s};
      };
      for (int k : order) {
        corners.push_back(place(local[k]));
        const bool relief = c.types[k] != FilletType::Regular;
        kinds.push_back(relief ? Corner::Sharp : c.coves[k] ? Corner::Cove : Corner::Rounded);
        radii.push_back(c.radius[k] * s);
        if (relief) wall.relief_corners.push_back(place(local[k]));
      }
      wall.ring = corner_ring(corners, kinds, radii, 0.02 * s);
      wall.corners = corners;
      wall.corners.push_back(corners.front());
      wall.corner_reach = 20.0 * s;
      wall.relief_reach = (3.0 + 4.0 * std::sqrt(2.0) + 0.01) * s;

      std::array<float, 4> radius{};
      for (int k = 0; k < 4; ++k) radius[k] = static_cast<float>(c.radius[k] * s);
      for (bool climb : {true, false}) {
        for (std::uint64_t start = 0; start < 4; ++start) {
          GCodeConfig config = config_for(units, climb, start);
          config.pocket_finishing_pass = c.finishing;
          config.pocket_emit_finishing_contour = c.finishing;
          config.pocket_finishing_allowance = c.finishing ? 0.3f * static_cast<float>(s) : 0.0f;
          const std::string body = core::geometry::with_clipper_multiplier(
              core::geometry::clipper_multiplier_for_unit_text(units.name), [&] {
                return generate_exact_wall_rectangle_pocket_at_contact(
                    radius, c.coves, c.types, config, static_cast<float>(cx * s), static_cast<float>(cy * s),
                    static_cast<float>(2 * hw * s), static_cast<float>(2 * hh * s), static_cast<float>(rotation));
              });
          ASSERT_NE(body.find("G1 "), std::string::npos) << c.name << " " << units.name << "\n" << body;
          const Worst w = worst_overcut(body, 3.0 * s, wall, 0.05 * s);
          EXPECT_LE(w.overcut / s, c.tolerance + units.written_allowance) << c.name << ", " << units.name << ", climb " << climb << ", start "
                                          << start << ": at (" << w.at.x << ", " << w.at.y << ")";
        }
      }
    }
  }
}

TEST(ExactWallPocketGouge, FilletedHexagonsStayInsideTheirWalls) {
  for (const Units& units : kUnits) {
    const double s = units.scale;
    const double cx = -3, cy = 8, radius = 22, rotation = 10;
    for (bool finishing : {false, true}) {
      for (bool climb : {true, false}) {
        GCodeConfig config = config_for(units, climb, 1);
        config.pocket_finishing_pass = finishing;
        config.pocket_emit_finishing_contour = finishing;
        config.pocket_finishing_allowance = finishing ? 0.3f * static_cast<float>(s) : 0.0f;
        std::unordered_map<std::uint64_t, float> fillets;
        for (std::uint64_t k = 0; k < 6; ++k) fillets[k] = static_cast<float>((k % 2 == 0 ? 4.0 : 7.0) * s);
        const std::string body = core::geometry::with_clipper_multiplier(
            core::geometry::clipper_multiplier_for_unit_text(units.name), [&] {
              return generate_exact_wall_polygon_pocket_at_contact(
                  6, fillets, {}, config, static_cast<float>(cx * s), static_cast<float>(cy * s),
                  static_cast<float>(radius * s), static_cast<float>(rotation));
            });
        ASSERT_NE(body.find("G1 "), std::string::npos) << body;
        // Corner k at 90° − 60°·k, turned; listed counter-clockwise.
        std::vector<Vec> corners;
        std::vector<double> radii;
        for (int k = 5; k >= 0; --k) {
          const double a = (90.0 - 60.0 * k + rotation) * kPi / 180.0;
          corners.push_back({(cx + radius * std::cos(a)) * s, (cy + radius * std::sin(a)) * s});
          radii.push_back((k % 2 == 0 ? 4.0 : 7.0) * s);
        }
        Wall wall;
        wall.ring = corner_ring(corners, std::vector<Corner>(6, Corner::Rounded), radii, 0.02 * s);
        wall.corners = corners;
        wall.corners.push_back(corners.front());
        wall.corner_reach = 20.0 * s;
        const Worst w = worst_overcut(body, 3.0 * s, wall, 0.05 * s);
        EXPECT_LE(w.overcut / s, 0.001 + units.written_allowance) << units.name << ", climb " << climb << ", finishing " << finishing
                                        << ": at (" << w.at.x << ", " << w.at.y << ")";
      }
    }
  }
}

}  // namespace exact_wall_gouge_tests
}  // namespace core::gcode::pocket
