#include "app/model/canvas_draw/preview_meshes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/model/canvas_draw/stroker.hpp"

namespace app::canvas_draw {
namespace preview_meshes_tests {

using core::geometry::PointF32;
using Kind = PreviewSegmentKind;

// A 100 × 100 material shown at `ppu` pixels a unit.
canvas::GfxCoordinateTransformer view_at(float ppu) {
  canvas::GfxCoordinateTransformer t;
  t.canvas_rect = {0, 0, 100 * ppu, 100 * ppu};
  t.material_rect = t.canvas_rect;
  t.fit_rect = t.canvas_rect;
  t.material_width = 100;
  t.material_height = 100;
  return t;
}

PreviewSegment seg(float x0, float y0, float x1, float y1, Kind kind = Kind::Feed) {
  PreviewSegment s;
  s.start = {x0, y0};
  s.end = {x1, y1};
  s.kind = kind;
  return s;
}

// A back-and-forth raster of `rows` horizontal rows 100 long, 2 apart,
// linked by short vertical steps.
std::vector<PreviewSegment> raster(int rows) {
  std::vector<PreviewSegment> out;
  for (int r = 0; r < rows; ++r) {
    const float y = 2.0f * r;
    const bool forward = r % 2 == 0;
    out.push_back(forward ? seg(0, y, 100, y) : seg(100, y, 0, y));
    if (r + 1 < rows) {
      const float x = forward ? 100.0f : 0.0f;
      out.push_back(seg(x, y, x, y + 2));
    }
  }
  return out;
}

TEST(PreviewMeshes, RapidsOnlyMakeNoMesh) {
  ShapeTessellator tess;
  const std::vector<PreviewSegment> rapids = {seg(0, 0, 10, 0, Kind::Rapid), seg(10, 0, 10, 10, Kind::Rapid)};
  EXPECT_TRUE(draw_parsed_gcode_segments(tess, rapids, view_at(1), true, {0, 0.5f, 1, 1}).empty());
  EXPECT_TRUE(merge_tessellated_meshes({}).empty());
}

TEST(PreviewMeshes, NearEndsJoinAndGapsStartANewSubpath) {
  const Rgba blue{0, 0.5f, 1, 1};
  ShapeTessellator tess;
  auto stroke_of = [&](const OutlinePath& path) {
    ShapeTessellator t;
    t.line_width = 2.0f;  // 1 px a unit
    return t.tessellate_stroke_path_toolpath_preview(path, blue);
  };
  // Ends 5e-5 apart continue one subpath.
  const std::vector<PreviewSegment> near_ends = {seg(0, 0, 10, 0), seg(10.00005f, 0, 10, 10)};
  const auto joined = draw_parsed_gcode_segments(tess, near_ends, view_at(1), false, blue);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0], stroke_of(OutlinePath{{SubPath{{{0, 0}, {10, 0}, {10, 10}}, false}}}));
  // A gap of 1e-3 gives two open subpaths.
  const std::vector<PreviewSegment> gap = {seg(0, 0, 10, 0), seg(10.001f, 0, 10, 10)};
  const auto split = draw_parsed_gcode_segments(tess, gap, view_at(1), false, blue);
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0], stroke_of(OutlinePath{{SubPath{{{0, 0}, {10, 0}}, false},
                                             SubPath{{{10.001f, 0}, {10, 10}}, false}}}));
  // Rapids and pieces shorter than 0.001 are not drawn.
  const std::vector<PreviewSegment> mixed = {seg(0, 0, 10, 0), seg(10, 0, 10.0005f, 0), seg(10, 0, 50, 0, Kind::Rapid),
                                             seg(10, 0, 10, 10)};
  const auto drawn = draw_parsed_gcode_segments(tess, mixed, view_at(1), false, blue);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], stroke_of(OutlinePath{{SubPath{{{0, 0}, {10, 0}, {10, 10}}, false}}}));
}

TEST(PreviewMeshes, LinesAreTwoPixelsWideAtAnyZoom) {
  ShapeTessellator tess;
  const std::vector<PreviewSegment> one = {seg(0, 0, 10, 0)};
  for (float ppu : {0.5f, 1.0f, 4.0f}) {
    draw_parsed_gcode_segments(tess, one, view_at(ppu), false, {0, 0.5f, 1, 1});
    EXPECT_FLOAT_EQ(tess.line_width, 2.0f / ppu) << ppu;
    EXPECT_FLOAT_EQ(tess.dash_length, 6.0f / ppu) << ppu;
  }
}

TEST(PreviewMeshes, SmallSquareGetsArrowheadsEvery120PixelsFrom60) {
  const std::vector<PreviewSegment> square = {seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100),
                                              seg(0, 100, 0, 0)};
  const auto heads = preview_arrowheads(square, view_at(1));
  ASSERT_EQ(heads.size(), 3u);
  const std::vector<std::pair<PointF32, PointF32>> expected = {
      {{60, 0}, {1, 0}}, {{100, 80}, {0, 1}}, {{0, 100}, {-1, 0}}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(heads[i].at.x, expected[i].first.x, 1e-3) << i;
    EXPECT_NEAR(heads[i].at.y, expected[i].first.y, 1e-3) << i;
    EXPECT_EQ(heads[i].direction, expected[i].second) << i;
  }
  // At 2 px a unit the spacing halves in world units: 30, 90, ... 390.
  EXPECT_EQ(preview_arrowheads(square, view_at(2)).size(), 7u);
  // The arrowheads make a mesh of their own after the line's.
  ShapeTessellator tess;
  EXPECT_EQ(draw_parsed_gcode_segments(tess, square, view_at(1), true, {0, 0.5f, 1, 1}).size(), 2u);
  EXPECT_EQ(draw_parsed_gcode_segments(tess, square, view_at(1), false, {0, 0.5f, 1, 1}).size(), 1u);
}

