/*
 * Checks how shapes of each kind are turned into editable knots, and how Catmull-Rom curves are
 * sampled through knots. The first group passes a geometry to build_node_edit_points and looks at
 * the knots, the closed and smooth flags and the corner data in meta, or at an empty result. The
 * second group calls the curve functions directly on small hand-made knot lists. The tests share
 * no state: the helpers below build fresh input for each one.
 */
#include "app/model/node_edit/node_edit_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::canvas::node_edit {
namespace node_edit_points_tests {

namespace drawing = core::drawing;

// ShapeGeometry is a variant, so a test can pass a Circle, Text or Polyline directly and the
// conversion happens at the call.
drawing::Shape shape(drawing::ShapeGeometry geometry) { return drawing::Shape("s", 0, std::move(geometry)); }

drawing::Polyline polyline(drawing::Ring points, bool clockwise = false) {
  drawing::Polyline line;
  line.points = std::move(points);
  line.clockwise = clockwise;
  return line;
}

// The tolerance of 1e-3 covers float rounding and the rounded constants in the tests: 10·cos 45°
// is 7.07107, while the circle test writes 7.071.
void expect_near(PointF32 a, PointF32 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

// A closed polyline of `n` distinct points on a circle, the first repeated.
drawing::Ring closed_ring(std::size_t n) {
  drawing::Ring ring;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    ring.push_back({static_cast<float>(10.0 * std::cos(a)), static_cast<float>(10.0 * std::sin(a))});
  }
  // The closing point is a copy of the first, not computed at i = n, because sin(2π) in floating
  // point is not exactly 0 and the ends would differ. The ring has n + 1 entries, 65 for n = 64.
  ring.push_back(ring.front());
  return ring;
}

TEST(NodeEditKnots, ACircleGivesEightSmoothClosedKnotsCounterClockwiseFromTheRight) {
  const auto points = build_node_edit_points(shape(drawing::Circle{.center_x = 0, .center_y = 0, .radius = 10}));
  ASSERT_TRUE(points);
  EXPECT_TRUE(points->closed);
  EXPECT_TRUE(points->smooth);
  EXPECT_EQ(points->meta, NodeEditMeta::default_closed_smooth());
  ASSERT_EQ(points->knots.size(), 8u);
  // One knot every 45°, starting at angle 0, with y up. The diagonal ones lie at 10·cos 45° =
  // 7.071 on both axes.
  const std::vector<PointF32> expected{{10, 0},  {7.071f, 7.071f},   {0, 10},  {-7.071f, 7.071f},
                                       {-10, 0}, {-7.071f, -7.071f}, {0, -10}, {7.071f, -7.071f}};
  for (std::size_t i = 0; i < 8; ++i) expect_near(points->knots[i], expected[i], "knot " + std::to_string(i));
}

TEST(NodeEditKnots, ARotatedEllipseTurnsItsFirstKnotWithIt) {
  const auto points = build_node_edit_points(
      shape(drawing::Ellipse{.center_x = 5, .center_y = 5, .radius_x = 20, .radius_y = 10, .rotation = 90}));
  ASSERT_TRUE(points);
  // Unrotated, the first knot is the end of the 20 long axis at (25, 5). A turn of 90°
  // counter-clockwise about (5, 5) takes its offset (20, 0) to (0, 20), which gives (5, 25). Knot
  // 2 has the offset (0, 10), which becomes (-10, 0).
  expect_near(points->knots[0], {5, 25}, "first knot");
  expect_near(points->knots[2], {-5, 5}, "third knot: end of the second axis");
}

TEST(NodeEditKnots, AnArcRunsFromItsStartToItsEndTheWayItsFlagSays) {
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  struct Case {
    const char* name;
    bool clockwise;
    float second_angle;  // of knot 1
  };
  // Eight knots leave seven equal steps between the ends. With the flag set the sweep is +90°,
  // about 12.86° a step; with it clear the sweep is 90° − 360° = −270°, about −38.57° a step. Both
  // end at (0, 10), so only knot 1 tells the two directions apart.
  const Case cases[] = {
      {"clockwise flag: increasing angles", true, quarter / 7.0f},
      {"clear flag: the long way round", false, (quarter - 2.0f * std::numbers::pi_v<float>) / 7.0f},
  };
  for (const Case& c : cases) {
    const auto points = build_node_edit_points(shape(drawing::Arc{
        .center_x = 0, .center_y = 0, .radius = 10, .start_angle = 0, .end_angle = quarter, .clockwise = c.clockwise}));
    ASSERT_TRUE(points) << c.name;
    EXPECT_FALSE(points->closed) << c.name;
    EXPECT_TRUE(points->smooth) << c.name;
    // The arc's flag only chooses the sweep. It does not reach the meta, even in the case that
    // sets it.
    EXPECT_FALSE(points->meta.clockwise) << c.name;
    ASSERT_EQ(points->knots.size(), 8u) << c.name;
    expect_near(points->knots[0], {10, 0}, c.name);
    expect_near(points->knots[1], {10 * std::cos(c.second_angle), 10 * std::sin(c.second_angle)}, c.name);
    expect_near(points->knots[7], {0, 10}, c.name);
  }
}

TEST(NodeEditKnots, ASmoothCountFindsTheSplineKnotsOnlyWhenTheStepIsExact) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> smooth;
    bool expect_smooth;
    std::size_t knots;
  };
  // The 64 distinct points are shared out among the knots of a closed curve: 64 / 4 = 16 points a
  // knot is exact, 64 / 5 is not. A count of 2 is refused although 64 / 2 is whole. Each refused
  // count falls back to all 64 points as plain knots, without the repeated closing point.
  const Case cases[] = {
      {"4 knots of 64 points", 4, true, 4},
      {"5 does not divide 64", 5, false, 64},
      {"2 is never smooth", 2, false, 64},
      {"no count", std::nullopt, false, 64},
  };
  const drawing::Ring ring = closed_ring(64);
  ASSERT_EQ(ring.size(), 65u);
  for (const Case& c : cases) {
    drawing::Polyline line = polyline(ring);
    // A fillet and a start point are set so that the two outcomes can be told apart: a smooth
    // result replaces them with the default meta, the fallback carries them over.
    line.corner_fillets[3] = 1.0f;
    line.start_point_index = 2;
    drawing::Shape s = shape(line);
    s.node_edit_smooth = c.smooth;
    const auto points = build_node_edit_points(s);
    ASSERT_TRUE(points) << c.name;
    EXPECT_TRUE(points->closed) << c.name;
    EXPECT_EQ(points->smooth, c.expect_smooth) << c.name;
    ASSERT_EQ(points->knots.size(), c.knots) << c.name;
    if (c.expect_smooth) {
      // Compared exactly, since the knots are the ring's own points 0, 16, 32 and 48.
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(points->knots[i], ring[16 * i]) << c.name << " knot " << i;
      EXPECT_EQ(points->meta, NodeEditMeta::default_closed_smooth()) << c.name;
    } else {
      EXPECT_EQ(points->meta.start_point_index, 2u) << c.name;
      EXPECT_EQ(points->meta.corner_fillets.size(), 1u) << c.name;
    }
  }
}

