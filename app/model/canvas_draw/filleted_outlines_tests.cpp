/*
 * Checks the filleted outlines by counting their points and probing where they lie. Most tests
 * build a path with a fresh tessellator, take its single sub-path through only_points and compare
 * the size with a sum of the pieces in drawing order: pen start, plain corners, arc start, arc
 * samples. Because a closed outline draws corner 0 last, the samples of a treated corner 0 sit at
 * the end of the list, and the tests index back from there. A change to segment counts or drawing
 * order therefore shows up in many tests at once.
 */
#include "app/model/canvas_draw/filleted_outlines.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace app::canvas_draw {
namespace filleted_outlines_tests {

// Returned by value, so the dash test can switch dashes on for its own copy alone.
ShapeTessellator tessellator() {
  ShapeTessellator t;
  t.set_view({10.0f, 10.0f}, 1.0f, 1);
  return t;
}

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Arc samples come from cosine and sine, so an exact match would be too strict. The tolerance must
// also stay below the gap the smallest round leaves: at radius 0.0011 the arc's middle is 0.0011 ·
// (√2 − 1) ≈ 0.00046 from the corner, still more than 1e-4.
bool contains_point(const std::vector<PointF32>& points, PointF32 p) {
  for (const PointF32& q : points) {
    if (distance(p, q) < 1e-4f) return true;
  }
  return false;
}

// The count check does not stop the test, so at(0) is used to throw on an empty path where
// operator[] would be undefined. The points are returned by value, and the callers' const
// references keep them alive.
std::vector<PointF32> only_points(const OutlinePath& path) {
  EXPECT_EQ(path.sub_paths.size(), 1u);
  return path.sub_paths.at(0).points;
}

// A 10 × 6 rectangle centred on (0, 0): top-left corner (−5, 3).
OutlinePath rectangle(const SquareFillets& f) { return square_with_fillets_path(tessellator(), f, 0, 0, 10, 6, 0, false); }

TEST(SquareWithFillets, TinyRadiusStaysSharp) {
  // 0.001 is the limit itself and still counts as sharp; 0.0011 below is the first value tried
  // that rounds the corner.
  for (const float r : {0.0f, 0.0005f, 0.001f}) {
    SquareFillets f;
    f.radii = {r, r, r, r};
    const auto& points = only_points(rectangle(f));
    EXPECT_TRUE(contains_point(points, {-5, 3})) << r;
    EXPECT_TRUE(contains_point(points, {5, -3})) << r;
  }
  SquareFillets f;
  f.radii = {0.0011f, 0, 0, 0};
  EXPECT_FALSE(contains_point(only_points(rectangle(f)), {-5, 3}));
}

TEST(SquareWithFillets, InternalCornerIsAConcaveQuarterAboutTheCorner) {
  struct Case {
    bool internal;
    PointF32 centre;
  };
  for (const Case c : {Case{false, {-4, 2}}, Case{true, {-5, 3}}}) {
    SquareFillets f;
    f.radii = {1, 0, 0, 0};
    f.internal = {c.internal, false, false, false};
    const auto& points = only_points(rectangle(f));
    // The path starts where the corner's arc ends, (−4, 3); the arc's 16
    // segments close the path from (−5, 2).
    ASSERT_EQ(points.size(), 1u + 3u + 1u + 16u);
    EXPECT_TRUE(contains_point(points, {-5, 2}));
    EXPECT_EQ(points.front(), (PointF32{-4, 3}));
    // These 17 points are the arc's start and its 16 samples.
    for (std::size_t i = points.size() - 17; i < points.size(); ++i) {
      EXPECT_NEAR(distance(points[i], c.centre), 1.0f, 1e-5f) << c.internal;
      // Inside the rectangle either way; the round bulges towards the corner.
      EXPECT_LE(points[i].x, -4.0f + 1e-5f);
      EXPECT_GE(points[i].y, 2.0f - 1e-5f);
    }
    // The list has 21 points with the arc's start at index 4, so index 12 is sample 8 of 16, the
    // arc's midpoint. A round passes the corner at √2 − 1 ≈ 0.414, an internal arc at its full
    // radius of 1.
    const PointF32 middle = points[points.size() - 9];
    EXPECT_NEAR(distance(middle, {-5, 3}), c.internal ? 1.0f : std::sqrt(2.0f) - 1.0f, 1e-5f) << c.internal;
  }
}

TEST(SquareWithFillets, ReliefArcsAtTheTopLeftCorner) {
  struct Case {
    const char* name;
    FilletType type;
    PointF32 start;
    PointF32 end;
    std::size_t arc_points;
  };
  // With radius 1 a T-bone covers 2 units of its edge, so the entry starts at y = 3 − 2 = 1 and
  // the exit ends at x = −5 + 2 = −3.
  const Case cases[] = {
      {"T-bone entry: up the left edge", FilletType::TBoneEntry, {-5, 1}, {-5, 3}, 32},
      {"T-bone exit: along the top edge", FilletType::TBoneExit, {-5, 3}, {-3, 3}, 32},
  };
  for (const Case& c : cases) {
    SquareFillets f;
    f.radii = {1, 0, 0, 0};
    f.types = {c.type, FilletType::Regular, FilletType::Regular, FilletType::Regular};
    const auto& points = only_points(rectangle(f));
    ASSERT_EQ(points.size(), 1u + 3u + 1u + c.arc_points) << c.name;
    // The outline begins where corner 0's treatment ends: at the corner for an entry, 2 units past
    // it for an exit.
    EXPECT_EQ(points.front(), c.end) << c.name;
    EXPECT_TRUE(contains_point(points, c.start)) << c.name;
    // The half circle bulges out of the rectangle.
    const PointF32 middle = points[points.size() - c.arc_points / 2 - 1];
    // The midpoint, sample 16 of 32, should be near (−6, 2) for the entry and (−4, 4) for the
    // exit, so either half of the condition can hold. An arc bulging inwards would give (−4, 2) in
    // both cases and fail.
    EXPECT_TRUE(middle.x < -5.5f || middle.y > 3.5f) << c.name << " " << middle.x << "," << middle.y;
  }
  SquareFillets bone;
  bone.radii = {1, 0, 0, 0};
  bone.types = {FilletType::DogBone, FilletType::Regular, FilletType::Regular, FilletType::Regular};
  const auto& points = only_points(rectangle(bone));
  ASSERT_EQ(points.size(), 1u + 3u + 1u + 32u);
  // The relief runs through the corner and bulges out of both edges.
  EXPECT_TRUE(contains_point(points, {-5, 3}));
  // A circle of radius 1 through the corner and centred on its bisector reaches about x = −5.29
  // and y = 3.29, so 0.1 tells a real bulge from rounding. Both edges must be crossed, which a
  // T-bone would not do.
  bool left = false, top = false;
  for (const PointF32& p : points) {
    left |= p.x < -5.1f;
    top |= p.y > 3.1f;
  }
  EXPECT_TRUE(left && top);
}

TEST(SquareWithFillets, RotationTurnsTheWholeOutline) {
  SquareFillets f;
  f.radii = {1, 1, 0, 0};
  const auto plain = only_points(square_with_fillets_path(tessellator(), f, 0, 0, 10, 6, 0, false));
  // A 90° turn maps (x, y) to (−y, x), then the centre (1, 2) is added. The cosine of 90° in float
  // is not exactly zero, hence the tolerance.
  const auto turned = only_points(square_with_fillets_path(tessellator(), f, 1, 2, 10, 6, 90, false));
  ASSERT_EQ(plain.size(), turned.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NEAR(turned[i].x, 1 - plain[i].y, 1e-4f);
    EXPECT_NEAR(turned[i].y, 2 + plain[i].x, 1e-4f);
  }
}

// A square polygon of circumradius √2·5: edges of length 10 with 90° corners,
// so a round fillet of radius r uses r of each edge.
const PolygonNumbers kSquarePolygon{4, 0, 0, 5.0f * std::sqrt(2.0f), 45};

TEST(PolygonWithFillets, FilletDroppedWhenThePreviousLeftTooLittle) {
  const std::vector<PointF32> v = regular_polygon_world_vertices(4, 0, 0, 5.0f * std::sqrt(2.0f), 45);
  struct Case {
    const char* name;
    CornerMap<float> radii;
    bool vertex1_sharp;
  };
  // Vertices 0 and 1 share an edge of length 10. Radius 4 at vertex 0 leaves 6, so 5.9 and 6.1 sit
  // just either side of what vertex 1 can still use.
  const Case cases[] = {
      {"alone", {{1, 6.0f}}, false},
      {"fits beside the previous", {{0, 4.0f}, {1, 5.9f}}, false},
      {"the previous took too much", {{0, 4.0f}, {1, 6.1f}}, true},
  };
  for (const Case& c : cases) {
    const auto& points = only_points(polygon_with_fillets_path(tessellator(), kSquarePolygon, c.radii, false));
    EXPECT_EQ(contains_point(points, v[1]), c.vertex1_sharp) << c.name;
    // Where vertex 0 has a radius it must be rounded in each case: the fillet dropped is the later
    // one, not the one before it.
    EXPECT_FALSE(contains_point(points, v[0]) && c.radii.contains(0)) << c.name;
  }
  // No fillet at all: the plain polygon.
  EXPECT_EQ(polygon_with_fillets_path(tessellator(), kSquarePolygon, {}, false),
            tessellator().polygon_path(4, 0, 0, 5.0f * std::sqrt(2.0f), 45, false));
}

TEST(PolygonWithFillets, AllTypesOnlyWhenSomeCornerIsNotRegular) {
  EXPECT_FALSE(needs_all_fillet_types({}));
  EXPECT_FALSE(needs_all_fillet_types({{0, FilletType::Regular}, {2, FilletType::Regular}}));
  EXPECT_TRUE(needs_all_fillet_types({{0, FilletType::Regular}, {2, FilletType::DogBone}}));
  EXPECT_TRUE(needs_all_fillet_types({{1, FilletType::TBoneExit}}));

  // Where the two outlines differ: the round-only one works each fillet
  // from the pen, so vertex 1's fillet is dropped after vertex 0's; the
  // all-types one works it from the neighbouring vertices.
  const ShapeTessellator t = tessellator();
  const CornerMap<float> radii{{0, 4.0f}, {1, 6.1f}, {2, 1.0f}};
  const OutlinePath round_only = polygon_with_fillets_path(t, kSquarePolygon, radii, false);
  const OutlinePath all_types = polygon_with_all_fillets_path(t, kSquarePolygon, radii, {}, false);
  // If both outlines were equal, the comparisons below would pass whichever one had been chosen.
  ASSERT_NE(round_only, all_types);
  // An entry that names Regular must count the same as no entry.
  EXPECT_EQ(polygon_fillet_outline_path(t, kSquarePolygon, radii, {{2, FilletType::Regular}}, false), round_only);
  const CornerMap<FilletType> one_bone{{0, FilletType::Regular}, {2, FilletType::DogBone}};
  EXPECT_EQ(polygon_fillet_outline_path(t, kSquarePolygon, radii, one_bone, false),
            polygon_with_all_fillets_path(t, kSquarePolygon, radii, one_bone, false));
}

TEST(FilletedOutlines, SegmentsPerArc) {
  // A hexagon of edge 10 (corners of 120°) with one treated corner.
  const PolygonNumbers hexagon{6, 0, 0, 10, 0};
  const std::vector<PointF32> ring = regular_polygon_world_vertices(6, 0, 0, 10, 0);
  // All six vertices without a repeat of the first, so the polyline stays open and corner 2 has a
  // neighbour on each side.
  std::vector<PointF32> open(ring.begin(), ring.end());  // corner 2 is inside the line
  struct Case {
    const char* name;
    FilletType type;
    std::size_t polygon_arc;
    std::size_t polyline_arc;
  };
  // Only the T-bones differ between the two shapes, 32 segments on a polygon and 16 on a polyline.
  const Case cases[] = {
      {"round", FilletType::Regular, 16, 16},
      {"dog-bone", FilletType::DogBone, 32, 32},
      {"T-bone entry", FilletType::TBoneEntry, 32, 16},
      {"T-bone exit", FilletType::TBoneExit, 32, 16},
  };
  for (const Case& c : cases) {
    const CornerMap<float> radii{{2, 1.0f}};
    const CornerMap<FilletType> types{{2, c.type}};
    const auto& polygon = only_points(polygon_with_all_fillets_path(tessellator(), hexagon, radii, types, false));
    // The first corner's end, five plain corners and the treated one's start and arc.
    EXPECT_EQ(polygon.size(), 1u + 5u + 1u + c.polygon_arc) << c.name;
    const auto& polyline = only_points(polyline_with_fillets_path(tessellator(), open, radii, types, false));
    // Five plain points, then the treated corner's start and arc. Unlike the polygon there is no
    // extra opening point, as the open line's first point is itself one of the five.
    EXPECT_EQ(polyline.size(), 5u + 1u + c.polyline_arc) << c.name;
  }
}

TEST(PolylineWithFillets, OpenEndsAreNeverFilleted) {
  const std::vector<PointF32> points{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The radii map is not empty, so the line goes through the corner records and not the unfilleted
  // shortcut; the radii at 0 and 3 must be ignored there.
  const CornerMap<float> ends{{0, 2.0f}, {3, 2.0f}};
  const OutlinePath path = polyline_with_fillets_path(tessellator(), points, ends, {}, false);
  EXPECT_EQ(only_points(path), points);
  EXPECT_FALSE(path.sub_paths[0].closed);
  // An inner corner is.
  const auto& inner = only_points(polyline_with_fillets_path(tessellator(), points, {{1, 2.0f}}, {}, false));
  EXPECT_FALSE(contains_point(inner, {10, 0}));
  // The first point, the arc's start, its 16 samples and the last two points: 20 in all.
  EXPECT_EQ(inner.size(), 1u + 1u + 16u + 2u);
}

TEST(PolylineWithFillets, ClosedFilletsItsFirstPointFromThePointBeforeTheRepeat) {
  const std::vector<PointF32> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const OutlinePath path = polyline_with_fillets_path(tessellator(), ring, {{0, 2.0f}}, {}, false);
  const auto& points = only_points(path);
  EXPECT_TRUE(path.sub_paths[0].closed);
  EXPECT_FALSE(contains_point(points, {0, 0}));
  // At a right angle a round of radius 2 uses 2 of each edge. This point is copied from the
  // record, so it can be compared exactly.
  EXPECT_EQ(points.front(), (PointF32{2, 0}));  // leaving towards point 1
  EXPECT_TRUE(contains_point(points, {0, 2}));  // arriving from point 3
  // Three plain corners, then the first corner's start and arc.
  EXPECT_EQ(points.size(), 1u + 3u + 1u + 16u);
  // The last point repeats the first, but it is an arc sample computed with cosine and sine, so it
  // is compared with a tolerance.
  EXPECT_NEAR(points.back().x, 2.0f, 1e-5f);
}

TEST(PolylineWithFillets, AcuteTBoneStaysSharp) {
  // A corner of about 30° at (10, 0).
  const std::vector<PointF32> points{{0, 0}, {10, 0}, {0, 6}};
  const auto& path =
      only_points(polyline_with_fillets_path(tessellator(), points, {{1, 1.0f}}, {{1, FilletType::TBoneEntry}}, false));
  EXPECT_EQ(path, points);
}

TEST(DogboneCorner, ThroughTheCornerOneChordAlongEachEdge) {
  // The unit vectors are (0, 1) and (1, 0), so the centre is at (0.707, 0.707) and the start at
  // (0, 1.414), both one radius apart.
  const CornerRecord r = dogbone_corner({0, 10}, {0, 0}, {10, 0}, 1.0f);
  EXPECT_EQ(r.kind, CornerKind::DogBone);
  // 90°: c = √½, chord √2.
  EXPECT_NEAR(r.start.y, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(r.end.x, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(distance(r.centre, {0, 0}), 1.0f, 1e-5f);
  EXPECT_NEAR(distance(r.centre, r.start), 1.0f, 1e-5f);
  EXPECT_FALSE(r.clockwise);
  // Swapping the neighbours flips the sign of the cross product and with it the arc's direction.
  EXPECT_TRUE(dogbone_corner({10, 0}, {0, 0}, {0, 10}, 1.0f).clockwise);
  // A neighbour on the corner: no direction, no length.
  const CornerRecord folded = dogbone_corner({0, 0}, {0, 0}, {10, 0}, 1.0f);
  // The zero vector towards the previous point leaves the start on the corner, whatever the chord.
  EXPECT_EQ(folded.start, (PointF32{0, 0}));
}

TEST(FilletedOutlines, MeshesAreStrokedAndDashedOnRequest) {
  ShapeTessellator t = tessellator();
  t.dashes_enabled = true;
  SquareFillets f;
  f.radii = {1, 1, 1, 1};
  // An undashed outline is a single sub-path, so more than ten means the line was cut into dashes.
  EXPECT_GT(square_with_fillets_path(t, f, 0, 0, 10, 6, 0, true).sub_paths.size(), 10u);
  const TessellatedMesh mesh = tessellate_square_with_fillets(t, f, 0, 0, 10, 6, 0, {1, 0, 0, 1}, true);
  // Stops here on an empty mesh, as the index loop below would then pass without checking
  // anything.
  ASSERT_FALSE(mesh.empty());
  for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
}

}  // namespace filleted_outlines_tests
}  // namespace app::canvas_draw
