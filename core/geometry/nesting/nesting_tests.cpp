// Behaviour common to both nesting methods: the result conventions, the
// reasons for unplaced copies, turning, and that placed parts never overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/geometry/nesting/nesting.hpp"
#include "core/geometry/nesting/nesting_test_support.hpp"

namespace core::nesting {
namespace nesting_tests {

using testing::part_distance;
using testing::rect_part;
using testing::rings_of;

// Stays false throughout, so tests that are not about cancelling can share it.
std::atomic<bool> no_cancel{false};

// The sheet has its lower left corner at the origin. Margin, gap, rotation, start corner and
// obstacles keep their defaults until a test sets them.
NestSettings sheet(double w, double h, bool true_shape) {
  NestSettings s;
  s.sheet_max_x = w;
  s.sheet_max_y = h;
  s.true_shape = true_shape;
  return s;
}

// Flattens the unplaced list into tuples, so that one comparison checks the parts, copies, reasons
// and their order.
std::vector<std::tuple<std::uint32_t, std::uint32_t, UnplacedReason>> reasons(const NestResult& r) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, UnplacedReason>> out;
  for (const UnplacedCopy& u : r.unplaced) out.emplace_back(u.part, u.copy, u.reason);
  return out;
}

// The parameter goes straight into true_shape: each TEST_P runs once with true-shape placement and
// once with rectangle packing.
class BothMethods : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Nesting, BothMethods, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TrueShape" : "Rectangles"; });

TEST_P(BothMethods, NoPartsGiveEmptyListsAndNoUtilisation) {
  auto r = nest_cancellable({}, sheet(100, 100, GetParam()), no_cancel);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->placements.empty());
  EXPECT_TRUE(r->unplaced.empty());
  // Comparing with 0 also rules out a NaN from dividing zero area by something.
  EXPECT_EQ(r->utilization, 0.0);
}

TEST_P(BothMethods, ZeroCopiesGiveNoEntriesAndPartsWithoutPointsHaveNoOutline) {
  // Part 0 has an outline but no copies and must leave no trace, while the later parts keep their
  // indices 1 to 3. Part 2 has only a hole, which does not count as an outline, and a single NaN
  // among three points is enough to rule out part 3.
  std::vector<NestPart> parts{rect_part(10, 10, 0),
                              NestPart{{}, 2},
                              NestPart{{PolygonF64{{}, {testing::rect_ring(0, 0, 1, 1)}}}, 1},
                              NestPart{{PolygonF64{{{0, 0}, {NAN, 1}, {1, 1}}, {}}}, 1}};
  auto r = nest_cancellable(parts, sheet(100, 100, GetParam()), no_cancel);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->placements.empty());
  using R = UnplacedReason;
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, R>> expected{
      {1, 0, R::NoOutline}, {1, 1, R::NoOutline}, {2, 0, R::NoOutline}, {3, 0, R::NoOutline}};
  EXPECT_EQ(reasons(*r), expected);
}