TEST(NodeEditKnots, AnOpenSmoothPolylineTakesItsStepOverTheSpans) {
  // 3 knots sampled at 16 give 33 points, open.
  drawing::Ring ring;
  // An open curve counts spans between knots: 33 points make 32 spans, and 3 knots have 2 gaps, so
  // the step is 32 / 2 = 16. The ends (0, 0) and (32, 2) differ, which keeps the curve open.
  for (int i = 0; i <= 32; ++i) ring.push_back({static_cast<float>(i), static_cast<float>(i % 3)});
  drawing::Shape s = shape(polyline(ring, true));
  s.node_edit_smooth = 3;
  const auto points = build_node_edit_points(s);
  ASSERT_TRUE(points);
  EXPECT_FALSE(points->closed);
  EXPECT_TRUE(points->smooth);
  EXPECT_EQ(points->knots, (std::vector<PointF32>{ring[0], ring[16], ring[32]}));
  // The polyline was built with clockwise set, yet a smooth result does not keep it.
  EXPECT_FALSE(points->meta.clockwise);
}

TEST(NodeEditKnots, ShortPolylinesAndShapesWithoutOutlinesGiveNothingOrAnOpenPair) {
  EXPECT_FALSE(build_node_edit_points(shape(polyline({{1, 1}}))));
  drawing::Text text;
  text.text = "a";
  EXPECT_FALSE(build_node_edit_points(shape(text)));
  EXPECT_FALSE(build_node_edit_points(shape(drawing::Region{})));
  // Two equal points are not taken as a closed ring: dropping the repeat would leave a single
  // knot, so the pair stays open with both.
  const auto pair = build_node_edit_points(shape(polyline({{1, 1}, {1, 1}})));
  ASSERT_TRUE(pair);
  EXPECT_FALSE(pair->closed);
  EXPECT_EQ(pair->knots.size(), 2u);
}

TEST(NodeEditKnots, ASquareKeepsOnlyCornersWithARealRadius) {
  drawing::Square square{.center_x = 0, .center_y = 0, .width = 4, .height = 2};
  // Only corner 1 has a radius that counts. The 0.0005 of corner 3 is treated like zero, so both
  // corner maps hold the one key 1.
  square.corner_radius = {0, 2, 0, 0.0005f};
  square.fillet_type[1] = drawing::FilletType::DogBone;
  square.start_point_index = 3;
  const auto points = build_node_edit_points(shape(square));
  ASSERT_TRUE(points);
  EXPECT_TRUE(points->closed);
  EXPECT_FALSE(points->smooth);
  // Half of width 4 and height 2 gives ±2 and ±1. The corners start at the top left and run
  // clockwise with y up.
  EXPECT_EQ(points->knots, (std::vector<PointF32>{{-2, 1}, {2, 1}, {2, -1}, {-2, -1}}));
  EXPECT_EQ(points->meta.corner_fillets, (CornerMap<float>{{1, 2.0f}}));
  EXPECT_EQ(points->meta.fillet_type, (CornerMap<FilletType>{{1, drawing::FilletType::DogBone}}));
  EXPECT_EQ(points->meta.start_point_index, 3u);
  EXPECT_TRUE(points->meta.clockwise);
}

