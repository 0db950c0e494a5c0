/*
 * Checks the outline loop from building through reversal and rotation to its two outputs, feed
 * moves and polygon. Most cases use a 20 by 10 rectangle centred on the origin with u = 1, so
 * expected points can be worked out by hand from the half sizes 10 and 5. Loops are compared
 * segment by segment with exact equality, which holds because the chosen sizes have exact binary
 * values. Polygon areas are compared with a tolerance instead, since arcs become chords there.
 */
#include "core/gcode/pocket/mixed_rough.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace mixed_rough_tests {

using core::geometry::PointF64;
using Kind = MixedRoughSegment::Kind;

constexpr std::array<std::uint8_t, 4> kNoCoves{0, 0, 0, 0};

// Takes the radii by value because the builder clamps them in place and needs an array it may
// write to.
MixedRoughLoop build(std::array<double, 4> radii, std::array<std::uint8_t, 4> coves = kNoCoves, double hw = 10,
                     double hh = 5) {
  return build_mixed_rounded_rect_segments_with_radii(radii, coves, hw, hh, 1.0);
}

PointF64 start_of(const MixedRoughLoop& loop, std::size_t i) { return i == 0 ? loop.back().end : loop[i - 1].end; }

// Corner 1 with r = 2 ends the right edge at y = 5 - 2 = 3, and its arc ends at x = 10 - 2 = 8. At
// the sharp corners the edge already reaches the corner point, so the corner's own line repeats
// that end with zero length.
TEST(MixedRoughLoop, OneRoundedCornerOnTwentyByTen) {
  const MixedRoughLoop loop = build({0, 2, 0, 0});
  const MixedRoughLoop expected{
      {Kind::Line, false, {10, -5}, {}},  {Kind::Line, false, {10, -5}, {}}, {Kind::Line, false, {10, 3}, {}},
      {Kind::Arc, true, {8, 5}, {8, 3}},  {Kind::Line, false, {-10, 5}, {}}, {Kind::Line, false, {-10, 5}, {}},
      {Kind::Line, false, {-10, -5}, {}}, {Kind::Line, false, {-10, -5}, {}},
  };
  EXPECT_EQ(loop, expected);
}

TEST(MixedRoughLoop, CoveTurnsClockwiseAboutTheCornerPoint) {
  const MixedRoughLoop loop = build({0, 0, 2, 0}, {0, 0, 1, 0});
  ASSERT_EQ(loop.size(), 8u);
  EXPECT_EQ(loop[0].end, (PointF64{8, -5}));
  // The arc ends at y = 2 - 5 = -3, and its centre is the corner point itself, not the inset (8,
  // -3) of a round.
  EXPECT_EQ(loop[1], (MixedRoughSegment{Kind::Arc, false, {10, -3}, {10, -5}}));
}

