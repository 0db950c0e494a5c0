// Closed outlines cut outside and inside: at every depth, the cutter centre
// stays at least the cutter radius (less 0.01 mm) from every segment of the
// drawn outline, corners included. Joined paths whose arcs meet lines at
// corners, and polylines closed the way an SVG import leaves a path whose
// last point misses its first by a rounding error before the "Z" (the point
// is kept and the first appended after it) or that hold a corner twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "core/gcode/output/testing/cut_samples.hpp"
#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/testing/profile_config.hpp"
#include "core/gcode/output/writers.hpp"

namespace core::gcode::output {
namespace closed_corner_tests {

using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::LineSegment;
using core::drawing::Point;
using core::drawing::Polyline;
using core::drawing::Shape;
using testing::Pt;
using tool_compensation::ProfileType;

constexpr double kPi = 3.14159265358979323846;

double segment_distance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 == 0.0 ? 0.0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

Pt at_angle(const ArcSegment& arc, double a) {
  return {arc.center_x + arc.radius * std::cos(a), arc.center_y + arc.radius * std::sin(a)};
}

// Distance to the arc itself: to the circle within its sweep, to the nearer
// end outside it.
double arc_distance(Pt p, const ArcSegment& arc) {
  const double dir = arc.clockwise ? 1.0 : -1.0;
  const double sweep = std::fmod((arc.end_angle - arc.start_angle) * dir + 4.0 * kPi, 2.0 * kPi);
  const double a = std::atan2(p.y - arc.center_y, p.x - arc.center_x);
  const double along = std::fmod((a - arc.start_angle) * dir + 4.0 * kPi, 2.0 * kPi);
  if (along <= sweep) return std::fabs(std::hypot(p.x - arc.center_x, p.y - arc.center_y) - arc.radius);
  const Pt s = at_angle(arc, arc.start_angle), e = at_angle(arc, arc.end_angle);
  return std::min(std::hypot(p.x - s.x, p.y - s.y), std::hypot(p.x - e.x, p.y - e.y));
}

double outline_distance(Pt p, const JoinedPath& path) {
  double best = 1e300;
  for (const auto& segment : path.segments) {
    if (const auto* line = std::get_if<LineSegment>(&segment)) {
      best = std::min(best, segment_distance(p, {line->start.x, line->start.y}, {line->end.x, line->end.y}));
    } else {
      best = std::min(best, arc_distance(p, std::get<ArcSegment>(segment)));
    }
  }
  return best;
}

// A slice of a disc of `radius` about the origin: the arc over the top from
// `half` degrees right of the y axis to `half` left of it, closed by its
// chord, drawn the way an imported SVG arc is (the arc turns clockwise on
// the sheet, through falling angles).
JoinedPath slice(double radius, double half) {
  const double a0 = (90.0 - half) * kPi / 180.0, a1 = (90.0 + half) * kPi / 180.0;
  ArcSegment arc;
  arc.radius = static_cast<float>(radius);
  arc.start_angle = static_cast<float>(a1);
  arc.end_angle = static_cast<float>(a0);
  arc.clockwise = false;
  const Pt s = at_angle(arc, arc.start_angle), e = at_angle(arc, arc.end_angle);
  JoinedPath path;
  path.closed = true;
  path.clockwise = true;
  path.segments = {arc, LineSegment{{static_cast<float>(e.x), static_cast<float>(e.y)},
                                    {static_cast<float>(s.x), static_cast<float>(s.y)}}};
  return path;
}

// The slice of radius 400 as an SVG import gives it: the chord's ends are the
// file's numbers, the arc's are worked out from its centre and angles, and
// the two differ in the last digits.
JoinedPath imported_slice() {
  ArcSegment arc;
  arc.center_x = -140.0f;
  arc.center_y = -514.6998f;
  arc.radius = 399.99994f;
  arc.start_angle = 1.9283675f;
  arc.end_angle = 1.2132251f;
  arc.clockwise = false;
  JoinedPath path;
  path.closed = true;
  path.clockwise = true;
  path.segments = {arc, LineSegment{{0.0f, -139.99997f}, {-280.0f, -139.99997f}}};
  return path;
}

TEST(ClosedCorner, JoinedPathCutterKeepsItsRadiusFromEveryCorner) {
  struct Case {
    const char* name;
    JoinedPath path;
  };
  const Case cases[] = {{"slice of radius 400", slice(400.0, 20.0)},
                        {"slice of radius 1200", slice(1200.0, 6.0)},
                        {"slice of radius 100", slice(100.0, 40.0)},
                        {"imported slice of radius 400", imported_slice()}};
  const float cutter = 6.0f;
  for (const Case& c : cases) {
    for (const ProfileType side : {ProfileType::Outside, ProfileType::Inside}) {
      for (const bool climb : {false, true}) {
      gcode::GCodeConfig config = testing::profile_config(side, cutter);
      config.climb = climb;
      const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("J", 0, c.path), config).text;
      double nearest = 1e300;
      Pt worst{};
      for (const auto& [depth, points] : testing::cut_samples(program, 0.05)) {
        for (const Pt& p : points) {
          const double d = outline_distance(p, c.path);
          if (d < nearest) nearest = d, worst = p;
        }
      }
      EXPECT_GE(nearest, cutter / 2.0 - 0.01)
          << c.name << (side == ProfileType::Outside ? ", outside" : ", inside") << ": at " << worst.x << ", "
          << worst.y << (climb ? ", climb" : "") << "\n"
          << program;
      }
    }
  }
}

// The cut sample of the program nearest to the drawn polyline's edges, and
// its distance from them.
struct Nearest {
  double distance = 1e300;
  Pt at{};
};

Nearest nearest_cut_sample(const std::string& program, const std::vector<Point>& drawn) {
  Nearest nearest;
  for (const auto& [depth, points] : testing::cut_samples(program, 0.05)) {
    for (const Pt& p : points) {
      for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
        const double d = segment_distance(p, {drawn[i].x, drawn[i].y}, {drawn[i + 1].x, drawn[i + 1].y});
        if (d < nearest.distance) nearest = {d, p};
      }
    }
  }
  return nearest;
}

