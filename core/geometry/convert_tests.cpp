/*
 * Checks the ring measures, the trip from float polygons to integer clipping paths and back, path
 * flattening, and the removal of near-duplicate points, all on small figures whose areas can be
 * worked out by hand. The square helper builds a ring running either way and as_result turns it
 * into a one-path clipping result, so the regrouping tests need no boolean operation to feed them.
 * The tests keep no state of their own, but the conversions read the thread's multiplier, and the
 * literal integer coordinates depend on its value.
 */
#include "core/geometry/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/path_flatten.hpp"
#include "core/geometry/precision.hpp"

namespace core::geometry {
namespace convert_tests {

using boolean::clipper_boolean_result_to_geo;
using boolean::clipper_polygons_to_polygon;
using boolean::merge_nested_rings_by_containment;
using boolean::normalize_polygon_winding;

// Closed ring of five points starting at its lower left corner. Reversing keeps it closed, because
// the first and last points are equal.
RingF64 square(double x0, double y0, double side, bool ccw = true) {
  RingF64 r{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// One-path clipping result of a ring at the thread's multiplier.
ClipperPolygon as_result(const RingF64& ring) {
  // This conversion leaves the ring's direction alone, which the tests with clockwise rings depend
  // on; a single polygon gives a single entry, so front() is the whole result.
  return polygon_to_clipper_polygons(PolygonF64{ring, {}}).front();
}

// A ring without its closing point measures 0 instead of being closed silently. In the last case
// the clockwise exterior gives -100 and the hole takes 4 off its magnitude, hence -96.
TEST(PolygonMeasures, SignedAreaNeedsAClosedRingOfThreePoints) {
  EXPECT_DOUBLE_EQ(ring_signed_area(square(0, 0, 10)), 100.0);
  EXPECT_DOUBLE_EQ(ring_signed_area(square(0, 0, 10, false)), -100.0);
  RingF64 open = square(0, 0, 10);
  open.pop_back();
  EXPECT_EQ(ring_signed_area(open), 0.0);
  EXPECT_EQ(ring_signed_area({{0, 0}, {1, 1}}), 0.0);
  PolygonF64 cw_with_hole{square(0, 0, 10, false), {square(2, 2, 2)}};
  EXPECT_DOUBLE_EQ(polygon_signed_area(cw_with_hole), -96.0);
}

// A centroid normally divides by the area, so rings of zero area need an answer of their own:
// points on a line give the middle of the line, and a point repeated three times gives that point.
// Only the empty ring has none.
TEST(PolygonMeasures, CentroidOfDegenerateRingsDoesNotFail) {
  EXPECT_FALSE(ring_centroid({}).has_value());
  auto line = ring_centroid({{0, 0}, {1, 1}, {2, 2}});
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->x, 1.0, 1e-12);
  EXPECT_NEAR(line->y, 1.0, 1e-12);
  EXPECT_EQ(ring_centroid({{3, 4}, {3, 4}, {3, 4}}), (PointF64{3, 4}));
  // Holes weigh the same whichever way the rings run.
  PolygonF64 p{square(0, 0, 10), {square(0, 0, 5)}};
  // Same hole as in p but running clockwise, so a centroid that added signed hole areas would
  // differ between the two.
  PolygonF64 q{square(0, 0, 10), {square(0, 0, 5, false)}};
  auto cp = polygon_centroid(p), cq = polygon_centroid(q);
  ASSERT_TRUE(cp && cq);
  EXPECT_NEAR(cp->x, cq->x, 1e-12);
  // Area-weighted: the exterior counts 100 at x = 5 and the hole takes away 25 at x = 2.5, so (500
  // - 62.5) / 75 = 5.83.
  EXPECT_NEAR(cp->x, (100 * 5.0 - 25 * 2.5) / 75, 1e-12);
}

TEST(PolygonMeasures, RingBoxSpansEveryPoint) {
  EXPECT_FALSE(ring_box({}).has_value());
  // The extremes sit on different points, none of them the first.
  const auto box = ring_box({{1, 1}, {-2, 5}, {4, -3}, {0, 0}});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->min_x, -2);
  EXPECT_EQ(box->min_y, -3);
  EXPECT_EQ(box->max_x, 4);
  EXPECT_EQ(box->max_y, 5);
  // One point is enough for a box; its minimum and maximum then coincide.
  const auto point = ring_box({{3, 4}});
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->min_x, 3);
  EXPECT_EQ(point->max_y, 4);
}

// The answer must not depend on the ring's direction or on a closing point, unlike the signed
// area, which is 0 for an open ring.
TEST(PolygonMeasures, PointPositionInRing) {
  RingF64 cw = square(0, 0, 10, false);
  RingF64 open = square(0, 0, 10);
  open.pop_back();
  for (const RingF64& r : {cw, open}) {
    EXPECT_EQ(point_position_in_ring({5, 5}, r), RingPosition::Inside);
    // In the open ring this point lies on the missing edge from (0, 10) back to (0, 0), so it also
    // shows that the closing edge is implied.
    EXPECT_EQ(point_position_in_ring({0, 5}, r), RingPosition::OnBoundary);
    EXPECT_EQ(point_position_in_ring({10, 10}, r), RingPosition::OnBoundary);
    EXPECT_EQ(point_position_in_ring({11, 5}, r), RingPosition::Outside);
  }
  PolygonF64 with_hole{square(0, 0, 10), {square(4, 4, 2)}};
  EXPECT_TRUE(point_in_filled_area({1, 1}, with_hole));
  EXPECT_FALSE(point_in_filled_area({5, 5}, with_hole));
  EXPECT_FALSE(point_in_filled_area({4, 5}, with_hole));  // on the hole's edge
}

// Closed and open input must give identical paths, since a clipping path closes itself and a
// repeated first point would add an edge of no length.
TEST(ClipperConversion, ClosingPointIsDroppedAndWindingNormalised) {
  RingF64 open = square(0, 0, 10);
  open.pop_back();
  EXPECT_EQ(polygon_to_clipper_polygons(PolygonF64{square(0, 0, 10), {}}),
            polygon_to_clipper_polygons(PolygonF64{open, {}}));
  ClipperPolygons c = polygon_to_clipper_polygons(PolygonF64{square(0, 0, 10), {square(2, 2, 2)}});
  ASSERT_EQ(c.size(), 1u);
  ASSERT_EQ(c[0].size(), 2u);
  EXPECT_EQ(c[0][0].points.size(), 4u);
  // x = 10 becomes 1000, so this expects a multiplier of 100 on the thread.
  EXPECT_EQ(c[0][0].points[1], (IntPoint{1000, 0}));
  EXPECT_TRUE(c[0][0].closed && c[0][1].closed);

  // Both rings start out the wrong way round, so each has to be turned.
  PolygonF64 n = normalize_polygon_winding(PolygonF64{square(0, 0, 10, false), {square(2, 2, 2, true)}});
  EXPECT_GT(ring_signed_area(n.exterior), 0);
  EXPECT_LT(ring_signed_area(n.holes[0]), 0);

  // A ring handed over without its closing point is turned and closed too.
  RingF64 open_cw = square(0, 0, 10, false);
  open_cw.pop_back();
  PolygonF64 m = normalize_polygon_winding(PolygonF64{open_cw, {}});
  // Four points plus the added closing one. The area check below would also fail on an unclosed
  // ring, whose area counts as 0.
  EXPECT_EQ(m.exterior.size(), 5u);
  EXPECT_GT(ring_signed_area(m.exterior), 0);
}

// Nesting depth decides the role: the ring of area 100 is an exterior, the 25 inside it a hole,
// and the 4 inside that an exterior again. The polygons come out in the input order of their
// exteriors, so the island is first and the outer one, 100 - 25 = 75, second. All three rings go
// in counter-clockwise, so the hole must have been turned.
TEST(ClipperConversion, NestedRingsRegroupIntoPolygonsWithHolesAndIslands) {
  // Areas 100, 25 and 4, given smallest first.
  ClipperPolygons result{as_result(square(4, 4, 2)), as_result(square(0, 0, 10)), as_result(square(2.5, 2.5, 5))};
  std::vector<PolygonF64> polys = clipper_boolean_result_to_geo(result);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_DOUBLE_EQ(polygon_area(polys[0]), 4.0);
  EXPECT_TRUE(polys[0].holes.empty());
  EXPECT_DOUBLE_EQ(polygon_area(polys[1]), 75.0);
  ASSERT_EQ(polys[1].holes.size(), 1u);
  EXPECT_GT(ring_signed_area(polys[1].exterior), 0);
  EXPECT_LT(ring_signed_area(polys[1].holes[0]), 0);
}

TEST(ClipperConversion, RingsNestOnlyInsideAStrictlyLargerRing) {
  // A small square in the notch of an L: inside the L's box, outside the L.
  RingF64 l{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}};
  auto notch = merge_nested_rings_by_containment({{l, {}}, {square(6, 6, 2), {}}});
  EXPECT_EQ(notch.size(), 2u);
  for (const auto& p : notch) EXPECT_TRUE(p.holes.empty());

