/*
 * Checks the tool-centre insets on pockets whose areas can be worked out by hand, and the memo by
 * counting how often its compute function runs. Tests that cover both units scale millimetre
 * shapes and set the matching precision multiplier around each round. Most memo tests build their
 * own memo and pass a compute that returns its input, so that only hits and misses matter. The
 * last test goes through the public function instead, and so through the process-wide and
 * per-thread memos.
 */
#include "core/gcode/pocket/tool_centre_inset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace tool_centre_inset_tests {

using core::geometry::ClipperMultiplierScope;
using core::geometry::kInchClipperMultiplier;
using core::geometry::kMillimeterClipperMultiplier;

RingF64 ring(std::initializer_list<PointF64> pts, double scale = 1.0) {
  RingF64 r;
  for (const PointF64& p : pts) r.push_back({p.x * scale, p.y * scale});
  return closed_ring(std::move(r));
}

RingF64 rect(double x0, double y0, double x1, double y1, double scale = 1.0, bool ccw = true) {
  RingF64 r = ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, scale);
  // Reversing a closed ring leaves it closed, since its first and last points are equal.
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// A closed ring of exactly `points` entries (the last repeating the first).
RingF64 circle(std::size_t points, double radius, double cx = 0.0, double cy = 0.0) {
  RingF64 r;
  for (std::size_t k = 0; k + 1 < points; ++k) {
    double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(points - 1);
    r.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  // Copies the first point instead of computing the angle 2π, whose sine is not exactly 0 in
  // floating point. circle(12, 5) therefore has 11 distinct corners and one exact repeat.
  r.push_back(r.front());
  return r;
}

double segment_distance(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length would divide by zero; t = 0 measures to its single point instead.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  // Beyond either end of the segment the nearest point is that end.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double ring_distance(const PointF64& p, const RingF64& r) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) best = std::min(best, segment_distance(p, r[i], r[i + 1]));
  return best;
}

// The smallest distance from any vertex of the regions to any ring of the pocket.
double closest_approach(const Polygons& regions, const PolygonF64& pocket) {
  // Stays infinite when there are no regions, which would pass any lower bound, so a caller must
  // check for an empty result first.
  double best = INFINITY;
  auto visit = [&](const RingF64& r) {
    for (const PointF64& p : r) {
      best = std::min(best, ring_distance(p, pocket.exterior));
      for (const RingF64& h : pocket.holes) best = std::min(best, ring_distance(p, h));
    }
  };
  for (const PolygonF64& g : regions) {
    visit(g.exterior);
    for (const RingF64& h : g.holes) visit(h);
  }
  return best;
}

struct Units {
  const char* name;
  double multiplier;
  double scale;  // one millimetre in project units
};
const Units kUnits[] = {{"mm", kMillimeterClipperMultiplier, 1.0}, {"in", kInchClipperMultiplier, 1.0 / 25.4}};

TEST(ToolCentreInset, TinyRadiusReturnsTheInputAlsoForLargeInput) {
  const Polygons small{PolygonF64{rect(0, 0, 10, 10), {}}};
  // With 2400 points this would qualify for the process-wide memo if the radius were not checked
  // first.
  const Polygons large{PolygonF64{circle(2400, 30), {}}};
  // 1e-9 is the limit itself, which still counts as no radius.
  for (double r : {0.0, 1e-9}) {
    EXPECT_EQ(inset_tool_centres(small, r), small) << r;
    EXPECT_EQ(inset_tool_centres(large, r), large) << r;
  }
}

TEST(ToolCentreInset, NarrowPocketAndNeckInBothUnits) {
  for (const Units& un : kUnits) {
    // Must be in force before the insets run, so that the scaled polygons are offset at the
    // precision of their own unit.
    ClipperMultiplierScope scope(un.multiplier);
    const double s = un.scale;
    // 5 wide, cutter 6: nowhere to stand.
    EXPECT_TRUE(inset_tool_centres({PolygonF64{rect(0, 0, 5, 30, s), {}}}, 3 * s).empty()) << un.name;

    // Two 20 × 20 squares joined by a 4 mm neck: only the lobes remain.
    const PolygonF64 lobes{ring({{0, 0},
                                 {20, 0},
                                 {20, 8},
                                 {24, 8},
                                 {24, 0},
                                 {44, 0},
                                 {44, 20},
                                 {24, 20},
                                 {24, 12},
                                 {20, 12},
                                 {20, 20},
                                 {0, 20}},
                                s),
                           {}};
    Polygons centres = inset_tool_centres({lobes}, 3 * s);
    ASSERT_EQ(centres.size(), 2u) << un.name;
    int left = 0, right = 0;
    for (const PolygonF64& c : centres) {
      auto b = ring_box(c.exterior);
      ASSERT_TRUE(b);
      // The left lobe's centres end near x = 17.8 and the right lobe's begin near 26.2, so neither
      // box touches the neck between 20 and 24.
      if (b->max_x < 20 * s) ++left;
      if (b->min_x > 24 * s) ++right;
      // A lobe leaves a square of 20 − 2 · 3 = 14 on a side, 196 mm². The centre can also lean a
      // little into the mouth of the neck, which adds about 1 mm², and the tolerance of 2 covers
      // that.
      EXPECT_NEAR(core::geometry::polygon_area(c), 196 * s * s, 2 * s * s) << un.name;
    }
    EXPECT_EQ(left, 1) << un.name;
    EXPECT_EQ(right, 1) << un.name;
  }
}

TEST(ToolCentreInset, ThreePointHoleMakesNoKeepOut) {
  // Base 4 and height 3, so an area of 6 mm². It has three entries until closed_ring adds the
  // fourth.
  const RingF64 open_triangle{{10, 10}, {14, 10}, {12, 13}};
  EXPECT_TRUE(grow_island_keepouts({open_triangle}, 2).empty());
  EXPECT_EQ(grow_island_keepouts({closed_ring(open_triangle)}, 2).size(), 1u);

  // The open triangle is still cut out of the centres, but not grown by r.
  const PolygonF64 open_hole{rect(0, 0, 30, 30), {open_triangle}};
  const PolygonF64 closed_hole{rect(0, 0, 30, 30), {closed_ring(open_triangle)}};
  // The outline leaves 30 − 2 · 2 = 26 on a side. Clipping to the pocket then takes the triangle's
  // own 6 mm², which gives 670.
  EXPECT_NEAR(total_area(inset_tool_centres({open_hole}, 2)), 26.0 * 26.0 - 6.0, 1e-6);
  // The grown triangle covers its 6 mm², its perimeter of 11.2 times 2, and π · 2² for the round
  // corners. The bound asks for more than 31 mm² to be gone, well between 6 and 41.
  EXPECT_LT(total_area(inset_tool_centres({closed_hole}, 2)), 26.0 * 26.0 - 6.0 - 25.0);  // grown by 2: about 41 mm²
}

TEST(ToolCentreInset, ClockwiseOuterWithCounterClockwiseHolesMatchesItsTwin) {
  const PolygonF64 oriented{rect(0, 0, 60, 40), {rect(10, 10, 20, 30, 1, false), rect(35, 5, 50, 20, 1, false)}};
  // The same shapes with every ring turned the other way.
  const PolygonF64 reversed{rect(0, 0, 60, 40, 1, false), {rect(10, 10, 20, 30), rect(35, 5, 50, 20)}};
  EXPECT_EQ(ensure_ccw_outer(reversed).exterior.size(), oriented.exterior.size());
  EXPECT_GT(core::geometry::ring_signed_area(ensure_ccw_outer(reversed).exterior), 0);
  EXPECT_LT(core::geometry::ring_signed_area(ensure_ccw_outer(reversed).holes[0]), 0);

  const Polygons a = inset_tool_centres({oriented}, 3);
  const Polygons b = inset_tool_centres({reversed}, 3);
  ASSERT_FALSE(a.empty());
  EXPECT_NEAR(total_area(a), total_area(b), 1e-6);
  // Equal areas could still hide a shifted region, so the parts that lie in only one of the two
  // results must vanish as well.
  EXPECT_NEAR(total_area(region_difference(a, b)) + total_area(region_difference(b, a)), 0.0, 1e-6);
}

// No centre may bring the cutter into a wall or an island.
TEST(ToolCentreInset, RegionsKeepTheCutterOffWallsAndIslands) {
  struct Pocket {
    const char* name;
    PolygonF64 polygon;  // in millimetres
  };
  const Pocket pockets[] = {
      {"square with islands", {rect(0, 0, 60, 60), {rect(10, 10, 20, 25, 1, false), rect(35, 30, 50, 45, 1, false)}}},
      {"L-shape", {ring({{0, 0}, {40, 0}, {40, 12}, {12, 12}, {12, 40}, {0, 40}}), {}}},
      {"letter B",
       {ring({{0, 0}, {22, 0}, {28, 6}, {28, 19}, {24, 25}, {28, 31}, {28, 44}, {22, 50}, {0, 50}}),
        {rect(7, 7, 19, 20, 1, false), rect(7, 30, 19, 43, 1, false)}}},
      {"island 0.2 narrower than the cutter from the wall", {rect(0, 0, 40, 40), {rect(5.8, 10, 15.8, 30, 1, false)}}},
  };
  // In the last pocket the gap left of the island is 5.8 wide. A centre in the middle of it would
  // be 2.9 from both sides, below the 2.95 demanded at the end, so a region leaking into the gap
  // fails the test.
  const double r_mm = 3.0;
  for (const Units& un : kUnits) {
    ClipperMultiplierScope scope(un.multiplier);
    const double s = un.scale;
    for (const Pocket& pk : pockets) {
      PolygonF64 p;
      // The table is in millimetres, so each pocket is scaled to the current unit before it is
      // inset.
      for (const PointF64& q : pk.polygon.exterior) p.exterior.push_back({q.x * s, q.y * s});
      for (const RingF64& h : pk.polygon.holes) {
        RingF64 hs;
        for (const PointF64& q : h) hs.push_back({q.x * s, q.y * s});
        p.holes.push_back(hs);
      }
      const Polygons centres = inset_tool_centres({p}, r_mm * s);
      ASSERT_FALSE(centres.empty()) << pk.name << " " << un.name;
      EXPECT_GE(closest_approach(centres, p), (r_mm - 0.05) * s) << pk.name << " " << un.name;
    }
  }
}

TEST(ToolCentreInset, SliversStayOnlyWhereTheyReachNewStock) {
  // r = 1: a candidate must sweep at least 0.25 mm² the kept region's reach misses.
  const Polygons kept{PolygonF64{rect(0, 0, 10, 10), {}}};
  // Grown by 1 it ends at x = 10.9, short of the kept reach, which ends at 11.
  const PolygonF64 inside_reach{rect(9.8, 5, 9.9, 5.1), {}};    // its disc stays within the kept reach
  const PolygonF64 beyond{rect(20, 5, 20.1, 5.1), {}};          // far away: all of its disc is new
  // About 1 mm² of its swept area lies past x = 11, four times the 0.25 needed.
  const PolygonF64 edge{rect(10.6, 5, 10.7, 5.1), {}};          // its disc pokes 0.7 beyond the reach
  const Polygons kept_out = pieces_reaching_new_stock({inside_reach, beyond, edge}, kept, 1.0);
  ASSERT_EQ(kept_out.size(), 2u);
  EXPECT_EQ(kept_out[0], beyond);
  EXPECT_EQ(kept_out[1], edge);
  // A radius of zero sweeps nothing, so even the far candidate is refused.
  EXPECT_TRUE(pieces_reaching_new_stock({beyond}, kept, 0.0).empty());
  // With nothing kept every candidate's whole disc counts.
  EXPECT_EQ(pieces_reaching_new_stock({inside_reach}, {}, 1.0).size(), 1u);
}

TEST(ToolCentreInset, UsableRegionFollowsTheCutterDiameter) {
  core::gcode::gcode::GCodeConfig config;
  config.unit = core_types::units::Unit::Millimeter;
  const PolygonF64 slot{rect(0, 0, 8, 30), {}};
  // Leaves centres 8 − 6 = 2 wide and 30 − 6 = 24 long, 48 mm², far above the 0.05 needed.
  config.cutter_diameter = 6;
  EXPECT_TRUE(pocket_has_usable_tool_center_region(slot, config));
  // The cutter is 0.2 wider than the slot, so no centre is left.
  config.cutter_diameter = 8.2f;
  EXPECT_FALSE(pocket_has_usable_tool_center_region(slot, config));
}

// --- memo -------------------------------------------------------------------------

struct CountingCompute {
  int calls = 0;
  InsetMemo::Compute fn() {
    // The function holds a pointer to this counter, which must outlive it and stay where it is.
    return [this](const Polygons& p, double r) {
      ++calls;
      return inset_tool_centres_uncached(p, r);
    };
  }
};

TEST(InsetMemo, RemembersOnlyRequestsOfTwoThousandPointsOrMore) {
  // The two sizes sit on either side of the limit: 2000 points are remembered, 1999 are computed
  // both times.
  for (std::size_t points : {2000u, 1999u}) {
    InsetMemo memo;
    CountingCompute counter;
    const Polygons pocket{PolygonF64{circle(points, 20), {}}};
    ASSERT_EQ(point_count(pocket), points);
    const Polygons first = memo.inset(pocket, 2, counter.fn());
    const Polygons second = memo.inset(pocket, 2, counter.fn());
    EXPECT_EQ(counter.calls, points >= 2000 ? 1 : 2) << points;
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, inset_tool_centres_uncached(pocket, 2));
  }
}

