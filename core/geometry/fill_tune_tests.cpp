/*
 * Exercises the handling of hand-switched fill islands: when two islands count as the same, how
 * their rings become polygons, how a list of switches changes a fill, and what the stable hash
 * sees. The small builders turn plain rectangles into islands and polygons, so each test can state
 * its geometry as an origin and a size. The matching and switching tests sit just inside and just
 * outside a tolerance, in millimetres and in inches. Inch runs that cut polygons must happen
 * inside the inch clipper precision, because the result lands on that grid.
 */
#include "core/geometry/fill_tune.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/precision.hpp"
#include "core/geometry/stable_hash.hpp"

namespace core::geometry::fill_tune {
namespace fill_tune_tests {

using core_types::units::Unit;

// The ring is closed, with five points, and runs counter-clockwise for positive w and h. The size
// check on ring_to_linestring relies on the repeated first point.
IslandRing rect(float x0, float y0, float w, float h) {
  return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

FillManualIsland island(IslandRing exterior, std::vector<IslandRing> holes = {}, bool add = true) {
  return {std::move(exterior), std::move(holes), add};
}

// Dereferences the result unchecked, so the island passed in must have an exterior that forms a
// ring.
PolygonF64 polygon(const FillManualIsland& i) { return *island_to_polygon(i); }

double total_area(const std::vector<PolygonF64>& polys) {
  double a = 0;
  for (const auto& p : polys) a += polygon_area(p);
  return a;
}

TEST(IslandsMatch, CentroidsLessThanOneMillimetreApart) {
  FillManualIsland a = island(rect(0, 0, 10, 10));
  // Shifting a rectangle moves its centroid by the same amount. 0.9 mm still matches and exactly
  // 1.0 mm does not, so the limit itself is excluded.
  EXPECT_TRUE(islands_match(a, island(rect(0.9f, 0, 10, 10)), false));
  EXPECT_FALSE(islands_match(a, island(rect(1.0f, 0, 10, 10)), false));
  // Inch projects: 1 mm is 0.03937 in.
  FillManualIsland b = island(rect(0, 0, 1, 1));
  // 0.03 in is 0.762 mm and matches; 0.04 in is 1.016 mm and does not.
  EXPECT_TRUE(islands_match(b, island(rect(0.03f, 0, 1, 1)), true));
  EXPECT_FALSE(islands_match(b, island(rect(0.04f, 0, 1, 1)), true));
}

TEST(IslandsMatch, AreasWithinEightPercent) {
  FillManualIsland a = island(rect(0, 0, 10, 10));
  // The extra height is split evenly above and below, so the centre stays at y = 5 and only the
  // area decides: 108 against 100 matches, 109 does not.
  EXPECT_TRUE(islands_match(a, island(rect(0, -0.4f, 10, 10.8f)), false));
  EXPECT_FALSE(islands_match(a, island(rect(0, -0.45f, 10, 10.9f)), false));
  // Holes do not count towards the area test but do move the centroid.
  FillManualIsland holed = island(rect(0, 0, 10, 10), {rect(0, 0, 6, 10)});
  // The exteriors are identical, but the 6 wide hole leaves only the strip from x = 6 to 10. Its
  // centroid is (8, 5), 3 mm away from (5, 5), and that alone breaks the match.
  EXPECT_FALSE(islands_match(a, holed, false));
  // An island with only two points matches nothing, whichever side it is passed on.
  EXPECT_FALSE(islands_match(a, island({{0, 0}, {10, 0}}), false));
  EXPECT_FALSE(islands_match(island({{0, 0}, {10, 0}}), a, false));
}

TEST(IslandRings, ClosingAndDegenerateRings) {
  EXPECT_EQ(ring_to_linestring(rect(0, 0, 1, 1))->size(), 5u);
  EXPECT_EQ(ring_to_linestring({{0, 0}, {1, 0}, {1, 1}, {0, 0}})->size(), 4u);
  // Three points, but the last repeats the first, so only two corners remain and no ring is built.
  EXPECT_FALSE(ring_to_linestring({{0, 0}, {1, 0}, {0, 0}}).has_value());
  // An open triangle gets its first point appended, giving four points.
  EXPECT_EQ(ring_to_linestring({{0, 0}, {1, 0}, {1, 1}})->size(), 4u);
  EXPECT_FALSE(ring_to_linestring({{0, 0}, {1, 0}}).has_value());

  // A hole that forms no ring is dropped and the rest of the island survives; an exterior that
  // forms no ring makes the whole conversion fail.
  auto p = island_to_polygon(island(rect(0, 0, 10, 10), {{{1, 1}, {2, 1}}, rect(2, 2, 1, 1)}));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->holes.size(), 1u);
  EXPECT_FALSE(island_to_polygon(island({{0, 0}, {1, 0}, {0, 0}})).has_value());
}

TEST(IslandRings, AreaIsUnsignedAndCountsTheClosingEdge) {
  struct Case {
    const char* name;
    IslandRing ring;
    float area;
  };
  const Case cases[] = {
      {"counter-clockwise", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 12.0f},
      {"clockwise", {{0, 0}, {0, 3}, {4, 3}, {4, 0}}, 12.0f},
      {"first point repeated", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, 12.0f},
      {"open triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0f},
      {"two points", {{0, 0}, {4, 3}}, 0.0f},
  };
  // Exact comparison works here because the small whole coordinates and their products are
  // represented exactly in float.
  for (const Case& c : cases) EXPECT_EQ(ring_area_f32(c.ring), c.area) << c.name;
}

TEST(IslandRings, HoleContainmentIsHalfOpen) {
  // The first hole has just two points and can contain nothing, yet it keeps its place in the
  // list: the square is still reported as index 1.
  std::vector<RingF64> holes{{{0, 0}, {1, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}};
  EXPECT_EQ(hole_index_containing(holes, 3, 3), 1u);
  EXPECT_EQ(hole_index_containing(holes, 3, 2), 1u);  // lower edge
  EXPECT_FALSE(hole_index_containing(holes, 3, 4).has_value());  // upper edge
  EXPECT_FALSE(hole_index_containing(holes, 5, 3).has_value());
  EXPECT_EQ(exterior_centroid_xy({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), (PointF32{5, 5}));
  EXPECT_FALSE(exterior_centroid_xy({}).has_value());
}

TEST(ApplyToggles, NoSwitchesNoChange) {
  std::vector<PolygonF64> polys{polygon(island(rect(0, 0, 10, 10))), polygon(island(rect(20, 0, 5, 5)))};
  EXPECT_EQ(apply_fill_manual_toggles(polys, {}, Unit::Millimeter), polys);
  // A switch whose exterior does not form a ring does nothing either.
  EXPECT_EQ(apply_fill_manual_toggles(polys, {island({{0, 0}, {1, 1}}, {}, false)}, Unit::Millimeter), polys);
}

TEST(ApplyToggles, LeaveOutRemovesTheMovedPolygonOrCutsItsArea) {
  const FillManualIsland off = island(rect(0, 0, 10, 10), {}, false);
  // The side is about 10.488. The area of 110 lies outside the eight percent that islands_match
  // accepts, so the removal below shows that a fill polygon is matched with a wider area
  // tolerance.
  const float side = std::sqrt(110.0f);  // 10% more area, about the same centre
  auto moved = [&](float dx) {
    return polygon(island(rect(5 + dx - side / 2, 5 - side / 2, side, side)));
  };
  PolygonF64 other = polygon(island(rect(30, 0, 5, 5)));

  // With the centre 1.5 mm off, the polygon still counts as the switched island and goes entirely,
  // including the parts the island does not cover.
  auto removed = apply_fill_manual_toggles({moved(1.5f), other}, {off}, Unit::Millimeter);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], other);

  // At 2.5 mm it no longer counts as the same shape, so only the area under the island is cut
  // away.
  auto cut = apply_fill_manual_toggles({moved(2.5f), other}, {off}, Unit::Millimeter);
  ASSERT_EQ(cut.size(), 2u);
  // The moved square starts at x = 7.5 - 5.244 = 2.256 and is taller than the island, so they
  // share 7.744 by 10, or 77.44. About 32.56 of the 110 is left.
  const double overlap = (10 - (7.5 - side / 2)) * 10;
  EXPECT_NEAR(polygon_area(cut[0]), 110 - overlap, 0.2);  // coordinates on the 0.01 mm grid
  EXPECT_EQ(cut[1], other);
}

TEST(ApplyToggles, LeaveOutOfAnAnnulusCutsThePolygonWhoseHoleHoldsItsCentroid) {
  // The annulus' centroid (10, 10) lies in its own hole and in the hole of P.
  FillManualIsland annulus = island(rect(0, 0, 20, 20), {rect(5, 5, 10, 10)}, false);
  PolygonF64 p = polygon(island(rect(-5, -5, 30, 30), {rect(4, 4, 12, 12)}));
  auto out = apply_fill_manual_toggles({p}, {annulus}, Unit::Millimeter);
  // P covers 900 - 144 = 756. Of the island only the part outside P's 12 by 12 hole meets
  // material, 400 - 144 = 256, which leaves 500.
  EXPECT_NEAR(total_area(out), 756.0 - 256.0, 1e-6);
}

TEST(ApplyToggles, ClearTooFillsAHoleOrAddsTheIsland) {
  IslandRing hole = rect(5, 5, 10, 10);
  PolygonF64 framed = polygon(island(rect(0, 0, 20, 20), {hole}));
  // The island has the same outline as the hole, so the result must be one solid polygon, not the
  // frame with a separate piece inside it.
  auto solid = apply_fill_manual_toggles({framed}, {island(hole, {}, true)}, Unit::Millimeter);
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_TRUE(solid[0].holes.empty());

  FillManualIsland outside = island(rect(40, 0, 5, 5), {}, true);
  auto added = apply_fill_manual_toggles({framed}, {outside}, Unit::Millimeter);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], framed);
  EXPECT_EQ(added[1], polygon(outside));

