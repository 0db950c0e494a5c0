/*
 * Checks the fills computed from each kind of geometry, then the arc sampler, then the cache in
 * front of them. The cache and its counter belong to the whole process and carry over from test to
 * test, so the counts are compared with a value read beforehand, and the shapes get names of their
 * own to reach keys that other tests have not stored. None of these tests installs an on-line cut
 * route.
 */
#include "core/shape_geometry/shape_fill.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/geometry/precision.hpp"
#include "core/shape_geometry/text_letters.hpp"

namespace core::shape_fill {
namespace shape_fill_tests {

using core::drawing::Shape;
using core::geometry::PointF64;
using core::geometry::RingF64;
using core_types::units::Unit;

Shape circle_shape(float cx, float cy, float r) {
  core::drawing::Circle c;
  c.center_x = cx;
  c.center_y = cy;
  c.radius = r;
  return Shape("circle", 0, c);
}

// Takes a name because the name is part of the cache key: the cache tests use it to get separate
// entries for equal squares.
Shape square_shape(std::string name, float cx, float cy, float w, float h) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  return Shape(std::move(name), 0, s);
}

core::drawing::Ring ring(std::initializer_list<PointF32> pts) { return core::drawing::Ring(pts); }

TEST(PrimitiveFill, Circle) {
  // A radius of zero or less gives an empty list, not a ring shrunk to a point.
  EXPECT_TRUE(primitive_shape_fill_polygons(circle_shape(1, 2, 0)).empty());
  EXPECT_TRUE(primitive_shape_fill_polygons(circle_shape(1, 2, -3)).empty());
  auto polys = primitive_shape_fill_polygons(circle_shape(1, 2, 5));
  ASSERT_EQ(polys.size(), 1u);
  const RingF64& r = polys[0].exterior;
  // 96 steps and the repeated first point.
  ASSERT_EQ(r.size(), 97u);
  // Exact, because at angle 0 the cosine is 1 and the sine 0: (1 + 5, 2).
  EXPECT_EQ(r.front(), (PointF64{6, 2}));
  EXPECT_EQ(r.back(), r.front());
  // Point 24 of 96 is a quarter turn on, at (1, 2 + 5). The cosine of a rounded pi/2 is not quite
  // 0, hence the tolerance.
  EXPECT_NEAR(r[24].x, 1, 1e-12);
  EXPECT_NEAR(r[24].y, 7, 1e-12);
}

TEST(PrimitiveFill, RectanglesAndRegularPolygons) {
  auto sq = primitive_shape_fill_polygons(square_shape("s", 10, 20, 4, 2));
  ASSERT_EQ(sq.size(), 1u);
  // Half sizes 2 and 1 about (10, 20). Without rotation these whole numbers suffer no rounding, so
  // plain equality holds.
  EXPECT_EQ(sq[0].exterior, (RingF64{{8, 21}, {12, 21}, {12, 19}, {8, 19}, {8, 21}}));

  core::drawing::Polygon hex;
  // The centre's y keeps its default, which the expected values below take to be 0.
  hex.center_x = 1;
  hex.radius = 2;
  hex.sides = 6;
  auto h = primitive_shape_fill_polygons(Shape("hex", 0, hex));
  ASSERT_EQ(h.size(), 1u);
  // Six corners and the repeated first one.
  ASSERT_EQ(h[0].exterior.size(), 7u);
  EXPECT_NEAR(h[0].exterior[0].x, 1, 1e-6);
  EXPECT_NEAR(h[0].exterior[0].y, 2, 1e-6);
  // The next vertex follows clockwise.
  EXPECT_NEAR(h[0].exterior[1].x, 1 + std::sqrt(3.0), 1e-5);
  // One step of 60 degrees from the top leaves 30 degrees above the x axis: 2 * cos 30 = sqrt(3)
  // across and 2 * sin 30 = 1 up.
  EXPECT_NEAR(h[0].exterior[1].y, 1, 1e-5);
  // Three sides are the least that are accepted.
  hex.sides = 2;
  EXPECT_TRUE(primitive_shape_fill_polygons(Shape("hex", 0, hex)).empty());
}

TEST(PrimitiveFill, RegionsRegroupTheirRings) {
  core::drawing::Region region;
  // A 20 by 20 square with a 10 by 10 hole. Its two rings enter the merge separately and must come
  // back as one polygon with one hole.
  region.components.push_back({ring({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}),
                               {ring({{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}})}});
  auto one = primitive_shape_fill_polygons(Shape("r", 0, region));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].holes.size(), 1u);

  // A component inside the hole is an island of its own.
  region.components.push_back({ring({{8, 8}, {12, 8}, {12, 12}, {8, 12}, {8, 8}}), {}});
  auto two = primitive_shape_fill_polygons(Shape("r", 0, region));
  // Of the three rings, the 4 by 4 island must become neither a second hole nor part of the outer
  // polygon; its own area is 16. The checks also expect the outer polygon first.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].holes.size(), 1u);
  EXPECT_TRUE(two[1].holes.empty());
  EXPECT_NEAR(core::geometry::polygon_area(two[1]), 16.0, 1e-9);
}

