/*
 * Exercises the polygon pass, the pocket outline and the ring helpers with Google Test. Pass tests
 * build a configuration, derive the direction argument from it, and judge the result either as
 * program text or as moves traced from the reported start, since the body holds no move to that
 * point. Expected corners come from a separate double-precision formula rather than from the ring
 * code. The remaining tests check ring order together with the re-keyed corner maps.
 */
#include "core/gcode/profile/polygon_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::polygon_profile {
namespace polygon_profile_tests {

using fillet::FilletType;
using gcode::GCodeConfig;
using test_support::Move;
using test_support::trace;
using test_support::Vec;
using tool_compensation::ProfileType;

// The 6 mm cutter makes the default offset 3 mm, which is where the 3.0 in the arc and mitre
// checks comes from. Four decimals keep the rounding of the text well inside the 1e-3 tolerances
// on traced moves.
GCodeConfig config(ProfileType side, bool climb = false) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 4;
  c.feed_rate = 1000.0f;
  c.cutter_diameter = 6.0f;
  c.profile_type = side;
  c.climb = climb;
  return c;
}

// The clockwise argument the polygon writer passes.
bool writer_clockwise(const GCodeConfig& c) {
  // Outside cuts run counter-clockwise unless climb is set; the other sides run clockwise unless
  // it is set. A conventional outside cut therefore rounds its corners with G3 and a conventional
  // inside cut with G2.
  return c.profile_type == ProfileType::Outside ? c.climb : !c.climb;
}

PolygonPass pass(std::uint64_t sides, const GCodeConfig& c, const CornerRadii& radii = {},
                 const CornerTypes& types = {}, float radius = 20.0f, float rotation = 0.0f) {
  return generate_polygon_with_rounded_corners_and_start_position(0, 0, sides, c, writer_clockwise(c), radii, types,
                                                                  radius, rotation);
}

// Starts at 90 degrees and subtracts k / sides of a full turn, which numbers clockwise with y up.
// Corner 1 of 4 has angle 0 and lies at (radius, 0).
Vec shape_corner(std::uint64_t k, std::uint64_t sides, double radius) {
  const double a = test_support::kPi / 2 - 2 * test_support::kPi * static_cast<double>(k) / static_cast<double>(sides);
  return {radius * std::cos(a), radius * std::sin(a)};
}

// Shoelace sum over the sampled path, closed by the modulo back to the first point. It is twice
// the area, which does no harm because only the sign is used: negative means clockwise with y up.
double signed_area(const std::vector<Move>& moves) {
  const std::vector<Vec> points = test_support::sample(moves, 16);
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec a = points[i], b = points[(i + 1) % points.size()];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum;
}

TEST(PolygonProfile, TriangleOnTheLineVisitsCorners120) {
  const PolygonPass p = pass(3, config(ProfileType::OnLine), {}, {}, 10.0f);
  // The corners lie at 90, −30 and −150 degrees; 10·cos 30° = 8.6603 and 10·sin 30° = 5. The top
  // corner is the start, so it is written last, to close the ring.
  EXPECT_EQ(p.body, "G1 X8.6603 Y-5.0000 F1000\nG1 X-8.6603 Y-5.0000 F1000\nG1 X0.0000 Y10.0000 F1000\n");
  EXPECT_NEAR(p.start.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.start.y, 10.0f, 1e-5f);
}

TEST(PolygonProfile, TooFewSides) {
  for (const std::uint64_t sides : {0u, 1u, 2u}) {
    const PolygonPass p = generate_polygon_with_rounded_corners_and_start_position(
        5, 7, sides, config(ProfileType::Outside), false, {}, {}, 10, 0);
    EXPECT_EQ(p.body, "(Error: Polygon must have at least 3 sides)\n");
    EXPECT_EQ(p.start, (PointF32{5, 7}));
  }
  EXPECT_FALSE(regular_polygon_pocket_outline_closed(2, 0, false, {}, {}, 0, 0, 10, 0));
}