TEST(PreviewMeshes, RasterRowsCarryArrowheadsInTheirOwnDirection) {
  const std::vector<PreviewSegment> rows = raster(50);
  EXPECT_EQ(distinct_scan_row_count(rows, ScanAxis::Horizontal), 50u);
  EXPECT_EQ(distinct_scan_row_count(rows, ScanAxis::Vertical), 2u);  // the links at x 0 and 100
  // 1000 × 980 pixels: 5 + 4 arrowheads, rows floor(i·49/8).
  const auto heads = preview_arrowheads(rows, view_at(10));
  ASSERT_EQ(heads.size(), 9u);
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const std::size_t row = i * 49 / 8;
    const bool forward = row % 2 == 0;
    const double fraction = double(i + 1) / 10.0;
    EXPECT_NEAR(heads[i].at.y, 2.0 * row, 1e-4) << i;
    EXPECT_NEAR(heads[i].at.x, forward ? 100.0 * fraction : 100.0 * (1.0 - fraction), 1e-3) << i;
    EXPECT_EQ(heads[i].direction, (PointF32{forward ? 1.0f : -1.0f, 0.0f})) << i;
  }
  EXPECT_NEAR(heads.front().at.y, 0.0, 1e-6);
  EXPECT_NEAR(heads.back().at.y, 98.0, 1e-4);
  // Zoomed far out the raster spans under 18 pixels: one arrowhead, on the
  // middle row, halfway along.
  const auto tiny = preview_arrowheads(rows, view_at(0.1f));
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_NEAR(tiny[0].at.y, 50.0, 1e-4);
  EXPECT_NEAR(tiny[0].at.x, 50.0, 1e-3);
  // Vertical rows are found the same way.
  std::vector<PreviewSegment> turned;
  for (const PreviewSegment& s : rows) turned.push_back(seg(s.start.y, s.start.x, s.end.y, s.end.x));
  const auto vertical = preview_arrowheads(turned, view_at(10));
  ASSERT_EQ(vertical.size(), 9u);
  EXPECT_EQ(vertical[0].direction, (PointF32{0.0f, 1.0f}));
}

TEST(PreviewMeshes, ShortGroupsGetNoArrowheadsAndTinyLongPathsOneAGroup) {
  // Fewer than 16 segments, each level group under 5 units long.
  std::vector<PreviewSegment> small;
  for (int i = 0; i < 6; ++i) {
    PreviewSegment s = seg(10.0f * i, 0, 10.0f * i + 2, 1);
    s.level = static_cast<std::uint64_t>(i);
    small.push_back(s);
  }
  for (float ppu : {0.01f, 1.0f, 100.0f}) EXPECT_TRUE(preview_arrowheads(small, view_at(ppu)).empty()) << ppu;

  // Two groups (level 1, and a hole of level 1), each 8 laps of shrinking
  // diamonds (no edge runs along an axis) inside 16 × 16 units, about 280
  // units of path, seen at 1 pixel a unit: the whole spans under 18
  // pixels, so each group gets one arrowhead (a path under 120 pixels long
  // would get none).
  std::vector<PreviewSegment> two_groups;
  for (int hole = 0; hole < 2; ++hole) {
    for (int lap = 0; lap < 8; ++lap) {
      const float r = 8.0f - 0.5f * lap;
      const PointF32 c{8.0f + 0.5f * hole, 8};  // apart, or the copies would be one
      const std::vector<PointF32> corners = {{c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, {c.x, c.y - r}};
      for (int k = 0; k < 4; ++k) {
        PreviewSegment s = seg(corners[k].x, corners[k].y, corners[(k + 1) % 4].x, corners[(k + 1) % 4].y);
        s.level = 1;
        s.in_hole = hole == 1;
        two_groups.push_back(s);
      }
    }
  }
  EXPECT_EQ(preview_arrowheads(two_groups, view_at(1)).size(), 2u);
}

TEST(PreviewMeshes, LongStrokesAreCutInto12000SegmentChunks) {
  std::vector<PreviewSegment> many;
  for (int i = 0; i < 12001; ++i) many.push_back(seg(0.01f * i, 0, 0.01f * (i + 1), 0));
  ShapeTessellator tess;
  EXPECT_EQ(draw_parsed_gcode_segments(tess, many, view_at(1), false, {0, 0.5f, 1, 1}).size(), 2u);
  many.pop_back();
  EXPECT_EQ(draw_parsed_gcode_segments(tess, many, view_at(1), false, {0, 0.5f, 1, 1}).size(), 1u);
}

TEST(PreviewMeshes, DedupeKeepsTheFirstOfEachRoundedPair) {
  const std::vector<PreviewSegment> in = {seg(0, 0, 1, 1), seg(0.0004f, 0, 1, 1, Kind::ArcCw), seg(1, 1, 0, 0),
                                          seg(0.0006f, 0, 1, 1)};
  const auto out = dedupe_visual_segments_by_xy(in);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].kind, Kind::Feed);
  EXPECT_EQ(out[1], in[2]);  // reversed is another key
  EXPECT_EQ(out[2], in[3]);
}

TEST(PreviewMeshes, MergeRaisesEachMeshsIndices) {
  TessellatedMesh a;
  a.vertices.resize(3);
  a.indices = {0, 1, 2};
  TessellatedMesh b;
  b.vertices.resize(4);
  b.indices = {0, 2, 3};
  const TessellatedMesh merged = merge_tessellated_meshes({a, b, a});
  EXPECT_EQ(merged.vertices.size(), 10u);
  EXPECT_EQ(merged.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

}  // namespace preview_meshes_tests
}  // namespace app::canvas_draw