TEST(PrimitiveFill, OpenAndClosedPaths) {
  core::drawing::Polyline pl;
  pl.points = ring({{0, 0}, {10, 0}, {10, 10}});
  auto p = primitive_shape_fill_polygons(Shape("pl", 0, pl));
  ASSERT_EQ(p.size(), 1u);
  // The fill adds the closing edge back to (0, 0) that the polyline itself lacks.
  EXPECT_EQ(p[0].exterior, (RingF64{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  pl.points = ring({{0, 0}, {10, 0}});
  EXPECT_TRUE(primitive_shape_fill_polygons(Shape("pl", 0, pl)).empty());

  core::drawing::JoinedPath jp;
  // The last segment returns to the origin, yet the path counts as open until its flag is set: the
  // flag decides, not the coordinates.
  jp.segments = {core::drawing::LineSegment{{0, 0}, {10, 0}}, core::drawing::LineSegment{{10, 0}, {10, 10}},
                 core::drawing::LineSegment{{10, 10}, {0, 0}}};
  EXPECT_TRUE(primitive_shape_fill_polygons(Shape("jp", 0, jp)).empty());  // open
  jp.closed = true;
  auto j = primitive_shape_fill_polygons(Shape("jp", 0, jp));
  ASSERT_EQ(j.size(), 1u);
  // A right triangle with legs of 10: 10 * 10 / 2 = 50.
  EXPECT_NEAR(core::geometry::polygon_area(j[0]), 50.0, 1e-9);

  // An arc and a text reach the final branch and give nothing here; text is filled from its
  // letters by the cached entry point instead.
  EXPECT_TRUE(primitive_shape_fill_polygons(Shape("arc", 0, core::drawing::Arc{0, 0, 5, 0, 1, false, 0})).empty());
  EXPECT_TRUE(primitive_shape_fill_polygons(Shape("t", 0, core::drawing::Text{})).empty());
}

TEST(PrimitiveFill, JoinedPathArcsStayWithinAHairOfTheArcInEitherUnit) {
  // A slice of a disc of radius 400 mm: 30° of arc closed by its chord. The
  // fill's edges along the arc come no more than 0.005 mm inside it, in the
  // unit the thread's clipping precision names.
  for (const Unit unit : {Unit::Millimeter, Unit::Inch}) {
    // The length of one millimetre in the project's unit: 1, or 1 / 25.4 = 0.03937 in inches.
    // Dividing by it at the end brings the error back to millimetres.
    const double mm = unit == Unit::Inch ? 1.0 / 25.4 : 1.0;
    const float r = static_cast<float>(400.0 * mm);
    const float half = std::numbers::pi_v<float> / 12.0f;
    core::drawing::JoinedPath jp;
    jp.closed = true;
    // A set clockwise flag means growing angles in an ArcSegment, so this arc runs from -15 to 15
    // degrees.
    jp.segments = {core::drawing::ArcSegment{.center_x = 0, .center_y = 0, .radius = r, .start_angle = -half,
                                             .end_angle = half, .clockwise = true},
                   core::drawing::LineSegment{{r * std::cos(half), r * std::sin(half)},
                                              {r * std::cos(half), -r * std::sin(half)}}};
    // The precision holds for this thread only while the lambda runs, so the fill has to be
    // computed inside it; computed outside, the inch case would use a tolerance in the wrong unit.
    const auto fill = core::geometry::with_clipper_unit_precision(
        unit, [&] { return primitive_shape_fill_polygons(Shape("jp", 0, jp)); });
    ASSERT_EQ(fill.size(), 1u);
    double worst = 0.0;
    const RingF64& ring = fill[0].exterior;
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
      // The closing chord is 2 r * sin 15°, about 0.52 r long, while an arc step of at most 7.5
      // degrees spans no more than 0.131 r, so a limit of 0.2 r tells them apart.
      const PointF64 a = ring[k], b = ring[k + 1];
      // The closing chord is no edge of the arc.
      if (std::hypot(b.x - a.x, b.y - a.y) > 0.2 * r) continue;
      // An edge is farthest from the arc at its middle. The arc is centred on the origin, so the
      // gap is the radius minus the midpoint's distance from there.
      worst = std::max(worst, r - std::hypot((a.x + b.x) / 2.0, (a.y + b.y) / 2.0));
    }
    // The tolerance of 0.005 mm plus one percent for rounding: 32-bit coordinates near 400 lie
    // about 0.00003 apart.
    EXPECT_LE(worst / mm, 0.00505) << (unit == Unit::Inch ? "inch" : "mm");
  }
}

TEST(PrimitiveFill, JoinedPathArcWithoutSweepAddsNoTurn) {
  // A 10 × 5 rectangle whose corner (10, 0) holds an arc of radius 5 that
  // starts and ends at the same angle: it adds a point, not a circle.
  const float pi = std::numbers::pi_v<float>;
  core::drawing::JoinedPath jp;
  jp.closed = true;
  // An arc centred on (15, 0) with radius 5 has its point at angle pi on (10, 0), exactly the
  // rectangle's corner.
  jp.segments = {core::drawing::LineSegment{{0, 0}, {10, 0}},
                 core::drawing::ArcSegment{.center_x = 15, .center_y = 0, .radius = 5, .start_angle = pi,
                                           .end_angle = pi, .clockwise = true},
                 core::drawing::LineSegment{{10, 0}, {10, 5}}, core::drawing::LineSegment{{10, 5}, {0, 5}},
                 core::drawing::LineSegment{{0, 5}, {0, 0}}};
  // Equal angles could be misread as a full turn in either direction, so both are tried. Such a
  // circle would change the area by up to 25 pi, about 78.5.
  for (const bool clockwise : {true, false}) {
    std::get<core::drawing::ArcSegment>(jp.segments[1]).clockwise = clockwise;
    auto fill = primitive_shape_fill_polygons(Shape("jp", 0, jp));
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NEAR(core::geometry::polygon_area(fill[0]), 50.0, 1e-4) << clockwise;
  }
  // A half turn from the same start still sweeps the way its flag says: set,
  // the angles grow (below the corner, outside the rectangle).
  jp.segments[1] = core::drawing::ArcSegment{.center_x = 15, .center_y = 0, .radius = 5, .start_angle = pi,
                                             .end_angle = 0, .clockwise = true};
  // The half circle now ends at (20, 0), so the next line has to start there for the path to stay
  // joined.
  jp.segments[2] = core::drawing::LineSegment{{20, 0}, {10, 5}};
  auto half = primitive_shape_fill_polygons(Shape("jp", 0, jp));
  ASSERT_EQ(half.size(), 1u);
  // The rectangle gives 50, the triangle (10, 0), (20, 0), (10, 5) adds 25, and the half disc
  // below adds 12.5 pi, about 39.3. Asking for 35 leaves room for the sampled arc, which runs a
  // little inside the true one.
  EXPECT_GT(core::geometry::polygon_area(half[0]), 50.0 + 0.5 * 5 * 10 + 35);
}

TEST(ArcSamples, StartExcludedAndNoTurnWithoutRadius) {
  // The offset (-1, 0) puts the centre on the origin. One segment is raised to two, so the half
  // circle gives its top (0, 1) and its end.
  auto arc = sample_g2g3_arc_to_points(false, 1, {1, 0}, {-1, 0}, -1, 0);
  ASSERT_EQ(arc.size(), 2u);
  EXPECT_NEAR(arc[0].x, 0, 1e-6);
  EXPECT_NEAR(arc[0].y, 1, 1e-6);
  // A zero offset puts the centre on the start, so there is no radius: the 20 segments are ignored
  // and the end comes back unchanged.
  EXPECT_EQ(sample_g2g3_arc_to_points(true, 20, {1, 0}, {3, 3}, 0, 0), (std::vector<PointF32>{{3, 3}}));
}

TEST(FillCache, SameShapeAndUnitComputedOnce) {
  Shape s = square_shape("cache-once", 0, 0, 10, 10);
  const auto before = detail::fill_computation_count();
  auto a = shape_fill_polygons_for_boolean(s, Unit::Millimeter);
  auto b = shape_fill_polygons_for_boolean(s, Unit::Millimeter);
  EXPECT_EQ(detail::fill_computation_count(), before + 1);
  EXPECT_EQ(a, b);
  // The unit is part of the key, so this is computed again although a square's corners are the
  // same numbers in both units.
  shape_fill_polygons_for_boolean(s, Unit::Inch);
  EXPECT_EQ(detail::fill_computation_count(), before + 2);
  Shape moved_layer = s;
  moved_layer.layer_index = 3;
  // The layer enters the key too: the same outline on another layer is a new entry.
  shape_fill_polygons_for_boolean(moved_layer, Unit::Millimeter);
  EXPECT_EQ(detail::fill_computation_count(), before + 3);
}

TEST(FillCache, KeyCoversTheBoxNotEveryValue) {
  Shape s = square_shape("key", 0, 0, 10, 10);
  Shape rounded = s;
  std::get<core::drawing::Square>(rounded.geometry).corner_radius = {1, 1, 1, 1};
  // Rounded corners leave the box as it was, so the key cannot tell the two apart; the new
  // revision below does.
  EXPECT_EQ(detail::fill_cache_key(s, Unit::Millimeter), detail::fill_cache_key(rounded, Unit::Millimeter));
  rounded.geometry_revision = 7;
  EXPECT_NE(detail::fill_cache_key(s, Unit::Millimeter), detail::fill_cache_key(rounded, Unit::Millimeter));
  Shape wider = square_shape("key", 0, 0, 12, 10);
  EXPECT_NE(detail::fill_cache_key(s, Unit::Millimeter), detail::fill_cache_key(wider, Unit::Millimeter));
}

TEST(FillCache, HoldsAtMost128AndANewKeyEvictsExactlyOne) {
  // 130 different names give 130 keys, two more than the cache holds, so it is full whatever
  // earlier tests left in it.
  for (int i = 0; i < 130; ++i) {
    shape_fill_polygons_for_boolean(square_shape("fill-" + std::to_string(i), 0, 0, 1, 1), Unit::Millimeter);
  }
  ASSERT_EQ(detail::fill_cache_size(), 128u);
  // Taken only once the cache is full, so that storing the new shape has to push out one of these.
  const std::vector<std::uint64_t> before = detail::fill_cache_keys();
  Shape fresh = square_shape("fill-new", 0, 0, 1, 1);
  shape_fill_polygons_for_boolean(fresh, Unit::Millimeter);
  EXPECT_EQ(detail::fill_cache_size(), 128u);
  EXPECT_TRUE(detail::fill_cache_contains(detail::fill_cache_key(fresh, Unit::Millimeter)));
  std::size_t still = 0;
  for (auto key : before) still += detail::fill_cache_contains(key) ? 1 : 0;
  // Which entry goes is arbitrary, so the survivors are counted instead of naming the lost one:
  // 128 - 1 = 127.
  EXPECT_EQ(still, 127u);
}

TEST(FillCache, ShapesThatEncloseNothingAreCachedToo) {
  Shape arc("empty-arc", 0, core::drawing::Arc{0, 0, 5, 0, 1, false, 0});
  const auto before = detail::fill_computation_count();
  EXPECT_TRUE(shape_fill_polygons_for_boolean(arc, Unit::Millimeter).empty());
  // A hit although the list is empty: the lookup goes by the key's presence, so an empty result is
  // not mistaken for a missing one.
  EXPECT_TRUE(shape_fill_polygons_for_boolean(arc, Unit::Millimeter).empty());
  EXPECT_EQ(detail::fill_computation_count(), before + 1);
}

TEST(FillCache, TextIsFilledFromItsLettersOncePerShapeAndUnit) {
  core::drawing::Text t;
  t.text = "Bo";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10;
  t.line_height = 1.2f;
  t.rotation = 30;
  const Shape text("fill-text", 0, t);
  namespace text_profile = core::gcode::profile::text_profile;
  const auto before = detail::fill_computation_count();
  const std::vector<PolygonF64> mm = shape_fill_polygons_for_boolean(text, Unit::Millimeter);
  // Calls the letter outlines directly with the arguments compute_fill uses. This goes past the
  // cache and leaves the counter alone.
  EXPECT_EQ(mm, text_profile::laser_text_fill_polygons(text, "mm", false, 0));
  EXPECT_EQ(mm.size(), 2u);  // B with its two counters, o with one
  EXPECT_EQ(shape_fill_polygons_for_boolean(text, Unit::Millimeter), mm);
  EXPECT_EQ(detail::fill_computation_count(), before + 1);
  // The unit reaches the letters as the text "in", which fill_laser_settings supplies for inches.
  EXPECT_EQ(shape_fill_polygons_for_boolean(text, Unit::Inch), text_profile::laser_text_fill_polygons(text, "in", false, 0));
  // Three cached requests, two computations: the repeated millimetre request was a hit.
  EXPECT_EQ(detail::fill_computation_count(), before + 2);
}

}  // namespace shape_fill_tests
}  // namespace core::shape_fill