TEST(PolygonProfile, StartIndexPastTheLastCornerStartsThere) {
  // A hexagon's index 9 is its corner 5, in either direction of the ring.
  for (const bool climb : {false, true}) {
    GCodeConfig c = config(ProfileType::OnLine, climb);
    c.start_point_index = 9;
    const PolygonPass p = pass(6, c);
    // Corner 5 of 6 is at 90 − 300 = −210 degrees, which is (−17.32, 10). Climb reverses the ring
    // but must not move the start, so the clamp has to work on shape numbers, not on ring order.
    const Vec v5 = shape_corner(5, 6, 20);
    EXPECT_NEAR(p.start.x, v5.x, 1e-4) << "climb " << climb;
    EXPECT_NEAR(p.start.y, v5.y, 1e-4) << "climb " << climb;
    c.start_point_index = 0;
    EXPECT_NEAR(pass(6, c).start.y, 20.0f, 1e-4f) << "top corner, climb " << climb;
  }
}

TEST(PolygonProfile, OutsideRollsRoundEveryCornerUnlessSharp) {
  GCodeConfig c = config(ProfileType::Outside);
  const PolygonPass rounded = pass(5, c);
  int arcs = 0;
  for (const Move& m : trace(rounded.body, {rounded.start.x, rounded.start.y})) {
    if (!m.is_arc()) continue;
    ++arcs;
    // An arc of the cutter radius centred on the drawn corner keeps the cutter's edge on that
    // corner through the whole turn.
    EXPECT_NEAR(m.radius(), 3.0, 1e-3);
    bool about_a_corner = false;
    for (std::uint64_t k = 0; k < 5; ++k)
      about_a_corner = about_a_corner || test_support::norm(m.centre - shape_corner(k, 5, 20)) < 1e-3;
    EXPECT_TRUE(about_a_corner);
  }
  EXPECT_EQ(arcs, 5);
  c.sharp_corners = true;
  const PolygonPass sharp = pass(5, c);
  EXPECT_EQ(sharp.body.find("G3"), std::string::npos);
  // Mitre points lie d/2 / cos(36°) beyond the corners.
  const double mitre = 20.0 + 3.0 / std::cos(test_support::kPi / 5);
  // With these numbers each corner is 20 + 3 / 0.8090 = 23.708 from the centre, which is the
  // origin here.
  for (const Move& m : trace(sharp.body, {sharp.start.x, sharp.start.y}))
    EXPECT_NEAR(test_support::norm(m.to), mitre, 1e-3);
}

TEST(PolygonProfile, ToolTooLargeForAnInsetIsRefused) {
  // A square of circumradius 10 has an apothem of 7.07.
  struct Case {
    const char* name;
    ProfileType side;
    float diameter;
    bool refused;
  };
  // Half of 14.0 is 7.0, just below the apothem, and half of 14.2 is 7.1, just above it, so the
  // limit is pinned from both sides. An outside ring grows with the cutter and has no such limit.
  const Case cases[] = {
      {"inside, fits", ProfileType::Inside, 14.0f, false},
      {"inside, too large", ProfileType::Inside, 14.2f, true},
      {"pocket, too large", ProfileType::Pocket, 14.2f, true},
      {"outside, any size", ProfileType::Outside, 40.0f, false},
  };
  for (const Case& k : cases) {
    for (const bool climb : {false, true}) {
      GCodeConfig c = config(k.side, climb);
      c.cutter_diameter = k.diameter;
      const PolygonPass p = generate_polygon_with_rounded_corners_and_start_position(
          3, 4, 4, c, writer_clockwise(c), {{1, 2.0f}}, {}, 10, 15);
      if (k.refused) {
        EXPECT_EQ(p.body, "(Profile skipped — tool too large for this polygon)\n") << k.name;
        EXPECT_EQ(p.start, (PointF32{3, 4})) << k.name;
      } else {
        EXPECT_NE(p.body.find("G1"), std::string::npos) << k.name;
      }
    }
  }
}

