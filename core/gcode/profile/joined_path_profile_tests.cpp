// Joined paths cut on the line and offset, with their arcs kept as arcs.

#include "core/gcode/profile/joined_path_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core_types/bounded_count.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::joined_path_profile {
namespace joined_path_profile_tests {

using core::drawing::ArcSegment;
using core::drawing::LineSegment;
using gcode::GCodeConfig;
using test_support::Move;
using test_support::Vec;
using tool_compensation::ProfileType;

// The nearest float to this value lies slightly above pi, so cos(kPi / 2) comes out as a tiny
// negative number rather than 0; checks on arc ends use the same expression or a tolerance.
constexpr float kPi = 3.14159265f;

// Settings shared by the G-code tests. A cutter diameter of 2 makes the compensated path run 1
// from the drawing, which is where expected values such as Y-1.000 and radius 6 come from; three
// decimals fix the text that is compared.
GCodeConfig config(ProfileType side) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.cutter_diameter = 2;
  c.profile_type = side;
  return c;
}

JoinedPathSegment line(float x0, float y0, float x1, float y1) { return LineSegment{{x0, y0}, {x1, y1}}; }

// Angles are in radians. `clockwise` is passed through unchanged, so true means a
// counter-clockwise sweep and a G3 move, as the header describes.
JoinedPathSegment arc(float cx, float cy, float r, float a0, float a1, bool clockwise) {
  ArcSegment a;
  a.center_x = cx;
  a.center_y = cy;
  a.radius = r;
  a.start_angle = a0;
  a.end_angle = a1;
  a.clockwise = clockwise;
  return a;
}

// A D-shaped loop running counter-clockwise: along the bottom, round the
// right half circle about (10, 5), back along the top and down the left.
std::vector<JoinedPathSegment> d_loop() {
  // The arc runs from (10, 0) to (10, 10), so both lines touching it are tangent to it and only
  // the corners at (0, 0) and (0, 10) are sharp. Several expected counts and positions below
  // depend on this.
  return {line(0, 0, 10, 0), arc(10, 5, 5, -kPi / 2, kPi / 2, true), line(10, 10, 0, 10), line(0, 10, 0, 0)};
}

using core::gcode::testing::lines_of;

// Compares the distance from each arc's end to its centre with the move's radius, which catches an
// end trimmed to a point off the circle. The 0.002 leaves room for coordinates rounded to three
// decimals.
void expect_round_arcs(const std::vector<Move>& moves, const char* what) {
  for (const Move& m : moves) {
    if (m.is_arc()) {
      EXPECT_NEAR(test_support::norm(m.to - m.centre), m.radius(), 0.002) << what;
    }
  }
}

TEST(JoinedPathSampling, ArcStepsFollowTheSweep) {
  struct Case {
    float sweep;
    std::size_t steps;
  };
  const Case cases[] = {{kPi / 2, 12}, {kPi, 24}, {100 * kPi / 180, 14}, {0, 12}};
  for (const Case& c : cases) {
    const auto pts = sample_joined_path_points({arc(0, 0, 10, 0, c.sweep, true)});
    EXPECT_EQ(pts.size(), c.steps + 1) << c.sweep;
    EXPECT_NEAR(pts.back().x, 10 * std::cos(c.sweep), 1e-4f);
    EXPECT_NEAR(pts.back().y, 10 * std::sin(c.sweep), 1e-4f);
  }
  // A later arc leaves out its start; a line gives only its end.
  EXPECT_EQ(sample_joined_path_points(d_loop()).size(), 2u + 24u + 2u);
  EXPECT_TRUE(sample_joined_path_points({}).empty());
}

