// Tool-centre paths through T-bone and dog-bone reliefs, and the rounded
// corner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::shared::fillet_math {
namespace corner_paths_tests {

using core::gcode::gcode::GCodeConfig;
namespace ts = core::gcode::profile::test_support;

GCodeConfig config(std::uint64_t decimals = 3) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = decimals;
  c.feed_rate = 1000.0f;
  return c;
}

void expect_near(PointF32 actual, PointF32 expected, const char* what, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A corner of a clockwise square: in along −x, out along +y.
const PointF32 kPrev{10, 0}, kCorner{0, 0}, kNext{0, 10};

using core::gcode::testing::lines_of;

// --- T-bone paths ---------------------------------------------------------

TEST(SmoothedInsideTbone, ExitCornerFollowsTheShrunkReliefThenPivots) {
  std::optional<SmoothedInsideTbone> p =
      calculate_smoothed_inside_tbone(true, true, kPrev, kCorner, kNext, 3.0f, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (SmoothedInsideTbone{{0, 1}, {0, 5}, {0, 3}, {1, 6}, {0, 6}, false, true}));
  std::string out;
  generate_smoothed_inside_tbone_gcode(out, *p, config());
  EXPECT_EQ(out,
            "G1 X0.000 Y1.000 F1000\n"
            "G2 X0.000 Y5.000 I0.000 J2.000\n"
            "G3 X1.000 Y6.000 I0.000 J1.000\n");

  // The outside inward form keeps the points and turns the notch the other way.
  std::optional<SmoothedInsideTbone> inward =
      calculate_smoothed_outside_inward_tbone(true, true, kPrev, kCorner, kNext, 3.0f, 1.0f, 1.0f);
  ASSERT_TRUE(inward);
  EXPECT_EQ(inward->start, p->start);
  EXPECT_EQ(inward->end, p->end);
  EXPECT_FALSE(inward->notch_clockwise);
}

TEST(SmoothedInsideTbone, EntryCornerPivotsFirst) {
  std::optional<SmoothedInsideTbone> p =
      calculate_smoothed_inside_tbone(false, true, kPrev, kCorner, kNext, 3.0f, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (SmoothedInsideTbone{{6, 1}, {5, 0}, {6, 0}, {1, 0}, {3, 0}, true, true}));
  std::string out;
  generate_smoothed_inside_tbone_gcode(out, *p, config());
  EXPECT_EQ(out,
            "G1 X6.000 Y1.000 F1000\n"
            "G3 X5.000 Y0.000 I0.000 J-1.000\n"
            "G2 X1.000 Y0.000 I-2.000 J0.000\n");
}

TEST(SimpleTboneCorner, ReliefNoLargerThanTheCutter) {
  // R = 1.1 exceeds the cutter by less than 15 %: no smoothed form.
  EXPECT_FALSE(calculate_smoothed_inside_tbone(true, true, kPrev, kCorner, kNext, 1.1f, 1.0f, 1.0f));
  std::optional<SimpleTboneCorner> p = calculate_simple_inside_tbone_corner(true, true, kPrev, kCorner, kNext, 1, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (SimpleTboneCorner{{0, 1}, {1, 2}, {0, 2}, true}));
  std::string out;
  generate_simple_inside_tbone_corner_gcode(out, *p, config());
  EXPECT_EQ(out, "G1 X0.000 Y1.000 F1000\nG3 X1.000 Y2.000 I0.000 J1.000\n");
  // R = 2: the crossing (0, 4) lies 3 from the offset line y = 1.
  EXPECT_FALSE(calculate_simple_inside_tbone_corner(true, true, kPrev, kCorner, kNext, 2, 1));
  // Entry side, mirrored.
  std::optional<SimpleTboneCorner> entry =
      calculate_simple_inside_tbone_corner(false, true, kPrev, kCorner, kNext, 1, 1);
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, (SimpleTboneCorner{{2, 1}, {1, 0}, {2, 0}, true}));
}

TEST(SimpleTboneCorner, OutsideFormTriesBothSides) {
  // Taken as a corner of a counter-clockwise contour the relief lies on the
  // other side of the incoming edge: only the outside form finds it.
  EXPECT_FALSE(calculate_simple_inside_tbone_corner(true, false, kPrev, kCorner, kNext, 1, 1));
  std::optional<SimpleTboneCorner> p = calculate_simple_outside_tbone_corner(true, false, kPrev, kCorner, kNext, 1, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (SimpleTboneCorner{{0, 1}, {1, 2}, {0, 2}, true}));
  std::optional<SimpleTboneCorner> cw = calculate_simple_outside_tbone_corner(true, true, kPrev, kCorner, kNext, 1, 1);
  ASSERT_TRUE(cw);
  EXPECT_FALSE(cw->pivot_ccw);
}

