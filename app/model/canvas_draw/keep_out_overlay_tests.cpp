/*
 * Checks the keep-out overlay from the bottom up: triangles of single polygons, hatch lines of
 * single rings, the paint of a small project, and last the cache against a paint made afresh.
 * Shapes and views are chosen so that expected positions can be worked out by hand, with one pixel
 * to a world unit and the world origin at (100, 50) on screen. The project tests share
 * `KeepOutProject` and `one_to_one`, and each alters its own copy.
 */
#include "app/model/canvas_draw/keep_out_overlay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/geometry/polygon.hpp"

namespace app::canvas {
namespace keep_out_overlay_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// A closed ring, its first point repeated at the end, running counter-clockwise when x0 < x1 and
// y0 < y1.
RingF64 square_ring(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

RingF64 circle_ring(double cx, double cy, double r, int n, bool clockwise) {
  RingF64 ring;
  for (int i = 0; i <= n; ++i) {
    // i % n brings the last step back to angle 0, so the closing point equals the first bit for
    // bit. With the angle 2π the rounding of sin would leave a tiny gap, and the ring would not
    // count as closed.
    const double a = (clockwise ? -1.0 : 1.0) * 2.0 * std::numbers::pi * (i % n) / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// Signed: positive for counter-clockwise corners, so a triangle that turns the wrong way shows up
// as a negative area.
double triangle_area(const PointF64& a, const PointF64& b, const PointF64& c) {
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

// Only points strictly inside a triangle count. A point on the edge between two triangles belongs
// to neither, so sample points must keep off likely cuts: in the square from 0 to 10, (3, 6) is
// clear of both diagonals and (5, 5) is on them.
bool covers(const std::vector<PointF64>& triangles, PointF64 p) {
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const double d1 = triangle_area(triangles[i], triangles[i + 1], p);
    const double d2 = triangle_area(triangles[i + 1], triangles[i + 2], p);
    const double d3 = triangle_area(triangles[i + 2], triangles[i], p);
    if (d1 > 0 && d2 > 0 && d3 > 0) return true;
  }
  return false;
}

TEST(KeepOutTriangles, TheTrianglesCoverTheRegionAndLeaveHolesOpen) {
  struct Case {
    const char* name;
    PolygonF64 polygon;
    double area;
    std::vector<PointF64> inside, outside;
  };
  // The area of the 32-sided polygon and not of the circle, n / 2 · sin(2π / n) · r²: about 28.09
  // against 28.27, far more than the tolerance of 1e-6 would forgive.
  const double hole_area = 32.0 * 0.5 * std::sin(2.0 * std::numbers::pi / 32) * 9.0;  // r = 3
  // The outlines come closed and open, in both directions, and the holes too: the circle is
  // clockwise, the two squares counter-clockwise. The L has a reflex corner at (4, 4) and an area
  // of 10 · 4 + 4 · 6 = 64. The last ring has three points, but only two are left once its closing
  // point is gone.
  const Case cases[] = {
      {"a square", {square_ring(0, 0, 10, 10), {}}, 100, {{3, 6}, {1, 8}}, {{11, 5}}},
      {"a clockwise square", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {}}, 100, {{3, 6}}, {}},
      {"a rectangle with a circular hole",
       {square_ring(0, 0, 20, 10), {circle_ring(10, 5, 3, 32, true)}},
       200 - hole_area,
       {{1, 1}, {18, 9}, {10, 9}, {10, 1}, {14, 5}},
       {{10, 5}, {9, 6}, {11.5, 4}}},
      {"an L shape", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, {}}, 64, {{2, 8}, {8, 2}}, {{7, 7}}},
      {"two holes",
       {square_ring(0, 0, 30, 10), {square_ring(2, 2, 8, 8), square_ring(20, 2, 28, 8)}},
       300 - 36 - 48,
       {{15, 5}, {1, 5}},
       {{5, 5}, {24, 5}}},
      {"too few points", {{{0, 0}, {1, 1}, {0, 0}}, {}}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<PointF64> t = triangulate_polygon(c.polygon);
    ASSERT_EQ(t.size() % 3, 0u) << c.name;
    double area = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      const double a = triangle_area(t[i], t[i + 1], t[i + 2]);
      EXPECT_GE(a, 0.0) << c.name << " triangle " << i / 3 << " turns the wrong way";
      area += a;
    }
    // The sum and the sample points work together: with no negative triangle, an overlap makes the
    // sum too large and a gap makes it too small, while the points show that the area lies in the
    // right place.
    EXPECT_NEAR(area, c.area, 1e-6) << c.name;
    for (const PointF64& p : c.inside) EXPECT_TRUE(covers(t, p)) << c.name << " (" << p.x << ", " << p.y << ")";
    for (const PointF64& p : c.outside) EXPECT_FALSE(covers(t, p)) << c.name << " (" << p.x << ", " << p.y << ")";
  }
}

std::vector<Point> pixel_square(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Wide enough that the clip removes no line in the tests that use it.
const Rect kWide{-1000, -1000, 1000, 1000};

TEST(KeepOutHatch, LinesEveryNinePixelsOfXPlusYCutAtTheEdges) {
  const std::vector<std::vector<Point>> rings{pixel_square(0, 0, 18, 18)};
  std::vector<Segment> lines = hatch_lines(rings, kWide);
  // c = 0, 9, 18, 27, 36: the corner (0, 0) gives a piece of no length, the
  // corner (18, 18) no crossing at all.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, lines[0].second);
  // Drops the piece without length at the corner (0, 0), so that index 0 is now the line x + y =
  // 9.
  lines.erase(lines.begin());
  EXPECT_NEAR(lines[0].first.x, 0, 1e-5);  // x + y = 9 from (0, 9) to (9, 0)
  EXPECT_NEAR(lines[0].first.y, 9, 1e-5);
  EXPECT_NEAR(lines[0].second.x, 9, 1e-5);
  EXPECT_NEAR(lines[0].second.y, 0, 1e-5);
  for (const Segment& s : lines) {
    // 45° on screen, rising to the right (y down).
    EXPECT_NEAR(s.first.x + s.first.y, s.second.x + s.second.y, 1e-4);
  }
}

TEST(KeepOutHatch, HolesStayClearAndSmallBoxesBetweenTwoMultiplesGetNoLine) {
  // The two rings are given in the same direction. The hatch pairs crossings by their order along
  // the line, so the direction of a hole makes no difference to it.
  const std::vector<std::vector<Point>> with_hole{pixel_square(0, 0, 90, 90), pixel_square(30, 30, 60, 60)};
  for (const Segment& s : hatch_lines(with_hole, kWide)) {
    // No piece crosses the hole's centre (45, 45) on the line x + y = 90.
    if (std::fabs(s.first.x + s.first.y - 90.0f) > 1e-3f) continue;
    // The two ends are put in order first, so that the check does not depend on which way a piece
    // is written.
    const float lo = std::min(s.first.x, s.second.x);
    const float hi = std::max(s.first.x, s.second.x);
    EXPECT_FALSE(lo < 45.0f && hi > 45.0f);
  }
  // x + y from 20 to 26: strictly between 18 and 27.
  EXPECT_TRUE(hatch_lines(std::vector<std::vector<Point>>{pixel_square(10, 10, 13, 13)}, kWide).empty());
  // Lines that cannot reach the clip rectangle are not made.
  EXPECT_TRUE(hatch_lines(std::vector<std::vector<Point>>{pixel_square(0, 0, 90, 90)}, Rect{200, 200, 300, 300}).empty());
}

// A 200 × 100 material at one pixel a unit, its centre at the world origin
// and on screen at (100, 50).
CoordinateTransformer one_to_one() {
  // Canvas, fit and material rectangles are all the same 200 × 100, so the scale is 1 and a test
  // can move a single value to pan or zoom.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 100};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 200;
  t.material_height = 100;
  t.reference_point = core_types::units::ReferencePoint::Center;
  return t;
}

// A project with one shape on the keep-out layer and one on an ordinary layer. The zone is shape
// 0, 40 × 20 about the origin, so it covers (80, 40) to (120, 60) under `one_to_one`. The part is
// there to show that shapes on other layers are left out.
struct KeepOutProject {
  core::project_store::Project project;
  KeepOutProject() {
    project.layers = {"Layer 1", "Keep out"};
    project.layer_colors = {{173, 216, 230, 255}, {214, 69, 65, 255}};
    project.layer_visibility = {true, true};
    project.layer_keep_out = {false, true};
    project.keep_out_enabled = true;
    project.drawing().add_square("zone", 0, 0, 40, 20, {}, {}, 0, 1, project.undo_manager());
    project.drawing().add_square("part", 50, 0, 10, 10, {}, {}, 0, 0, project.undo_manager());
  }
};

TEST(KeepOutPaint, NothingWhileTheSwitchIsOffOrTheLayerHidden) {
  struct Case {
    const char* name;
    bool enabled;
    bool hidden;
    bool painted;
  };
  const Case cases[] = {
      {"switch on, layer shown", true, false, true},
      {"switch off", false, false, false},
      {"layer hidden", true, true, false},
  };
  for (const Case& c : cases) {
    KeepOutProject k;
    k.project.keep_out_enabled = c.enabled;
    // The keep-out layer has index 1, so this entry alone decides whether the zone is shown.
    k.project.layer_visibility[1] = !c.hidden;
    const KeepOutPaint paint = keep_out_paint(k.project, one_to_one(), {0, 0, 200, 100});
    EXPECT_EQ(paint.polygons.size(), c.painted ? 1u : 0u) << c.name;
  }
}

TEST(KeepOutPaint, TheLayersColourTintsAndADefaultRedStandsInForAMissingOne) {
  KeepOutProject k;
  k.project.layer_colors[1] = {10, 20, 30, 77};
  KeepOutPaint paint = keep_out_paint(k.project, one_to_one(), {0, 0, 200, 100});
  // The layer's own alpha of 77 is replaced by 28 for the fill and 150 for the hatch; only red,
  // green and blue are taken over.
  EXPECT_EQ(paint.fill, (Rgba8{10, 20, 30, 28}));
  EXPECT_EQ(paint.hatch, (Rgba8{10, 20, 30, 150}));
  // Cuts the list to one entry, so that layer 1 has no colour any more while the layer itself
  // still exists.
  k.project.layer_colors.resize(1);
  paint = keep_out_paint(k.project, one_to_one(), {0, 0, 200, 100});
  EXPECT_EQ(paint.fill, (Rgba8{214, 69, 65, 28}));
  ASSERT_EQ(paint.polygons.size(), 1u);
  // The 40 × 20 zone: two triangles within (80, 40) to (120, 60) on screen.
  EXPECT_EQ(paint.polygons[0].triangles.size(), 6u);
  for (const Point& p : paint.polygons[0].triangles) {
    EXPECT_TRUE(p.x >= 80 && p.x <= 120 && p.y >= 40 && p.y <= 60) << p.x << ", " << p.y;
  }
  EXPECT_FALSE(paint.polygons[0].hatch.empty());
}

TEST(KeepOutPaint, AZoneScrolledOutOfViewMakesNoMeshAndNoLinesButTouchingCounts) {
  KeepOutProject k;
  // The zone spans x 80 to 120 on screen.
  EXPECT_TRUE(keep_out_paint(k.project, one_to_one(), {121, 0, 300, 100}).polygons.empty());
  // A clip that starts at 120 shares just the zone's right edge and the zone is painted; one pixel
  // further, at 121, it is not.
  EXPECT_EQ(keep_out_paint(k.project, one_to_one(), {120, 0, 300, 100}).polygons.size(), 1u);
}

TEST(KeepOutPaint, OutlinesComeFromTheGivenSource) {
  KeepOutProject k;
  std::vector<std::size_t> asked;
  // Records the index of every shape it is asked about and returns the same outline each time, so
  // the paint depends on this source and not on the shape's real geometry.
  const KeepOutOutlines ring_with_hole = [&](const core::drawing::Drawing&, std::size_t index,
                                             core_types::units::Unit) {
    asked.push_back(index);
    return std::vector<PolygonF64>{{square_ring(-30, -30, 30, 30), {circle_ring(0, 0, 10, 24, true)}}};
  };
  const KeepOutPaint paint = keep_out_paint(k.project, one_to_one(), {0, 0, 200, 100}, ring_with_hole);
  EXPECT_EQ(asked, (std::vector<std::size_t>{0}));  // only the shape on the keep-out layer
  ASSERT_EQ(paint.polygons.size(), 1u);
  // No hatch piece runs through the hole's centre (100, 50) on screen.
  for (const Segment& s : paint.polygons[0].hatch) {
    if (std::fabs(s.first.x + s.first.y - 150.0f) > 1e-3f) continue;
    EXPECT_FALSE(std::min(s.first.x, s.second.x) < 100.0f && std::max(s.first.x, s.second.x) > 100.0f);
  }
}

// The cache against a paint made afresh, after each change that must make
// it again. Every change alters what is painted, so a cache that kept its
// old paint would fail the case.
TEST(KeepOutOverlayCache, EqualsAFreshPaintAfterEveryChangeThatMustRemakeIt) {
  // References to the state of the running case, so that a change made through them is seen by
  // both the cache and the fresh paint.
  struct View {
    core::project_store::Project& project;
    std::uint64_t& generation;
    CoordinateTransformer& transformer;
    Rect& clip;
  };
  struct Case {
    const char* name;
    std::function<void(View)> change;
  };
  const Case cases[] = {
      {"a keep-out zone edited",
       [](View v) {
         core::drawing::Shape zone = v.project.drawing().shapes()[0];
         // The generation is not raised in this case, so the cache has to notice the edit by the
         // shape's geometry revision.
         std::get<core::drawing::Square>(zone.geometry).center_x += 5.0f;
         ASSERT_TRUE(v.project.drawing().modify_shape(0, zone, v.project.undo_manager()));
       }},
      {"another layer keeps out", [](View v) { v.project.layer_keep_out[0] = true; }},
      {"another document in its place",
       [](View v) {
         KeepOutProject other;
         core::drawing::Shape zone = other.project.drawing().shapes()[0];
         std::get<core::drawing::Square>(zone.geometry).width = 30.0f;
         other.project.drawing().modify_shape(0, zone, other.project.undo_manager());
         // Index and revision of the zone now match those of the first document although its width
         // went from 40 to 30. The generation raised below marks the swap.
         other.project.drawing().give_revisions_from(1);  // the revisions the first had
         v.project = other.project;
         ++v.generation;
       }},
      {"panned", [](View v) { v.transformer.offset.x += 7.0f; }},
      {"zoomed",
       [](View v) {
         // Twice the size about the same centre: 400 × 200 pixels around (100, 50).
         v.transformer.material_rect = {-100, -50, 300, 150};
       }},
      {"the clip narrowed", [](View v) { v.clip = {0, 0, 100, 50}; }},
      {"the layer's colour changed", [](View v) { v.project.layer_colors[1] = {1, 2, 3, 255}; }},
      {"the switch off", [](View v) { v.project.keep_out_enabled = false; }},
  };
  for (const Case& c : cases) {
    KeepOutProject k;
    std::uint64_t generation = 4;
    CoordinateTransformer transformer = one_to_one();
    Rect clip{0, 0, 200, 100};
    KeepOutOverlayCache cache;
    // Kept as a copy, since the cache returns a reference to its own paint and the second call
    // would change it under the comparison.
    const KeepOutPaint before = cache.paint(k.project, generation, transformer, clip);
    ASSERT_EQ(before, keep_out_paint(k.project, transformer, clip)) << c.name;
    c.change({k.project, generation, transformer, clip});
    const KeepOutPaint fresh = keep_out_paint(k.project, transformer, clip);
    // Guards the test itself: if a change made no difference to the paint, a cache that had kept
    // its old one would pass the next line.
    EXPECT_NE(fresh, before) << c.name << ": the change alters nothing";
    EXPECT_EQ(cache.paint(k.project, generation, transformer, clip), fresh) << c.name;
  }
}

}  // namespace keep_out_overlay_tests
}  // namespace app::canvas