// Cuts the closed polyline outside and inside, conventional and climb, and
// expects every cut sample to keep the cutter radius (less 0.01 mm) from
// every drawn edge.
void expect_cutter_off_polyline(const char* name, const std::vector<Point>& drawn) {
  const float cutter = 6.0f;
  Polyline line;
  line.points = drawn;
  line.clockwise = true;
  for (const ProfileType side : {ProfileType::Outside, ProfileType::Inside}) {
    for (const bool climb : {false, true}) {
      gcode::GCodeConfig config = testing::profile_config(side, cutter);
      config.climb = climb;
      const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("P", 0, line), config).text;
      const auto [nearest, worst] = nearest_cut_sample(program, drawn);
      EXPECT_GE(nearest, cutter / 2.0 - 0.01)
          << name << (side == ProfileType::Outside ? ", outside" : ", inside") << (climb ? ", climb" : "")
          << ": at " << worst.x << ", " << worst.y << "\n"
          << program;
    }
  }
}

TEST(ClosedCorner, HairlineClosedPolylineKeepsTheCutterOffItsStartCorner) {
  struct Case {
    const char* name;
    std::vector<Point> points;
  };
  const Case cases[] = {
      // The last point lies 0.00003 above the first: the outline turns back
      // on itself there.
      {"rectangle closed back down",
       {{515.0f, 379.99997f}, {615.0f, 379.99997f}, {615.0f, 320.0f}, {515.0f, 320.0f}, {515.0f, 380.0f},
        {515.0f, 379.99997f}}},
      {"rectangle closed across",
       {{15.0f, 79.99997f}, {114.99997f, 79.99997f}, {114.99997f, 20.0f}, {15.0f, 20.0f}, {15.0000305f, 80.0f},
        {15.0f, 79.99997f}}},
      {"triangle",
       {{164.99997f, 79.99997f}, {265.0f, 79.99997f}, {214.99997f, 20.0f}, {165.00003f, 80.0f},
        {164.99997f, 79.99997f}}},
  };
  for (const Case& c : cases) expect_cutter_off_polyline(c.name, c.points);
}