// Every pass ends where it begins and runs the way the cut asks, whatever
// the corner treatments and the start corner.
TEST(PolygonProfile, PassClosesAtItsStartInTheAskedDirection) {
  struct Treatment {
    const char* name;
    float radius;
    FilletType type;
  };
  // The radii fall on both sides of the 3 mm cutter radius: 2 is smaller, 4 and 12 are larger.
  const Treatment treatments[] = {{"round", 2.0f, FilletType::Regular},
                                  {"large round", 12.0f, FilletType::Regular},
                                  {"small dog-bone", 2.0f, FilletType::DogBone},
                                  {"dog-bone", 4.0f, FilletType::DogBone},
                                  {"T-bone entry", 4.0f, FilletType::TBoneEntry},
                                  {"T-bone exit", 2.0f, FilletType::TBoneExit}};
  for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside, ProfileType::OnLine, ProfileType::Pocket}) {
    for (const bool climb : {false, true}) {
      for (const std::uint64_t sides : {3u, 4u, 6u}) {
        for (const Treatment& t : treatments) {
          // The bound is inclusive: start == sides is one past the last corner and exercises the
          // clamp.
          for (std::uint64_t start = 0; start <= sides; ++start) {
            GCodeConfig c = config(side, climb);
            c.start_point_index = start;
            CornerRadii radii;
            CornerTypes types;
            for (std::uint64_t k = 0; k < sides; ++k) {
              radii[k] = t.radius;
              types[k] = t.type;
            }
            // With circumradius 30 even the triangle has an apothem of 15, so the 3 mm inset is
            // not refused and each combination must yield moves.
            const PolygonPass p = pass(sides, c, radii, types, 30.0f);
            const std::string what = std::string(tool_compensation::to_str(side)) + (climb ? " climb " : " ") +
                                     std::to_string(sides) + " sides " + t.name + " start " + std::to_string(start);
            const std::vector<Move> moves = trace(p.body, {p.start.x, p.start.y});
            ASSERT_FALSE(moves.empty()) << what;
            EXPECT_NEAR(moves.back().to.x, p.start.x, 1e-3) << what;
            EXPECT_NEAR(moves.back().to.y, p.start.y, 1e-3) << what;
            const bool clockwise = side == ProfileType::Pocket ? !climb : writer_clockwise(c);
            // Comparing the sign of the traced area, not the arc codes, keeps the check valid for
            // every treatment, whichever arcs it writes.
            EXPECT_EQ(signed_area(moves) < 0.0, clockwise) << what;
          }
        }
      }
    }
  }
}

TEST(PolygonProfile, SmallInsideRoundIsCutSharpInMillimetresAndRoundInInches) {
  // r − d/2 is below 0.01, so the tool-centre round is 0.01: below the
  // 0.1 mm minimum, above the inch minimum of 0.0039.
  GCodeConfig c = config(ProfileType::Inside);
  c.cutter_diameter = 0.25f;
  const CornerRadii radii{{1, 0.13f}};
  // An inside pass without climb runs clockwise, so a round would show up as G2.
  EXPECT_EQ(pass(4, c, radii, {}, 2.0f).body.find("G2"), std::string::npos);
  c.unit = core_types::units::Unit::Inch;
  const PolygonPass p = pass(4, c, radii, {}, 2.0f);
  int arcs = 0;
  for (const Move& m : trace(p.body, {p.start.x, p.start.y})) {
    if (!m.is_arc()) continue;
    ++arcs;
    EXPECT_NEAR(m.radius(), 0.01, 1e-4);
  }
  // Only corner 1 has a radius, so exactly one arc may appear and the other three corners stay
  // sharp.
  EXPECT_EQ(arcs, 1);
}

TEST(PolygonProfile, DogBoneWithoutARadiusIsSharp) {
  const GCodeConfig c = config(ProfileType::Inside);
  EXPECT_EQ(pass(4, c, {}, {{0, FilletType::DogBone}}).body, pass(4, c).body);
  EXPECT_EQ(pass(4, c).body.find("G2"), std::string::npos);
}

