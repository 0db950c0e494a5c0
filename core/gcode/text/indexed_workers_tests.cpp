#include "core/gcode/text/indexed_workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace core::gcode {
namespace indexed_workers_tests {

TEST(IndexedWorkers, EveryIndexRunsOnceWithOrWithoutTheCaller) {
  for (const bool inline_without_threads : {false, true}) {
    std::vector<std::atomic<int>> runs(200);
    const IndexedRun run = run_indexed_on_workers(runs.size(), [&](std::size_t i) { ++runs[i]; },
                                                  inline_without_threads);
    EXPECT_FALSE(run.failed());
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i << " " << inline_without_threads;
  }
}

TEST(IndexedWorkers, AFaultStaysWithItsIndex) {
  const IndexedRun run = run_indexed_on_workers(
      50, [](std::size_t i) { if (i == 7) throw std::runtime_error("seven"); }, true);
  ASSERT_EQ(run.faults.size(), 50u);
  EXPECT_TRUE(run.failed());
  for (std::size_t i = 0; i < run.faults.size(); ++i) EXPECT_EQ(run.faults[i] != nullptr, i == 7) << i;
}

TEST(IndexedWorkers, ACallerThatMayWorkTakesAJobItself) {
  std::thread::id ran_on;
  const IndexedRun run = run_indexed_on_workers(1, [&](std::size_t) { ran_on = std::this_thread::get_id(); }, true);
  EXPECT_FALSE(run.failed());
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  const IndexedRun on_workers =
      run_indexed_on_workers(1, [&](std::size_t) { ran_on = std::this_thread::get_id(); }, false);
  EXPECT_TRUE(on_workers.started);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

}  // namespace indexed_workers_tests
}  // namespace core::gcode
