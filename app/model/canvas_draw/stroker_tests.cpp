#include "app/model/canvas_draw/stroker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app::canvas_draw {
namespace stroker_tests {

constexpr Rgba kWhite{1, 1, 1, 1};

PointF32 at(const TessellatedMesh& g, std::uint32_t i) { return {g.vertices[i].position[0], g.vertices[i].position[1]}; }

// Whether any triangle of the stroke covers `p` (edges count).
bool covered(const TessellatedMesh& g, PointF32 p) {
  for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    const PointF32 a = at(g, g.indices[t]), b = at(g, g.indices[t + 1]), c = at(g, g.indices[t + 2]);
    const auto side = [&](PointF32 u, PointF32 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool negative = d1 < -1e-6f || d2 < -1e-6f || d3 < -1e-6f;
    const bool positive = d1 > 1e-6f || d2 > 1e-6f || d3 > 1e-6f;
    if (!(negative && positive)) return true;
  }
  return false;
}

double area(const TessellatedMesh& g) {
  double sum = 0;
  for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    const PointF32 a = at(g, g.indices[t]), b = at(g, g.indices[t + 1]), c = at(g, g.indices[t + 2]);
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
  }
  return sum;
}

OutlinePath open_path(std::vector<PointF32> points) { return OutlinePath{{SubPath{std::move(points), false}}}; }

TEST(Stroker, ButtSegmentIsExactlyItsRectangle) {
  TessellatedMesh g;
  ASSERT_TRUE(stroke_path(open_path({{0, 0}, {10, 0}}), {2.0f, 4.0f, 0.1f, LineCap::Butt, LineJoin::Miter}, kWhite, g));
  EXPECT_NEAR(area(g), 20.0, 1e-4);
  EXPECT_TRUE(covered(g, {5, 0.99f}));
  EXPECT_FALSE(covered(g, {5, 1.01f}));
  EXPECT_FALSE(covered(g, {-0.01f, 0}));
  EXPECT_FALSE(covered(g, {10.01f, 0}));
  for (std::uint32_t i : g.indices) EXPECT_LT(i, g.vertices.size());
}

TEST(Stroker, RoundCapsReachHalfTheWidthBeyondTheEnds) {
  TessellatedMesh g;
  ASSERT_TRUE(stroke_path(open_path({{0, 0}, {10, 0}}), {2.0f, 4.0f, 0.01f, LineCap::Round, LineJoin::Round}, kWhite, g));
  EXPECT_TRUE(covered(g, {-0.95f, 0}));
  EXPECT_TRUE(covered(g, {10.95f, 0}));
  EXPECT_FALSE(covered(g, {-1.05f, 0}));
  EXPECT_FALSE(covered(g, {-0.9f, 0.9f}));  // outside the round, inside a square cap
}

// A right-angle turn and a hairpin: the outer corner is covered by the
// miter while it stays within the limit, and bevelled beyond it.
TEST(Stroker, MiterJoinsStopAtTheLimit) {
  struct Case {
    const char* name;
    std::vector<PointF32> points;
    PointF32 probe;  // a point only the miter covers
    bool covered;
  };
  const Case cases[] = {
      {"right angle: miter ratio √2", {{0, 0}, {10, 0}, {10, 10}}, {10.9f, -0.9f}, true},
      // 10° between the segments: miter ratio 11.5, bevelled.
      {"hairpin", {{0, 0}, {10, 0}, {10 - 10 * std::cos(0.1745f), 10 * std::sin(0.1745f)}}, {11.5f, -0.2f}, false},
  };
  for (const Case& c : cases) {
    TessellatedMesh g;
    ASSERT_TRUE(stroke_path(open_path(c.points), {2.0f, 4.0f, 0.1f, LineCap::Butt, LineJoin::Miter}, kWhite, g)) << c.name;
    EXPECT_EQ(covered(g, c.probe), c.covered) << c.name;
    EXPECT_TRUE(covered(g, {10.0f, 0.0f})) << c.name;
  }
}