TEST(SmoothedOutsideTbone, InwardCornerOfAClockwiseContour) {
  const PointF32 next{0, -10};
  std::optional<TboneFillet> relief = calculate_tbone_fillet(true, true, kPrev, kCorner, next, 2.0f, 1.0f);
  ASSERT_TRUE(relief);
  ASSERT_EQ(*relief, (TboneFillet{{0, 0}, {0, -2}, {0, -4}, 2.0f, true, false}));
  std::optional<SmoothedOutsideTbone> p = calculate_smoothed_outside_tbone(*relief, kPrev, kCorner, next, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  expect_near(p->start, {0, 0}, "start");
  expect_near(p->mid, {-0.667f, -3.886f}, "mid");
  expect_near(p->first_centre, {0, -2}, "first centre");
  expect_near(p->end, {0, -4.828f}, "end");
  expect_near(p->second_centre, {-1, -4.828f}, "second centre");
  // The two circles touch at mid and the smoothing circle touches the edge.
  EXPECT_NEAR(distance(p->mid, p->first_centre), 2.0f, 1e-5f);
  EXPECT_NEAR(distance(p->mid, p->second_centre), 1.0f, 1e-5f);
  std::string out;
  generate_smoothed_outside_tbone_gcode(out, *p, config());
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 2), "G3");
  EXPECT_EQ(lines[2].substr(0, 2), "G2");
}

TEST(SmoothedOutsideTbone, RefusedWhenTheTouchingPointLeavesTheEdge) {
  // The outgoing edge is 4.5 long; the smoothing circle would touch it at
  // 4.83, 7 % beyond its end.
  const PointF32 next{0, -4.5f};
  std::optional<TboneFillet> relief = calculate_tbone_fillet(true, true, kPrev, kCorner, {0, -10}, 2.0f, 1.0f);
  ASSERT_TRUE(relief);
  EXPECT_FALSE(calculate_smoothed_outside_tbone(*relief, kPrev, kCorner, next, 1.0f, 1.0f));
  EXPECT_TRUE(calculate_smoothed_outside_tbone(*relief, kPrev, kCorner, {0, -4.8f}, 1.0f, 1.0f));
}

// --- dog-bone paths -------------------------------------------------------

TEST(SmoothedInsideDogbone, PivotsAboutWhereTheReliefMeetsEachEdge) {
  std::optional<SmoothedDogbone> p = calculate_smoothed_inside_dogbone(kPrev, kCorner, kNext, 3.0f, 1.0f);
  ASSERT_TRUE(p);
  const float e = 3.0f * std::sqrt(2.0f);
  expect_near(p->first_centre, {e, 0}, "E1");
  expect_near(p->last_centre, {0, e}, "E2");
  expect_near(p->notch_centre, {e / 2, e / 2}, "O");
  expect_near(p->start, {e, 1}, "start");
  expect_near(p->end, {1, e}, "end");
  EXPECT_TRUE(p->clockwise);
  std::string out;
  generate_smoothed_dogbone_fillet_gcode(out, *p, config());
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, 2), "G3");
  EXPECT_EQ(lines[2].substr(0, 2), "G2");
  EXPECT_EQ(lines[3].substr(0, 2), "G3");
}