  // Equal areas: neither ring is strictly larger, so neither can become the other's hole, and both
  // stay as exteriors.
  auto twins = merge_nested_rings_by_containment({{square(0, 0, 10), {}}, {square(0, 0, 10, false), {}}});
  EXPECT_EQ(twins.size(), 2u);

  // The sliver touches the origin, well inside the square around it, so it would turn up as a hole
  // if the area limit of 1e-12 did not remove it first.
  RingF64 tiny{{0, 0}, {1e-6, 0}, {0, 2e-7}, {0, 0}};  // area 1e-13
  auto dropped = merge_nested_rings_by_containment({{square(-5, -5, 10), {}}, {tiny, {}}});
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_TRUE(dropped[0].holes.empty());
  EXPECT_TRUE(merge_nested_rings_by_containment({{tiny, {}}}).empty());
}

// Unlike the regrouping by containment, this returns at most one polygon, and none for an empty
// result.
TEST(ClipperConversion, OnePolygonTakesTheLargestRingAsExterior) {
  EXPECT_FALSE(clipper_polygons_to_polygon({}).has_value());
  // Only clockwise rings: the largest is the exterior, every other one a hole,
  // inside or not.
  ClipperPolygons cw{as_result(square(20, 20, 2, false)), as_result(square(0, 0, 10, false)),
                     as_result(square(2, 2, 2, false))};
  auto p = clipper_polygons_to_polygon(cw);
  ASSERT_TRUE(p.has_value());
  // Compared by magnitude, so the test does not settle which way the returned exterior runs.
  EXPECT_DOUBLE_EQ(std::fabs(ring_signed_area(p->exterior)), 100.0);
  EXPECT_EQ(p->holes.size(), 2u);
  // A counter-clockwise ring outside the exterior is dropped.
  ClipperPolygons mixed{as_result(square(0, 0, 10)), as_result(square(20, 20, 2))};
  auto q = clipper_polygons_to_polygon(mixed);
  ASSERT_TRUE(q.has_value());
  EXPECT_TRUE(q->holes.empty());
}