TEST(InsetMemo, OldestEntryIsEvictedAfterThirtyTwo) {
  InsetMemo memo;
  int calls = 0;
  auto cheap = [&calls](const Polygons& p, double) {
    ++calls;
    return p;
  };
  const Polygons pocket{PolygonF64{circle(2000, 20), {}}};
  // Radii 1 to 33 make 33 different keys. The last insertion finds 32 entries and drops the one
  // for radius 1.
  for (int i = 0; i < 33; ++i) memo.inset(pocket, 1.0 + i, cheap);
  EXPECT_EQ(calls, 33);
  EXPECT_EQ(memo.size(), InsetMemo::kCapacity);
  // This has to be asked before radius 1: that miss inserts a new entry and evicts radius 2, by
  // then the oldest. A hit does not change the order.
  memo.inset(pocket, 2.0, cheap);  // the second request is still there
  EXPECT_EQ(calls, 33);
  memo.inset(pocket, 1.0, cheap);  // the first was evicted
  EXPECT_EQ(calls, 34);
}

TEST(InsetMemo, InchRequestNeverHitsAMillimetreEntry) {
  InsetMemo memo;
  std::vector<double> computed_at;  // the multiplier of every computation
  auto compute = [&computed_at](const Polygons& p, double) {
    computed_at.push_back(core::geometry::clipper_multiplier());
    return p;
  };
  const Polygons pocket{PolygonF64{circle(2000, 20), {}}};
  memo.inset(pocket, 2, compute);
  {
    ClipperMultiplierScope scope(kInchClipperMultiplier);
    memo.inset(pocket, 2, compute);
    memo.inset(pocket, 2, compute);
  }
  memo.inset(pocket, 2, compute);
  // Four requests, two computations: the first in each unit misses, the second inch request hits,
  // and the last finds the millimetre entry still stored.
  EXPECT_EQ(computed_at, (std::vector<double>{kMillimeterClipperMultiplier, kInchClipperMultiplier}));
}