TEST(SmoothedInsideDogbone, ReliefOfTheCuttersSize) {
  std::optional<SmoothedDogbone> p = calculate_smoothed_inside_dogbone(kPrev, kCorner, kNext, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  const float h = std::sqrt(2.0f) / 2;
  expect_near(p->first_mid, {h, h}, "X");
  EXPECT_EQ(p->first_mid, p->second_mid);
  EXPECT_EQ(p->first_mid, p->notch_centre);
  std::string out;
  generate_smoothed_dogbone_fillet_gcode(out, *p, config());
  EXPECT_EQ(out,
            "G1 X1.414 Y1.000 F1000\n"
            "G3 X0.707 Y0.707 I0.000 J-1.000\n"
            "G3 X1.000 Y1.414 I-0.707 J0.707\n");
  // At a 50° corner the cutter cannot roll from one pivot to the other.
  const float d50 = 0.87266463f;
  EXPECT_FALSE(calculate_smoothed_inside_dogbone(kPrev, kCorner, {10 * std::cos(d50), 10 * std::sin(d50)}, 1, 1));
  // A relief smaller than the cutter gets none.
  EXPECT_FALSE(calculate_smoothed_inside_dogbone(kPrev, kCorner, kNext, 0.9f, 1.0f));
}

TEST(OutsidePolylineDogbone, PlainWhereTheCornerTurnsWithTheContour) {
  std::optional<OutsidePolylineDogbone> d =
      calculate_smoothed_outside_polyline_dogbone(true, kPrev, kCorner, kNext, {-1, -1}, 2.0f, 1.0f, 1.0f);
  ASSERT_TRUE(d);
  ASSERT_TRUE(std::holds_alternative<DogboneFillet>(*d));
  const DogboneFillet& f = std::get<DogboneFillet>(*d);
  const PointF32 centre{f.start.x + f.i, f.start.y + f.j};
  const float h = std::sqrt(2.0f);
  expect_near(centre, {h, h}, "centre");
  EXPECT_NEAR(f.start.y, -1.0f, 1e-5f);
  EXPECT_NEAR(f.end.x, -1.0f, 1e-5f);
  EXPECT_NEAR(distance(f.start, centre), 3.0f, 1e-4f);
  EXPECT_NEAR(distance(f.end, centre), 3.0f, 1e-4f);
}

TEST(OutsidePolylineDogbone, InwardCornerSmoothedByCirclesOfTheOffset) {
  // Counter-clockwise contour: the corner turns against it.
  struct Case {
    const char* name;
    float offset;
    bool expected;
    float path_radius;  // of the notch circle
  };
  const Case cases[] = {
      {"R − offset = 1", 2.0f, true, 1.0f},
      {"R − offset within 0.1 mm", 3.05f, true, 0.1001f},
      {"R − offset below −0.1 mm", 3.2f, false, 0},
  };
  for (const Case& c : cases) {
    std::optional<OutsidePolylineDogbone> d = calculate_smoothed_outside_polyline_dogbone(
        false, kPrev, kCorner, kNext, {c.offset, c.offset}, 3.0f, c.offset, 1.0f);
    ASSERT_EQ(d.has_value(), c.expected) << c.name;
    if (!d) continue;
    ASSERT_TRUE(std::holds_alternative<SmoothedDogbone>(*d)) << c.name;
    const SmoothedDogbone& p = std::get<SmoothedDogbone>(*d);
    EXPECT_NEAR(distance(p.second_mid, p.notch_centre), c.path_radius, 1e-4f) << c.name;
    EXPECT_NEAR(distance(p.first_mid, p.first_centre), c.offset, 1e-4f) << c.name;
    EXPECT_NEAR(distance(p.first_centre, p.notch_centre), c.offset + c.path_radius, 1e-4f) << c.name;
    EXPECT_NEAR(p.start.y, c.offset, 1e-4f) << c.name;  // on the ray from the offset corner along u1
    EXPECT_NEAR(p.end.x, c.offset, 1e-4f) << c.name;
  }
}

// --- the cutter at a relieved corner --------------------------------------

// A 6 mm cutter through a relief of radius 4 at the right-angled corner of a
// clockwise square cut inside (the material kept is outside the quadrant
// x ≥ 0, y ≥ 0): the tool centre comes in along y = 3, goes through the
// corner path, and leaves along x = 3.
TEST(ReliefCornerPaths, CutterReachesTheCornerAndLeavesTheOutlineOnlyInsideTheRelief) {
  const PointF32 prev{20, 0}, next{0, 20};
  const float tool_radius = 3.0f, relief_radius = 4.0f;
  struct Case {
    const char* name;
    std::string text;
    PointF32 relief_centre;
    float relief_radius = 0.0f;
  };
  std::vector<Case> cases;
  {
    std::optional<SmoothedDogbone> p =
        calculate_smoothed_inside_dogbone(prev, kCorner, next, relief_radius, tool_radius);
    std::optional<DogboneFillet> relief = calculate_dogbone_fillet(prev, kCorner, next, relief_radius, 1.0f);
    ASSERT_TRUE(p && relief);
    Case c{"dog-bone", "", {relief->start.x + relief->i, relief->start.y + relief->j}, std::hypot(relief->i, relief->j)};
    generate_smoothed_dogbone_fillet_gcode(c.text, *p, config(6));
    cases.push_back(c);
  }
  for (bool exit : {false, true}) {
    std::optional<SmoothedInsideTbone> p =
        calculate_smoothed_inside_tbone(exit, true, prev, kCorner, next, relief_radius, tool_radius, 1.0f);
    std::optional<TboneFillet> relief = calculate_tbone_fillet(exit, true, prev, kCorner, next, relief_radius, 1.0f);
    ASSERT_TRUE(p && relief);
    Case c{exit ? "T-bone exit" : "T-bone entry", "", relief->centre, relief->radius};
    generate_smoothed_inside_tbone_gcode(c.text, *p, config(6));
    cases.push_back(c);
  }
  for (Case& c : cases) {
    c.text += "G1 X3.000000 Y20.000000 F1000\n";
    const std::vector<ts::Move> moves = ts::trace(c.text, {20, 3});
    for (const ts::Move& m : moves) {
      if (m.is_arc()) {
        EXPECT_NEAR(ts::norm(m.to - m.centre), m.radius(), 1e-4) << c.name << ": arc ends off its circle";
      }
    }
    std::vector<ts::Vec> rim;  // the cutter's edge about its centre
    for (int k = 0; k < 720; ++k) {
      const double a = 2 * ts::kPi * k / 720;
      rim.push_back(ts::Vec{std::cos(a), std::sin(a)} * tool_radius);
    }
    double nearest = 1e9, worst_outside = 0;
    for (const ts::Vec& x : ts::sample(moves, 2000)) {
      nearest = std::min(nearest, ts::norm(x));
      for (const ts::Vec& r : rim) {
        const ts::Vec edge = x + r;
        if (edge.x >= -1e-3 && edge.y >= -1e-3) continue;  // inside the outline
        const double beyond = ts::norm(edge - ts::Vec{c.relief_centre.x, c.relief_centre.y}) - c.relief_radius;
        worst_outside = std::max(worst_outside, beyond);
      }
    }
    EXPECT_NEAR(nearest, tool_radius, 1e-3) << c.name;
    EXPECT_LE(worst_outside, 1e-3) << c.name;
  }
}

// --- rounded corner -------------------------------------------------------

PointF32 direction_at(float degrees, float length) {
  const float a = degrees * 0.017453292f;
  return {length * std::cos(a), length * std::sin(a)};
}

TEST(SimpleRoundedCorner, RefusedAtAcuteCornersWhereItsArcsWouldLoop) {
  // At 20° the arcs from the pivots' outer sides to the bisector point would
  // each turn 290° in the written direction; both orientations are refused.
  for (bool clockwise : {true, false})
    EXPECT_FALSE(calculate_simple_rounded_corner(clockwise, kPrev, kCorner, direction_at(20, 10), 1.0f, 1.0f))
        << clockwise;
}

TEST(SimpleRoundedCorner, WrittenArcsNeverTurnPastHalfACircle) {
  int given = 0;
  for (float degrees : {20.0f, 45.0f, 60.0f, 89.0f, 90.0f, 91.0f, 120.0f, 150.0f, 170.0f}) {
    for (bool clockwise : {true, false}) {
      const PointF32 next = direction_at(degrees, 10);
      std::optional<SimpleRoundedCorner> p = calculate_simple_rounded_corner(clockwise, kPrev, kCorner, next, 1, 1);
      if (!p) continue;
      ++given;
      std::string out;
      generate_simple_rounded_corner_gcode(out, *p, config(6));
      const std::vector<ts::Move> moves = ts::trace(out, {10, 10});
      for (const ts::Move& m : moves) {
        if (!m.is_arc()) continue;
        EXPECT_LE(m.sweep(), ts::kPi + 1e-3) << degrees << "° clockwise " << clockwise;
        EXPECT_EQ(m.g, clockwise ? 3 : 2);
      }
      const ts::Vec end = moves.back().to;
      EXPECT_NEAR(end.x, p->end.x, 1e-5);
      EXPECT_NEAR(end.y, p->end.y, 1e-5);
    }
  }
  // Right and obtuse corners of a clockwise contour keep their rounding.
  EXPECT_GE(given, 5);
}

TEST(SimpleRoundedCorner, ObtuseCornerPivotsAboutBothEdgePoints) {
  const PointF32 next = direction_at(120, 10);
  std::optional<SimpleRoundedCorner> p = calculate_simple_rounded_corner(true, kPrev, kCorner, next, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  expect_near(p->start, {1, 1}, "start");
  expect_near(p->mid, {0.5f, 0.866f}, "mid");  // one cutter radius from the corner
  expect_near(p->first_centre, {1, 0}, "first pivot");
  std::string out;
  generate_simple_rounded_corner_gcode(out, *p, config());
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "G3 X0.500 Y0.866 I0.000 J-1.000");
}

TEST(SimpleRoundedCorner, ArcsOfNoLengthAreNotWritten) {
  // At a right angle the start, the bisector point and the end coincide; an
  // arc from a point to itself would be cut as a full circle.
  std::optional<SimpleRoundedCorner> p = calculate_simple_rounded_corner(true, kPrev, kCorner, kNext, 1.0f, 1.0f);
  ASSERT_TRUE(p);
  std::string out;
  generate_simple_rounded_corner_gcode(out, *p, config());
  EXPECT_EQ(out, "G1 X1.000 Y1.000 F1000\n");
}

}  // namespace corner_paths_tests
}  // namespace core::gcode::profile::shared::fillet_math