TEST(MixedRoughLoop, RadiiAreClampedInPlace) {
  struct Case {
    const char* name;
    std::array<double, 4> radii;
    std::array<double, 4> clamped;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"over the half height", {7, 7, 7, 7}, {5, 5, 5, 5}},
      {"negative and NaN", {-1, nan, 3, 0}, {0, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    // A fresh copy is needed, since the case table is const and the call writes to its argument.
    std::array<double, 4> radii = c.radii;
    build_mixed_rounded_rect_segments_with_radii(radii, kNoCoves, 10, 5, 1.0);
    EXPECT_EQ(radii, c.clamped) << c.name;
  }
  // A tool as wide as the opening leaves negative half sizes: no radius may
  // come out negative.
  std::array<double, 4> radii{1, 1, 1, 1};
  // The limit here is min(-0.5, 2) = -0.5.
  build_mixed_rounded_rect_segments_with_radii(radii, kNoCoves, -0.5, 2, 1.0);
  EXPECT_EQ(radii, (std::array<double, 4>{0, 0, 0, 0}));
}

TEST(MixedRoughLoop, ClampedRadiusKeepsZeroLengthSides) {
  std::array<double, 4> radii{7, 7, 7, 7};
  const MixedRoughLoop loop = build_mixed_rounded_rect_segments_with_radii(radii, kNoCoves, 10, 5, 1.0);
  ASSERT_EQ(loop.size(), 8u);
  // The short sides shrink to nothing and stay in the loop.
  EXPECT_EQ(loop[2].kind, Kind::Line);
  // Both arcs on the right side are cut from 7 to 5, so corner 2 ends at y = 5 - 5 = 0 and the
  // edge ends at 5 - 5 = 0 as well.
  EXPECT_EQ(loop[2].end, start_of(loop, 2));
  EXPECT_EQ(loop[6].kind, Kind::Line);
  EXPECT_EQ(loop[6].end, start_of(loop, 6));
  EXPECT_EQ(loop[3], (MixedRoughSegment{Kind::Arc, true, {5, 5}, {5, 0}}));
}

TEST(MixedRoughLoop, SharpThresholdScalesWithTheUnit) {
  // 0.005 is sharp in millimetres but rounded in inches (0.01 mm ≈ 0.00039 in).
  std::array<double, 4> radii{0.005, 0, 0, 0};
  // Index 5 is corner 0: the loop holds an edge and a corner in turn, with the corners in the
  // order 2, 1, 0, 3.
  EXPECT_EQ(build_mixed_rounded_rect_segments_with_radii(radii, kNoCoves, 1, 1, 1.0)[5].kind, Kind::Line);
  EXPECT_EQ(build_mixed_rounded_rect_segments_with_radii(radii, kNoCoves, 1, 1, 0.03937007859349251)[5].kind,
            Kind::Arc);
}

TEST(MixedRoughLoop, Reversal) {
  // The mix has rounds at corners 0 and 2, a cove at 1 and a sharp corner at 3, so both turning
  // senses and zero-length lines go through the reversal.
  const MixedRoughLoop loop = build({1, 2, 3, 0}, {0, 1, 0, 0});
  const MixedRoughLoop back = reverse_mixed_rough_segments(loop);
  ASSERT_EQ(back.size(), loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) {
    // Segment i of the reversed loop runs segment n-1-i backwards.
    const std::size_t j = loop.size() - 1 - i;
    EXPECT_EQ(back[i].end, start_of(loop, j)) << i;
    EXPECT_EQ(start_of(back, i), loop[j].end) << i;
    EXPECT_EQ(back[i].kind, loop[j].kind) << i;
    if (loop[j].kind == Kind::Arc) {
      EXPECT_NE(back[i].ccw, loop[j].ccw) << i;
      EXPECT_EQ(back[i].centre, loop[j].centre) << i;
    }
  }
  // Exact equality is fair here because reversal only copies points and flips flags, without
  // arithmetic.
  EXPECT_EQ(reverse_mixed_rough_segments(back), loop);
  EXPECT_TRUE(reverse_mixed_rough_segments({}).empty());
}

TEST(MixedRoughLoop, RotationToCorner) {
  // These must match the radii the loop is built with, since the rotation computes its target from
  // them and not from the loop.
  const std::array<float, 4> radii{0, 2, 0, 0};
  const MixedRoughLoop loop = build({0, 2, 0, 0});
  struct Case {
    const char* name;
    std::uint32_t corner;
    bool reversed;
    PointF64 start;
  };
  const Case cases[] = {
      {"sharp corner 2", 2, false, {10, -5}},
      {"corner 6 is corner 2", 6, false, {10, -5}},
      {"rounded corner 1 after its arc", 1, false, {8, 5}},
      {"sharp corner 0", 0, false, {-10, 5}},
      {"sharp corner 3", 3, false, {-10, -5}},
      {"reversed, rounded corner 1", 1, true, {10, 3}},
      {"reversed, sharp corner 3", 3, true, {-10, -5}},
  };
  for (const Case& c : cases) {
    // The loop's real direction and the flag passed below have to agree, or the target would fall
    // on the wrong side of a rounded corner.
    const MixedRoughLoop base = c.reversed ? reverse_mixed_rough_segments(loop) : loop;
    const MixedRoughLoop r = rotate_mixed_rough_segments_to_corner(base, c.corner, radii, c.reversed, 10, 5, 1.0, 1.0);
    ASSERT_EQ(r.size(), 8u) << c.name;
    EXPECT_EQ(r[0].kind, Kind::Line) << c.name;
    EXPECT_EQ(start_of(r, 0), c.start) << c.name;
    // Still the same loop, only begun elsewhere.
    EXPECT_TRUE(std::is_permutation(r.begin(), r.end(), base.begin(), base.end())) << c.name;
  }
  EXPECT_EQ(rotate_mixed_rough_segments_to_corner(loop, 6, radii, false, 10, 5, 1.0, 1.0),
            rotate_mixed_rough_segments_to_corner(loop, 2, radii, false, 10, 5, 1.0, 1.0));
  // At a sharp corner the first of the two lines starting at the corner
  // point wins: the zero-length corner segment itself.
  const MixedRoughLoop at2 = rotate_mixed_rough_segments_to_corner(loop, 2, radii, false, 10, 5, 1.0, 1.0);
  EXPECT_EQ(at2[0], loop[1]);
}

TEST(MixedRoughLoop, RotationOfAllArcLoopConsidersEveryArc) {
  // Without any line every segment is a candidate.
  MixedRoughLoop arcs{
      {Kind::Arc, true, {0, 5}, {0, 0}},
      {Kind::Arc, true, {-5, 0}, {0, 0}},
      {Kind::Arc, true, {0, -5}, {0, 0}},
      {Kind::Arc, true, {5, 0}, {0, 0}},
  };
  // The target starts at (-5, 5) and moves down the left edge by r = 5 to (-5, 0).
  const MixedRoughLoop r = rotate_mixed_rough_segments_to_corner(arcs, 0, {5, 5, 5, 5}, false, 5, 5, 1.0, 1.0);
  // Corner 0's round ends at (-5, 0), where the third arc starts.
  EXPECT_EQ(start_of(r, 0), (PointF64{-5, 0}));
}

TEST(MixedRoughLoop, EmissionWritesLinesAndArcs) {
  auto config = test_config::pocket_mm_config();
  // Three of the eight segments are zero-length lines at the sharp corners 2, 0 and 3; the
  // tolerance drops them and five moves remain.
  const auto [body, start] = emit_mixed_roughing_gcode_lines(build({0, 2, 0, 0}), {}, config, 0.0001);
  EXPECT_EQ(start, (PointF64{-10, -5}));
  EXPECT_EQ(body,
            "G1 X10.000 Y-5.000 F1000\n"
            "G1 X10.000 Y3.000 F1000\n"
            "G3 X8.000 Y5.000 I-2.000 J0.000 F1000\n"
            "G1 X-10.000 Y5.000 F1000\n"
            "G1 X-10.000 Y-5.000 F1000\n");
  // Without a tolerance the zero-length corner lines are written.
  const auto [all, _] = emit_mixed_roughing_gcode_lines(build({0, 2, 0, 0}), {}, config, 0.0);
  // The skip test is a strict comparison, so a distance of 0 is not below a tolerance of 0.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 8);
}

TEST(MixedRoughLoop, EmissionPlacesTheLoop) {
  auto config = test_config::pocket_mm_config();
  // Quarter turn about (100, 50): local (x, y) lands at (100 - y, 50 + x).
  const LoopPlacement quarter{0.0, 1.0, 100.0, 50.0};
  // The loop starts at local (-10, -5), which lands at (100 + 5, 50 - 10). Corner 2's arc starts
  // at (8, -5), placed at (105, 58), and its centre (8, -3) lands at (103, 58), hence I = -2 and J
  // = 0.
  const auto [body, start] = emit_mixed_roughing_gcode_lines(build({0, 0, 2, 0}), quarter, config, 0.0001);
  EXPECT_EQ(start, (PointF64{105, 40}));
  EXPECT_EQ(body.substr(0, body.find('\n', body.find('\n') + 1) + 1),
            "G1 X105.000 Y58.000 F1000\n"
            "G3 X103.000 Y60.000 I-2.000 J0.000 F1000\n");
}

TEST(MixedRoughLoop, SkippedEdgeLeavesTheNextArcCentreExact) {
  auto config = test_config::pocket_mm_config();
  // With three decimals a difference of 0.00008 would round away and the check on J would show
  // nothing.
  config.decimals = 5;
  // Corners 1 and 2 nearly meet on the right side: the edge between their
  // arcs is 0.00008 long and is skipped; corner 1's arc still starts at the
  // edge's end, (10, 0.00004), so J is 0, not 0.00008.
  const double r = 4.99996;
  const auto [body, start] = emit_mixed_roughing_gcode_lines(build({0, r, r, 0}), {}, config, 0.0001);
  EXPECT_EQ(body.find("G1 X10.00000 Y0.00004"), std::string::npos) << body;
  EXPECT_NE(body.find("G3 X5.00004 Y5.00000 I-4.99996 J0.00000 F1000\n"), std::string::npos) << body;
}

TEST(MixedRoughLoop, EmptyLoop) {
  auto config = test_config::pocket_mm_config();
  // The placement has no turn and a shift to (3, 4), so the reported start is the placed local
  // origin.
  const auto [body, start] = emit_mixed_roughing_gcode_lines({}, {1, 0, 3, 4}, config, 0.0001);
  EXPECT_EQ(body, "");
  EXPECT_EQ(start, (PointF64{3, 4}));
  EXPECT_FALSE(mixed_rough_segments_to_closed_polygon({}, {}, config).has_value());
}

TEST(MixedRoughLoop, PolygonEnclosesTheOutline) {
  auto config = test_config::pocket_mm_config();
  const double pi = std::numbers::pi;
  struct Case {
    const char* name;
    std::array<double, 4> radii;
    std::array<std::uint8_t, 4> coves;
    bool reversed;
    double area;  // signed
  };
  // With r = 2 a quarter disc has area pi. A round removes the square minus that disc, 4 - pi,
  // while a cove removes the disc itself. The reversed loop runs clockwise, so its area is
  // negative.
  const Case cases[] = {
      {"sharp", {0, 0, 0, 0}, kNoCoves, false, 200},
      {"one round", {0, 2, 0, 0}, kNoCoves, false, 200 - (4 - pi)},
      {"one cove", {0, 2, 0, 0}, {0, 1, 0, 0}, false, 200 - pi},
      {"all round, reversed", {5, 5, 5, 5}, kNoCoves, true, -(200 - 4 * 25 * (1 - pi / 4))},
  };
  // A turn and a shift leave the area unchanged, so the expected values need no adjustment.
  const LoopPlacement placed{std::cos(0.3), std::sin(0.3), 40, -7};
  for (const Case& c : cases) {
    MixedRoughLoop loop = build(c.radii, c.coves);
    if (c.reversed) loop = reverse_mixed_rough_segments(loop);
    const auto polygon = mixed_rough_segments_to_closed_polygon(loop, placed, config);
    ASSERT_TRUE(polygon.has_value()) << c.name;
    const auto& ring = polygon->exterior;
    EXPECT_TRUE(polygon->holes.empty()) << c.name;
    EXPECT_TRUE(core::geometry::ring_is_closed(ring)) << c.name;
    // Chords of at most 0.5 lose little area on radii of 2 and more.
    EXPECT_NEAR(core::geometry::ring_signed_area(ring), c.area, 0.2) << c.name;
    // Uses the same box of 1e-6 in x and y within which the conversion drops a neighbouring point.
    for (std::size_t i = 1; i < ring.size(); ++i) {
      EXPECT_FALSE(std::fabs(ring[i].x - ring[i - 1].x) <= 1e-6 && std::fabs(ring[i].y - ring[i - 1].y) <= 1e-6)
          << c.name << " repeated point " << i;
    }
  }
}

TEST(MixedRoughLoop, PolygonRefusesSlivers) {
  auto config = test_config::pocket_mm_config();
  // 0.2 × 0.04 = 0.008 mm² is below the 0.01 mm² floor; 0.2 × 0.06 is not.
  EXPECT_FALSE(mixed_rough_segments_to_closed_polygon(build({0, 0, 0, 0}, kNoCoves, 0.1, 0.02), {}, config));
  EXPECT_TRUE(mixed_rough_segments_to_closed_polygon(build({0, 0, 0, 0}, kNoCoves, 0.1, 0.03), {}, config));
  // In inches the floor is 0.01 mm² in square inches.
  config.unit = core_types::units::Unit::Inch;
  // The floor is now about 0.01 × 0.00155 = 0.0000155 square inches, far below 0.008.
  EXPECT_TRUE(mixed_rough_segments_to_closed_polygon(build({0, 0, 0, 0}, kNoCoves, 0.1, 0.02), {}, config));
  // With zero width the ring shrinks to a line up and back, three points in all, so it is refused
  // by the point count before its area is measured.
  EXPECT_FALSE(mixed_rough_segments_to_closed_polygon(build({0, 0, 0, 0}, kNoCoves, 0, 0.02), {}, config));
}

}  // namespace mixed_rough_tests
}  // namespace core::gcode::pocket