TEST(JoinedPathSampling, ASweepTooLargeForAnyCountTakesTheMostSteps) {
  // Angles as a file may hold them: each a float, their difference far
  // beyond any whole number of steps.
  const std::vector<JoinedPathSegment> huge{arc(0, 0, 10, -1e30f, 1e30f, true)};
  // The sweep of 2e30 is finite as a float but fits no integer type, so the step count has to be
  // limited before it is converted. The extra 1 is the start point.
  EXPECT_EQ(sample_joined_path_points(huge).size(), core::shape_fill::kMaxJoinedArcSteps + 1u);
  const std::size_t dense = sample_joined_path_points_for_clipper_offset(huge, 0.5f, 0).size();
  EXPECT_GT(dense, core::shape_fill::kMaxJoinedArcSteps);
  // The offset sampling adds a few points near the arc's ends on top.
  EXPECT_LE(dense, core::shape_fill::kMaxJoinedArcSteps + 64u);
}

// On radius 10 a spacing of 0.5 is 0.05 rad, so the second point lies at angle 0.05 and the last
// but one 0.05 before the end. Tolerance 0 leaves only the 7.5° limit between points.
TEST(JoinedPathSampling, DenseNearArcEndsForOffsetting) {
  const auto pts = sample_joined_path_points_for_clipper_offset({arc(0, 0, 10, 0, kPi / 2, true)}, 0.5f, 0);
  ASSERT_GE(pts.size(), 4u);
  // Gives the sweep angle directly because the arc is centred on the origin and stays within a
  // quarter turn, where atan2 does not jump.
  const auto angle = [](PointF32 p) { return std::atan2(p.y, p.x); };
  EXPECT_NEAR(angle(pts[1]) * 10, 0.5f, 1e-3f);              // spacing along the arc from the start
  EXPECT_NEAR(angle(pts[pts.size() - 2]) * 10, 10 * kPi / 2 - 0.5f, 1e-3f);  // and from the end
  // Exact equality: the last point has to come from the end angle itself, not from adding up
  // steps, which would gather rounding errors.
  EXPECT_EQ(pts.back().x, 10 * std::cos(kPi / 2));
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_LE(angle(pts[i]) - angle(pts[i - 1]), 0.1308998f);
  // An arc of no length adds its end after the line's end only.
  const auto tiny = sample_joined_path_points_for_clipper_offset({line(0, 0, 10, 0), arc(10, 1e-9f, 1e-9f, -kPi / 2, 0, true)},
                                                                 0.5f, 0);
  EXPECT_EQ(tiny.size(), 3u);
  EXPECT_EQ(sample_joined_path_points_for_clipper_offset(d_loop(), 0, 0), sample_joined_path_points(d_loop()));
}

// How far the chords between neighbouring points come inside the circle.
double worst_sag(const std::vector<PointF32>& pts, float r) {
  // A chord is nearest the centre at its midpoint, so the radius less the midpoint's distance from
  // the origin is the sag. This holds only for arcs centred on the origin, as in the tests that
  // call it.
  double worst = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double mx = (static_cast<double>(pts[i - 1].x) + pts[i].x) / 2.0;
    const double my = (static_cast<double>(pts[i - 1].y) + pts[i].y) / 2.0;
    worst = std::max(worst, r - std::hypot(mx, my));
  }
  return worst;
}

// The sag is about r * step² / 8. At radius 400 and tolerance 0.005 a step may be about 0.01 rad,
// so a quarter turn needs about 158 steps; at radius 1 it may be 0.2 rad, so the 7.5° limit
// decides and 12 steps remain.
TEST(JoinedPathSampling, LongArcsGetStepsUntilTheirChordsStayWithinTheTolerance) {
  struct Case {
    const char* what;
    float radius;
    float sweep;
  };
  const Case cases[] = {{"radius 400, a quarter", 400, kPi / 2},
                        {"radius 100, a quarter", 100, kPi / 2},
                        {"radius 10, a half", 10, kPi},
                        {"radius 1, a quarter", 1, kPi / 2},
                        {"radius 4, a full turn", 4, 2 * kPi - 1e-3f}};
  const float tol = 0.005f;
  for (const Case& c : cases) {
    const auto pts = sample_joined_path_points({arc(0, 0, c.radius, 0, c.sweep, true)}, tol);
    ASSERT_GE(pts.size(), 13u) << c.what;
    // The 1% on top of the tolerance absorbs the rounding of float coordinates.
    EXPECT_LE(worst_sag(pts, c.radius), tol * 1.01) << c.what;
    // No more steps than the tolerance or the 7.5° and 12-step floors ask for.
    const std::size_t steps = pts.size() - 1;
    // The angle per step if there were one step less. Unless the count is already at the floor of
    // 12, that angle must break the 7.5° limit or the tolerance, which proves the count is the
    // smallest allowed.
    const double fewer = c.sweep / static_cast<double>(steps - 1);
    EXPECT_TRUE(steps == 12 || fewer > 0.1308997 || c.radius * (1.0 - std::cos(fewer / 2.0)) > tol)
        << c.what << ": " << steps << " steps";
    const auto dense = sample_joined_path_points_for_clipper_offset({arc(0, 0, c.radius, 0, c.sweep, true)}, 0.5f, tol);
    EXPECT_LE(worst_sag(dense, c.radius), tol * 1.01) << c.what << ", for offsetting";
  }
}

