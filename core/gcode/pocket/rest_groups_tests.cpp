#include "core/gcode/pocket/rest_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>

namespace core::gcode::pocket {
namespace rest_groups_tests {

using core::geometry::JoinType;

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Records the joins asked for and the threads that asked.
struct BandSpy {
  std::mutex mutex;
  struct Call {
    JoinType join;
    std::thread::id thread;
    std::size_t rings;
  };
  std::vector<Call> calls;
  bool fail_bevel = false;
  SweptBand fn() {
    return [this](const Polygons& rings, JoinType join, double w) -> core_types::Result<Polygons> {
      {
        std::lock_guard lock(mutex);
        calls.push_back({join, std::this_thread::get_id(), rings.size()});
      }
      if (fail_bevel && join == JoinType::Bevel) throw std::runtime_error("out of memory");
      return kernel_swept_band(rings, join, w);
    };
  }
};

// A 60 × 60 pocket, cutter radius 2: one ring along the walls and one round
// the middle leave a wide band of material between their swept discs.
const PolygonF64 kRegion{rect(0, 0, 60, 60), {}};
const Polygons kPrior{PolygonF64{rect(2, 2, 58, 58), {}}, PolygonF64{rect(28, 28, 32, 32), {}}};

TEST(RestGroups, MaterialBetweenRingsBecomesSingleRingGroupsInnermostFirst) {
  BandSpy spy;
  auto groups = pocket_rest_machining_groups_impl(kRegion, kPrior, false, 2.0, 0.0, 3.0, 1.0f, spy.fn());
  ASSERT_TRUE(groups.ok()) << groups.message();
  ASSERT_GE(groups->size(), 2u);
  double largest = 0.0;
  std::size_t largest_at = 0;
  for (std::size_t i = 0; i < groups->size(); ++i) {
    const OffsetRingGroup& g = (*groups)[i];
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].offset, 0.0);
    EXPECT_TRUE(g[0].ring.holes.empty());
    const double a = core::geometry::polygon_area(g[0].ring);
    if (a > largest) {
      largest = a;
      largest_at = i;
    }
  }
  // The outermost level comes last, after the inner levels.
  EXPECT_LT(core::geometry::polygon_area((*groups)[0][0].ring), largest);
  EXPECT_GT(largest_at, 0u);

  // The bevelled band ran on a worker, the round band on the caller.
  bool bevel_elsewhere = false;
  for (const auto& [join, id, rings] : spy.calls) {
    if (join == JoinType::Bevel) bevel_elsewhere = bevel_elsewhere || id != std::this_thread::get_id();
    if (join == JoinType::Round) {
      EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
  EXPECT_TRUE(bevel_elsewhere);
}

TEST(RestGroups, RegionModeStartsNoWorkerAndRunsNoCornerPass) {
  BandSpy spy;
  // The cleared regions: a 10 wide frame along the walls.
  const Polygons cleared{PolygonF64{rect(0, 0, 60, 60), {rect(10, 10, 50, 50)}}};
  auto groups = pocket_rest_machining_groups_impl(kRegion, cleared, true, 2.0, 0.0, 3.0, 1.0f, spy.fn());
  ASSERT_TRUE(groups.ok());
  EXPECT_FALSE(groups->empty());
  EXPECT_TRUE(spy.calls.empty());
}

TEST(RestGroups, FailingBevelWorkerFailsTheCall) {
  BandSpy spy;
  spy.fail_bevel = true;
  auto groups = pocket_rest_machining_groups_impl(kRegion, kPrior, false, 2.0, 0.0, 3.0, 1.0f, spy.fn());
  ASSERT_FALSE(groups.ok());
  EXPECT_EQ(groups.message().rfind("pocket rest bevel band", 0), 0u) << groups.message();
}

TEST(RestGroups, NoGroupsWithoutRoomOrRadius) {
  EXPECT_TRUE(pocket_rest_machining_groups_impl(kRegion, kPrior, false, 0.0, 0.0, 3.0, 1.0f)->empty());
  EXPECT_TRUE(pocket_rest_machining_groups_impl(PolygonF64{rect(0, 0, 3, 60), {}}, {}, false, 2.0, 0.0, 3.0, 1.0f)
                  ->empty());
}

TEST(RestGroups, OutsideFilledCentres) {
  const Polygons filled{PolygonF64{rect(0, 0, 10, 10), {}}};
  auto group_at = [](double x, double y) {
    return OffsetRingGroup{OffsetRing{0.0, PolygonF64{rect(x, y, x + 1, y + 1), {}}}};
  };
  std::vector<OffsetRingGroup> groups{
      {},                                   // empty: dropped
      group_at(4, 4),                       // inside: dropped
      group_at(11, 4),                      // within the grown filled centres (r = 2): dropped
      group_at(30, 30),                     // outside: stays
      {group_at(4, 4)[0], group_at(40, 40)[0]},  // partly outside: stays
  };
  auto kept = pocket_rest_groups_outside_filled_centres(groups, filled, 2.0);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], groups[3]);
  EXPECT_EQ(kept[1], groups[4]);
  // Nothing filled: unchanged, empty groups included.
  EXPECT_EQ(pocket_rest_groups_outside_filled_centres(groups, {}, 2.0).size(), groups.size());
}