// A corner drawn twice, as imports and node edits leave it, or reached,
// passed by a step and come back to: the edge between the two points has no
// direction of its own, and the cut must still go round the corner, not
// across it.
TEST(ClosedCorner, PolylineCornerDrawnTwiceKeepsTheCutterOffIt) {
  struct Case {
    const char* name;
    std::vector<Point> points;
  };
  const Case cases[] = {
      {"corner repeated", {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.0f}, {30.0f, 20.0f}, {0.0f, 20.0f}, {0.0f, 0.0f}}},
      {"first corner repeated",
       {{0.0f, 0.0f}, {0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.0f}, {0.0f, 20.0f}, {0.0f, 0.0f}}},
      {"corner stepped back 0.0001",
       {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.0f}, {30.0f, 19.9999f}, {0.0f, 20.0f}, {0.0f, 0.0f}}},
      {"corner stepped back 0.01",
       {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.0f}, {30.0f, 19.99f}, {0.0f, 20.0f}, {0.0f, 0.0f}}},
      {"corner overshot by 0.05",
       {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.05f}, {30.0f, 20.0f}, {0.0f, 20.0f}, {0.0f, 0.0f}}},
      {"triangle corner repeated",
       {{0.0f, 0.0f}, {40.0f, 0.0f}, {40.0f, 0.0f}, {20.0f, 30.0f}, {0.0f, 0.0f}}},
  };
  for (const Case& c : cases) expect_cutter_off_polyline(c.name, c.points);
}

// An outline taken from an imported drawing whose corners are held twice,
// some copies 0.00085 mm or less apart, some equal.
std::vector<Point> rounding_copies_outline() {
  return {{18.260948f, 1.1865406f}, {26.197144f, 9.773929f}, {10.39072f, 12.437207f}, {8.307649f, 12.57974f}, {6.5644436f, 12.00084f}, {3.3820853f, 13.900131f}, {1.9089961f, 8.043489f}, {1.9090942f, 8.0426445f}, {-10.454978f, 26.917381f}, {-9.354658f, 15.659924f}, {-24.068567f, 22.509531f}, {-25.233862f, 4.2946963f}, {-23.970383f, 3.9045873f}, {-18.459227f, -0.037647281f}, {-18.459255f, -0.03769274f}, {-23.814781f, -17.831957f}, {-16.687414f, -26.519896f}, {-4.1050954f, -7.8695202f}, {-10.067623f, -19.436628f}, {-7.4024634f, -14.336785f}, {-7.4024634f, -14.336785f}, {-10.047131f, -24.858490f}, {3.6279902f, -32.903721f}, {13.72556f, -30.478163f}, {13.233184f, -26.199474f}, {13.233419f, -26.199224f}, {13.211246f, -20.20266f}, {16.152029f, -20.303974f}, {6.556377f, -7.1998353f}, {15.931628f, -10.005928f}, {26.509035f, -15.063107f}, {9.282034f, -4.5314546f}, {9.2820625f, -4.5314293f}, {20.530693f, -9.1741648f}, {20.530693f, -9.1741648f}, {27.526756f, -0.097021043f}, {18.260948f, 1.1865406f}};
}