// Radius 1e9 with tolerance 0.005 asks for steps of about 6e-6 rad, roughly half a million for a
// half turn, so the cap decides the count.
TEST(JoinedPathSampling, HugeAndDegenerateRadiiGiveBoundedFiniteSteps) {
  // Past any machine's reach the steps stop at the cap.
  const auto huge = sample_joined_path_points({arc(0, 0, 1e9f, 0, kPi, true)}, 0.005f);
  EXPECT_EQ(huge.size(), core::shape_fill::kMaxJoinedArcSteps + 1u);
  const auto dense = sample_joined_path_points_for_clipper_offset({arc(0, 0, 1e9f, 0, kPi, true)}, 0.5f, 0.005f);
  EXPECT_LE(dense.size(), core::shape_fill::kMaxJoinedArcSteps + 4u);
  for (const auto& p : huge) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // A radius of nothing, or one that is not a number, keeps the plain steps.
  for (const float r : {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    // 25 points are the 24 steps of 7.5° in a half turn plus the start point: the tolerance has no
    // effect for these radii.
    EXPECT_EQ(sample_joined_path_points({arc(0, 0, r, 0, kPi, true)}, 0.005f).size(), 25u) << r;
  }
  // A tolerance of nothing or less, or not a number, keeps them too.
  for (const float tol : {0.0f, -1.0f, std::nanf("")}) {
    EXPECT_EQ(sample_joined_path_points({arc(0, 0, 400, 0, kPi, true)}, tol).size(), 25u) << tol;
  }
}

TEST(JoinedPathOnline, LineAndArcGiveOneMoveEach) {
  const std::string text = generate_joined_path_online_gcode(
      {line(0, 0, 10, 0), arc(10, 5, 5, -kPi / 2, kPi / 2, true)}, config(ProfileType::OnLine), false);
  EXPECT_EQ(text, "G1 X10.000 Y0.000 F1000\nG3 X10.000 Y10.000 I0.000 J5.000 F1000\n");
  const std::string cw = generate_joined_path_online_gcode({arc(10, 5, 5, kPi / 2, -kPi / 2, false)},
                                                           config(ProfileType::OnLine), false);
  EXPECT_EQ(cw, "G2 X10.000 Y0.000 I0.000 J-5.000 F1000\n");
}

// The last line stops at (0.004, 0.003), a gap that would show at three decimals. Closed, its end
// is replaced by (0, 0); open, it is written as drawn.
TEST(JoinedPathOnline, ClosedPathEndsAtItsFirstPoint) {
  std::vector<JoinedPathSegment> loop = d_loop();
  loop.back() = line(0, 10, 0.004f, 0.003f);
  const auto lines = lines_of(generate_joined_path_online_gcode(loop, config(ProfileType::OnLine), true));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "G1 X0.000 Y0.000 F1000");
  const auto open = lines_of(generate_joined_path_online_gcode(loop, config(ProfileType::OnLine), false));
  EXPECT_EQ(open.back(), "G1 X0.004 Y0.003 F1000");
  EXPECT_EQ(generate_joined_path_online_gcode({}, config(ProfileType::OnLine), true), "");
}