TEST(InsetMemo, AMemoMadeSmallKeepsRequestsOfAnySizeUpToItsCapacity) {
  InsetMemo memo(2, 0);
  int calls = 0;
  auto cheap = [&calls](const Polygons& p, double) {
    ++calls;
    return p;
  };
  const Polygons pocket{PolygonF64{circle(12, 20), {}}};
  memo.inset(pocket, 1.0, cheap);
  memo.inset(pocket, 1.0, cheap);
  EXPECT_EQ(calls, 1);
  memo.inset(pocket, 2.0, cheap);
  // Three misses so far, leaving radii 2 and 3 stored. Asking for 3 again is a hit, while 1 has to
  // be computed a fourth time.
  memo.inset(pocket, 3.0, cheap);  // evicts the first
  EXPECT_EQ(memo.size(), 2u);
  memo.inset(pocket, 3.0, cheap);
  EXPECT_EQ(calls, 3);
  memo.inset(pocket, 1.0, cheap);
  EXPECT_EQ(calls, 4);
}

TEST(InsetMemo, FrontMatchesTheUncachedResult) {
  // Large requests are remembered process-wide, small ones by the thread.
  const Polygons large{PolygonF64{circle(2100, 25), {circle(2000, 5)}}};
  const Polygons small{PolygonF64{circle(40, 25), {circle(12, 5)}}};
  for (const Polygons& pocket : {large, small}) {
    const Polygons expected = inset_tool_centres_uncached(pocket, 2.5);
    ASSERT_FALSE(expected.empty());
    // Asked twice, so that the second answer can come from the memo and must equal the computed
    // one.
    EXPECT_EQ(inset_tool_centres(pocket, 2.5), expected);
    EXPECT_EQ(inset_tool_centres(pocket, 2.5), expected);
    // Another radius on the same polygons must not be given the result stored for 2.5.
    EXPECT_EQ(inset_tool_centres(pocket, 3.5), inset_tool_centres_uncached(pocket, 3.5));
  }
}

}  // namespace tool_centre_inset_tests
}  // namespace core::gcode::pocket