TEST(NodeEditKnots, AJoinedPathWhoseEndsMeetIsClosedWithoutTheRepeat) {
  drawing::JoinedPath path;
  path.segments = {drawing::LineSegment{{0, 0}, {4, 0}}, drawing::LineSegment{{4, 0}, {4, 4}},
                   drawing::LineSegment{{4, 4}, {0, 0}}};
  path.clockwise = true;
  const auto points = build_node_edit_points(shape(path));
  ASSERT_TRUE(points);
  EXPECT_TRUE(points->closed);
  EXPECT_FALSE(points->smooth);
  // Three segments have six end points. Each shared joint appears once, and the return to (0, 0)
  // sets closed instead of adding a fourth knot.
  EXPECT_EQ(points->knots, (std::vector<PointF32>{{0, 0}, {4, 0}, {4, 4}}));
  EXPECT_TRUE(points->meta.clockwise);
}

TEST(CatmullRom, SampleCountsOfOpenAndClosedCurves) {
  const std::vector<PointF32> four{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<PointF32> three{{0, 0}, {5, 5}, {10, 0}};
  struct Case {
    const char* name;
    std::vector<PointF32> got;
    std::size_t count;
  };
  // An open curve gives (knots − 1) · samples + 1 points, so 3 · 16 + 1 = 49. A closed one gives
  // knots · samples = 64 and does not repeat its first point. Zero samples count as one: 2 · 1 + 1
  // = 3. Two knots are too few for a curve and come back as they are.
  const Case cases[] = {
      {"open, 4 knots, 16 samples", catmull_rom_open(four, 16), 49},
      {"closed, 4 knots, 16 samples", catmull_rom_closed(four, 16), 64},
      {"open, 3 knots, 0 samples", catmull_rom_open(three, 0), 3},
      {"closed, 3 knots, 1 sample", catmull_rom_closed(three, 1), 3},
      {"open, 2 knots copied", catmull_rom_open({{1, 1}, {2, 2}}, 16), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.size(), c.count) << c.name;
  const auto open = catmull_rom_open(four, 16);
  EXPECT_EQ(open.front(), four.front());
  expect_near(open.back(), four.back(), "open ends on the last knot");
  EXPECT_EQ(catmull_rom_closed(four, 16).front(), four.front());
  // Every knot lies on the curve.
  for (std::size_t i = 0; i < 4; ++i) expect_near(open[16 * i], four[i], "knot on the open curve");
}

TEST(CatmullRom, SegmentPointsOfShortListsAndOfSegmentsPastTheEnd) {
  const std::vector<PointF32> two{{0, 0}, {4, 2}};
  expect_near(catmull_rom_segment_point(two, false, 0, 0.5f), {2, 1}, "midpoint of two knots");
  // With one knot neither the segment nor t matters, and with none the result is the origin.
  expect_near(catmull_rom_segment_point({{3, 4}}, false, 5, 0.7f), {3, 4}, "one knot");
  expect_near(catmull_rom_segment_point({}, true, 0, 0.5f), {0, 0}, "no knots");

  const std::vector<PointF32> four{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  expect_near(catmull_rom_segment_point(four, false, 1, 0.0f), {10, 0}, "start of segment 1");
  expect_near(catmull_rom_segment_point(four, false, 1, 1.0f), {10, 10}, "end of segment 1");
  expect_near(catmull_rom_segment_point(four, true, 3, 1.0f), {0, 0}, "closing segment ends on knot 0");
  // A segment index at or past the count reads the last segment.
  const PointF32 last = catmull_rom_segment_point(four, false, 3, 0.5f);
  // Segments 4 and 100 must match segment 3 exactly. At t = 0.5 the Catmull-Rom weights are −1/16,
  // 9/16, 9/16 and −1/16; only P0 has a nonzero x, so x = −10/16 = −0.625, while y stays 10
  // because the weights add up to 1.
  for (std::size_t seg : {std::size_t{4}, std::size_t{100}}) {
    const PointF32 past = catmull_rom_segment_point(four, false, seg, 0.5f);
    EXPECT_EQ(past, last) << "segment " << seg;
  }
  // P1 = P2 = P3 = (0, 10), P0 = (10, 10): at t = 0.5 the curve lies
  // 0.0625 of (P1 − P0) past the last knot.
  expect_near(last, {-0.625f, 10}, "the last segment at its middle");
}

}  // namespace node_edit_points_tests
}  // namespace app::canvas::node_edit
