/*
 * Checks how offset rings are chained and ordered into groups, and how further rings are then
 * added inside the innermost ones. The chain tests feed small hand-made levels through grouping
 * and reordering and compare whole groups. The clearing tests build groups directly, let them be
 * changed in place, and look at ring counts, offsets and, by sampling, the distance left between
 * rings.
 */
#include "core/gcode/pocket/offset_chains.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/gcode/pocket/offset_inner_clearing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace offset_chains_tests {

using core::gcode::gcode::GCodeConfig;

// The first corner is repeated at the end, as the edge walk in distance_to_rings needs to see the
// closing side.
PolygonF64 square(double x0, double y0, double x1, double y1) {
  return PolygonF64{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

// All three squares are centred on (10, 10), so each holds the centroid of the one before and a
// single chain climbs through them.
TEST(OffsetChains, ConvexRegionIsOneGroupInnermostFirst) {
  const std::vector<OffsetLevel> levels{{-10, {square(8, 8, 12, 12)}}, {-6, {square(4, 4, 16, 16)}},
                                        {-2, {square(0, 0, 20, 20)}}};
  const OffsetGroups g = reorder_offset_groups_for_shared_loops(group_offset_contours_by_seed(levels));
  ASSERT_EQ(g.groups.size(), 1u);
  EXPECT_FALSE(g.reordered);
  EXPECT_FALSE(g.several);
  ASSERT_EQ(g.groups[0].size(), 3u);
  EXPECT_EQ(g.groups[0][0].offset, -10);
  EXPECT_EQ(g.groups[0][2].ring, square(0, 0, 20, 20));
}

// The lobe centroids (5, 5) and (35, 5) both lie in the shared ring, which therefore merges them
// and continues chain 0. Chain 1 keeps only lobe_b. The outer ring has a single child, the shared
// ring, so it is no merge ring itself.
TEST(OffsetChains, LobesJoinedByANeckAreCutBeforeTheirSharedRings) {
  const PolygonF64 lobe_a = square(0, 0, 10, 10), lobe_b = square(30, 0, 40, 10);
  const PolygonF64 shared = square(-3, -3, 43, 13), outer = square(-6, -6, 46, 16);
  const std::vector<OffsetLevel> levels{{-9, {lobe_a, lobe_b}}, {-6, {shared}}, {-3, {outer}}};
  const std::vector<RingChain> chains = group_offset_contours_by_seed(levels);
  ASSERT_EQ(chains.size(), 2u);
  ASSERT_EQ(chains[0].size(), 3u);
  EXPECT_TRUE(chains[0][1].merge_ring);
  EXPECT_FALSE(chains[0][2].merge_ring);
  ASSERT_EQ(chains[1].size(), 1u);

  const OffsetGroups g = reorder_offset_groups_for_shared_loops(chains);
  EXPECT_TRUE(g.reordered);
  EXPECT_TRUE(g.several);
  // The two lobes are the private groups; the shared and outer rings follow as one group at index
  // 2.
  EXPECT_EQ(g.prefixes, 2u);
  ASSERT_EQ(g.groups.size(), 3u);
  EXPECT_EQ(g.groups[0], (OffsetRingGroup{{-9, lobe_a}}));
  EXPECT_EQ(g.groups[1], (OffsetRingGroup{{-9, lobe_b}}));
  EXPECT_EQ(g.groups[2], (OffsetRingGroup{{-6, shared}, {-3, outer}}));
}

// The outer level is listed in reverse on purpose: a1 and b1 inherit ids 0 and 1 from their
// children, while c1 holds no centroid and takes the fresh id 2, so the listing order does not
// show in the result.
TEST(OffsetChains, SeparateRegionsStayInSeedOrderAndLonelyOuterRingsStartChains) {
  const PolygonF64 a0 = square(0, 0, 2, 2), b0 = square(20, 0, 22, 2);
  const PolygonF64 a1 = square(-2, -2, 4, 4), b1 = square(18, -2, 24, 4), c1 = square(50, 50, 52, 52);
  const OffsetGroups g =
      reorder_offset_groups_for_shared_loops(group_offset_contours_by_seed({{-5, {a0, b0}}, {-3, {c1, b1, a1}}}));
  EXPECT_FALSE(g.reordered);
  ASSERT_EQ(g.groups.size(), 3u);
  EXPECT_EQ(g.groups[0], (OffsetRingGroup{{-5, a0}, {-3, a1}}));
  EXPECT_EQ(g.groups[1], (OffsetRingGroup{{-5, b0}, {-3, b1}}));
  EXPECT_EQ(g.groups[2], (OffsetRingGroup{{-3, c1}}));
}

// The chain is built by hand with its second ring marked as merging, to reach the case where a
// merge ring exists but there are fewer than two chains.
TEST(OffsetChains, SingleChainWithAMergeRingIsNotReordered) {
  const RingChain chain{{-6, square(0, 0, 2, 2), false}, {-3, square(-3, -3, 5, 5), true}};
  const OffsetGroups g = reorder_offset_groups_for_shared_loops({chain});
  EXPECT_FALSE(g.reordered);
  ASSERT_EQ(g.groups.size(), 1u);
  EXPECT_EQ(g.groups[0].size(), 2u);
}

// Neither outer ring strictly holds (1, 1), so squared distances decide: 4 to the centroid (3, 1)
// against 2.25 to (-0.5, 1). The ring listed second wins, and the childless edge ring starts chain
// 1.
TEST(OffsetChains, CentroidOnAnOuterEdgeFallsBackToTheNearestCentroid) {
  const PolygonF64 inner = square(0, 0, 2, 2);            // centroid (1, 1)
  const PolygonF64 edge = square(1, 0, 5, 2);             // (1, 1) on its left edge; centroid 2 away
  const PolygonF64 near_centre = square(-1, 0.5, 0, 1.5);  // holds nothing; centroid 1.5 away
  const std::vector<RingChain> chains = group_offset_contours_by_seed({{-4, {inner}}, {-2, {edge, near_centre}}});
  ASSERT_EQ(chains.size(), 2u);
  ASSERT_EQ(chains[0].size(), 2u);
  EXPECT_EQ(chains[0][1].ring, near_centre);
  ASSERT_EQ(chains[1].size(), 1u);
  EXPECT_EQ(chains[1][0].ring, edge);
}

// --- inner clearing ------------------------------------------------------------

OffsetPocketSettings flat6(const PolygonF64& boundary) {
  // The ring spacing of 3.6 expected in the tests below goes with this cutter and step-over;
  // changing either means working those numbers out again.
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.cutter_diameter = 6;
  c.step_over = 2.4f;
  return offset_pocket_settings(boundary, c);
}

TEST(OffsetInnerClearing, WideInnermostRingsGrowInwardNarrowOnesAndIslandRingsDoNot) {
  const PolygonF64 boundary = square(0, 0, 300, 300);
  const OffsetPocketSettings s = flat6(boundary);
  const ToolCenterBounds bounds{{square(3, 3, 297, 297)}, {}};
  struct Case {
    const char* name;
    PolygonF64 ring0;
    ToolCenterBounds bounds;
    bool grows;
  };
  // The first ring is narrower than the 6 mm cutter. The island cases differ only in whether the
  // island lies inside ring0, and the last one shows that empty bounds do not stop the growth.
  const Case cases[] = {
      {"4.5 wide", square(20, 20, 24.5, 60), bounds, false},
      {"40 wide", square(20, 20, 60, 60), bounds, true},
      {"40 wide around an island", square(20, 20, 60, 60), {bounds.shells, {square(35, 35, 45, 45)}}, false},
      {"40 wide beside an island", square(20, 20, 60, 60), {bounds.shells, {square(100, 100, 110, 110)}}, true},
      {"40 wide, no shells or islands", square(20, 20, 60, 60), {}, true},
  };
  for (const Case& c : cases) {
    OffsetGroups g;
    // The second ring stands one step of 3.6 outside the 40 wide ring: 20 - 3.6 = 16.4, 60 + 3.6 =
    // 63.6, and offset -10 + 3.6 = -6.4.
    g.groups = {{{-10, c.ring0}, {-6.4, square(16.4, 16.4, 63.6, 63.6)}}};
    clear_inside_innermost_rings(g, c.bounds, s);
    EXPECT_EQ(g.groups[0].size() > 2, c.grows) << c.name;
    // New rings go in front, so ring0 stays second from the end whether or not the group grew.
    EXPECT_EQ(g.groups[0][g.groups[0].size() - 2].ring, c.ring0) << c.name;
    if (!c.grows) continue;
    // The new rings run from just inside ring0 inward, each 3.6 further in.
    EXPECT_NEAR(g.groups[0][0].offset, -10 - 3.6, 1e-6) << c.name;
    // This also demands at least two new rings: with one, index 1 would be ring0 at -10, which is
    // above -13.6.
    EXPECT_LT(g.groups[0][1].offset, g.groups[0][0].offset) << c.name;
  }
}

TEST(OffsetInnerClearing, RingsTouchingAnIslandAreRejectedAndInnerOnesKept) {
  const PolygonF64 boundary = square(0, 0, 300, 300);
  const OffsetPocketSettings s = flat6(boundary);
  // The island reaches across ring0 into the candidate 3.6 inside it, not further.
  const PolygonF64 ring0 = square(20, 20, 60, 60);
  // The island ends at x = 24. Left sides of the candidates lie at 23.6 and 27.2, so the first is
  // touched and the second is clear.
  const ToolCenterBounds bounds{{}, {square(18, 30, 24, 32)}};
  // The unfiltered candidates serve as the reference count; at least three are needed so that
  // several remain after one is dropped.
  const std::vector<OffsetRing> all = clipper_inward_layers_below_shell(ring0, -10, s);
  ASSERT_GE(all.size(), 3u);
  OffsetGroups g;
  g.groups = {{{-10, ring0}}};
  clear_inside_innermost_rings(g, bounds, s);
  ASSERT_EQ(g.groups[0].size(), all.size());  // one candidate dropped, ring0 added
  // The candidate at -13.6 is gone, so the group now opens with the one two steps in, at -17.2.
  EXPECT_NEAR(g.groups[0][0].offset, -10 - 7.2, 1e-6);
}

// Sampled distance from a point to the nearest edge of any ring.
double distance_to_rings(const PointF64& p, const OffsetRingGroup& rings) {
  // Stays infinite for an empty group, so a missing ring shows up as an uncut point.
  double best = INFINITY;
  for (const OffsetRing& entry : rings) {
    const RingF64& r = entry.ring.exterior;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
      const double vx = r[i + 1].x - r[i].x, vy = r[i + 1].y - r[i].y;
      const double len2 = vx * vx + vy * vy;
      // The projection is clamped to the edge's ends, and a zero-length edge is measured as a
      // point to avoid dividing by zero.
      const double t = len2 > 0 ? std::clamp(((p.x - r[i].x) * vx + (p.y - r[i].y) * vy) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(p.x - (r[i].x + t * vx), p.y - (r[i].y + t * vy)));
    }
  }
  return best;
}

PolygonF64 regular(double cx, double cy, double radius, int sides) {
  PolygonF64 p;
  for (int k = 0; k <= sides; ++k) {
    // The modulus makes the last point repeat the first exactly; the cosine and sine of a full
    // turn could round differently and leave the ring open.
    const double a = 2.0 * 3.14159265358979 * (k % sides) / sides;
    p.exterior.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return p;
}

// The rings cut inside a wide innermost ring leave no strip: every point
// inside it lies within the tool radius of some ring, for rings large
// enough that one ring step changes the area by less than 8 %.
TEST(OffsetInnerClearing, RingsInsideAWideRingLeaveNoStripUncut) {
  const PolygonF64 boundary = square(0, 0, 300, 300);
  const OffsetPocketSettings s = flat6(boundary);
  const double r = s.radius;
  const struct {
    const char* name;
    PolygonF64 ring0;
  } cases[] = {
      {"200 square", square(50, 50, 250, 250)},
      {"40 square", square(20, 20, 60, 60)},
      {"radius 120 circle", regular(150, 150, 120, 180)},
  };
  for (const auto& c : cases) {
    OffsetGroups g;
    g.groups = {{{-10, c.ring0}}};
    clear_inside_innermost_rings(g, {}, s);
    const std::optional<Bounds> b = ring_box(c.ring0.exterior);
    ASSERT_TRUE(b);
    // Strips run around the rings: sample along lines out from the centre.
    const PointF64 centre{(b->min_x + b->max_x) / 2, (b->min_y + b->max_y) / 2};
    double worst = 0.0;
    PointF64 at{};
    // Angle 0 meets the squares' sides head on; the others cross the rings obliquely, where
    // corners leave wider gaps.
    for (const double angle : {0.0, 0.7, 1.9, 3.4, 5.0}) {
      // The loop has no bound of its own and ends when the sample leaves ring0, which every ray
      // from the centre does.
      for (double t = 0.0;; t += 0.25) {
        const PointF64 p{centre.x + t * std::cos(angle), centre.y + t * std::sin(angle)};
        if (core::geometry::robust::point_ring_position(p, c.ring0.exterior) != core::geometry::RingPosition::Inside) {
          break;
        }
        // The group still contains ring0, so points near the rim are measured against it too.
        const double d = distance_to_rings(p, g.groups[0]);
        if (d > worst) {
          worst = d;
          at = p;
        }
      }
    }
    EXPECT_LE(worst, r + 0.01) << c.name << ": uncut at " << at.x << ", " << at.y << " with "
                               << g.groups[0].size() << " rings";
  }
}

// Both groups hold a 40 wide square that would grow by itself; only the one below the prefix count
// may change.
TEST(OffsetInnerClearing, OnlyPrivatePrefixesAreExaminedAfterAReorder) {
  const PolygonF64 boundary = square(0, 0, 300, 300);
  const OffsetPocketSettings s = flat6(boundary);
  OffsetGroups g;
  g.reordered = true;
  g.prefixes = 1;
  g.groups = {{{-10, square(20, 20, 60, 60)}}, {{-10, square(100, 20, 140, 60)}}};
  clear_inside_innermost_rings(g, {}, s);
  EXPECT_GT(g.groups[0].size(), 1u);
  EXPECT_EQ(g.groups[1].size(), 1u);
}

TEST(OffsetInnerClearing, IslandWithinRingNeedsCentroidAndVerticesStrictlyInside) {
  const PolygonF64 ring = square(0, 0, 10, 10);
  EXPECT_TRUE(island_lies_within_ring(square(2, 2, 4, 4), ring));
  // The centroid (2, 3) is inside, so the vertices at x = 0 alone cause the refusal.
  EXPECT_FALSE(island_lies_within_ring(square(0, 2, 4, 4), ring));  // a vertex on the ring
  EXPECT_FALSE(island_lies_within_ring(square(8, 8, 12, 12), ring));
  PolygonF64 holed = ring;
  // The hole spans 1 to 5 and swallows the whole island, so its centroid (3, 3) is not inside the
  // ring's region.
  holed.holes.push_back({{1, 1}, {1, 5}, {5, 5}, {5, 1}, {1, 1}});
  EXPECT_FALSE(island_lies_within_ring(square(2, 2, 4, 4), holed));
  EXPECT_FALSE(island_lies_within_ring(PolygonF64{}, ring));
}

}  // namespace offset_chains_tests
}  // namespace core::gcode::pocket