  // Left out and then cleared again: removed, then appended at the end.
  PolygonF64 a = polygon(island(rect(0, 0, 10, 10)));
  PolygonF64 b = polygon(island(rect(30, 0, 5, 5)));
  FillManualIsland off = island(rect(0, 0, 10, 10), {}, false);
  FillManualIsland on = island(rect(0, 0, 10, 10), {}, true);
  // Switches are applied in list order. With the two swapped, the last one would leave the island
  // out.
  auto back = apply_fill_manual_toggles({a, b}, {off, on}, Unit::Millimeter);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], b);
  EXPECT_EQ(back[1], polygon(on));
}

TEST(ApplyToggles, InchWholeMatchIsTwoMillimetres) {
  FillManualIsland off = island(rect(0, 0, 1, 1), {}, false);
  auto run = [&](float dx) {
    // The precision wraps the whole call because the cut is computed on the clipper grid, whose
    // step depends on the unit.
    return with_clipper_unit_precision("in", [&] {
      return apply_fill_manual_toggles({polygon(island(rect(dx, 0, 1, 1)))}, {off}, Unit::Inch);
    });
  };
  // 0.07 in is 1.778 mm, within the limit of 2 mm; 0.08 in is 2.032 mm, just beyond it.
  EXPECT_TRUE(run(0.07f).empty());  // removed whole
  auto cut = run(0.08f);            // cut: the strip the old island does not cover
  ASSERT_EQ(cut.size(), 1u);
  // The strip left over runs from x = 1 to 1.08 over a height of 1.
  EXPECT_NEAR(polygon_area(cut[0]), 0.08, 1e-3);
}

