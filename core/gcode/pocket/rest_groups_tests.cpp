#include "core/gcode/pocket/rest_groups.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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
  std::vector<std::pair<JoinType, std::thread::id>> calls;
  bool fail_bevel = false;
  SweptBand fn() {
    return [this](const Polygons& rings, JoinType join, double w) -> core_types::Result<Polygons> {
      {
        std::lock_guard lock(mutex);
        calls.emplace_back(join, std::this_thread::get_id());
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
  for (const auto& [join, id] : spy.calls) {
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

}  // namespace rest_groups_tests
}  // namespace core::gcode::pocket