// Controllers read a G2 or G3 whose end equals its start as a full circle, so an arc without sweep
// must come out as a G1 to the same point.
TEST(JoinedPathOnline, ArcWithoutSweepIsNoCircle) {
  const std::string text =
      generate_joined_path_online_gcode({line(0, 0, 10, 0), arc(10, 5, 5, -kPi / 2, -kPi / 2, true)},
                                        config(ProfileType::OnLine), false);
  EXPECT_EQ(text, "G1 X10.000 Y0.000 F1000\nG1 X10.000 Y0.000 F1000\n");
}

// On an open path Outside lies to the right of the drawn direction. The offsets y = -1 and x = 11
// cross at (11, -1), which replaces both ends at the joint. Reversing visits the same points
// backwards and does not change the side.
TEST(JoinedPathCompensated, OutsideCornerTrimmedAtTheCrossing) {
  const auto cut = generate_compensated_joined_path_gcode({line(0, 0, 10, 0), line(10, 0, 10, 10)},
                                                          config(ProfileType::Outside), false, false);
  EXPECT_EQ(cut.start, (PointF32{0, -1}));
  EXPECT_EQ(cut.text, "G1 X11.000 Y-1.000 F1000\nG1 X11.000 Y10.000 F1000\n");
  const auto back = generate_compensated_joined_path_gcode({line(0, 0, 10, 0), line(10, 0, 10, 10)},
                                                           config(ProfileType::Outside), false, true);
  EXPECT_EQ(back.start, (PointF32{11, 10}));
  EXPECT_EQ(back.text, "G1 X11.000 Y-1.000 F1000\nG1 X0.000 Y-1.000 F1000\n");
}

// Parallel offsets have no single crossing, yet their ends coincide at the joint. A connector arc
// there would start and end at one point and cut a whole circle, so only G1 moves may appear.
TEST(JoinedPathCompensated, CollinearLinesMeetWithoutAWholeCircle) {
  for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
    const auto cut = generate_compensated_joined_path_gcode({line(0, 0, 10, 0), line(10, 0, 20, 0)}, config(side),
                                                            false, false);
    const float y = side == ProfileType::Outside ? -1.0f : 1.0f;
    EXPECT_EQ(cut.start, (PointF32{0, y}));
    for (const auto& l : lines_of(cut.text)) EXPECT_EQ(l.substr(0, 2), "G1") << cut.text;
  }
}

// The line's offset ends at (10, -1), exactly where the arc's offset of radius 5 + 1 = 6 begins,
// so the text holds two moves and J is 6.
TEST(JoinedPathCompensated, TangentJointNeedsNoConnector) {
  const auto cut = generate_compensated_joined_path_gcode({line(0, 0, 10, 0), arc(10, 5, 5, -kPi / 2, 0, true)},
                                                          config(ProfileType::Outside), false, false);
  EXPECT_EQ(cut.text, "G1 X10.000 Y-1.000 F1000\nG3 X16.000 Y5.000 I0.000 J6.000 F1000\n");
}

// The right-hand side is away from the first centre but towards the second, so the radii become 10
// + 1 = 11 and 10 - 1 = 9.
TEST(JoinedPathCompensated, KinkedArcsTrimmedWhereTheirOffsetsCross) {
  // Up round (0, 0), then left round (10, 10): a left turn at (10, 0).
  const std::vector<JoinedPathSegment> path{arc(0, 0, 10, -kPi / 2, 0, true), arc(10, 10, 10, -kPi / 2, -kPi, false)};
  const auto cut = generate_compensated_joined_path_gcode(path, config(ProfileType::Outside), false, false);
  const auto moves = test_support::trace(cut.text, Vec{cut.start.x, cut.start.y});
  ASSERT_EQ(moves.size(), 2u) << cut.text;
  expect_round_arcs(moves, "two arcs");
  EXPECT_EQ(moves[0].g, 3);
  EXPECT_EQ(moves[1].g, 2);
  EXPECT_NEAR(moves[0].radius(), 11, 0.002);
  EXPECT_NEAR(moves[1].radius(), 9, 0.002);
  // Subtracting the two circle equations gives x + y = 12, and the circles cross at (10.95, 1.05)
  // and (1.05, 10.95). The first is nearer the joint at (10, 0) and must be chosen.
  EXPECT_NEAR(moves[0].to.x, 10.95, 0.01);
  EXPECT_NEAR(moves[0].to.y, 1.05, 0.01);
}