TEST(IslandHashes, EqualInputsFeedEqualBytesAndAnyChangeShows) {
  auto key = [](const std::vector<FillManualIsland>& islands) {
    StableHasher64 h;
    hash_fill_manual_islands(islands, h);
    return h.finish();
  };
  std::vector<FillManualIsland> base{island(rect(0, 0, 10, 10), {rect(1, 1, 1, 1)}, false)};
  auto flipped = base;
  flipped[0].add = true;
  auto nudged = base;
  // The smallest possible float step must change the hash, so coordinates may not be rounded
  // before they are fed in.
  nudged[0].holes[0][2].first = std::nextafter(nudged[0].holes[0][2].first, 10.0f);
  EXPECT_EQ(key(base), key(base));
  EXPECT_NE(key(base), key(flipped));
  EXPECT_NE(key(base), key(nudged));
  EXPECT_NE(key(base), key({}));

  auto pkey = [](const std::vector<PolygonF64>& polys) {
    StableHasher64 h;
    hash_geo_polygons(polys, h);
    return h.finish();
  };
  // Moving a point from the exterior into a hole changes the feed.
  PolygonF64 p{{{0, 0}, {1, 0}, {1, 1}}, {{{2, 2}}}};
  // Both polygons hold the same four points in the same order. Only the ring boundaries differ, so
  // the feed has to carry them as well as the coordinates.
  PolygonF64 q{{{0, 0}, {1, 0}}, {{{1, 1}, {2, 2}}}};
  EXPECT_NE(pkey({p}), pkey({q}));
  EXPECT_EQ(pkey({p}), pkey({p}));
}

}  // namespace fill_tune_tests
}  // namespace core::geometry::fill_tune
