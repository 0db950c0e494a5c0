/*
 * Checks ring writing against exact G-code text, mostly on a 10 by 10 square run under different
 * cut sides, directions, start indices, units and number formats. Expected texts depend on the
 * oriented order, so several tests first work out where a vertex lands after a reversal. The last
 * two tests cover thinning, once through the writer and once by calling the function directly.
 */
#include "core/gcode/motion/ring_moves.hpp"

#include <gtest/gtest.h>

#include "core/shapes/kinds/milling_direction.hpp"
#include "core_types/units.hpp"

namespace core::geometry {
namespace ring_moves_tests {

using core::gcode::gcode::GCodeConfig;
using core::gcode::gcode::MillingDirection;
using core::gcode::tool_compensation::ProfileType;

// The repeated (0, 0) is dropped before use, which leaves four vertices and 3 as the largest
// index.
const RingF64 kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};  // counter-clockwise

GCodeConfig settings(ProfileType type = ProfileType::Outside, MillingDirection dir = MillingDirection::Conventional) {
  GCodeConfig s;
  s.unit = core_types::units::Unit::Millimeter;
  s.decimals = 3;
  s.feed_rate = 1000.0f;
  s.profile_type = type;
  s.climb = dir == MillingDirection::Climb;
  return s;
}

TEST(RingMoves, SquareWrittenWithThreeDecimals) {
  RingMoves m =
      polygon_to_gcode_impl(kSquare, settings(ProfileType::Outside, MillingDirection::Conventional), 0, false);
  // Four moves from five listed points: the closing copy is removed, then added back as the final
  // move to the start.
  EXPECT_EQ(m.text,
            "G1 X10.000 Y0.000 F1000\n"
            "G1 X10.000 Y10.000 F1000\n"
            "G1 X0.000 Y10.000 F1000\n"
            "G1 X0.000 Y0.000 F1000\n");
  EXPECT_EQ(m.start, (PointF32{0, 0}));
}

TEST(RingMoves, DirectionFollowsCutSideAndMillingDirection) {
  struct Case {
    ProfileType type;
    MillingDirection dir;
    PointF32 second;  // the first move after the start (0, 0)
  };
  // Counter-clockwise goes to (10, 0) first, clockwise to (0, 10).
  const Case cases[] = {
      {ProfileType::Outside, MillingDirection::Conventional, {10, 0}},
      {ProfileType::Outside, MillingDirection::Climb, {0, 10}},
      {ProfileType::OnLine, MillingDirection::Conventional, {10, 0}},
      {ProfileType::Inside, MillingDirection::Conventional, {0, 10}},
      {ProfileType::Inside, MillingDirection::Climb, {10, 0}},
      {ProfileType::Pocket, MillingDirection::Conventional, {0, 10}},
  };
  for (const Case& c : cases) {
    GCodeConfig s = settings(c.type, c.dir);
    // In the reversed order (0, 0) sits at index 3, so the start is searched for; a fixed index 0
    // would begin at (0, 10) in the clockwise cases.
    std::size_t start = polygon_start_index_nearest_to_point(PolygonF64{kSquare, {}}, s, 0, 0);
    RingMoves m = polygon_to_gcode_impl(kSquare, s, start, false);
    EXPECT_EQ(m.start, (PointF32{0, 0}));
    std::string first_line = m.text.substr(0, m.text.find('\n'));
    std::string expected = "G1 X" + std::string(c.second.x == 10 ? "10.000" : "0.000") + " Y" +
                           std::string(c.second.y == 10 ? "10.000" : "0.000") + " F1000";
    EXPECT_EQ(first_line, expected) << static_cast<int>(c.type) << " " << static_cast<int>(c.dir);
  }
}

TEST(RingMoves, StartIndexAndNumberForms) {
  GCodeConfig s = settings(ProfileType::Outside, MillingDirection::Conventional);
  s.feed_rate = 12.5f;
  s.decimals = 0;
  // Index 99 is clamped to 3, which is (0, 10). The rotated order is (0, 10), (0, 0), (10, 0),
  // (10, 10), followed by the closing move.
  RingMoves m = polygon_to_gcode_impl(kSquare, s, 99, false);
  EXPECT_EQ(m.start, (PointF32{0, 10}));
  EXPECT_EQ(m.text, "G1 X0 Y0 F12.5\nG1 X10 Y0 F12.5\nG1 X10 Y10 F12.5\nG1 X0 Y10 F12.5\n");

  s.decimals = 3;
  s.feed_rate = 1e20f;
  // The second vertex is the first one written; its -0.0001 rounds to zero at three decimals and
  // must appear without a minus sign.
  RingF64 tiny{{0, 0}, {-0.0001, 0}, {0, 1}, {0, 0}};
  RingMoves n = polygon_to_gcode_impl(tiny, s, 0, false);
  // The feed is written in full digits, without an exponent, and as 1 followed by zeros although
  // the nearest float to 1e20 is not exactly that number.
  EXPECT_EQ(n.text.substr(0, n.text.find('\n')), "G1 X0.000 Y0.000 F100000000000000000000");

  struct FeedCase {
    float feed;
    const char* text;
  };
  // The feed ignores the decimals setting: with one decimal for X and Y, 833.3333 keeps its four.
  // Negative zero loses its sign, and small values are not put in exponent form.
  const FeedCase feeds[] = {{1000, "1000"},  {1000.5f, "1000.5"}, {833.3333f, "833.3333"},
                            {0.25f, "0.25"}, {0.001f, "0.001"},   {0, "0"},
                            {-0.0f, "0"},    {-12.5f, "-12.5"},   {1e-7f, "0.0000001"}};
  for (const FeedCase& f : feeds) {
    std::string line;
    s.decimals = 1;
    s.write_g1_xy_f(line, 1, 2, f.feed);
    EXPECT_EQ(line, std::string("G1 X1.0 Y2.0 F") + f.text + "\n");
  }

  s.decimals = 3;
  PolygonF64 poly{kSquare, {}};
  EXPECT_EQ(polygon_exterior_aligned_start_xy(poly, s), (PointF32{0, 0}));
  // 7 is past the end, so it is clamped to index 3, the same vertex that the writer would start
  // from.
  s.start_point_index = 7;
  EXPECT_EQ(polygon_exterior_aligned_start_xy(poly, s), (PointF32{0, 10}));
}

TEST(RingMoves, TooFewPointsGiveNoText) {
  GCodeConfig s = settings();
  EXPECT_EQ(polygon_to_gcode_impl({{0, 0}, {1, 0}}, s, 0, false).text, "");
  // Three points go in, but without the closing copy only two remain, and two cannot form a ring.
  RingMoves back_and_forth = polygon_to_gcode_impl({{0, 0}, {1, 0}, {0, 0}}, s, 0, false);
  EXPECT_EQ(back_and_forth.text, "");
  EXPECT_EQ(back_and_forth.start, (PointF32{0, 0}));
  EXPECT_FALSE(polygon_exterior_aligned_start_xy(PolygonF64{{{0, 0}, {1, 0}}, {}}, s).has_value());
  EXPECT_EQ(polygon_start_index_nearest_to_point(PolygonF64{}, s, 0, 0), 0u);
}

TEST(RingMoves, NearestStartPrefersTheFirstOfEquallyNearVertices) {
  GCodeConfig s = settings(ProfileType::Outside, MillingDirection::Conventional);
  PolygonF64 poly{kSquare, {}};
  // (5, -1) is as near to (0, 0) as to (10, 0).
  EXPECT_EQ(polygon_start_index_nearest_to_point(poly, s, 5, -1), 0u);
  s.climb = true;  // oriented order (0,10) (10,10) (10,0) (0,0)
  // The squared distances to (10, 0) at index 2 and (0, 0) at index 3 are both 25 + 1 = 26, so the
  // lower index wins.
  EXPECT_EQ(polygon_start_index_nearest_to_point(poly, s, 5, -1), 2u);
  EXPECT_EQ(polygon_start_index_nearest_to_point(poly, s, 9, 11), 1u);
}

TEST(CollinearThinning, PointsWithinTheToleranceGo) {
  RingF64 many{{0, 0}};
  // Adds 98 points from 0.1 to 9.8 along the bottom edge; thinning must merge them into the single
  // move to (10, 0).
  for (int i = 1; i < 99; ++i) many.push_back({i * 0.1, 0});
  many.insert(many.end(), {{10, 0}, {10, 10}, {0, 10}, {0, 0}});
  GCodeConfig s = settings();
  EXPECT_EQ(polygon_to_gcode_impl(many, s, 0, true).text,
            "G1 X10.000 Y0.000 F1000\nG1 X10.000 Y10.000 F1000\nG1 X0.000 Y10.000 F1000\nG1 X0.000 Y0.000 F1000\n");

  // Captures the settings by reference, so the later change to inches takes effect. The ring has
  // five vertices, giving five moves, or four when the middle one at height off is dropped.
  auto lines = [&](double off) {
    RingF64 r{{0, 0}, {5, off}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    std::string t = polygon_to_gcode_impl(r, s, 0, true).text;
    return std::count(t.begin(), t.end(), '\n');
  };
  EXPECT_EQ(lines(0.0029), 4);
  EXPECT_EQ(lines(0.0031), 5);
  // In inches the tolerance is the same physical 0.003 mm.
  s.unit = core_types::units::Unit::Inch;
  // 0.003 mm is about 0.000118 inch, which lies between the two offsets tried here.
  EXPECT_EQ(lines(0.00011), 4);
  EXPECT_EQ(lines(0.00013), 5);
}

TEST(CollinearThinning, EndsAlwaysStay) {
  // Fewer than three points come back unchanged, even with a tolerance as large as the edge.
  EXPECT_EQ(simplify_collinear_points_bounded({{0, 0}, {1, 0}}, 1), (std::vector<PointF32>{{0, 0}, {1, 0}}));
  EXPECT_EQ(simplify_collinear_points_bounded({{0, 0}, {1, 0}, {2, 0}}, 0.01f),
            (std::vector<PointF32>{{0, 0}, {2, 0}}));
  // A point that returns to the anchor is kept rather than measured against
  // a line of no length.
  EXPECT_EQ(simplify_collinear_points_bounded({{0, 0}, {1, 0}, {0, 0}, {0, 5}}, 0.01f),
            (std::vector<PointF32>{{0, 0}, {1, 0}, {0, 0}, {0, 5}}));
}

}  // namespace ring_moves_tests
}  // namespace core::geometry