// Caps and joins start from the corners of the segments' quads rather
// than from copies of them (a stroke of a million lines keeps a fifth
// fewer vertices), and each still fills the outer side of its own end or
// turn: a turn to the left and one to the right, as round, mitred and
// bevelled joins, and both round caps.
TEST(Stroker, CapsAndJoinsShareTheCornersOfTheirQuads) {
  struct Case {
    const char* name;
    std::vector<PointF32> points;
    StrokeOptions options;
    PointF32 probe;  // covered by the cap or join alone
  };
  const StrokeOptions round{2.0f, 4.0f, 0.01f, LineCap::Round, LineJoin::Round};
  const StrokeOptions miter{2.0f, 4.0f, 0.1f, LineCap::Butt, LineJoin::Miter};
  const StrokeOptions bevel{2.0f, 1.0f, 0.1f, LineCap::Butt, LineJoin::Miter};
  const std::vector<PointF32> left{{0, 0}, {10, 0}, {10, 10}};
  const std::vector<PointF32> right{{0, 0}, {10, 0}, {10, -10}};
  const Case cases[] = {
      {"start cap", {{0, 0}, {10, 0}}, round, {-0.9f, 0.2f}},
      {"end cap", {{0, 0}, {10, 0}}, round, {10.9f, -0.2f}},
      {"round turn left", left, round, {10.69f, -0.69f}},
      {"round turn right", right, round, {10.69f, 0.69f}},
      {"miter turn left", left, miter, {10.9f, -0.9f}},
      {"miter turn right", right, miter, {10.9f, 0.9f}},
      {"bevel turn left", left, bevel, {10.45f, -0.45f}},
      {"bevel turn right", right, bevel, {10.45f, 0.45f}},
  };
  for (const Case& c : cases) {
    TessellatedMesh g;
    ASSERT_TRUE(stroke_path(open_path(c.points), c.options, kWhite, g)) << c.name;
    EXPECT_TRUE(covered(g, c.probe)) << c.name;
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
      for (std::size_t j = i + 1; j < g.vertices.size(); ++j) {
        EXPECT_NE(g.vertices[i], g.vertices[j]) << c.name << ": vertices " << i << " and " << j << " are one point";
      }
    }
  }
}

TEST(Stroker, ClosedRingHasNoCapsAndCoversEveryCornerRound) {
  TessellatedMesh g;
  const OutlinePath ring{{SubPath{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true}}};
  ASSERT_TRUE(stroke_path(ring, {2.0f, 4.0f, 0.01f, LineCap::Round, LineJoin::Round}, kWhite, g));
  for (const PointF32 corner : {PointF32{0, 0}, PointF32{10, 0}, PointF32{10, 10}, PointF32{0, 10}}) {
    // Half a width out along the diagonal, inside the round join.
    const float dx = corner.x == 0 ? -0.69f : 0.69f, dy = corner.y == 0 ? -0.69f : 0.69f;
    EXPECT_TRUE(covered(g, {corner.x + dx, corner.y + dy})) << corner.x << "," << corner.y;
    EXPECT_FALSE(covered(g, {corner.x + 1.5f * dx, corner.y + 1.5f * dy})) << corner.x << "," << corner.y;
  }
  EXPECT_FALSE(covered(g, {5, 5}));  // nothing is filled
  EXPECT_FALSE(covered(g, {-1.05f, 5}));
}

TEST(Stroker, RepeatedPointsAndSinglePoints) {
  TessellatedMesh dot;
  ASSERT_TRUE(stroke_path(open_path({{3, 3}, {3, 3}}), {2.0f, 4.0f, 0.01f, LineCap::Round, LineJoin::Round}, kWhite, dot));
  EXPECT_TRUE(covered(dot, {3.9f, 3}));
  EXPECT_GT(area(dot), 3.0);  // a polygon inside the unit circle
  EXPECT_LE(area(dot), 3.14159);
  // A tolerance beyond the whole width still leaves a square dot.
  TessellatedMesh coarse;
  ASSERT_TRUE(stroke_path(open_path({{3, 3}}), {2.0f, 4.0f, 5.0f, LineCap::Round, LineJoin::Round}, kWhite, coarse));
  EXPECT_NEAR(area(coarse), 2.0, 1e-4);
  TessellatedMesh none;
  ASSERT_TRUE(stroke_path(open_path({{3, 3}}), {2.0f, 4.0f, 0.01f, LineCap::Butt, LineJoin::Miter}, kWhite, none));
  EXPECT_TRUE(none.indices.empty());

  // A doubled point in the middle is no corner.
  TessellatedMesh doubled, plain;
  const StrokeOptions butt{2.0f, 4.0f, 0.1f, LineCap::Butt, LineJoin::Miter};
  ASSERT_TRUE(stroke_path(open_path({{0, 0}, {5, 0}, {5, 0}, {10, 0}}), butt, kWhite, doubled));
  ASSERT_TRUE(stroke_path(open_path({{0, 0}, {5, 0}, {10, 0}}), butt, kWhite, plain));
  EXPECT_EQ(doubled.vertices, plain.vertices);
}