// A five-pointed star 80 across, its edges bowed out 0.3 in many points, and
// its levels: the star inset by `first`, then again and again by `step`,
// down to nothing or for `count` levels, outermost first. Every level's
// pieces are rings without holes.
PolygonF64 bowed_star() {
  RingF64 ring;
  auto corner = [](int i) {
    const double a = std::numbers::pi / 2 + 2 * std::numbers::pi * i / 10;
    const double r = i % 2 == 0 ? 40.0 : 18.0;
    return PointF64{50 + r * std::cos(a), 50 + r * std::sin(a)};
  };
  for (int i = 0; i < 10; ++i) {
    const PointF64 a = corner(i), b = corner(i + 1);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    for (int k = 0; k < 120; ++k) {
      const double t = k / 120.0, bow = 0.3 * std::sin(std::numbers::pi * t);
      ring.push_back({a.x + t * (b.x - a.x) + bow * (b.y - a.y) / len, a.y + t * (b.y - a.y) - bow * (b.x - a.x) / len});
    }
  }
  ring.push_back(ring.front());
  return PolygonF64{std::move(ring), {}};
}

std::vector<Polygons> levels_of(const PolygonF64& region, double first, double step, std::size_t count) {
  std::vector<Polygons> levels;
  for (Polygons level = offset_round({region}, -first); !level.empty() && levels.size() < count;
       level = offset_round(level, -step)) {
    levels.push_back(level);
  }
  return levels;
}

// The area of the region that the cutter's disc reaches along none of the
// rings nor the rest groups' rings.
double area_left(const PolygonF64& region, Polygons rings, const std::vector<OffsetRingGroup>& groups, double r) {
  for (const OffsetRingGroup& g : groups) {
    for (const OffsetRing& ring : g) rings.push_back(ring.ring);
  }
  auto swept = kernel_swept_band(rings, JoinType::Round, r);
  EXPECT_TRUE(swept.ok());
  return total_area(region_difference({region}, swept.value()));
}

// When the prior rings are insets of the region one within the other, what
// they sweep comes from the outermost level, unless a gap can open between
// levels (a step near 2r leaves material at the star's points) or the
// innermost level still has room for the cutter; either way the rest groups
// leave no more than those found from every ring's band. Levels that start
// half a millimetre further in than the cutter's radius, as a deeper level
// of a V-bit's pocket does, leave a strip along the walls.
TEST(RestGroups, NestedLevelsLeaveWhatTheRingsBandsLeave) {
  const double r = 2.0;
  const PolygonF64 star = bowed_star();
  struct Case {
    const char* name;
    double first;
    double step;
    std::size_t count;
    bool levels_suffice;
  };
  const Case cases[] = {
      {"steps of 0.6 r", r, 0.6 * r, 1000, true},
      {"steps of 0.6 r, half a millimetre from the walls", r + 0.5, 0.6 * r, 1000, true},
      {"steps of 1.9 r", r, 1.9 * r, 1000, false},
      {"the inner levels left out", r, 0.6 * r, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Polygons> levels = levels_of(star, c.first, c.step, c.count);
    NestedInsets nested{levels.front(), levels.back(), c.step};
    Polygons prior;
    for (const Polygons& level : levels) prior.insert(prior.end(), level.begin(), level.end());
    ASSERT_GE(point_count(prior), 3000u);

    auto banded = pocket_rest_machining_groups_impl(star, prior, false, r, 0.0, c.step, 1.0f);
    BandSpy spy;
    auto from_levels =
        pocket_rest_machining_groups_impl(star, prior, false, r, 0.0, c.step, 1.0f, spy.fn(), &nested);
    ASSERT_TRUE(banded.ok() && from_levels.ok());
    const double left = area_left(star, prior, *banded, r);
    EXPECT_NEAR(area_left(star, prior, *from_levels, r), left, 0.05 + 0.01 * left);

    std::size_t most_swept = 0;
    for (const auto& call : spy.calls) most_swept = std::max(most_swept, call.rings);
    EXPECT_EQ(most_swept < prior.size(), c.levels_suffice) << most_swept << " rings swept at once";
  }
}

}  // namespace rest_groups_tests
}  // namespace core::gcode::pocket
