// Inside and outside profiles of closed polylines measured against the
// outline they were made from: no point of the cut comes closer to the
// outline than the cutter radius, and every edge the cutter can touch is
// touched. Distances are measured here from the program text and the drawn
// points alone, with no help from the code that made the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/testing/profile_config.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/shape_geometry/text_letters.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace profile_reach_tests {

using core::drawing::Shape;
using core::geometry::PointF32;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

constexpr double kPi = 3.14159265358979323846;

using P = testing::Pt;
using Segment = testing::Seg;
using testing::profile_config;
constexpr auto point_segment_distance = testing::distance_to_segment;

double side(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double segment_distance(const Segment& s, const Segment& t) {
  const double d1 = side(s.a, s.b, t.a), d2 = side(s.a, s.b, t.b);
  const double d3 = side(t.a, t.b, s.a), d4 = side(t.a, t.b, s.b);
  if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0) return 0.0;
  return std::min({point_segment_distance(s.a, t), point_segment_distance(s.b, t), point_segment_distance(t.a, s),
                   point_segment_distance(t.b, s)});
}

// The feed moves below the work surface as straight pieces, arcs split
// every degree. Rapids only move the tool.
std::vector<Segment> cut_segments(const std::string& program) {
  std::vector<Segment> out;
  std::istringstream lines(program);
  std::string line;
  P at;
  double z = 0.0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '(') continue;
    std::istringstream words(line);
    std::string word;
    int g = -1;
    P to = at;
    double i = 0.0, j = 0.0, next_z = z;
    while (words >> word) {
      const double v = std::strtod(word.c_str() + 1, nullptr);
      switch (word[0]) {
        case 'G': g = static_cast<int>(v); break;
        case 'X': to.x = v; break;
        case 'Y': to.y = v; break;
        case 'Z': next_z = v; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        default: break;
      }
    }
    const bool cutting = z < 0.0 && next_z < 0.0;
    if (cutting && g == 1) {
      out.push_back({at, to});
    } else if (cutting && (g == 2 || g == 3)) {
      const P c{at.x + i, at.y + j};
      const double radius = std::hypot(at.x - c.x, at.y - c.y);
      const double a0 = std::atan2(at.y - c.y, at.x - c.x);
      double sweep = std::atan2(to.y - c.y, to.x - c.x) - a0;
      if (g == 3) {
        while (sweep <= 0.0) sweep += 2.0 * kPi;
      } else {
        while (sweep >= 0.0) sweep -= 2.0 * kPi;
      }
      const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 180.0))));
      P prev = at;
      for (int k = 1; k <= steps; ++k) {
        const double a = a0 + sweep * k / steps;
        const P q = k == steps ? to : P{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        out.push_back({prev, q});
        prev = q;
      }
    }
    if (g >= 0 && g <= 3) at = to;
    z = next_z;
  }
  return out;
}

std::vector<Segment> outline_edges(const std::vector<PointF32>& ring) {
  std::vector<Segment> edges;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
    edges.push_back({{ring[k].x, ring[k].y}, {ring[k + 1].x, ring[k + 1].y}});
  }
  return edges;
}

// Whether the point lies inside the closed outline (even-odd rule).
bool inside(P p, const std::vector<Segment>& edges) {
  bool in = false;
  for (const Segment& e : edges) {
    if ((e.a.y > p.y) != (e.b.y > p.y) && p.x < e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y)) in = !in;
  }
  return in;
}

// Whether a disc of radius r on the cut side can rest against edge `index`
// somewhere, its ends included, without overlapping the outline.
bool reachable(std::size_t index, const std::vector<Segment>& edges, double r, bool cut_inside) {
  const Segment& edge = edges[index];
  const double dx = edge.b.x - edge.a.x, dy = edge.b.y - edge.a.y;
  const double len = std::hypot(dx, dy);
  const std::size_t n = edges.size();
  auto clear = [&](P centre) {
    // Nearby edges first: they are the ones that usually get in the way.
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t at = (index + n + (k % 2 == 0 ? k / 2 : n - (k + 1) / 2 % n)) % n;
      if (point_segment_distance(centre, edges[at]) < r - 1e-6) return false;
    }
    return inside(centre, edges) == cut_inside;
  };
  // Along the edge: the disc centre on either normal, the side test picks.
  constexpr int kSamples = 40;
  for (int k = 0; k <= kSamples; ++k) {
    const double t = static_cast<double>(k) / kSamples;
    const P q{edge.a.x + t * dx, edge.a.y + t * dy};
    if (clear({q.x - r * dy / len, q.y + r * dx / len}) || clear({q.x + r * dy / len, q.y - r * dx / len})) return true;
  }
  // At an end: a disc touching only the corner point.
  constexpr int kDirections = 72;
  for (const P q : {edge.a, edge.b}) {
    for (int k = 0; k < kDirections; ++k) {
      const double a = 2.0 * kPi * k / kDirections;
      if (clear({q.x + r * std::cos(a), q.y + r * std::sin(a)})) return true;
    }
  }
  return false;
}

// A closed counter-clockwise star: `points` spikes reaching `outer`, the
// valleys between them at `inner`.
std::vector<PointF32> star(int points, float outer, float inner) {
  std::vector<PointF32> ring;
  for (int k = 0; k < 2 * points; ++k) {
    const double a = kPi * k / points + 0.1;
    const double radius = k % 2 == 0 ? outer : inner;
    ring.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
  }
  ring.push_back(ring.front());
  return ring;
}