TEST(Stroker, FailuresLeaveTheOutputAsItWas) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    OutlinePath path;
    float width;
    float tolerance;
  };
  const Case cases[] = {
      {"infinite point", open_path({{0, 0}, {inf, 0}}), 1.0f, 0.1f},
      {"NaN point in a later sub-path", OutlinePath{{SubPath{{{0, 0}, {1, 0}}, false}, SubPath{{{0, nan}, {1, 1}}, false}}}, 1.0f, 0.1f},
      {"zero width", open_path({{0, 0}, {1, 0}}), 0.0f, 0.1f},
      {"NaN width", open_path({{0, 0}, {1, 0}}), nan, 0.1f},
      {"zero tolerance", open_path({{0, 0}, {1, 0}}), 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    TessellatedMesh g;
    g.vertices.resize(1);
    g.indices = {0, 0, 0};
    const core_types::Status status = stroke_path(c.path, {c.width, 4.0f, c.tolerance, LineCap::Round, LineJoin::Round}, kWhite, g);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_FALSE(status.message().empty()) << c.name;
    EXPECT_EQ(g.vertices.size(), 1u) << c.name;
    EXPECT_EQ(g.indices.size(), 3u) << c.name;
  }
}

TEST(Stroker, AppendsAfterWhatTheOutputHolds) {
  TessellatedMesh g;
  g.vertices.resize(3);
  ASSERT_TRUE(stroke_path(open_path({{0, 0}, {1, 0}}), {1.0f, 4.0f, 0.1f, LineCap::Butt, LineJoin::Miter}, kWhite, g));
  ASSERT_EQ(g.indices.size(), 6u);
  for (std::uint32_t i : g.indices) {
    EXPECT_GE(i, 3u);
    EXPECT_LT(i, g.vertices.size());
  }
}

TEST(Stroker, RoundSegmentsFollowTheTolerance) {
  EXPECT_EQ(round_segments(3.14159f, 1.0f, 5.0f), 1u);    // tolerance beyond the width: one chord
  EXPECT_EQ(round_segments(3.14159f, 1.0f, 1e-9f), 64u);  // capped
  const std::uint32_t fine = round_segments(3.14159f, 1.0f, 0.001f);
  const std::uint32_t coarse = round_segments(3.14159f, 1.0f, 0.1f);
  EXPECT_GT(fine, coarse);
  // Chords of that count stay within the tolerance.
  EXPECT_LE(1.0f - std::cos(3.14159f / coarse / 2.0f), 0.1f);
}

TEST(PathBuilder, BeginEndsTheOpenSubPathAndLineToBeginsOne) {
  PathBuilder b;
  b.line_to({1, 1});
  b.line_to({2, 1});
  b.begin({5, 5});
  b.line_to({6, 5});
  b.end(true);
  b.end(true);  // nothing open: nothing happens
  const OutlinePath p = b.build();
  ASSERT_EQ(p.sub_paths.size(), 2u);
  EXPECT_EQ(p.sub_paths[0], (SubPath{{{1, 1}, {2, 1}}, false}));
  EXPECT_EQ(p.sub_paths[1], (SubPath{{{5, 5}, {6, 5}}, true}));
}

}  // namespace stroker_tests
}  // namespace app::canvas_draw