// A corner drawn twice with a rounding error between the copies, 0.00085
// mm apart, in an outline taken from an imported drawing: the pocket's
// clearing and the profiles keep the cutter radius from every wall.
TEST(ClosedCorner, CornerCopiesARoundingErrorApartKeepTheCutterOffTheWalls) {
  const std::vector<Point> drawn = rounding_copies_outline();
  expect_cutter_off_polyline("profile", drawn);
  for (const bool zigzag : {true, false}) {
    gcode::GCodeConfig config = testing::pocket_profile_config(3.0f);
    config.zigzag = zigzag;
    config.pocket_finishing_pass = false;
    config.step_over = 1.2f;
    config.finish_depth = 5.0f;
    Polyline line;
    line.points = drawn;
    const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("P", 0, line), config).text;
    const auto [nearest, worst] = nearest_cut_sample(program, drawn);
    EXPECT_GE(nearest, 1.5 - 0.01) << (zigzag ? "zigzag" : "offset") << " pocket: at " << worst.x << ", " << worst.y;
  }
}

// The same outline as a region and as a joined path of lines (the copies
// joined by edges a rounding error long): the pockets' clearing, zigzag and
// offset, and both profiles keep the cutter radius from every wall.
TEST(ClosedCorner, RegionAndJoinedPathWithCornerCopiesKeepTheCutterOffTheWalls) {
  const std::vector<Point> drawn = rounding_copies_outline();
  core::drawing::Region region;
  region.components.push_back({drawn});
  JoinedPath joined;
  joined.closed = true;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) joined.segments.push_back(LineSegment{drawn[i], drawn[i + 1]});
  struct Outline {
    const char* name;
    Shape shape;
  };
  const Outline outlines[] = {{"region", Shape("R", 0, region)}, {"joined path", Shape("J", 0, joined)}};
  struct Cut {
    const char* name;
    ProfileType side;
    bool zigzag;
  };
  const Cut cuts[] = {{"zigzag pocket", ProfileType::Pocket, true},
                      {"offset pocket", ProfileType::Pocket, false},
                      {"inside profile", ProfileType::Inside, false},
                      {"outside profile", ProfileType::Outside, false}};
  const float cutter = 3.0f;
  for (const Outline& outline : outlines) {
    for (const Cut& cut : cuts) {
      gcode::GCodeConfig config = cut.side == ProfileType::Pocket ? testing::pocket_profile_config(cutter)
                                                                  : testing::profile_config(cut.side, cutter);
      config.zigzag = cut.zigzag;
      config.pocket_finishing_pass = false;
      config.step_over = 1.2f;
      config.finish_depth = 5.0f;
      const std::string program = cnc_output::generate_cnc_output_for_shape(outline.shape, config).text;
      const auto [nearest, worst] = nearest_cut_sample(program, drawn);
      EXPECT_GE(nearest, cutter / 2.0 - 0.01)
          << outline.name << ", " << cut.name << ": at " << worst.x << ", " << worst.y;
    }
  }
}

// The corners after a dropped copy move down one number: a rounding of
// radius 5 drawn on the last corner of a rectangle whose second corner is
// held twice still rounds that corner, so the cut passes it 8 − 5·√2 from
// the drawn corner point instead of the cutter radius.
TEST(ClosedCorner, CornerTreatmentsAfterADroppedCopyKeepTheirCorners) {
  for (const float step : {0.0f, 0.0005f}) {
    Polyline line;
    line.points = {{0.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 20.0f}, {30.0f + step, 20.0f}, {0.0f, 20.0f}, {0.0f, 0.0f}};
    line.corner_fillets[4] = 5.0f;
    gcode::GCodeConfig config = testing::profile_config(ProfileType::Outside, 6.0f);
    const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("P", 0, line), config).text;
    double nearest = 1e300;
    for (const auto& [depth, points] : testing::cut_samples(program, 0.05)) {
      for (const Pt& p : points) {
        if (p.x < 0.0 && p.y > 20.0) nearest = std::min(nearest, std::hypot(p.x, p.y - 20.0));
      }
    }
    EXPECT_NEAR(nearest, 8.0 - 5.0 * std::sqrt(2.0), 0.02) << "step " << step << "\n" << program;
  }
}

}  // namespace closed_corner_tests
}  // namespace core::gcode::output