// The first subpath becomes the exterior and later ones become holes, wherever they lie. Closing
// repeats the start point, so a triangle has four points.
TEST(PathFlattening, SubpathsBecomeRings) {
  core_types::path::Path2D tri;
  tri.move_to(0, 0).line_to(10, 0).line_to(0, 10).close();
  PolygonF64 t = path_to_polygon(tri, 0.1f);
  EXPECT_EQ(t.exterior, (RingF64{{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
  EXPECT_TRUE(t.holes.empty());

  // Two distinct points enclose nothing, so the polygon comes out empty.
  core_types::path::Path2D stub;
  stub.move_to(0, 0).line_to(10, 0).close();
  EXPECT_TRUE(path_to_polygon(stub, 0.1f).empty());

  // The second subpath has no close() call, yet its ring must end on its first point like the
  // other.
  core_types::path::Path2D two;
  two.move_to(0, 0).line_to(1, 0).line_to(1, 1).close().move_to(5, 5).line_to(6, 5).line_to(6, 6);
  PolygonF64 p = path_to_polygon(two, 0.1f);
  EXPECT_EQ(p.exterior.size(), 4u);
  ASSERT_EQ(p.holes.size(), 1u);  // not overlapping, still a hole
  EXPECT_EQ(p.holes[0], (RingF64{{5, 5}, {6, 5}, {6, 6}, {5, 5}}));
}

// The functions append to the list without the curve's start, which the caller is expected to have
// already; the last point is the exact end. The first curve starts and ends at (1, 1) and gives
// that point alone.
TEST(PathFlattening, CurvesAppendPointsUpToTheEnd) {
  std::vector<PointF64> pts;
  flatten_cubic(pts, {1, 1}, {5, 9}, {-3, 9}, {1, 1}, 0.1);
  EXPECT_EQ(pts, (std::vector<PointF64>{{1, 1}}));

  pts.clear();
  flatten_quad(pts, {0, 0}, {5, 10}, {10, 0}, 0.05);
  ASSERT_GT(pts.size(), 4u);
  EXPECT_EQ(pts.back(), (PointF64{10, 0}));
  EXPECT_NE(pts.front(), (PointF64{0, 0}));
  // Every point lies on the parabola y = x (10 - x) / 5.
  for (const PointF64& p : pts) EXPECT_NEAR(p.y, p.x * (10 - p.x) / 5, 1e-9);

  pts.clear();
  // The control point is 0.01 high, so the curve rises only half of that, 0.005. That is below the
  // tolerance of 0.05, and the straight line to the end will do.
  flatten_quad(pts, {0, 0}, {5, 0.01}, {10, 0}, 0.05);
  EXPECT_EQ(pts.size(), 1u);

  // A curve with a coordinate that is not a number ends without subdividing.
  pts.clear();
  flatten_cubic(pts, {0, 0}, {std::nan(""), 0}, {5, 5}, {10, 0}, 0.1);
  EXPECT_EQ(pts.size(), 1u);
}

TEST(SmallConverters, PointsAndRings) {
  EXPECT_TRUE(points_to_polygon({}).empty());
  PolygonF64 p = points_to_polygon({{0, 0}, {1, 0}, {1, 1}});
  EXPECT_EQ(p.exterior.size(), 4u);
  EXPECT_EQ(p.exterior.back(), (PointF64{0, 0}));
  // Already closed input gets no second closing point and stays at three.
  EXPECT_EQ(points_to_polygon({{0, 0}, {1, 0}, {0, 0}}).exterior.size(), 3u);
  // The exterior comes first, then the holes, with coordinates narrowed to 32 bits. Rings of two
  // points and one pass through unclosed, so no ring is repaired or dropped here.
  auto rings = polygon_to_rings(PolygonF64{{{0.5, 1}, {2, 3}}, {{{4, 5}}}});
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0], (std::vector<PointF32>{{0.5f, 1}, {2, 3}}));
  EXPECT_EQ(rings[1], (std::vector<PointF32>{{4, 5}}));
}

// Copies of a point a rounding error apart go, 0.001 on both axes at most,
// judged against the last point kept; every point kept stays where it was.
TEST(PolygonCleaning, RoundingCopiesGoAndNothingElseMoves) {
  struct Case {
    const char* name;
    RingF64 ring;
    RingF64 expected;
  };
  // In the case with several steps, 10.0006 goes because it is 0.0006 from 10, 10.0012 stays
  // because it is 0.0012 from 10, and 10.0018 goes because it is 0.0006 from 10.0012. Comparing
  // direct neighbours would have removed all three. In the last case only two distinct points
  // would remain, so the ring comes back whole, copies included.
  const Case cases[] = {
      {"corner copy 0.0008 away",
       {{0, 0}, {10, 0}, {10.0008, 0.0008}, {10, 10}, {0, 10}, {0, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"corner repeated exactly",
       {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"copy 0.002 away on one axis stays",
       {{0, 0}, {10, 0}, {10.002, 0.0005}, {10, 10}, {0, 10}, {0, 0}},
       {{0, 0}, {10, 0}, {10.002, 0.0005}, {10, 10}, {0, 10}, {0, 0}}},
      {"steps judged against the last point kept",
       {{0, 0}, {10, 0}, {10.0006, 0}, {10.0012, 0}, {10.0018, 0}, {10, 10}, {0, 10}, {0, 0}},
       {{0, 0}, {10, 0}, {10.0012, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"unclosed ring ending by its first point",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0005, -0.0005}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"closed ring with a copy of its first point before the closing one",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-0.0005, 0.0005}, {0, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"ring left with fewer than three points stays",
       {{0, 0}, {10, 0}, {10.0005, 0}, {0.0005, 0.0005}, {0, 0}},
       {{0, 0}, {10, 0}, {10.0005, 0}, {0.0005, 0.0005}, {0, 0}}},
  };
  // Compared exactly, without a tolerance, because points that are kept must not be shifted or
  // averaged.
  for (const Case& c : cases) {
    EXPECT_EQ(without_rounding_copies(c.ring, 0.001), c.expected) << c.name;
  }
  // Every ring of a polygon, holes included.
  const PolygonF64 plate{{{0, 0}, {20, 0}, {20, 20}, {20.0004, 20}, {0, 20}, {0, 0}},
                         {{{5, 5}, {5, 10}, {5.0003, 10.0003}, {10, 10}, {10, 5}, {5, 5}}}};
  // One point goes from the exterior, (20.0004, 20), and one from the hole, (5.0003, 10.0003).
  const PolygonF64 cleaned{{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}},
                           {{{5, 5}, {5, 10}, {10, 10}, {10, 5}, {5, 5}}}};
  EXPECT_EQ(without_rounding_copies(plate, 0.001), cleaned);
}

}  // namespace convert_tests
}  // namespace core::geometry