// A closed comb: a back 8 high and `teeth` teeth 20 long hanging from it,
// each `tooth` wide with `gap` between them, counter-clockwise.
std::vector<PointF32> comb(int teeth, float tooth, float gap) {
  const float width = teeth * tooth + (teeth - 1) * gap;
  std::vector<PointF32> ring{{width, 20}, {width, 28}, {0, 28}, {0, 0}};
  for (int k = 0; k < teeth; ++k) {
    const float x = k * (tooth + gap);
    if (k > 0) ring.push_back({x, 0});
    ring.push_back({x + tooth, 0});
    if (k + 1 < teeth) {
      ring.push_back({x + tooth, 20});
      ring.push_back({x + tooth + gap, 20});
    }
  }
  ring.push_back({width, 0});
  ring.push_back(ring.front());
  // The last tooth's corner (width, 0) repeats; drop the double.
  ring.erase(std::unique(ring.begin(), ring.end(), [](PointF32 a, PointF32 b) { return a.x == b.x && a.y == b.y; }),
             ring.end());
  return ring;
}

// The outer contour of one letter of the embedded sans font.
std::vector<PointF32> letter(const char* text, float size) {
  core::drawing::Text t;
  t.text = text;
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = size;
  t.line_height = 1.2f;
  const Shape shape("L", 0, t);
  namespace tp = core::gcode::profile::text_profile;
  const auto glyphs = tp::text_world_glyph_contours(shape, 0.02f, tp::ContourFilter::Regions);
  std::vector<PointF32> ring;
  if (glyphs.empty() || glyphs[0].empty()) return ring;
  for (const auto& p : glyphs[0][0].polygon.exterior) {
    ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  if (!ring.empty() && (ring.front().x != ring.back().x || ring.front().y != ring.back().y)) {
    ring.push_back(ring.front());
  }
  return ring;
}

bool counter_clockwise(const std::vector<PointF32>& ring) {
  double sum = 0.0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
    sum += static_cast<double>(ring[k].x) * ring[k + 1].y - static_cast<double>(ring[k + 1].x) * ring[k].y;
  }
  return sum > 0.0;
}

struct Outline {
  const char* name;
  std::vector<PointF32> points;
  float cutter;
};

TEST(ProfileReach, CutStaysAtTheCutterRadiusAndTouchesEveryReachableEdge) {
  const Outline outlines[] = {
      {"5-point star, deep", star(5, 30, 12), 6},
      {"5-point star, shallow", star(5, 30, 26), 6},
      {"12-point star, deep", star(12, 30, 15), 3},
      {"40-point star 30/24", star(40, 30, 24), 6},
      {"100-point star 45/36", star(100, 45, 36), 6},
      {"200-point star, shallow", star(200, 60, 57), 3},
      {"200-point star, deep", star(200, 60, 36), 2},
      {"comb with teeth and gaps narrower than the tool", comb(8, 2, 3), 6},
      {"comb the tool fits between", comb(5, 8, 8), 6},
      {"letter S", letter("S", 40), 2},
      {"letter M", letter("M", 10), 1},
      {"letter Q", letter("Q", 30), 3},
      {"letter W", letter("W", 30), 3},
  };
  const double tolerance = 0.01;
  for (const Outline& outline : outlines) {
    ASSERT_GE(outline.points.size(), 4u) << outline.name;
    const std::vector<Segment> edges = outline_edges(outline.points);
    const bool ccw = counter_clockwise(outline.points);
    const double r = outline.cutter / 2.0;
    for (ProfileType cut : {ProfileType::Inside, ProfileType::Outside}) {
      const char* side_name = cut == ProfileType::Inside ? "inside" : "outside";
      core::drawing::Polyline polyline;
      polyline.points = outline.points;
      polyline.clockwise = !ccw;
      GCodeConfig config = profile_config(cut, outline.cutter);
      const std::string program =
          cnc_output::generate_cnc_output_for_shape(Shape("P", 0, polyline), config).text;
      const std::vector<Segment> path = cut_segments(program);
      ASSERT_FALSE(path.empty()) << outline.name << ", " << side_name << "\n" << program;

      double closest = 1e300;
      P where;
      for (const Segment& move : path) {
        for (const Segment& e : edges) {
          const double d = segment_distance(move, e);
          if (d < closest) {
            closest = d;
            where = move.a;
          }
        }
      }
      EXPECT_GE(closest, r - tolerance) << outline.name << ", " << side_name << ": near the move from " << where.x
                                        << ", " << where.y;

      std::size_t untouched = 0, reachable_edges = 0;
      double worst = 0.0;
      for (std::size_t k = 0; k < edges.size(); ++k) {
        const Segment& e = edges[k];
        if (std::hypot(e.b.x - e.a.x, e.b.y - e.a.y) <= outline.cutter) continue;
        if (!reachable(k, edges, r, cut == ProfileType::Inside)) continue;
        ++reachable_edges;
        double nearest = 1e300;
        for (const Segment& move : path) nearest = std::min(nearest, segment_distance(move, e));
        if (nearest > r + tolerance) {
          ++untouched;
          worst = std::max(worst, nearest - r);
        }
      }
      EXPECT_GT(reachable_edges, 0u) << outline.name << ", " << side_name;
      EXPECT_EQ(untouched, 0u) << outline.name << ", " << side_name << ": " << untouched << " of " << reachable_edges
                               << " reachable edges left, the worst " << worst << " farther than the radius";
    }
  }
}

}  // namespace profile_reach_tests
}  // namespace core::gcode::output