// Every copy costs a search of the sheet, and every unplaced one an entry:
// counts no sheet could hold are refused before any work, over all parts.
TEST_P(BothMethods, MoreCopiesThanTheLimitAreRefusedBeforeAnyWork) {
  // Compared word for word, so a change to the limit or to the sentence built in nest_cancellable
  // has to be repeated here.
  const std::string refusal =
      "This nesting would need more than 10000 copies, so check the number of copies of each part.";
  const struct {
    const char* name;
    std::vector<NestPart> parts;
  } cases[] = {
      {"every copy a 32-bit count holds", {rect_part(10, 10, 4'294'967'295u)}},
      {"10,001 copies", {rect_part(10, 10, 10'001)}},
      {"two parts of 6,000", {rect_part(10, 10, 6'000), rect_part(5, 5, 6'000)}},
  };
  // The two parts of 6,000 are each under the limit but reach 12,000 together, which shows that
  // the sum counts and not the single part.
  for (const auto& c : cases) {
    auto r = nest_cancellable(c.parts, sheet(100, 100, GetParam()), no_cancel);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->refused, refusal) << c.name;
    EXPECT_TRUE(r->placements.empty()) << c.name;
    EXPECT_TRUE(r->unplaced.empty()) << c.name;
  }
  auto within = nest_cancellable(std::vector<NestPart>{rect_part(10, 10, 3)}, sheet(100, 100, GetParam()), no_cancel);
  ASSERT_TRUE(within);
  EXPECT_EQ(within->refused, "");
  EXPECT_EQ(within->placements.size(), 3u);
}

TEST(Nesting, TenThousandCopiesAreNested) {
  // Exactly the limit has to run. At most 100 unit squares fit on a 10 by 10 sheet, so most copies
  // end up unplaced, and the sum shows that none of them is lost or listed twice.
  auto r = nest_cancellable(std::vector<NestPart>{rect_part(1, 1, 10'000)}, sheet(10, 10, false), no_cancel);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->refused, "");
  EXPECT_EQ(r->placements.size() + r->unplaced.size(), 10'000u);
  EXPECT_FALSE(r->placements.empty());
}

TEST_P(BothMethods, MarginOfHalfTheSmallerSideLeavesEverythingTooLarge) {
  std::vector<NestPart> parts{rect_part(1, 1, 2), NestPart{{}, 1}};
  // On a height of 50, a margin of 25 leaves a usable height of 0 and a margin of 30 turns the
  // rectangle inside out. Both must be handled as an unusable sheet.
  for (double margin : {25.0, 30.0}) {
    NestSettings s = sheet(100, 50, GetParam());
    s.margin = margin;
    auto r = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->placements.empty());
    EXPECT_EQ(r->utilization, 0.0);
    using R = UnplacedReason;
    // Even without any usable area, a part that has no polygons is reported as NoOutline, not as
    // TooLarge.
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, R>> expected{
        {0, 0, R::TooLarge}, {0, 1, R::TooLarge}, {1, 0, R::NoOutline}};
    EXPECT_EQ(reasons(*r), expected) << "margin " << margin;
  }
}

TEST_P(BothMethods, NegativeOrNanGapActsAsNoGap) {
  // Four 25-wide parts fill a 100-wide sheet only without a gap.
  std::vector<NestPart> parts{rect_part(25, 10, 4)};
  // Four times 25 is exactly 100 and the height is exactly 10, so any positive gap would cost a
  // part.
  NestSettings s = sheet(100, 10, GetParam());
  auto base = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->placements.size(), 4u);
  for (double gap : {-5.0, double(NAN)}) {
    s.gap = gap;
    auto r = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(r);
    // Stops the test on a different count, since the loop below indexes both lists. The shifts are
    // compared exactly: a cleaned gap is the same 0, so the plan must be identical.
    ASSERT_EQ(r->placements.size(), base->placements.size()) << "gap " << gap;
    for (std::size_t i = 0; i < r->placements.size(); ++i) {
      EXPECT_EQ(r->placements[i].dx, base->placements[i].dx);
      EXPECT_EQ(r->placements[i].dy, base->placements[i].dy);
    }
  }
}

TEST_P(BothMethods, LongPartFitsOnlyWhenTurnsAreAllowed) {
  // Drawn at (5, 7), the part spans 5 to 35 and 7 to 17. Its centre (20, 12) is therefore not the
  // origin, and a mix-up of pivot and shift would show.
  std::vector<NestPart> parts{rect_part(30, 10, 1, 5, 7)};
  NestSettings s = sheet(14, 42, GetParam());
  s.margin = 1;  // usable 12 × 40
  s.rotation = Rotation::Keep;
  auto kept = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->placements.empty());
  ASSERT_EQ(kept->unplaced.size(), 1u);
  // 30 is wider than the usable 12 even on an empty sheet, so the reason is TooLarge and not
  // NoRoom.
  EXPECT_EQ(kept->unplaced[0].reason, UnplacedReason::TooLarge);

  s.rotation = Rotation::QuarterTurns;
  auto turned = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->placements.size(), 1u);
  const Placement& p = turned->placements[0];
  // A turn by 270 degrees would fit just as well; the test fixes 90 as the angle that is chosen.
  EXPECT_EQ(p.angle_deg, 90.0);
  EXPECT_EQ(p.pivot_x, 20.0);
  EXPECT_EQ(p.pivot_y, 12.0);
  EXPECT_NEAR(p.max_x - p.min_x, 10.0, 1e-6);
  EXPECT_NEAR(p.max_y - p.min_y, 30.0, 1e-6);
  // The turned outline lands inside the usable rectangle and on its bounds.
  for (const PointF64& q : parts[0].polygons[0].exterior) {
    const PointF64 m = testing::place_point(p, q);
    EXPECT_GE(m.x, 1.0 - 1e-6);
    EXPECT_LE(m.x, 13.0 + 1e-6);
    EXPECT_GE(m.y, 1.0 - 1e-6);
    EXPECT_LE(m.y, 41.0 + 1e-6);
    EXPECT_GE(m.x, p.min_x - 1e-6);
    EXPECT_LE(m.x, p.max_x + 1e-6);
  }
  // The part covers 30 by 10 = 300 of the usable 12 by 40 = 480, which is 0.625. The margin is not
  // part of the divisor.
  EXPECT_NEAR(turned->utilization, 300.0 / 480.0, 1e-12);
}

TEST_P(BothMethods, CopiesBeyondTheRoomAreNoRoomAndListsAreSorted) {
  // Part 1 is larger and is placed first; both lists still come by part, then copy.
  std::vector<NestPart> parts{rect_part(30, 30, 2), rect_part(45, 35, 3)};
  // Two parts 45 wide and the gap take 92 of the 100, and a height of 35 leaves 5 above them.
  // Neither size fits in what remains, although both would fit an empty sheet, hence NoRoom.
  NestSettings s = sheet(100, 40, GetParam());
  s.gap = 2;
  auto r = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->placements.size(), 2u);
  EXPECT_EQ(r->placements[0].part, 1u);
  EXPECT_EQ(r->placements[0].copy, 0u);
  EXPECT_EQ(r->placements[1].part, 1u);
  EXPECT_EQ(r->placements[1].copy, 1u);
  using R = UnplacedReason;
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, R>> expected{
      {0, 0, R::NoRoom}, {0, 1, R::NoRoom}, {1, 2, R::NoRoom}};
  EXPECT_EQ(reasons(*r), expected);
}

TEST(Nesting, CancelStopsTrueShapeRunsButNotRectanglePacking) {
  // The flag is set before the call, so the true-shape run has to give nothing even for a part
  // that would fit easily. Rectangle packing ignores the flag and returns its plan.
  std::atomic<bool> cancel{true};
  std::vector<NestPart> parts{rect_part(10, 10, 1)};
  EXPECT_FALSE(nest_cancellable(parts, sheet(100, 100, true), cancel));
  auto packed = nest_cancellable(parts, sheet(100, 100, false), cancel);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->placements.size(), 1u);
}

// --- randomised: no two placed parts overlap -----------------------------------

// A concave star-like outline with an optional square hole.
NestPart random_part(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double size = 5.0 + 45.0 * unit(rng);
  // Gives 5 to 12 points, since the random value stays below 1.
  const int points = 5 + static_cast<int>(unit(rng) * 8);
  RingF64 ring;
  for (int i = 0; i < points; ++i) {
    const double a = 2.0 * std::numbers::pi * i / points;
    // Even points lie at 0.8 to 1.0 of the size and odd ones at 0.35 to 0.55, which makes the
    // outline concave.
    const double r = size * ((i % 2) ? 0.35 + 0.2 * unit(rng) : 0.8 + 0.2 * unit(rng));
    // The centre (100, -20) is off the test sheet, so every placed part has to be shifted.
    ring.push_back(PointF64{100 + r * std::cos(a), -20 + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  PolygonF64 polygon{ring, {}};
  if (unit(rng) < 0.3) {
    // The corners of the hole are about 0.21 of the size from the centre, well within the smallest
    // radius of 0.35, so the hole stays inside the outline.
    const double k = size * 0.15;
    RingF64 hole = testing::rect_ring(100 - k, -20 - k, 100 + k, -20 + k);
    std::reverse(hole.begin(), hole.end());
    polygon.holes.push_back(hole);
  }
  return NestPart{{polygon}, 1 + static_cast<std::uint32_t>(unit(rng) * 3)};
}

TEST_P(BothMethods, PlacedPartsNeverOverlapAndStayOnTheSheet) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<NestPart> parts;
    for (int i = 0; i < 10; ++i) parts.push_back(random_part(rng));
    NestSettings s = sheet(200, 120, GetParam());
    s.sheet_min_x = -10;
    s.margin = 3;
    s.gap = 1.5;
    // Seeds 1 to 4 give the rotations 1, 2, 3, 0 and the start corners 2, 3, 0, 1, so each value
    // is used once. Parts in holes are allowed for seeds 2 and 4.
    s.rotation = static_cast<Rotation>(seed % 4);
    s.start_corner = static_cast<StartCorner>((seed + 1) % 4);
    s.parts_in_holes = seed % 2 == 0;
    s.obstacles.push_back(PolygonF64{testing::rect_ring(60, 40, 90, 70), {}});
    auto r = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(r);
    // The same input is nested a second time, because a plan that depended on thread timing would
    // differ between runs.
    auto again = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->placements.size(), r->placements.size()) << "equal input, equal output";
    EXPECT_EQ(again->utilization, r->utilization);
    // Guards against an empty success: with few or no placements the overlap checks below would
    // have nothing to compare.
    EXPECT_GT(r->placements.size(), 5u) << "seed " << seed;

    std::vector<std::vector<PolygonF64>> placed;
    for (const Placement& p : r->placements) {
      placed.push_back(testing::placed_polygons(parts[p.part], p));
      for (const PolygonF64& polygon : placed.back()) {
        for (const PointF64& q : polygon.exterior) {
          // The limits are the sheet shrunk by the margin of 3: x from -10 + 3 to 200 - 3, y from
          // 3 to 120 - 3.
          EXPECT_GE(q.x, -7.0 - 1e-6);
          EXPECT_LE(q.x, 197.0 + 1e-6);
          EXPECT_GE(q.y, 3.0 - 1e-6);
          EXPECT_LE(q.y, 117.0 + 1e-6);
        }
      }
      EXPECT_EQ(testing::shared_area(placed.back(), s.obstacles), 0.0) << "seed " << seed;
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        // Holes count as outside in shared_area, so a part sitting in the window of another
        // passes, while any overlap with its material fails.
        EXPECT_EQ(testing::shared_area(placed[i], placed[j]), 0.0)
            << "seed " << seed << ": parts " << r->placements[i].part << "/" << r->placements[i].copy << " and "
            << r->placements[j].part << "/" << r->placements[j].copy;
      }
    }
  }
}

// --- randomised: the gap is kept ----------------------------------------------

// A star of sharp points: contacts meet at corners, where the grown outlines
// are round.
NestPart star_part(int points, double outer, double inner, std::uint32_t copies) {
  // Alternates between the outer and inner radius in steps of pi / points, so a star of 5 has 10
  // corners and its first tip points along positive x.
  RingF64 ring;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = std::numbers::pi * i / points;
    const double r = i % 2 == 0 ? outer : inner;
    ring.push_back(PointF64{r * std::cos(a), r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return NestPart{{PolygonF64{ring, {}}}, copies};
}

TEST(TrueShapeGap, NoTwoPlacedPartsComeCloserThanTheGap) {
  struct Case {
    const char* name;
    double gap;
    double sheet_w;
    double sheet_h;
    Rotation rotation;
    bool parts_in_holes;
    std::uint32_t copies;  // of the smallest part; the others in proportion
  };
  const Case cases[] = {
      {"3 mm on a small sheet", 3.0, 300, 200, Rotation::Keep, false, 60},
      {"3 mm, any angle, parts in holes", 3.0, 150, 120, Rotation::AnyAngle, true, 15},
      {"3 mm on a large sheet", 3.0, 2440, 1220, Rotation::QuarterTurns, false, 60},
      {"0.5 mm", 0.5, 250, 150, Rotation::Grain, true, 60},
      {"12 mm", 12.0, 500, 400, Rotation::QuarterTurns, false, 60},
  };
  for (const Case& c : cases) {
    // Parts grow with the width of the sheet: on 2440, k is about 8.13 and the tip radius of 14
    // becomes about 114. The gap is not scaled, so it is small relative to the parts there.
    const double k = c.sheet_w / 300.0;
    const std::uint32_t n = c.copies;
    // Integer division sets the counts: 60 gives 30, 40, 60 and 20 copies, 15 gives 7, 10, 15 and
    // 5. The two frames offer windows for the cases that allow parts in holes.
    std::vector<NestPart> parts{star_part(5, 14 * k, 5 * k, n / 2), star_part(3, 9 * k, 3 * k, n * 2 / 3),
                                star_part(4, 6 * k, 2.5 * k, n), testing::rect_part(12 * k, 7 * k, n / 3),
                                testing::frame_part(40 * k, 30 * k, 2)};
    NestSettings s = sheet(c.sheet_w, c.sheet_h, true);
    s.margin = 2;
    s.gap = c.gap;
    s.rotation = c.rotation;
    s.parts_in_holes = c.parts_in_holes;
    s.obstacles.push_back(PolygonF64{testing::rect_ring(c.sheet_w * 0.4, c.sheet_h * 0.3, c.sheet_w * 0.5,
                                                        c.sheet_h * 0.45),
                                     {}});
    auto r = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(r) << c.name;
    ASSERT_GT(r->placements.size(), 10u) << c.name;

    std::vector<std::vector<RingF64>> placed;
    std::vector<Bounds> boxes;
    for (const Placement& p : r->placements) {
      const std::vector<PolygonF64> polygons = testing::placed_polygons(parts[p.part], p);
      placed.push_back(rings_of(polygons));
      // The bounds can be dereferenced directly because each test part has finite exterior points.
      boxes.push_back(*outline_bounds(polygons));
    }
    const std::vector<RingF64> obstacle = rings_of(s.obstacles);
    // The allowance is the same for each case, so a gap of 0.5 must still measure at least 0.495
    // and one of 12 at least 11.995.
    const double least = c.gap - 0.005;
    // Boxes a full gap apart hold parts at least as far apart.
    auto far_apart = [&](std::size_t i, std::size_t j) {
      const Bounds& a = boxes[i];
      const Bounds& b = boxes[j];
      return a.min_x - b.max_x >= c.gap || b.min_x - a.max_x >= c.gap || a.min_y - b.max_y >= c.gap ||
             b.min_y - a.max_y >= c.gap;
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
      // Obstacles keep the full gap too. A crossing or contained part measures 0, so this also
      // catches overlaps.
      EXPECT_GE(part_distance(placed[i], obstacle), least) << c.name << ": part " << r->placements[i].part;
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        if (far_apart(i, j)) continue;
        EXPECT_GE(part_distance(placed[i], placed[j]), least)
            << c.name << ": parts " << r->placements[i].part << "/" << r->placements[i].copy << " and "
            << r->placements[j].part << "/" << r->placements[j].copy;
      }
    }
  }
}

}  // namespace nesting_tests
}  // namespace core::nesting
