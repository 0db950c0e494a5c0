/*
 * Checks the tessellator's outline paths, dash patterns and stroked meshes against counts and
 * positions worked out by hand. Most cases build a tessellator at 10 pixels per unit, ask it for a
 * path or a mesh, and compare sub-path counts, single points or whole meshes. Solid paths and
 * undashed meshes often serve as the reference for their dashed, clipped or composed counterparts.
 * The view has to be set before a path or mesh is asked for, because widths, dash lengths and
 * tolerance come from it. Further cases drive the free functions for dashing, polygons and glyph
 * outlines directly, and the joining of meshes and mesh slices.
 */
#include "app/model/canvas_draw/shape_tessellator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/shape_geometry/fonts/text_layout.hpp"

namespace app::canvas_draw {
namespace shape_tessellator_tests {

constexpr float kPi = 3.14159265358979f;
constexpr Rgba kRed{1, 0, 0, 1};

// A tessellator at 10 pixels per unit: dash 0.6, gap 0.4, period 1.
ShapeTessellator at_ten_pixels(bool dashes) {
  ShapeTessellator t;
  // The pixel size is 1 / √(10·10) = 0.1, so the stroke is 0.2 wide; a sheet of one shape gets the
  // finest step of the tolerance, 0.28.
  t.set_view({10.0f, 10.0f}, 1.0f, 1);
  t.dashes_enabled = dashes;
  return t;
}

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An empty mesh passes too, so callers assert that the mesh holds something first. The count must
// divide by three because the indices are read as separate triangles.
bool indices_in_range(const TessellatedMesh& m) {
  for (std::uint32_t i : m.indices) {
    if (i >= m.vertices.size()) return false;
  }
  return m.indices.size() % 3 == 0;
}

TEST(ShapeTessellator, DegenerateInputGivesAnEmptyMesh) {
  const ShapeTessellator t = at_ten_pixels(false);
  // One point has no segment to stroke. Two points make a line when open but no ring when closed,
  // so the same pair is expected to give nothing here and a mesh in the last check.
  const std::vector<PointF32> one{{1, 1}};
  const std::vector<PointF32> two{{1, 1}, {2, 2}};
  core::fonts::text_layout::TextLayoutParams empty_text;
  empty_text.font_size = 10;
  EXPECT_TRUE(t.tessellate_polyline(one, kRed, false).empty());
  EXPECT_TRUE(t.tessellate_closed_polyline(two, kRed, false).empty());
  EXPECT_TRUE(t.tessellate_text(empty_text, kRed, false).empty());
  EXPECT_TRUE(t.tessellate_region({}, kRed, false).empty());
  // Two points make an open line.
  EXPECT_FALSE(t.tessellate_polyline(two, kRed, false).empty());
}

TEST(ShapeTessellator, RepeatedLastPointOfAClosedPolylineIsNoCorner) {
  const ShapeTessellator t = at_ten_pixels(false);
  const std::vector<PointF32> repeated{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const std::vector<PointF32> ring{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  // Kept as a corner, the repeated point would give five points and a closing edge of length zero.
  // It has to be dropped while the path is built, so that both the path and the mesh match those
  // of the four-point ring.
  const OutlinePath path = t.closed_polyline_path(repeated, false);
  ASSERT_EQ(path.sub_paths.size(), 1u);
  EXPECT_EQ(path.sub_paths[0].points, ring);
  EXPECT_TRUE(path.sub_paths[0].closed);
  EXPECT_EQ(t.tessellate_closed_polyline(repeated, kRed, false), t.tessellate_closed_polyline(ring, kRed, false));
}

TEST(ShapeTessellator, DashedCircleDrawsWholePeriodsOnly) {
  const ShapeTessellator t = at_ten_pixels(true);
  struct Case {
    float periods;
    std::size_t dashes;
  };
  // What is left after the last whole period stays blank: 25.5 periods give 25 dashes, and 0.9
  // gives none although a dash of 0.6 would fit. Exactly 25 periods must not lose a dash to
  // rounding of the radius.
  for (const Case c : {Case{25.5f, 25}, Case{25.0f, 25}, Case{1.2f, 1}, Case{0.9f, 0}}) {
    const float radius = c.periods / (2.0f * kPi);  // the period is 1
    const OutlinePath path = t.circle_path(0, 0, radius, true);
    EXPECT_EQ(path.sub_paths.size(), c.dashes) << c.periods;
    for (const SubPath& dash : path.sub_paths) {
      // A dash is one straight chord, not a curve. An arc of 0.6 spans the angle 0.6 / r, so its
      // chord is 2r·sin(0.3 / r); at 1.2 periods r is about 0.191, the angle is half a turn, and
      // the chord is the whole diameter, 0.382.
      ASSERT_EQ(dash.points.size(), 2u);
      EXPECT_FALSE(dash.closed);
      // A chord of a 0.6 arc.
      EXPECT_NEAR(distance(dash.points[0], dash.points[1]), 2 * radius * std::sin(0.3f / radius), 1e-4f);
    }
    EXPECT_EQ(t.tessellate_circle(0, 0, radius, kRed, true).empty(), c.dashes == 0) << c.periods;
  }
}

TEST(ShapeTessellator, DashedSquareStartsADashAtEveryCorner) {
  const ShapeTessellator t = at_ten_pixels(true);
  // Edges of 5 whole periods, the square turned a little.
  const OutlinePath path = t.square_path(2, 3, 5, 5, 10, true);
  // The solid path supplies the turned corners, so the test does not repeat the rotation itself.
  const OutlinePath solid = t.square_path(2, 3, 5, 5, 10, false);
  ASSERT_EQ(solid.sub_paths.size(), 1u);
  const std::vector<PointF32>& corners = solid.sub_paths[0].points;
  ASSERT_EQ(corners.size(), 4u);
  // Each edge of length 5 holds five periods and ends in a gap from 4.6 to 5, so no dash runs into
  // the next corner: 4 · 5 = 20 separate dashes.
  EXPECT_EQ(path.sub_paths.size(), 20u);
  for (const PointF32& corner : corners) {
    std::size_t starting = 0;
    // The comparison adds 0 or 1. Exactly one dash may start at a corner; two would mean that the
    // pattern is drawn twice there, none that it was carried round from the edge before.
    for (const SubPath& dash : path.sub_paths) starting += distance(dash.points.front(), corner) < 1e-4f;
    EXPECT_EQ(starting, 1u) << corner.x << "," << corner.y;
  }
  // No dash leaves its edge: each lies on the line of one edge.
  for (const SubPath& dash : path.sub_paths) {
    bool on_an_edge = false;
    for (std::size_t e = 0; e < 4; ++e) {
      const PointF32 a = corners[e], b = corners[(e + 1) % 4];
      bool all = true;
      for (const PointF32& p : dash.points) {
        // The cross product divided by the edge's length is the distance of the point from the
        // edge's line. A dash bent round a corner has a point off each such line and fails for all
        // four edges.
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        all &= std::fabs(cross) / distance(a, b) < 1e-3f;
      }
      on_an_edge |= all;
    }
    EXPECT_TRUE(on_an_edge);
  }
}

TEST(ShapeTessellator, DashedEllipseBelowOneAndAHalfPeriodsIsSolid) {
  const ShapeTessellator t = at_ten_pixels(true);
  // Circles as ellipses: perimeter 2πr against the 1.5 limit.
  const OutlinePath small = t.ellipse_path(0, 0, 1.4f / (2 * kPi), 1.4f / (2 * kPi), 0, true);
  ASSERT_EQ(small.sub_paths.size(), 1u);
  EXPECT_TRUE(small.sub_paths[0].closed);
  // A solid ellipse that comes from a dashed request keeps the 720 points it was sampled with,
  // where an undashed request gives 96.
  EXPECT_EQ(small.sub_paths[0].points.size(), 720u);
  // The perimeter is about 13.4, so some 13 periods fit; the bound of 10 leaves room for how the
  // remainder is treated.
  const OutlinePath large = t.ellipse_path(0, 0, 3.0f, 1.0f, 30, true);
  EXPECT_GT(large.sub_paths.size(), 10u);
  for (const SubPath& dash : large.sub_paths) EXPECT_FALSE(dash.closed);
}

TEST(ShapeTessellator, DashesOnlyWhenCallAndSwitchBothAsk) {
  struct Case {
    bool call;
    bool enabled;
    bool dashed;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                       Case{true, true, true}}) {
    const ShapeTessellator t = at_ten_pixels(c.enabled);
    const std::vector<PointF32> line{{0, 0}, {10, 0}};
    // More than one sub-path stands for "dashed": each solid outline here is a single sub-path,
    // and each shape is several periods long. The position in this list is the kind number printed
    // on failure.
    const bool dashed[] = {
        t.circle_path(0, 0, 5, c.call).sub_paths.size() > 1,
        t.ellipse_path(0, 0, 5, 3, 0, c.call).sub_paths.size() > 1,
        t.arc_path(true, 0, 0, 5, 0, 2, c.call).sub_paths.size() > 1,
        t.square_path(0, 0, 5, 5, 0, c.call).sub_paths.size() > 1,
        t.polygon_path(6, 0, 0, 5, 0, c.call).sub_paths.size() > 1,
        t.polyline_path(line, c.call).sub_paths.size() > 1,
    };
    for (std::size_t k = 0; k < std::size(dashed); ++k) {
      EXPECT_EQ(dashed[k], c.dashed) << "kind " << k << " call " << c.call << " enabled " << c.enabled;
    }
  }
}

TEST(ShapeTessellator, ArcDirectionFollowsTheClockwiseFlag) {
  const ShapeTessellator t = at_ten_pixels(false);
  struct Case {
    bool clockwise;
    float middle_angle;
  };
  // Angles grow counter-clockwise with y up. With the flag set, the arc from 0 to π/2 takes the
  // quarter through π/4; with it clear, it goes the other way round, three quarters of the circle
  // through −3π/4. Check this before changing the sign of the sweep.
  for (const Case c : {Case{false, -0.75f * kPi}, Case{true, 0.25f * kPi}}) {
    const OutlinePath path = t.arc_path(c.clockwise, 1, 2, 3, 0, kPi / 2, false);
    ASSERT_EQ(path.sub_paths.size(), 1u);
    const std::vector<PointF32>& p = path.sub_paths[0].points;
    // 32 segments need 33 points on an open path, which puts the middle of the sweep at index 16.
    // The end points are the same for both directions, so the middle is what tells them apart.
    ASSERT_EQ(p.size(), 33u);
    EXPECT_FALSE(path.sub_paths[0].closed);
    EXPECT_NEAR(p.front().x, 4, 1e-5f);
    EXPECT_NEAR(p.back().y, 5, 1e-5f);
    EXPECT_NEAR(p[16].x, 1 + 3 * std::cos(c.middle_angle), 1e-5f) << c.clockwise;
    EXPECT_NEAR(p[16].y, 2 + 3 * std::sin(c.middle_angle), 1e-5f) << c.clockwise;
  }
}

TEST(ShapeTessellator, SegmentCountsStayAndWidthFollowsTheZoom) {
  for (const float scale : {0.01f, 1.0f, 250.0f}) {
    for (const float factor : {1.0f, 3.5f}) {
      ShapeTessellator t;
      t.set_view({scale, scale}, factor, 10);
      // A world length times the scale is its length in pixels. At scale 0.01 the line is 200
      // units wide, which is 2 pixels again. The factor widens the line alone: at 3.5 it is 7
      // pixels, while dash and gap stay at 6 and 4.
      EXPECT_NEAR(t.line_width * scale, 2.0f * factor, 1e-4f) << scale;
      EXPECT_NEAR(t.dash_length * scale, 6.0f, 1e-4f);
      EXPECT_NEAR(t.dash_gap * scale, 4.0f, 1e-4f);
      // The closed outlines have as many points as segments, since the closing edge needs no
      // repeated point; the open arc has one point more than its 32 segments.
      EXPECT_EQ(t.circle_path(0, 0, 5, false).sub_paths.at(0).points.size(), 64u);
      EXPECT_EQ(t.ellipse_path(0, 0, 5, 2, 0, false).sub_paths.at(0).points.size(), 96u);
      EXPECT_EQ(t.arc_path(false, 0, 0, 5, 0, 1, false).sub_paths.at(0).points.size(), 33u);
    }
  }
  // Unequal scales: the geometric mean.
  ShapeTessellator t;
  t.set_view({4.0f, 16.0f}, 1.0f, 1);
  // √(4 · 16) = 8 pixels per unit, so a pixel is 1/8 of a unit.
  EXPECT_FLOAT_EQ(t.pixel_size, 0.125f);
}

TEST(ShapeTessellator, ToleranceFollowsTheShapeCount) {
  // Each limit belongs to the lower step: 4000 shapes still get 0.28 and 4001 get 0.35. The values
  // are compared exactly, so they must come out as these very floats.
  const std::pair<std::size_t, float> cases[] = {{0, 0.28f},    {4000, 0.28f},  {4001, 0.35f}, {8000, 0.35f},
                                                 {8001, 0.42f}, {12000, 0.42f}, {12001, 0.49f}};
  for (const auto& [count, tolerance] : cases) EXPECT_EQ(tolerance_for_shape_count(count), tolerance) << count;
}

TEST(ShapeTessellator, ToolpathPreviewsKeepTheirOwnTolerance) {
  // 1 pixel per unit on a crowded sheet: half width 1, tolerance 0.49, so
  // the shape stroke rounds its caps with a chord or two.
  ShapeTessellator t;
  t.set_view({1.0f, 1.0f}, 1.0f, 20000);
  const OutlinePath line{{SubPath{{{0, 0}, {50, 0}}, false}}};
  const std::size_t shape = t.tessellate_stroke_path(line, kRed).vertices.size();
  const std::size_t preview = t.tessellate_stroke_path_toolpath_preview(line, kRed).vertices.size();
  // The round caps are the curved part of a straight line's stroke, so the preview's finer
  // tolerance of 0.08 shows up as extra vertices there.
  EXPECT_GT(preview, shape);
  // The same width either way.
  for (const auto& v : t.tessellate_stroke_path_toolpath_preview(line, kRed).vertices) {
    // The line lies on y = 0 and is 2 wide, so no vertex may be further than 1 from the axis, caps
    // included.
    EXPECT_LE(std::fabs(v.position[1]), 1.0f + 1e-5f);
  }
}

TEST(TessellatedMesh, AppendOffsetsTheIndicesByTheVerticesHeld) {
  TessellatedMesh piece;
  piece.vertices.resize(3);
  piece.indices = {0, 1, 2};
  TessellatedMesh empty;
  empty.append(piece);
  // Nothing is held yet, so the offset is 0 and the indices arrive unchanged. With ten vertices
  // held they move up by 10, while the indices already there stay as they are.
  EXPECT_EQ(empty.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  TessellatedMesh ten;
  ten.vertices.resize(10);
  ten.indices = {9, 8, 7};
  ten.append(piece);
  EXPECT_EQ(ten.vertices.size(), 13u);
  EXPECT_EQ(ten.indices, (std::vector<std::uint32_t>{9, 8, 7, 10, 11, 12}));
}

// Slices of meshes appended in turn: each slice's vertices follow those
// held, and its indices point at the same vertices where they now lie.
TEST(TessellatedMesh, AppendedSlicesKeepTheirTrianglesAndTellWhereTheyLie) {
  // The x value serves as a label, so that a vertex can be recognised after it has moved.
  const auto vertex = [](float x) { return ShapeVertex{{x, 0.0f}, kRed}; };
  TessellatedMesh run;  // two shapes: vertices 0-2 (triangle 0 1 2), vertices 3-6 (triangles 3 4 5, 4 5 6)
  for (float x : {0, 1, 2, 10, 11, 12, 13}) run.vertices.push_back(vertex(x));
  run.indices = {0, 1, 2, 3, 4, 5, 4, 5, 6};
  TessellatedMesh own;
  for (float x : {20, 21, 22}) own.vertices.push_back(vertex(x));
  own.indices = {2, 1, 0};
  TessellatedMesh out;
  // One vertex and one index are already there, so a slice placed without regard to what is held
  // would land one too low.
  out.vertices.push_back(vertex(-1));
  out.indices = {0};
  // A slice reads as first vertex, vertex count, first index, index count. The pieces take the
  // second shape of `run` before its first, with another mesh between them, so the output must
  // follow the order of the pieces and not that of the source.
  const MeshPiece pieces[] = {{&run, {3, 4, 3, 6}}, {&own, whole_mesh(own)}, {&run, {0, 3, 0, 3}}};
  const std::vector<MeshSlice> placed = append_pieces(out, pieces);
  // Vertices start at 1, then 1 + 4 = 5, then 5 + 3 = 8; indices at 1, 1 + 6 = 7, 7 + 3 = 10. An
  // index is moved by the difference of the first vertices: 3 in the first piece becomes 3 − 3 + 1
  // = 1, and 0 in the last becomes 8.
  EXPECT_EQ(placed, (std::vector<MeshSlice>{{1, 4, 1, 6}, {5, 3, 7, 3}, {8, 3, 10, 3}}));
  std::vector<float> xs;
  for (std::uint32_t i : out.indices) xs.push_back(out.vertices[i].position[0]);
  EXPECT_EQ(xs, (std::vector<float>{-1, 10, 11, 12, 11, 12, 13, 22, 21, 20, 0, 1, 2}));
}

TEST(ShapeTessellator, MeshesCarryTheColourAndValidIndices) {
  const ShapeTessellator t = at_ten_pixels(true);
  // Four different channel values, with alpha below 1, would reveal channels that were swapped or
  // multiplied by alpha.
  const Rgba half{0.2f, 0.4f, 0.6f, 0.5f};
  const TessellatedMesh meshes[] = {
      t.tessellate_circle(0, 0, 3, half, true),        t.tessellate_ellipse(0, 0, 3, 2, 45, half, false),
      t.tessellate_square(0, 0, 3, 2, 0, half, true),  t.tessellate_polygon(5, 0, 0, 3, 0, half, false),
      t.tessellate_arc(true, 0, 0, 3, 0, 1, half, true),
  };
  for (const TessellatedMesh& m : meshes) {
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(indices_in_range(m));
    for (const ShapeVertex& v : m.vertices) EXPECT_EQ(v.color, half);
  }
}

// The canvas keeps a mesh for every shape: one of 10^5 short lines held
// 16 kB of spare room each before, gigabytes in all.
TEST(ShapeTessellator, MeshesHoldNoRoomBeyondWhatTheyUse) {
  const ShapeTessellator t = at_ten_pixels(false);
  const std::vector<PointF32> line{{0, 0}, {3, 2}};
  const std::vector<PointF32> ring{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  // The meshes are built in place in the list and read by reference. A copy on the way would
  // usually be allocated to size and hide spare room left by the stroker.
  for (const TessellatedMesh& m : {t.tessellate_polyline(line, kRed, false), t.tessellate_circle(0, 0, 5, kRed, true),
                                   t.tessellate_closed_polyline(ring, kRed, false),
                                   t.tessellate_stroke_path_toolpath_preview(t.polyline_path(line, false), kRed)}) {
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.vertices.capacity(), m.vertices.size());
    EXPECT_EQ(m.indices.capacity(), m.indices.size());
  }
}

TEST(ShapeTessellator, RegionDrawsEveryRingWithEnoughPoints) {
  const ShapeTessellator t = at_ten_pixels(false);
  core::drawing::RegionComponent component;
  component.exterior = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  component.holes = {{{2, 2}, {4, 2}, {4, 4}}, {{6, 6}, {7, 7}}};  // the second has too few points
  const TessellatedMesh region = t.tessellate_region(std::vector{component}, kRed, false);
  TessellatedMesh expected = t.tessellate_closed_polyline(component.exterior, kRed, false);
  // Mesh equality depends on the order of vertices and indices, so the exterior has to come first
  // and the holes after it, each stroked on its own. The two-point hole adds nothing and does not
  // stop the rest of the region.
  expected.append(t.tessellate_closed_polyline(component.holes[0], kRed, false));
  EXPECT_EQ(region, expected);
}

TEST(RegularPolygonWorldVertices, FirstUpThenClockwiseThenTurned) {
  // Vertex 0 lies at π/2, which is (1, 1 + 2); vertex 1 at π/2 − 2π/4 = 0, which is (1 + 2, 1).
  const auto square = regular_polygon_world_vertices(4, 1, 1, 2, 0);
  ASSERT_EQ(square.size(), 4u);
  EXPECT_NEAR(square[0].x, 1, 1e-6f);
  EXPECT_NEAR(square[0].y, 3, 1e-6f);
  EXPECT_NEAR(square[1].x, 3, 1e-6f);  // clockwise: to the right next
  EXPECT_NEAR(square[1].y, 1, 1e-6f);
  const auto turned = regular_polygon_world_vertices(4, 1, 1, 2, 90);
  EXPECT_NEAR(turned[0].x, -1, 1e-5f);  // a quarter turn counter-clockwise
  EXPECT_NEAR(turned[0].y, 1, 1e-5f);
  // Fewer than three sides are raised to a triangle, zero included, so the angle step never
  // divides by zero.
  EXPECT_EQ(regular_polygon_world_vertices(0, 0, 0, 1, 0).size(), 3u);
  EXPECT_EQ(regular_polygon_world_vertices(2, 0, 0, 1, 0).size(), 3u);
}

TEST(DashedPath, PatternCarriesRoundCornersAndRestartsPerSubPath) {
  // An L of 0.5 + 0.5: the first dash (0.6) turns the corner, the gap takes
  // the rest. The second sub-path starts with a dash of its own.
  const OutlinePath l{{SubPath{{{0, 0}, {0.5f, 0}, {0.5f, 0.5f}}, false}, SubPath{{{5, 5}, {6, 5}}, false}}};
  const OutlinePath dashed = build_dashed_path_from_solid(l, 0.6f, 0.4f);
  // One dash for each sub-path: the first uses 0.5 on the first leg and 0.1 on the second, and its
  // gap of 0.4 ends exactly at the path's end.
  ASSERT_EQ(dashed.sub_paths.size(), 2u);
  const std::vector<PointF32>& corner = dashed.sub_paths[0].points;
  ASSERT_EQ(corner.size(), 3u);
  // The corner is an input point passed on unchanged, so it is compared exactly; the dash ends are
  // computed and get a margin.
  EXPECT_EQ(corner[1], (PointF32{0.5f, 0}));
  EXPECT_NEAR(corner[2].y, 0.1f, 1e-5f);
  EXPECT_NEAR(dashed.sub_paths[1].points[0].x, 5.0f, 1e-5f);
  EXPECT_NEAR(dashed.sub_paths[1].points[1].x, 5.6f, 1e-5f);
}

TEST(DashedPath, ClosedSubPathIsWalkedBackToItsStart) {
  // A unit square: perimeter 4 = 4 periods of 1; the last gap ends at (0, 0).
  const OutlinePath ring{{SubPath{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}}};
  // Without the closing edge from (0, 1) to (0, 0) there would be three dashes. The fourth runs
  // down from y = 1 to 0.4.
  const OutlinePath dashed = build_dashed_path_from_solid(ring, 0.6f, 0.4f);
  ASSERT_EQ(dashed.sub_paths.size(), 4u);
  EXPECT_NEAR(dashed.sub_paths[3].points.front().y, 1.0f, 1e-5f);  // from (0, 1) down the closing edge
  EXPECT_NEAR(dashed.sub_paths[3].points.back().y, 0.4f, 1e-5f);
}

TEST(DashedPath, UnusableLengthsLeaveThePathSolid) {
  const OutlinePath line{{SubPath{{{0, 0}, {10, 0}}, false}}};
  // A period of zero would never advance along the line, and one of 2e-7 would cut these 10 units
  // into some 50 million dashes. NaN makes every ordered comparison false, so a plain test for
  // `dash <= 0` would let it through.
  for (const auto& [dash, gap] : {std::pair{0.0f, 0.0f}, std::pair{-1.0f, 1.0f}, std::pair{NAN, 1.0f}, std::pair{1e-7f, 1e-7f}}) {
    EXPECT_EQ(build_dashed_path_from_solid(line, dash, gap), line) << dash;
  }
}

TEST(DashedEdge, RemainderBecomesADashIntoTheCornerOrAGap) {
  struct Case {
    const char* name;
    float length;
    std::size_t sub_paths;
    float last_end;  // x where the last dash ends
    bool last_open;  // still open for the next edge
  };
  // The period is 1. Length 3.5 leaves 0.5, less than a dash, so the last dash runs to the corner
  // and stays open. Length 3.8 leaves 0.8, so a full dash ends at 3.6 and a gap of 0.2 follows. An
  // edge below 0.001 adds nothing.
  const Case cases[] = {
      {"whole periods", 3.0f, 3, 2.6f, false},
      {"remainder within a dash", 3.5f, 4, 3.5f, true},
      {"remainder longer than a dash", 3.8f, 4, 3.6f, false},
      {"shorter than the minimum", 0.0005f, 0, 0, false},
  };
  for (const Case& c : cases) {
    PathBuilder b;
    add_dashed_line_to_builder(b, {0, 0}, {c.length, 0}, 0.6f, 0.4f);
    EXPECT_EQ(b.is_open(), c.last_open) << c.name;
    const OutlinePath p = b.build();
    ASSERT_EQ(p.sub_paths.size(), c.sub_paths) << c.name;
    // The short edge leaves no sub-path, and `back()` on an empty vector is undefined.
    if (c.sub_paths > 0) {
      EXPECT_NEAR(p.sub_paths.back().points.back().x, c.last_end, 1e-5f) << c.name;
    }
  }
  // A dash into a corner goes on as the next edge's first dash.
  PathBuilder b;
  add_dashed_line_to_builder(b, {0, 0}, {3.5f, 0}, 0.6f, 0.4f);
  // The first edge leaves its fourth dash open at (3.5, 0). The second edge has two dashes, and
  // the first of them joins that one: 4 + 2 − 1 = 5 sub-paths, the joined one being (3, 0), (3.5,
  // 0), (3.5, 0.6).
  add_dashed_line_to_builder(b, {3.5f, 0}, {3.5f, 2}, 0.6f, 0.4f);
  const OutlinePath p = b.build();
  ASSERT_EQ(p.sub_paths.size(), 5u);
  EXPECT_EQ(p.sub_paths[3].points.size(), 3u);
}

TEST(GlyphOutlinePath, CommandsBecomeSubPaths) {
  core_types::path::Path2D outline;
  outline.line_to(9, 9);  // before any move-to: skipped
  outline.move_to(0, 0).line_to(1, 0).quad_to(2, 0, 2, 1).close();
  outline.line_to(5, 5);  // after a close: skipped
  outline.move_to(3, 0).cubic_to(3, 1, 4, 1, 4, 0);
  const OutlinePath p = glyph_outline_path(std::vector{outline});
  ASSERT_EQ(p.sub_paths.size(), 2u);
  EXPECT_TRUE(p.sub_paths[0].closed);
  // The move-to and the line-to give one point each and the quadratic curve eight. Closing sets
  // the flag and does not repeat the first point, so the last point is still the curve's end.
  EXPECT_EQ(p.sub_paths[0].points.size(), 2u + 8u);
  EXPECT_EQ(p.sub_paths[0].points.back(), (PointF32{2, 1}));
  EXPECT_FALSE(p.sub_paths[1].closed);
  EXPECT_EQ(p.sub_paths[1].points.size(), 1u + 12u);
  // Point 6 of 12 is at t = 0.5, where the two control points at y = 1 weigh 3/8 each: 0.75.
  EXPECT_NEAR(p.sub_paths[1].points[6].y, 0.75f, 1e-6f);  // the cubic's middle
}

TEST(ShapeTessellator, TextIsStrokedGlyphByGlyphInItsBox) {
  ShapeTessellator t = at_ten_pixels(false);
  core::fonts::text_layout::TextLayoutParams params;
  params.text = "Hi";
  params.font_size = 10;
  params.center_x = 50;
  params.center_y = 20;
  const TessellatedMesh mesh = t.tessellate_text(params, kRed, false);
  ASSERT_FALSE(mesh.empty());
  EXPECT_TRUE(indices_in_range(mesh));
  for (const ShapeVertex& v : mesh.vertices) {
    // The margin is wide on purpose: it shows that the text is centred on (50, 20) without
    // depending on the font's exact letter shapes.
    EXPECT_NEAR(v.position[0], 50, 15);
    EXPECT_NEAR(v.position[1], 20, 15);
  }
  // Paths are counted by glyph, not by contour, so the dot of the "i" shares a path with its stem.
  EXPECT_EQ(t.text_glyph_paths(params, false).size(), 2u);
  // A second text reuses the registry and gives the same mesh.
  EXPECT_EQ(t.tessellate_text(params, kRed, false), mesh);
}

// The box of a path's points.
core_types::bounds::BoundingBox2D box_of(const OutlinePath& path) {
  // The box starts inside out, so that the first point sets all four sides; a path without points
  // leaves it that way.
  core_types::bounds::BoundingBox2D b{1e30f, 1e30f, -1e30f, -1e30f};
  for (const SubPath& sub : path.sub_paths) {
    for (const PointF32& p : sub.points) {
      b.min_x = std::min(b.min_x, p.x);
      b.min_y = std::min(b.min_y, p.y);
      b.max_x = std::max(b.max_x, p.x);
      b.max_y = std::max(b.max_y, p.y);
    }
  }
  return b;
}

// With a drawn box a text keeps exactly the glyphs whose stroke can reach
// into it, each drawn as the whole text draws it: the box decides what is
// built, never where or how.
TEST(ShapeTessellator, ADrawnBoxKeepsTheGlyphsWhoseStrokeReachesIntoIt) {
  core::fonts::text_layout::TextLayoutParams straight;
  // Pairs such as "AV", "To" and "Wa" are commonly kerned. A glyph's place can thus depend on its
  // neighbours, so a left-out glyph must still take part in the layout.
  straight.text = "AV To\nWa";
  straight.font_size = 10;
  straight.line_height = 1.2f;
  straight.rotation = 15;
  core::fonts::text_layout::TextLayoutParams curved = straight;
  curved.text = "AVATAR";
  curved.curved = true;
  curved.curve_bulge = 20;

  for (const auto& params : {straight, curved}) {
    SCOPED_TRACE(params.text);
    ShapeTessellator t = at_ten_pixels(false);
    // Taken before a drawn box is set, these are the full set that every clipped result is
    // compared with.
    const std::vector<OutlinePath> all = t.text_glyph_paths(params, false);
    const TessellatedMesh whole = t.tessellate_text(params, kRed, false);
    ASSERT_GE(all.size(), 6u);
    const core_types::bounds::BoundingBox2D second = box_of(all[1]);
    const float w = t.line_width;

    struct Case {
      const char* name;
      core_types::bounds::BoundingBox2D box;
      bool keeps_second;
    };
    // The stroke reaches half its width, 0.5 w, beyond the outline, so a box that begins 0.4 w
    // past the right edge still touches it. A test on the outline's box alone would drop the
    // glyph. The second case has a box of zero size, which must count as touching too.
    const Case cases[] = {
        {"everything", {-1e6f, -1e6f, 1e6f, 1e6f}, true},
        {"a point inside the second glyph's box", {second.min_x, second.min_y, second.min_x, second.min_y}, true},
        {"just past its right edge, inside its stroke",
         {second.max_x + 0.4f * w, second.min_y, second.max_x + 0.4f * w, second.max_y},
         true},
        {"far away", {1e5f, 1e5f, 1e5f + 1, 1e5f + 1}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      t.drawn_box = c.box;
      t.glyphs_left_out = 0;
      const std::vector<OutlinePath> kept = t.text_glyph_paths(params, false);
      EXPECT_EQ(std::find(kept.begin(), kept.end(), all[1]) != kept.end(), c.keeps_second);
      EXPECT_EQ(kept.size() + t.glyphs_left_out, all.size()) << "only drawn glyphs count as left out";
      for (const OutlinePath& glyph : kept) {
        EXPECT_NE(std::find(all.begin(), all.end(), glyph), all.end()) << "a kept glyph moved or changed";
      }
      // The count adds up over calls, and the paths asked for above have already raised it; it
      // starts again so that it speaks for this mesh alone.
      t.glyphs_left_out = 0;
      const TessellatedMesh mesh = t.tessellate_text(params, kRed, false);
      t.drawn_box.reset();
      // A count of zero promises a complete mesh, equal to the one built without a box. Any other
      // count must mean that something is missing.
      if (t.glyphs_left_out == 0) {
        EXPECT_EQ(mesh, whole);
      } else {
        EXPECT_LT(mesh.vertices.size(), whole.vertices.size());
      }
    }
  }
}

// A space has no outline: leaving it out of a far box is not leaving out a
// glyph, or every text with a space would depend on the view.
TEST(ShapeTessellator, GlyphsWithoutAnOutlineAreNeverCountedAsLeftOut) {
  core::fonts::text_layout::TextLayoutParams params;
  params.text = "A B";
  params.font_size = 10;
  ShapeTessellator t = at_ten_pixels(false);
  t.drawn_box = core_types::bounds::BoundingBox2D{-1e6f, -1e6f, 1e6f, 1e6f};
  EXPECT_EQ(t.text_glyph_paths(params, false).size(), 2u);
  EXPECT_EQ(t.glyphs_left_out, 0u);
  t.drawn_box = core_types::bounds::BoundingBox2D{1e5f, 1e5f, 1e5f + 1, 1e5f + 1};
  EXPECT_TRUE(t.tessellate_text(params, kRed, false).empty());
  // Two and not three: the space is not counted, and building the mesh counts each glyph once. No
  // reset is needed, as the count was still 0 before.
  EXPECT_EQ(t.glyphs_left_out, 2u);
}

}  // namespace shape_tessellator_tests
}  // namespace app::canvas_draw