TEST(PolygonPocketOutline, StartsAtTheStartCornerAndRunsClockwiseUnlessClimb) {
  const CornerRadii radii{{1, 2.0f}, {2, 3.0f}};
  const CornerTypes types{{2, FilletType::DogBone}};
  const auto conventional = regular_polygon_pocket_outline_closed(4, 5, false, radii, types, 0, 0, 10, 0);
  ASSERT_TRUE(conventional);
  // Start 5 on four sides is corner 1 (right); clockwise: 1, 2, 3, 0, 1.
  const std::vector<PointF32> expected{{10, 0}, {0, -10}, {-10, 0}, {0, 10}, {10, 0}};
  ASSERT_EQ(conventional->points.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR(conventional->points[k].x, expected[k].x, 1e-5f) << k;
    EXPECT_NEAR(conventional->points[k].y, expected[k].y, 1e-5f) << k;
  }
  // Keys are ring positions, not shape corners: with corner 1 first and a clockwise run, shape
  // corners 1 and 2 become positions 0 and 1.
  EXPECT_EQ(conventional->radii, (CornerRadii{{0, 2.0f}, {1, 3.0f}}));
  EXPECT_EQ(conventional->types, (CornerTypes{{1, FilletType::DogBone}}));
  const auto climb = regular_polygon_pocket_outline_closed(4, 5, true, radii, types, 0, 0, 10, 0);
  ASSERT_TRUE(climb);
  EXPECT_NEAR(climb->points[1].x, 0.0f, 1e-5f);  // 1, 0, 3, 2, 1
  EXPECT_NEAR(climb->points[1].y, 10.0f, 1e-5f);
  // The order is now 1, 0, 3, 2, so shape corner 2 moves to position 3 while corner 1 stays at 0.
  EXPECT_EQ(climb->radii, (CornerRadii{{0, 2.0f}, {3, 3.0f}}));
  EXPECT_EQ(climb->types, (CornerTypes{{3, FilletType::DogBone}}));
  // Rotations of 1e-6 degrees or less are not applied here, unlike in the pass.
  EXPECT_EQ(regular_polygon_pocket_outline_closed(4, 0, false, {}, {}, 0, 0, 1e6f, 5e-7f)->points[0].x,
            regular_polygon_pocket_outline_closed(4, 0, false, {}, {}, 0, 0, 1e6f, 0)->points[0].x);
}

TEST(PolygonProfile, ReorderingRekeysTheMaps) {
  const std::vector<PointF32> ring{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const auto [points, radii] = reorder_polygon_points_by_index(ring, {{0, 1.0f}, {3, 2.0f}}, 7);
  EXPECT_EQ(points, (std::vector<PointF32>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));  // clamped to corner 3
  // With the start clamped to 3, key 0 becomes (0 + 4 − 3) mod 4 = 1 and key 3 becomes 0.
  EXPECT_EQ(radii, (CornerRadii{{1, 1.0f}, {0, 2.0f}}));
  EXPECT_EQ(reorder_fillet_types_by_index({{2, FilletType::TBoneExit}}, 1, 4),
            (CornerTypes{{1, FilletType::TBoneExit}}));
  // Reversal keeps corner 0 first and sends i to (4 − i) mod 4, so 1 and 3 trade places. Radius
  // and type sit on different corners so that each map is checked by itself.
  const Ring reversed = pocket_cw_ring_to_ccw_entry_order(ring, {{1, 1.0f}}, {{3, FilletType::DogBone}});
  EXPECT_EQ(reversed.points, (std::vector<PointF32>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(reversed.radii, (CornerRadii{{3, 1.0f}}));
  EXPECT_EQ(reversed.types, (CornerTypes{{1, FilletType::DogBone}}));
}

}  // namespace polygon_profile_tests
}  // namespace core::gcode::profile::polygon_profile