// The corner (0, 0) moves out to (-1, -1), where the pass must start and end. Running it backwards
// turns G3 into G2 but keeps radius 5 + 1 = 6, as the cut stays outside the loop.
TEST(JoinedPathCompensated, ClosedLoopKeepsItsArcRoundAndCloses) {
  for (const bool reverse : {false, true}) {
    const auto cut = generate_compensated_joined_path_gcode(d_loop(), config(ProfileType::Outside), true, reverse);
    const auto moves = test_support::trace(cut.text, Vec{cut.start.x, cut.start.y});
    ASSERT_FALSE(moves.empty());
    expect_round_arcs(moves, "D loop");
    int arcs = 0;
    for (const Move& m : moves) {
      if (!m.is_arc()) continue;
      ++arcs;
      EXPECT_EQ(m.g, reverse ? 2 : 3);
      EXPECT_NEAR(m.radius(), 6.0, 0.002);
    }
    // Exactly one arc: the tangent joints need no connector and the sharp corners are trimmed at
    // their crossings, so a second arc would mean a needless connector.
    EXPECT_EQ(arcs, 1);
    EXPECT_NEAR(cut.start.x, -1, 1e-5f);
    EXPECT_NEAR(cut.start.y, -1, 1e-5f);
    EXPECT_NEAR(moves.back().to.x, -1, 1e-3);
    EXPECT_NEAR(moves.back().to.y, -1, 1e-3);
  }
  // The same loop drawn clockwise is still cut outside it.
  const std::vector<JoinedPathSegment> cw{line(0, 0, 0, 10), line(0, 10, 10, 10),
                                          arc(10, 5, 5, kPi / 2, -kPi / 2, false), line(10, 0, 0, 0)};
  const auto cut = generate_compensated_joined_path_gcode(cw, config(ProfileType::Outside), true, false);
  EXPECT_NEAR(cut.start.x, -1, 1e-5f);
  EXPECT_NEAR(cut.start.y, -1, 1e-5f);
  EXPECT_NE(cut.text.find("G2 "), std::string::npos) << cut.text;
}

// The cutter radius of 10 exceeds the arc's 5, so 5 - 10 would be negative. The arc starts at
// angle 0 about the origin, so the start's x is the offset radius itself, held at 1e-6.
TEST(JoinedPathCompensated, InsideArcNarrowerThanTheCutter) {
  auto c = config(ProfileType::Inside);
  c.cutter_diameter = 20;
  const auto cut = generate_compensated_joined_path_gcode({arc(0, 0, 5, 0, kPi / 2, true)}, c, false, false);
  EXPECT_NEAR(cut.start.x, 1e-6f, 1e-7f);
  EXPECT_EQ(generate_compensated_joined_path_gcode({}, c, true, false).text, "");
}

TEST(LineCircleIntersections, NoneOneOrTwo) {
  EXPECT_TRUE(line_circle_intersections({-10, 6}, {10, 6}, {0, 0}, 5).empty());
  EXPECT_TRUE(line_circle_intersections({1, 1}, {1, 1}, {0, 0}, 5).empty());
  const auto touch = line_circle_intersections({-10, 5}, {10, 5}, {0, 0}, 5);
  ASSERT_EQ(touch.size(), 1u);
  EXPECT_NEAR(touch[0].x, 0, 1e-5f);
  const auto two = line_circle_intersections({-10, 3}, {-9, 3}, {0, 0}, 5);  // beyond the segment too
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].x, 4, 1e-4f);
  EXPECT_NEAR(two[1].x, -4, 1e-4f);
}

}  // namespace joined_path_profile_tests
}  // namespace core::gcode::profile::joined_path_profile
